// The worker thread and the waiting event loop of a long exchange sequence.
#include "ui_common/link_sequence.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <thread>

namespace vq {

namespace {

void RunOnWorker(SequenceGate& gate, const std::function<void()>& sequence, QEventLoop::ProcessEventsFlags flags) {
    const bool wasRunning = gate.sequenceRunning();
    gate.setSequenceRunning(true);
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        sequence();
        done = true;
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    // The quit may be queued before exec() starts; exec() then ends at its first pass.
    if (!done) loop.exec(flags);
    worker.join();
    gate.setSequenceRunning(wasRunning);
}

}  // namespace

void RunLinkSequence(SequenceGate& gate, const std::function<void()>& sequence) {
    // Clicks and keys wait until the sequence has ended, so no handler starts a second exchange
    // meanwhile.
    RunOnWorker(gate, sequence, QEventLoop::ExcludeUserInputEvents);
}

void RunCancellableSequence(SequenceGate& gate, std::stop_source& stop,
                            const std::function<void(std::stop_token)>& sequence) {
    const std::stop_token token = stop.get_token();
    RunOnWorker(gate, [&] { sequence(token); }, QEventLoop::AllEvents);
}

void OnUiThread(const std::function<void()>& step) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        step();
        return;
    }
    QMetaObject::invokeMethod(app, [&step] { step(); }, Qt::BlockingQueuedConnection);
}

void UiThreadMessages::show(std::u16string_view text, std::u16string_view title, MessageIcon icon) {
    OnUiThread([&] { boxes_.show(text, title, icon); });
}

bool UiThreadMessages::askYesNo(std::u16string_view text, std::u16string_view title, MessageIcon icon) {
    bool answer = false;
    OnUiThread([&] { answer = boxes_.askYesNo(text, title, icon); });
    return answer;
}

}  // namespace vq
