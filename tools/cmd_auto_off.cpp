// vqtool auto-off NAME MINUTES: the settings dialog's "Apply": the switch-off time (1 to 9
// minutes, the dialog's list) written with the printer word as read, then read back.
#include <cstdio>
#include <string>

#include "admin/device_settings.h"
#include "link/device_link.h"
#include "tools/commands.h"
#include "tools/device_command.h"

namespace vq::tool {

// Changes one setting on the VQ and proves it by reading it back. AutoOff checks NAME and MINUTES,
// opens the link, then reads, writes and reads again through one SettingsValues. The first read
// has to come before the write, because the printer word it fetches is sent along with the
// minutes. A settings error at any of these steps ends the command through AdminFailure.
const CommandHelp kAutoOffHelp = {
    "auto-off",
    "auto-off NAME MINUTES",
    "Sets the VQ's automatic switch-off time as the settings dialog's \"Apply\" does: the time\n"
    "written with the printer word as read, then read back.",
    "NAME              the VQ: a name of ./vq_devices (exact, then any letter case), else a\n                  Bluetooth name BlueZ knows\n"
    "MINUTES           1 to 9, the dialog's list (nothing is sent for another value)",
    {{kExitOk, "written and read back"},
     {kExitFailed, "communication error 2 (\"#PO\" failed, before or after the write) or 4 (the\n"
                   "      \"#PW\" write failed, or the VQ keeps another time), printed"},
     {kExitUsage, ""},
     {kExitUnreachable, "NAME could not be opened; the open result is printed"}},
    "auto-off VQ-1234 5",
};

int AutoOff(const Args& given) {
    Args args = given;
    // Accepts one character only, so "0", "10" and "05" are all refused and the subtraction below
    // needs no range check.
    const auto oneDigit = [](const Args& a) {
        return a.size() == 2 && a[1].size() == 1 && a[1][0] >= '1' && a[1][0] <= '9';
    };
    DeviceLink link;
    if (const int failed = StartDeviceCommand("auto-off", args, oneDigit, "NAME and MINUTES (1 to 9) expected", link))
        return failed;
    const int minutes = args[1][0] - '0';
    SettingsValues values;
    if (const SettingsError code = ReadAutoOff(link, values); code != SettingsError::None)
        return AdminFailure("auto-off", code);
    // Only the minutes change here; the rest of values goes back as it was read.
    values.autoOffMinutes = minutes;
    if (const SettingsError code = WriteAutoOff(link, values); code != SettingsError::None)
        return AdminFailure("auto-off", code);
    link.pause(kApplySettlePauseMs);
    // This read overwrites values, so the number asked for survives only in minutes.
    if (const SettingsError code = ReadAutoOff(link, values); code != SettingsError::None)
        return AdminFailure("auto-off", code);
    std::printf("auto-off minutes: %d\n", values.autoOffMinutes);
    // A write without an error may still not hold: with 5 asked for and 3 read back, 3 is printed
    // and the command ends with ApplyFailed.
    if (values.autoOffMinutes != minutes) {
        std::fprintf(stderr, "vqtool auto-off: the VQ keeps %d minutes\n", values.autoOffMinutes);
        return AdminFailure("auto-off", SettingsError::ApplyFailed);
    }
    return kExitOk;
}

}  // namespace vq::tool
