// The supervisor tick: the first connection, the link check and the two steady states.
#include "app/supervisor.h"
#include "base/flag_scope.h"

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
    linkCheck_.reset();
}

void ConnectionSupervisor::tick() {
    if (exchangeRunning_ || sequenceRunning()) return;

    if (!firstTickDone_) {
        // Set before the attempt: a tick during the boxes of the step must not connect again.
        firstTickDone_ = true;
        connectStep();
    }

    if (values_.connected == 1 && values_.ProgrammingResult == 1 && values_.pollingState == kPollingIdle) {
        reconnectAfterProgramming();
    } else if (values_.connected == 1 && values_.pollingState == kPollingIdle && !host_.linkReadByPreview()) {
        bool alive;
        {
            FlagScope running(exchangeRunning_);
            alive = linkCheck_.CheckLink(host_.linkToCheck());
        }
        if (!alive) linkLost();
    }
    showSteadyState();
}

void ConnectionSupervisor::connectAgain() {
    if (values_.connected == 1 || exchangeRunning_ || sequenceRunning()) return;
    firstTickDone_ = true;
    values_.pollingState = kPollingIdle;
    linkCheck_.reset();
    connectStep();
    if (values_.connected == 1) host_.startSupervisor();
    showSteadyState();
}

void ConnectionSupervisor::showSteadyState() {
    if (values_.connected == 1) {
        host_.enableMenus(true);
    } else {
        host_.setTitle(kProgramTitle + text("Form1_Not_commited_local_work"));
        host_.enableMenus(false);
        host_.stopSupervisor();
        host_.hidePreviewHint();
    }
    host_.enableStoredCountItems(values_.storedCount != 0);
}

void ConnectionSupervisor::connectStep() {
    OpenResult result;
    {
        FlagScope running(exchangeRunning_);
        result = host_.connectKnownDevice();
    }
    if (result == OpenResult::Ok) {
        values_.connected = 1;
        host_.clearConnectionLabel();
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
}

// A programming finished: the VQ restarts with its new firmware. Once it is back, the versions
// before and after are shown; the same version means the new firmware did not take. A VQ that
// does not come back is lost, with the programming reported first.
void ConnectionSupervisor::reconnectAfterProgramming() {
    const std::string before = values_.version;
    std::string after;
    bool back;
    {
        FlagScope running(exchangeRunning_);
        back = host_.reconnectAfterRestart(after);
    }
    if (!back) {
        linkLost();
        return;
    }
    values_.ProgrammingResult = 0;
    values_.version = after;
    linkCheck_.reset();
    if (after == before) {
        messages_.show(WithArguments(text("Form1_Programmed_Old_Version_Caption"), {after}), text("Form1_Info_Caption"),
                       MessageIcon::Error);
    } else {
        // A VQ programmed from its boot loader had no version read before.
        messages_.show(WithArguments(text("Form1_Programmed_Versions_Caption"), {before.empty() ? "?" : before, after}),
                       text("Form1_Info_Caption"),
                       MessageIcon::Information);
    }
}

void ConnectionSupervisor::linkLost() {
    // Cleared before any box opens: a tick meanwhile takes the local-work path.
    values_.connected = 0;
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
