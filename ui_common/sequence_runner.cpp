// The runner of a window's sequences: the start on the session, the stop, the hand-back of the
// result to the window's thread, and the close that waits.
#include "ui_common/sequence_runner.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <condition_variable>
#include <mutex>

#include "ui_common/link_sequence.h"

namespace vq {

// What the worker and the window share of one run: the stop, whether the work began and ended
// (the runner's destructor waits for a work under way), and whether the window still takes the
// result.
struct SequenceRunner::Run {
    std::stop_source stop;
    std::mutex mutex;
    std::condition_variable ended;
    bool workStarted = false;
    bool workEnded = false;
    bool abandoned = false;  // the runner went before the work began: it never runs
};

// The window as the worker may reach it: alive until the runner (a member of the window) goes.
struct SequenceRunner::Guard {
    std::mutex mutex;
    QWidget* window = nullptr;
    bool alive = true;
};

SequenceRunner::SequenceRunner(QWidget& window, DeviceSession& session)
    : window_(&window), session_(session), guard_(std::make_shared<Guard>()) {
    guard_->window = &window;
}

SequenceRunner::~SequenceRunner() {
    {
        std::lock_guard<std::mutex> lock(guard_->mutex);
        guard_->alive = false;
    }
    if (!run_) return;
    run_->stop.request_stop();
    std::unique_lock<std::mutex> lock(run_->mutex);
    if (!run_->workStarted) {
        run_->abandoned = true;
        return;
    }
    run_->ended.wait(lock, [this] { return run_->workEnded; });
}

bool SequenceRunner::start(Work work, Finished finished, Kind kind) {
    return startRun(
        [work = std::move(work)](std::stop_token stop, std::stop_token) {
            if (work) work(std::move(stop));
        },
        std::move(finished), kind);
}

bool SequenceRunner::startWithEnding(WorkWithEnding work, Finished finished) {
    return startRun(std::move(work), std::move(finished), Kind::Sequence);
}

bool SequenceRunner::startRun(WorkWithEnding work, Finished finished, Kind kind) {
    if (busy_) return false;
    auto run = std::make_shared<Run>();
    auto job = [run, work = std::move(work)](Link& link, std::stop_token sessionStop) {
        // Either stop ends the work: the window's (Cancel, the close) or the session's.
        std::stop_source both;
        std::stop_callback bySession(sessionStop, [&both] { both.request_stop(); });
        std::stop_callback byWindow(run->stop.get_token(), [&both] { both.request_stop(); });
        {
            std::lock_guard<std::mutex> lock(run->mutex);
            if (run->abandoned) return;
            run->workStarted = true;
        }
        {
            LinkStopScope stopping(link, both.get_token());
            if (work) work(both.get_token(), sessionStop);
        }
        std::lock_guard<std::mutex> lock(run->mutex);
        run->workEnded = true;
        run->ended.notify_all();
    };
    QWidget* window = window_.data();
    auto done = handBack([this, run, window, finished = std::move(finished)] {
            if (run_ != run) return;
            run_.reset();
            inputFilter_.reset();
            busy_ = false;
            if (finished) finished(run->stop.stop_requested());
            if (closeAsked_ && !busy_) {
                closeAsked_ = false;
                QTimer::singleShot(0, window, &QWidget::close);
            }
        });
    run_ = run;
    busy_ = true;
    inputFilter_ = BlockInputDuringSequence(false);
    const bool started = kind == Kind::Programming ? session_.runProgramming(std::move(job), std::move(done))
                                                   : session_.runSequence(std::move(job), std::move(done));
    if (!started) {
        run_.reset();
        inputFilter_.reset();
        busy_ = false;
    }
    return started;
}

std::function<void()> SequenceRunner::handBack(std::function<void()> step) const {
    return [guard = guard_, step = std::move(step)] {
        // The runner's destructor, before the window's, clears `alive` under the lock; what was
        // queued before that is dropped by Qt with the window.
        std::lock_guard<std::mutex> lock(guard->mutex);
        if (!guard->alive) return;
        QMetaObject::invokeMethod(guard->window, step, Qt::QueuedConnection);
    };
}

void SequenceRunner::requestStop() {
    if (run_) run_->stop.request_stop();
}

bool SequenceRunner::stopRequested() const { return run_ && run_->stop.stop_requested(); }

bool SequenceRunner::closeWhenIdle() {
    if (!busy_) return true;
    closeAsked_ = true;
    requestStop();
    return false;
}

}  // namespace vq
