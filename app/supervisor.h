// The connection supervisor: once per run it connects to the first known VQ that answers, then
// checks every second that the VQ is still there, and falls back to local work for good.
// Plain C++: the main window supplies the controls through SupervisorHost. Every use of the link
// (the connection, the link check, the connection again after a programming) runs on the device
// session's worker; the supervisor's steps after it come back on the window's thread.
#pragma once

#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "admin/device_values.h"
#include "lang/caption_table.h"
#include "lang/messages.h"
#include "link/device_link.h"
#include "link/protocol.h"
#include "session/device_session.h"
#include "ui_common/sequence_gate.h"

namespace vq {

inline constexpr char16_t kProgramTitle[] = u"VQ-SERVICE   ";

// Tries the entries in list order and stops at the first that connects. NotFound for an empty
// list, else the result of the last attempt (Ok when one connected); Cancelled when `stop` was
// requested before an attempt or during a failed one.
OpenResult ConnectFirstKnown(DeviceLink& link, const std::vector<KnownDevice>& devices, std::stop_token stop = {});

class SupervisorHost {
public:
    virtual ~SupervisorHost() = default;
    // The one owner of the link.
    virtual DeviceSession& session() = 0;
    // Runs `step` on the window's thread, after what is queued there (a use of the link ended on
    // the session's worker).
    virtual void post(std::function<void()> step) = 0;
    // The connection attempt over the known VQs, on the session's worker; Ok when one connected,
    // Cancelled when it was stopped.
    virtual OpenResult connectKnownDevice(std::stop_token stop) = 0;
    virtual std::string deviceName() = 0;
    // The device settings dialog, waited for.
    virtual void runDeviceSettings() = 0;
    // The attempt found no VQ known at all: the host offers its way to find one afterwards
    // (one question), so the attempt's failure message is left out.
    virtual bool noDeviceKnown() const { return false; }
    // The connection message in the middle of the window, and its end.
    virtual void showConnectionLabel() {}
    virtual void clearConnectionLabel() = 0;
    virtual void setTitle(const std::u16string& title) = 0;
    // The menus and buttons follow the session's mode (and the stored count).
    virtual void applyEnabledCommands() = 0;
    virtual void stopSupervisor() = 0;
    // The supervisor timer again, after a connection made in local work.
    virtual void startSupervisor() = 0;
    virtual void hidePreviewHint() = 0;
    // The connection step has ended (the first of the run: `first`), its boxes and dialog closed.
    virtual void connectionStepEnded(bool first) { (void)first; }
    // After a programming, on the session's worker: the link opened again once the VQ has
    // restarted, and its version read (admin/reconnect.h); true and the version, false when the
    // VQ did not come back.
    virtual bool reconnectAfterRestart(std::string& version, std::stop_token stop) {
        (void)version;
        (void)stop;
        return false;
    }
};

// While a window runs a long sequence off the link (SequenceGate), ticks do nothing.
class ConnectionSupervisor : public SequenceGate {
public:
    ConnectionSupervisor(SupervisorHost& host, DeviceValues& values, const CaptionTable& captions,
                         Messages& messages)
        : host_(host), values_(values), captions_(captions), messages_(messages) {}

    // One tick of the supervisor timer. It starts at most one use of the link and returns at
    // once; a tick that comes while a connection step of its own is under way does nothing.
    void tick();

    // "Connect" in local work: the connection step of the first tick once more (the attempts, the
    // settings dialog, the title), then supervision as after a start. Nothing while connected.
    void connectAgain();

    bool firstTickDone() const { return firstTickDone_; }
    // Whether the first connection step has ended (its boxes and the settings dialog included):
    // until then the window is starting and offers nothing.
    bool started() const { return started_; }
    // A connection step (or the connection after a programming) is under way.
    bool connecting() const { return connecting_; }
    // Back to the state of a fresh start (the window's first activation).
    void reset();
    // A link handed to the window from outside (a test, a bench) is its connection: no first
    // connection step is made, and supervision goes on from there.
    void takeAdoptedConnection() {
        firstTickDone_ = true;
        started_ = true;
        values_.connected = 1;
    }

private:
    // The attempts over the known VQs, then the settings dialog and the title, or the message.
    void connectStep(bool again);
    void connectStepEnded(OpenResult result, bool again);
    void checkLink();
    void showSteadyState();
    void linkLost();
    void afterProgramming();
    void reconnectEnded(bool back, const std::string& after);
    std::u16string text(const char* key) const { return LookupCaption(captions_, std::string_view(key)); }

    SupervisorHost& host_;
    DeviceValues& values_;
    const CaptionTable& captions_;
    Messages& messages_;
    bool firstTickDone_ = false;
    bool started_ = false;
    bool connecting_ = false;
};

}  // namespace vq
