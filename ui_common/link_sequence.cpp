// The worker thread and the waiting event loop of a long exchange sequence.
#include "ui_common/link_sequence.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <thread>
#include <utility>

namespace vq {

namespace {

const char kCancelProperty[] = "vqSequenceCancel";

bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

bool IsCancelControl(QObject* target) {
    for (QObject* o = target; o != nullptr; o = o->parent()) {
        if (o->isWidgetType() && static_cast<QWidget*>(o)->isWindow()) break;
        if (o->property(kCancelProperty).toBool()) return true;
    }
    return false;
}

bool IsEscapeToCancellingWindow(QObject* target, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape || !target->isWidgetType()) return false;
    const QWidget* window = static_cast<QWidget*>(target)->window();
    return window != nullptr && window->property(kCancelProperty).toBool();
}

// Keeps clicks and keys away from the windows while a sequence runs, except what can end it.
class InputDuringSequence : public QObject {
public:
    // `modalWindowToo`: the modal window of the start takes all of its input.
    explicit InputDuringSequence(bool modalWindowToo)
        : modalAtStart_(QApplication::activeModalWidget()), modalWindowToo_(modalWindowToo) {
        if (qApp) qApp->installEventFilter(this);
    }
    ~InputDuringSequence() override {
        if (qApp) qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (!IsUserInput(event->type())) return false;
        // The platform's window hands clicks and keys on to its widgets, which are judged then.
        if (qobject_cast<QWindow*>(target) != nullptr) return false;
        // A box opened meanwhile (a question of the engine) takes its answer; Qt keeps the
        // windows below it blocked.
        if (QApplication::activeModalWidget() != modalAtStart_.data()) return false;
        if (modalWindowToo_ && modalAtStart_ && target->isWidgetType() &&
            static_cast<QWidget*>(target)->window() == modalAtStart_.data())
            return false;
        return !IsEscapeToCancellingWindow(target, event) && !IsCancelControl(target);
    }

private:
    QPointer<QWidget> modalAtStart_;
    bool modalWindowToo_;
};

void RunOnWorker(SequenceGate& gate, const std::function<void(std::stop_token)>& sequence, std::stop_token cancel,
                 bool modalWindowToo) {
    const bool wasRunning = gate.sequenceRunning();
    gate.setSequenceRunning(true);
    std::stop_source stop;
    std::stop_callback cancelled(cancel, [&stop] { stop.request_stop(); });
    QEventLoop loop;
    std::atomic<bool> done{false};
    InputDuringSequence filter(modalWindowToo);
    std::thread worker([&] {
        sequence(stop.get_token());
        done = true;
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    // The quit may be queued before exec() starts; exec() then ends at its first pass.
    if (!done) loop.exec();
    // exec() also ends when the program is told to quit, or returns at once after a quit that
    // came before it. The worker may be waiting for this thread (a box, a progress step): it is
    // served until it has ended, and stopped so that it ends soon.
    if (!done) {
        stop.request_stop();
        while (!done) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    }
    worker.join();
    gate.setSequenceRunning(wasRunning);
}

}  // namespace

std::unique_ptr<QObject> BlockInputDuringSequence(bool modalWindowToo) {
    return std::make_unique<InputDuringSequence>(modalWindowToo);
}

void MarkAsSequenceCancel(QWidget* controlOrWindow) { controlOrWindow->setProperty(kCancelProperty, true); }

void RunLinkSequence(SequenceGate& gate, const std::function<void(std::stop_token)>& sequence,
                     std::stop_token cancel) {
    RunOnWorker(gate, sequence, std::move(cancel), false);
}

void RunCancellableSequence(SequenceGate& gate, std::stop_source& stop,
                            const std::function<void(std::stop_token)>& sequence) {
    RunOnWorker(gate, sequence, stop.get_token(), true);
}

void RunLinkSequence(SequenceGate& gate, const std::function<void()>& sequence) {
    RunLinkSequence(gate, [&sequence](std::stop_token) { sequence(); });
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
