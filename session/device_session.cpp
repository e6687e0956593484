// The device session's worker, its queue and the mode changes around each use of the link.
#include "session/device_session.h"

#include <algorithm>
#include <chrono>

#include "link/device_link.h"

namespace vq {

// The log is attached before the worker starts, as the worker may use the link as soon as it runs.
// A link that is not a DeviceLink simply records nothing there.
DeviceSession::DeviceSession(std::unique_ptr<Link> link, DeviceMode mode) : link_(std::move(link)), mode_(mode) {
    if (auto* device = dynamic_cast<DeviceLink*>(link_.get())) device->setDiagnosticLog(&diagnostics_);
    worker_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

DeviceSession::~DeviceSession() {
    {
        // The worker's stop under the lock its wait checks it with: asked between its check and
        // its sleep, the wake-up would be lost and the join would wait for ever.
        std::lock_guard<std::mutex> lock(mutex_);
        // The dropped uses get neither their mode change nor their Done; run() also skips these
        // for the use under way once the worker's stop is asked.
        queue_.clear();
        current_.request_stop();
        worker_.request_stop();
    }
    changed_.notify_all();
    worker_.join();
}

DeviceMode DeviceSession::mode() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return mode_;
}

int DeviceSession::failedChecks() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failedChecks_;
}

void DeviceSession::setMode(DeviceMode mode) {
    bool changedMode;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        changedMode = mode_ != mode;
        mode_ = mode;
    }
    // Called with the mutex released: it is not recursive, so a listener that calls mode() or
    // enabledCommands() would otherwise lock up. Setting the mode already held tells nobody.
    if (changedMode && onModeChanged) onModeChanged(mode);
}

void DeviceSession::enqueue(Job job) {
    queue_.push_back(std::move(job));
    // All waiters are woken because waitUntilIdle sleeps on the same condition: a single wake-up
    // could go to it and leave the worker asleep.
    changed_.notify_all();
}

// Mode test, mode change and queuing share one lock, so two starts cannot both pass: the first
// runSequence sets Sequence at once, before its work runs, and a second one is refused.
bool DeviceSession::startIn(std::initializer_list<DeviceMode> allowed, DeviceMode next, Job job) {
    bool changedMode;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (std::find(allowed.begin(), allowed.end(), mode_) == allowed.end()) return false;
        changedMode = mode_ != next;
        mode_ = next;
        enqueue(std::move(job));
    }
    if (changedMode && onModeChanged) onModeChanged(next);
    return true;
}

bool DeviceSession::connect(std::function<bool(Link&, std::stop_token)> open, std::function<void(bool)> done) {
    // Shared by both lambdas, since `after` outlives the call to connect(). Both run on the worker
    // one after the other, so the flag needs no lock. An empty `open` counts as not connected.
    auto connected = std::make_shared<bool>(false);
    Job job;
    job.work = [open = std::move(open), connected](Link& link, std::stop_token stop) {
        *connected = open && open(link, stop);
    };
    job.after = [this, connected, done = std::move(done)] {
        // Failures counted before this connection must not count against it; the copy that other
        // threads read is cleared with the counter.
        if (*connected) {
            check_.reset();
            std::lock_guard<std::mutex> lock(mutex_);
            failedChecks_ = 0;
        }
        // The mode changes before `done` is told, so `done` may itself start a sequence. The lock
        // above has ended by now, as setMode takes it again.
        setMode(*connected ? DeviceMode::Idle : DeviceMode::LocalWork);
        if (done) done(*connected);
    };
    return startIn({DeviceMode::LocalWork, DeviceMode::Reconnecting}, DeviceMode::Reconnecting, std::move(job));
}

bool DeviceSession::runSequence(Work work, Done done) {
    // Runs also after a cancelled sequence, so a Cancel still leads back to Idle.
    Job job{std::move(work), [this, done = std::move(done)] {
                setMode(DeviceMode::Idle);
                if (done) done();
            }};
    return startIn({DeviceMode::Idle}, DeviceMode::Sequence, std::move(job));
}

bool DeviceSession::checkLink(std::function<void(bool)> done) {
    auto present = std::make_shared<bool>(true);
    Job job;
    job.isCheck = true;
    job.work = [this, present](Link& link, std::stop_token) {
        // The check and its counter belong to the worker; others read the copy.
        *present = check_.CheckLink(link);
        std::lock_guard<std::mutex> lock(mutex_);
        failedChecks_ = check_.failedChecks();
    };
    job.after = [this, present, done = std::move(done)] {
        if (!*present) {
            // Lost while idle: local work. A use started meanwhile keeps its own mode.
            bool wasIdle;
            {
                // The mode stays Idle during a check, so a sequence may have been queued
                // meanwhile. Its mode is then Sequence and is left alone, even when this check
                // found the VQ gone.
                std::lock_guard<std::mutex> lock(mutex_);
                wasIdle = mode_ == DeviceMode::Idle;
            }
            if (wasIdle) setMode(DeviceMode::LocalWork);
        }
        if (done) done(*present);
    };
    std::lock_guard<std::mutex> lock(mutex_);
    // Stricter than startIn: a check also gives way to anything running or waiting, such as a
    // switch-off, which keeps the mode Idle. Checks asked for faster than the VQ answers therefore
    // do not pile up.
    if (mode_ != DeviceMode::Idle || running_ || !queue_.empty()) return false;
    enqueue(std::move(job));
    return true;
}

bool DeviceSession::switchOff(Done done) {
    Job job{[](Link& link, std::stop_token) { SendBytes(link, "AT+RST\r", 0); }, [done = std::move(done)] {
                if (done) done();
            }};
    // The mode stays Idle, so no listener is told here; if the VQ stops answering, the link checks
    // find that out and end in LocalWork.
    return startIn({DeviceMode::Idle}, DeviceMode::Idle, std::move(job));
}

bool DeviceSession::startLivePreview(Work start, Done done) {
    Job job{std::move(start), [done = std::move(done)] {
                if (done) done();
            }};
    // The mode is LivePreview from the moment of queuing, so a read may be queued right behind
    // `start`; the queue's order still runs `start` first.
    return startIn({DeviceMode::Idle}, DeviceMode::LivePreview, std::move(job));
}

bool DeviceSession::previewRead(Work read, Done done) {
    Job job{std::move(read), [done = std::move(done)] {
                if (done) done();
            }};
    job.isPreviewRead = true;
    std::lock_guard<std::mutex> lock(mutex_);
    if (mode_ != DeviceMode::LivePreview || runningPreviewRead_) return false;
    for (const Job& queued : queue_) {
        if (queued.isPreviewRead) return false;
    }
    enqueue(std::move(job));
    return true;
}

bool DeviceSession::endLivePreview(Work end, Done done) {
    // Idle is set only after `end` has run, so no sequence or check can start before it. Reads
    // queued earlier go first.
    Job job{std::move(end), [this, done = std::move(done)] {
                setMode(DeviceMode::Idle);
                if (done) done();
            }};
    std::lock_guard<std::mutex> lock(mutex_);
    if (mode_ != DeviceMode::LivePreview) return false;
    enqueue(std::move(job));
    return true;
}

bool DeviceSession::runProgramming(Work work, Done done) {
    Job job{std::move(work), [this, done = std::move(done)] {
                // Set whatever became of the work. Of the starts, only connect() is accepted from
                // Reconnecting, so the session stays there until it is called or goLocal runs.
                setMode(DeviceMode::Reconnecting);
                if (done) done();
            }};
    return startIn({DeviceMode::Idle}, DeviceMode::Programming, std::move(job));
}

void DeviceSession::goLocal(Done done) {
    // There is no work, so the link is not touched; the job only waits its turn. With a sequence
    // ahead of it, that sequence's Idle comes first and LocalWork after, and so LocalWork stands.
    Job job{{}, [this, done = std::move(done)] {
                setMode(DeviceMode::LocalWork);
                if (done) done();
            }};
    std::lock_guard<std::mutex> lock(mutex_);
    enqueue(std::move(job));
}

void DeviceSession::stopCurrent() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_) current_.request_stop();
    else if (!queue_.empty()) queue_.front().stop.request_stop();
}

bool DeviceSession::busy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_ || !queue_.empty();
}

bool DeviceSession::waitUntilIdle(int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // A use counts as running until its Done has returned, so a Done calling this would wait for
    // itself until the time is up.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !running_ && queue_.empty(); });
}

void DeviceSession::run(std::stop_token stop) {
    for (;;) {
        Job job;
        std::stop_token useStop;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // The stop token does not wake this condition by itself; the destructor's notify does.
            // Stop is tested before the queue is, so nothing more is taken once it is asked.
            changed_.wait(lock, [&] { return stop.stop_requested() || !queue_.empty(); });
            if (stop.stop_requested()) return;
            job = std::move(queue_.front());
            queue_.pop_front();
            running_ = true;
            runningCheck_ = job.isCheck;
            runningPreviewRead_ = job.isPreviewRead;
            // Copies of a stop source share one state, so stopCurrent() reaches this use through
            // `current_`, and a stop asked while it was queued is still seen.
            current_ = job.stop;
            useStop = current_.get_token();
        }
        if (job.work) {
            LinkStopScope stopping(*link_, useStop);
            job.work(*link_, useStop);
        }
        // This tests the worker's stop, not the use's: a cancelled use still changes the mode and
        // tells its Done; only the end of the session leaves them out.
        if (job.after && !stop.stop_requested()) job.after();
        {
            // Cleared only after the Done, so busy() stays true and checkLink() refuses while it
            // runs.
            std::lock_guard<std::mutex> lock(mutex_);
            running_ = false;
            runningCheck_ = false;
            runningPreviewRead_ = false;
        }
        changed_.notify_all();
    }
}

}  // namespace vq
