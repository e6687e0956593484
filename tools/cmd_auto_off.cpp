// vqtool auto-off NAME MINUTES: the settings dialog's "Apply": the switch-off time (1 to 9
// minutes, the dialog's list) written with the printer word as read, then read back.
#include <cstdio>
#include <string>

#include "admin/device_settings.h"
#include "link/device_link.h"
#include "tools/commands.h"

namespace vq::tool {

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

bool OpenNamedDevice(const std::string& name, DeviceLink& link);  // cmd_info.cpp
int AdminFailure(const char* command, int code);                 // cmd_settings.cpp

int AutoOff(const Args& args) {
    const bool oneDigit = args.size() == 2 && args[1].size() == 1 && args[1][0] >= '1' && args[1][0] <= '9';
    if (args.size() != 2 || args[0].empty() || args[0][0] == '-' || !oneDigit)
        return BadArguments("auto-off", "NAME and MINUTES (1 to 9) expected");
    const int minutes = args[1][0] - '0';
    DeviceLink link;
    if (!OpenNamedDevice(args[0], link)) return kExitUnreachable;
    SettingsValues values;
    if (const int code = ReadAutoOff(link, values); code != 0) return AdminFailure("auto-off", code);
    values.autoOffMinutes = minutes;
    if (const int code = WriteAutoOff(link, values); code != 0) return AdminFailure("auto-off", code);
    link.pause(kApplySettlePauseMs);
    if (const int code = ReadAutoOff(link, values); code != 0) return AdminFailure("auto-off", code);
    std::printf("auto-off minutes: %d\n", values.autoOffMinutes);
    if (values.autoOffMinutes != minutes) {
        std::fprintf(stderr, "vqtool auto-off: the VQ keeps %d minutes\n", values.autoOffMinutes);
        return AdminFailure("auto-off", kSettingsApplyFailed);
    }
    return kExitOk;
}

}  // namespace vq::tool
