// The connection supervisor: once per run it connects to the first known VQ that answers, then
// checks every second that the VQ is still there, and falls back to local work for good.
// Plain C++: the main window supplies the controls through SupervisorHost.
#pragma once

#include <stop_token>
#include <string>
#include <vector>

#include "admin/device_values.h"
#include "lang/caption_table.h"
#include "lang/messages.h"
#include "link/device_link.h"
#include "link/protocol.h"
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
    // The connection attempt over the known VQs, run off the window thread while the window
    // goes on; Ok when one connected, Cancelled when it was stopped.
    virtual OpenResult connectKnownDevice() = 0;
    virtual std::string deviceName() = 0;
    virtual Link& linkToCheck() = 0;
    // The live preview reads the link: a link check would take its records for stray bytes.
    virtual bool linkReadByPreview() const { return false; }
    // The device settings dialog, waited for.
    virtual void runDeviceSettings() = 0;
    // The attempt found no VQ known at all: the host offers its way to find one afterwards
    // (one question), so the attempt's failure message is left out.
    virtual bool noDeviceKnown() const { return false; }
    virtual void clearConnectionLabel() = 0;
    virtual void setTitle(const std::u16string& title) = 0;
    // The menus of the two steady states.
    virtual void enableMenus(bool withVq) = 0;
    virtual void enableStoredCountItems(bool enabled) = 0;
    virtual void stopSupervisor() = 0;
    // The supervisor timer again, after a connection made in local work.
    virtual void startSupervisor() = 0;
    virtual void hidePreviewHint() = 0;
    // After a programming: the link opened again once the VQ has restarted, and its version read
    // (admin/reconnect.h); true and the version, false when the VQ did not come back.
    virtual bool reconnectAfterRestart(std::string& version) {
        (void)version;
        return false;
    }
};

// While a window runs a long exchange sequence (SequenceGate), ticks do nothing.
class ConnectionSupervisor : public SequenceGate {
public:
    ConnectionSupervisor(SupervisorHost& host, DeviceValues& values, const CaptionTable& captions,
                         Messages& messages)
        : host_(host), values_(values), captions_(captions), messages_(messages) {}

    // One tick of the supervisor timer. A tick that arrives while another one runs an exchange
    // returns at once; one that arrives while a message box of another tick is open runs.
    void tick();

    // "Connect" in local work: the connection step of the first tick once more (the attempts, the
    // settings dialog, the title), then supervision as after a start. Nothing while connected.
    void connectAgain();

    bool firstTickDone() const { return firstTickDone_; }
    LinkCheck& linkCheck() { return linkCheck_; }
    // Back to the state of a fresh start (the window's first activation).
    void reset();

private:
    // The attempts over the known VQs, then the settings dialog and the title, or the message.
    void connectStep();
    void showSteadyState();
    void linkLost();
    void reconnectAfterProgramming();
    std::u16string text(const char* key) const { return LookupCaption(captions_, std::string_view(key)); }

    SupervisorHost& host_;
    DeviceValues& values_;
    const CaptionTable& captions_;
    Messages& messages_;
    LinkCheck linkCheck_;
    bool firstTickDone_ = false;
    bool exchangeRunning_ = false;
};

}  // namespace vq
