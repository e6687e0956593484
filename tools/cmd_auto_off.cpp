// vqtool auto-off NAME MINUTES: the settings dialog's "Apply": the switch-off time (1 to 9
// minutes, the dialog's list) written with the printer word as read, then read back.
//
// Exit codes: 0 written and read back; 2 "#PO" failed (before or after the write); 4 the "#PW"
// write failed, or the VQ does not hold the new time afterwards; 64 bad arguments (also
// MINUTES outside 1..9; nothing is sent); 69 the VQ could not be opened.
#include <cstdio>
#include <string>

#include "admin/device_settings.h"
#include "link/device_link.h"
#include "tools/commands.h"

namespace vq::tool {

bool OpenNamedDevice(const std::string& name, DeviceLink& link);  // cmd_info.cpp
int AdminFailure(const char* command, int code);                 // cmd_settings.cpp

int AutoOff(const Args& args) {
    const bool oneDigit = args.size() == 2 && args[1].size() == 1 && args[1][0] >= '1' && args[1][0] <= '9';
    if (args.size() != 2 || args[0].empty() || args[0][0] == '-' || !oneDigit) {
        std::fprintf(stderr, "usage: vqtool auto-off NAME MINUTES   (MINUTES 1..9)\n");
        return 64;
    }
    const int minutes = args[1][0] - '0';
    DeviceLink link;
    if (!OpenNamedDevice(args[0], link)) return 69;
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
    return 0;
}

}  // namespace vq::tool
