// The modes of the device session and the one table of what the user may start in each.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace vq {

enum class DeviceMode {
    LocalWork,     // no VQ: the sets on the PC only
    Idle,          // connected, nothing under way: the link check runs every second
    Sequence,      // an exchange sequence holds the link (settings, download, delete, printer, ...)
    LivePreview,   // the live preview reads the link
    Programming,   // the firmware goes into the VQ; nothing else may touch the link
    Reconnecting,  // opening the link: the first connection, or after the VQ restarted
};
const char* DeviceModeText(DeviceMode mode);

// What the user can start from the main window's menus and buttons.
enum class UserCommand : uint32_t {
    VqMenu = 1u << 0,          // the VQ menu itself
    ConnectToVq = 1u << 1,     // "Connect"
    VqDevices = 1u << 2,       // the devices window (it edits vq_devices, never the link)
    DeviceSettings = 1u << 3,  // "VQ Settings..."
    ResultsMenu = 1u << 4,     // the VQ's results submenu
    SendToPc = 1u << 5,        // the download
    DeleteMemory = 1u << 6,    // emptying the VQ's memory
    LivePreview = 1u << 7,     // starting the live preview
    ExitLivePreview = 1u << 8, // its "Exit" button
    SwitchVqOff = 1u << 9,     // "AT+RST"
    PcMenu = 1u << 10,         // the PC menu: stored sets and the farms' archive (no link)
    Criteria = 1u << 11,
    Language = 1u << 12,
    Help = 1u << 13,
    About = 1u << 14,
    SaveDiagnosticLog = 1u << 15,
};

class UserCommands {
public:
    constexpr UserCommands() = default;
    constexpr UserCommands(std::initializer_list<UserCommand> commands) {
        for (UserCommand c : commands) bits_ |= static_cast<uint32_t>(c);
    }
    constexpr bool has(UserCommand c) const { return (bits_ & static_cast<uint32_t>(c)) != 0; }
    constexpr UserCommands without(UserCommand c) const {
        UserCommands out = *this;
        out.bits_ &= ~static_cast<uint32_t>(c);
        return out;
    }
    constexpr uint32_t bits() const { return bits_; }
    friend constexpr bool operator==(UserCommands a, UserCommands b) { return a.bits_ == b.bits_; }

private:
    uint32_t bits_ = 0;
};

// Which commands are enabled in `mode`; "Send to PC" and "Delete" only when the VQ holds results
// (`resultsStored`). Every window sets its menus and buttons from this and nothing else.
UserCommands EnabledCommands(DeviceMode mode, bool resultsStored = true);

}  // namespace vq
