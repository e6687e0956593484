// The one owner of the link to the VQ: it keeps the device mode and runs every use of the link
// (a sequence, a link check, the live preview's reads, "Switch VQ Off", the programming, the
// connection) on one worker thread, one after the other. No caller ever waits on the link.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "link/diagnostic_log.h"
#include "link/link.h"
#include "link/protocol.h"
#include "session/device_mode.h"

namespace vq {

class DeviceSession {
public:
    // A use of the link, run on the worker; `stop` is the session's stop for it (also handed to
    // the link for the use's life, so its waits end early).
    using Work = std::function<void(Link& link, std::stop_token stop)>;
    // Told on the worker once a use has ended (and the mode has changed after it).
    using Done = std::function<void()>;

    explicit DeviceSession(std::unique_ptr<Link> link, DeviceMode mode = DeviceMode::LocalWork);
    // Stops the use under way, drops the queued ones (their Done is not told) and joins the worker.
    ~DeviceSession();
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    DeviceMode mode() const;
    UserCommands enabledCommands(bool resultsStored = true) const { return EnabledCommands(mode(), resultsStored); }
    // Hears every change of mode, on the thread that made it (the caller's for a start, the
    // worker's when a use ends). Set before the first use.
    std::function<void(DeviceMode)> onModeChanged;

    // Each start below is refused (false, nothing queued) outside the modes it names.

    // LocalWork or Reconnecting -> Reconnecting while `open` runs; Idle when it says the VQ
    // answered, LocalWork otherwise; `done` hears which.
    bool connect(std::function<bool(Link&, std::stop_token)> open, std::function<void(bool connected)> done = {});
    // Idle -> Sequence for the run of `work`, Idle again after.
    bool runSequence(Work work, Done done = {});
    // Idle, with nothing under way or queued: one link check ("?" and "!"). `done` hears whether
    // the VQ is still considered there; the third failed check in a row ends in LocalWork.
    bool checkLink(std::function<void(bool present)> done = {});
    // Idle: "AT+RST\r" once, the result not examined.
    bool switchOff(Done done = {});
    // Idle -> LivePreview, `start` run first (the "#ME\r").
    bool startLivePreview(Work start = {}, Done done = {});
    // LivePreview, with no read of it under way or queued (a tick that comes too early is
    // passed over): one read of the preview.
    bool previewRead(Work read, Done done = {});
    // LivePreview -> Idle once `end` (leaving the VQ's live mode) has run.
    bool endLivePreview(Work end = {}, Done done = {});
    // Idle -> Programming while `work` runs, Reconnecting after: the VQ restarts, and connect()
    // opens it again.
    bool runProgramming(Work work, Done done = {});
    // Any mode -> LocalWork once the use under way and the queued ones have ended.
    void goLocal(Done done = {});

    // Asks the use under way to stop (a Cancel): its stop token is requested; when none runs yet,
    // the first one queued is asked, so a Cancel right after a start is never lost.
    void stopCurrent();
    // Whether a use runs or waits.
    bool busy() const;
    // Blocks until nothing runs or waits, at most `timeoutMs`: true when it got there. For the
    // close of the program and for tests; a window never calls it, nor does a Done.
    bool waitUntilIdle(int timeoutMs) const;
    int failedChecks() const;
    // The session's diagnostic log: a DeviceLink given to it records every byte and log line
    // there. Written with DiagnosticLog::write ("VQ -> Save Diagnostic Log...").
    DiagnosticLog& diagnostics() { return diagnostics_; }

private:
    struct Job {
        Job() = default;
        Job(Work w, std::function<void()> a) : work(std::move(w)), after(std::move(a)) {}
        Work work;
        std::function<void()> after;  // on the worker, after the work: mode change and Done
        bool isCheck = false;
        bool isPreviewRead = false;
        std::stop_source stop;  // its own, made when it is queued
    };
    bool startIn(std::initializer_list<DeviceMode> allowed, DeviceMode next, Job job);
    void setMode(DeviceMode mode);  // with mutex_ not held
    void enqueue(Job job);          // with mutex_ held
    void run(std::stop_token stop);

    DiagnosticLog diagnostics_;  // before the link: it outlives the link's use of it
    std::unique_ptr<Link> link_;
    LinkCheck check_;  // used by the worker only
    int failedChecks_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    DeviceMode mode_;
    std::deque<Job> queue_;
    bool running_ = false;
    bool runningCheck_ = false;
    bool runningPreviewRead_ = false;
    std::stop_source current_;
    std::jthread worker_;
};

}  // namespace vq
