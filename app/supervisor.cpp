// The supervisor tick: the first connection, the link check and the two steady states, each use
// of the link on the device session's worker.
#include "app/supervisor.h"

#include <memory>

namespace vq {

OpenResult ConnectFirstKnown(DeviceLink& link, const std::vector<KnownDevice>& devices, std::stop_token stop) {
    LinkStopScope stopping(link, stop);
    OpenResult result = OpenResult::NotFound;
    for (const KnownDevice& device : devices) {
        if (stop.stop_requested()) return OpenResult::Cancelled;
        result = link.open(device);
        if (result != OpenResult::Ok && stop.stop_requested()) return OpenResult::Cancelled;
        if (result == OpenResult::Ok) break;
    }
    return result;
}

void ConnectionSupervisor::reset() {
    values_.pollingState = kPollingIdle;
    values_.ProgrammingResult = 0;
}

void ConnectionSupervisor::tick() {
    if (connecting_ || sequenceRunning()) return;

    if (!firstTickDone_) {
        // Set before the attempt: a tick during the boxes of the step must not connect again.
        firstTickDone_ = true;
        connectStep(false);
        return;
    }
    checkLink();
}

void ConnectionSupervisor::connectAgain() {
    if (values_.connected == 1 || connecting_ || sequenceRunning()) return;
    if (host_.session().mode() != DeviceMode::LocalWork) return;
    firstTickDone_ = true;
    values_.pollingState = kPollingIdle;
    connectStep(true);
}

// Every tick after the first: the programming's end, the link check, the steady state.
void ConnectionSupervisor::checkLink() {
    DeviceSession& session = host_.session();
    const DeviceMode mode = session.mode();
    if (values_.connected == 1 && mode == DeviceMode::Reconnecting && values_.pollingState == kPollingIdle) {
        afterProgramming();
        return;
    }
    if (values_.connected == 1 && mode == DeviceMode::LocalWork) {
        // The link was lost meanwhile (the settings dialog's check counts with the same checks).
        linkLost();
    } else if (values_.connected == 1 && mode == DeviceMode::Idle && values_.pollingState == kPollingIdle) {
        // Refused while another use holds the link or waits for it: the next tick checks.
        session.checkLink([this](bool present) {
            host_.post([this, present] {
                if (!present && values_.connected == 1) linkLost();
                showSteadyState();
            });
        });
    }
    showSteadyState();
}

void ConnectionSupervisor::showSteadyState() {
    if (values_.connected != 1) {
        host_.setTitle(kProgramTitle + text("Form1_Not_commited_local_work"));
        host_.stopSupervisor();
        host_.hidePreviewHint();
    }
    host_.applyEnabledCommands();
}

void ConnectionSupervisor::connectStep(bool again) {
    connecting_ = true;
    auto result = std::make_shared<OpenResult>(OpenResult::NotFound);
    const bool started = host_.session().connect(
        [this, result](Link&, std::stop_token stop) {
            *result = host_.connectKnownDevice(stop);
            return *result == OpenResult::Ok;
        },
        [this, result, again](bool) { host_.post([this, result, again] { connectStepEnded(*result, again); }); });
    host_.applyEnabledCommands();
    if (!started) connectStepEnded(OpenResult::Cancelled, again);
}

void ConnectionSupervisor::connectStepEnded(OpenResult result, bool again) {
    connecting_ = false;
    // From here the window offers what its state allows; a tick during the boxes below takes
    // the path of that state.
    const bool first = !started_;
    started_ = true;
    if (result == OpenResult::Ok) {
        values_.connected = 1;
        host_.clearConnectionLabel();
        host_.applyEnabledCommands();
        host_.runDeviceSettings();
        host_.setTitle(kProgramTitle + text("Form1_Comited_to_Caption") + ToU16(host_.deviceName()));
    } else {
        values_.connected = 0;
        if (result == OpenResult::Cancelled) {
            // Stopped because the window closes: no box.
        } else if (result == OpenResult::NotFound && host_.noDeviceKnown()) {
            // Nothing to connect to: the host's question comes instead.
        } else if (result == OpenResult::ConnectFailed || result == OpenResult::NotFound) {
            messages_.show(text("Form1_Not_commited_List_Caption"), text("Form1_Attention_Local_Caption"),
                           MessageIcon::Error);
        } else {
            messages_.show(u"Jakiś błąd", u"UWAGA! Bez połączenia z VQ - praca lokalna z PC", MessageIcon::Error);
        }
    }
    host_.clearConnectionLabel();
    if (again && values_.connected == 1) host_.startSupervisor();
    // The rest of the tick: a programming from the settings dialog is followed up at once.
    if (values_.connected == 1 && host_.session().mode() == DeviceMode::Reconnecting) afterProgramming();
    else showSteadyState();
    host_.connectionStepEnded(first);
}

// A programming has ended, and the session waits to connect again. A VQ programmed (1) restarts
// with its new firmware: once it is back, the versions before and after are shown; the same
// version means the new firmware did not take. A VQ that never left its firmware (0) is still
// there on the same link. One whose programming failed in its boot loader (-1) is lost, with
// the failure reported first.
void ConnectionSupervisor::afterProgramming() {
    DeviceSession& session = host_.session();
    if (values_.ProgrammingResult == 0) {
        connecting_ = true;
        session.connect([](Link&, std::stop_token) { return true; },
                        [this](bool) { host_.post([this] {
                            connecting_ = false;
                            showSteadyState();
                        }); });
        return;
    }
    if (values_.ProgrammingResult != 1) {
        session.goLocal();
        linkLost();
        showSteadyState();
        return;
    }
    connecting_ = true;
    host_.showConnectionLabel();
    auto after = std::make_shared<std::string>();
    auto back = std::make_shared<bool>(false);
    session.connect(
        [this, after, back](Link&, std::stop_token stop) {
            *back = host_.reconnectAfterRestart(*after, stop);
            return *back;
        },
        [this, after, back](bool) { host_.post([this, after, back] { reconnectEnded(*back, *after); }); });
    host_.applyEnabledCommands();
}

void ConnectionSupervisor::reconnectEnded(bool back, const std::string& after) {
    connecting_ = false;
    host_.clearConnectionLabel();
    if (!back) {
        linkLost();
        showSteadyState();
        return;
    }
    const std::string before = values_.version;
    values_.ProgrammingResult = 0;
    values_.version = after;
    host_.applyEnabledCommands();
    if (after == before) {
        messages_.show(WithArguments(text("Form1_Programmed_Old_Version_Caption"), {after}), text("Form1_Info_Caption"),
                       MessageIcon::Error);
    } else {
        // A VQ programmed from its boot loader had no version read before.
        messages_.show(WithArguments(text("Form1_Programmed_Versions_Caption"), {before.empty() ? "?" : before, after}),
                       text("Form1_Info_Caption"),
                       MessageIcon::Information);
    }
    showSteadyState();
}

void ConnectionSupervisor::linkLost() {
    // Cleared before any box opens: a tick meanwhile takes the local-work path.
    values_.connected = 0;
    if (host_.session().mode() != DeviceMode::LocalWork) host_.session().goLocal();
    host_.applyEnabledCommands();
    if (values_.ProgrammingResult == 1) {
        values_.ProgrammingResult = 0;
        messages_.show(text("Form1_Programming_Complete"), text("Form1_Info_Caption"), MessageIcon::Information);
    } else if (values_.ProgrammingResult == -1) {
        values_.ProgrammingResult = 0;
        messages_.show(text("Form1_Programming_Error_Caption"), text("Form1_Info_Caption"), MessageIcon::Error);
    }
    host_.setTitle(kProgramTitle + text("Form1_Not_commited_local_work_Caption"));
    messages_.show(text("Form1_Break_Connection_Caption"), text("Form1_Attention"), MessageIcon::Error);
    host_.hidePreviewHint();
}

}  // namespace vq
