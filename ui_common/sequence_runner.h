// SequenceRunner: a window's exchange sequences on the device session. It owns what every window
// needs for them: the stop source (Cancel, Escape, the close), the busy state, and the close that
// waits until the sequence has ended. The sequence runs on the session's worker; the window's
// handler returns at once, and the result is handed to the window's thread once the worker has
// finished with it. No handler waits in a nested event loop.
#pragma once

#include <QPointer>

#include <functional>
#include <memory>
#include <stop_token>

#include "session/device_session.h"

class QWidget;
class QObject;

namespace vq {

class SequenceRunner {
public:
    // The work of one sequence, on the session's worker; its token is requested by requestStop
    // (and the window's close) and by the session (the program ending). The link's waits end on it.
    using Work = std::function<void(std::stop_token stop)>;
    // The same with the session's own stop apart (`ending`: the program ends, the owner of the
    // link wants it back), for a sequence that stops in two ways (a cancelled download drains the
    // VQ's dump, an abandoned one does not).
    using WorkWithEnding = std::function<void(std::stop_token stop, std::stop_token ending)>;
    // On the window's thread, once the work has ended; `stopped`: the stop had been requested.
    using Finished = std::function<void(bool stopped)>;
    enum class Kind { Sequence, Programming };

    SequenceRunner(QWidget& window, DeviceSession& session);
    // A sequence still running is stopped and its end waited for (its work uses the window); its
    // result is dropped.
    ~SequenceRunner();
    SequenceRunner(const SequenceRunner&) = delete;
    SequenceRunner& operator=(const SequenceRunner&) = delete;

    // Starts `work`; false (nothing runs, `finished` is never told) when the session refuses it
    // (another use holds the link, or there is no VQ) or this runner is busy already. While it
    // runs, clicks and keys reach only a box opened meanwhile and what MarkAsSequenceCancel marks.
    bool start(Work work, Finished finished, Kind kind = Kind::Sequence);
    bool startWithEnding(WorkWithEnding work, Finished finished);
    bool busy() const { return busy_; }
    // Cancel: the sequence ends at its next exchange.
    void requestStop();
    bool stopRequested() const;
    // For the window's closeEvent: true when the window may close now. Otherwise the sequence is
    // told to stop and the window is closed again once its result has been handed back.
    bool closeWhenIdle();
    bool closeAsked() const { return closeAsked_; }

    DeviceSession& session() { return session_; }
    // A callable for the session's worker (a Done of the session) that hands `step` to the
    // window's thread; once the window has gone, it does nothing.
    std::function<void()> handBack(std::function<void()> step) const;

private:
    struct Guard;
    struct Run;
    bool startRun(WorkWithEnding work, Finished finished, Kind kind);
    QPointer<QWidget> window_;
    DeviceSession& session_;
    std::shared_ptr<Guard> guard_;
    std::shared_ptr<Run> run_;
    std::unique_ptr<QObject> inputFilter_;
    bool busy_ = false;
    bool closeAsked_ = false;
};

}  // namespace vq
