// The table of the commands each device mode enables.
#include "session/device_mode.h"

namespace vq {

const char* DeviceModeText(DeviceMode mode) {
    switch (mode) {
        case DeviceMode::LocalWork: return "local work";
        case DeviceMode::Idle: return "connected and idle";
        case DeviceMode::Sequence: return "in a sequence";
        case DeviceMode::LivePreview: return "live preview";
        case DeviceMode::Programming: return "programming";
        case DeviceMode::Reconnecting: return "reconnecting";
    }
    return "unknown";
}

UserCommands EnabledCommands(DeviceMode mode, bool resultsStored) {
    using C = UserCommand;
    // Always there: what touches neither the link nor the VQ's state.
    switch (mode) {
        case DeviceMode::LocalWork:
            return {C::VqMenu, C::ConnectToVq, C::VqDevices, C::PcMenu, C::Criteria, C::Language, C::Help,
                    C::About, C::SaveDiagnosticLog};
        case DeviceMode::Idle: {
            // Stored sets and the archive open with the VQ connected too: they touch no link.
            UserCommands idle{C::VqMenu,      C::VqDevices,  C::DeviceSettings, C::ResultsMenu, C::SendToPc,
                              C::DeleteMemory, C::LivePreview, C::SwitchVqOff,  C::PcMenu,      C::Criteria,
                              C::Language,    C::Help,       C::About,          C::SaveDiagnosticLog};
            if (!resultsStored) idle = idle.without(C::SendToPc).without(C::DeleteMemory);
            return idle;
        }
        case DeviceMode::Sequence:
            return {C::Help, C::About};
        case DeviceMode::LivePreview:
            // The preview reads the link: nothing else that exchanges, only its own "Exit".
            return {C::VqMenu, C::ExitLivePreview, C::Criteria, C::Language, C::Help, C::About, C::SaveDiagnosticLog};
        case DeviceMode::Programming:
            return {C::Help, C::About};
        case DeviceMode::Reconnecting:
            return {C::Criteria, C::Language, C::Help, C::About, C::SaveDiagnosticLog};
    }
    return {};
}

}  // namespace vq
