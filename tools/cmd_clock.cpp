// vqtool clock NAME --set-from-pc: the settings dialog's "set from PC": the PC's local time
// written with "#TW" (weekday slot: 1 = Monday ... 7 = Sunday), the clock read back and printed.
//
// Exit codes: 0 set and read back; 1 the VQ shows another time than the one sent (it did not
// take it); 8 the "#TW" write failed (the clock read back is printed); 9 the read-back failed;
// 64 bad arguments; 69 the VQ could not be opened.
#include <cstdio>

#include "admin/device_settings.h"
#include "link/device_link.h"
#include "tools/commands.h"

namespace vq::tool {

bool OpenNamedDevice(const std::string& name, DeviceLink& link);  // cmd_info.cpp
int AdminFailure(const char* command, int code);                 // cmd_settings.cpp

int Clock(const Args& args) {
    if (args.size() != 2 || args[0].empty() || args[0][0] == '-' || args[1] != "--set-from-pc") {
        std::fprintf(stderr, "usage: vqtool clock NAME --set-from-pc\n");
        return 64;
    }
    DeviceLink link;
    if (!OpenNamedDevice(args[0], link)) return 69;
    SettingsValues values;
    const int code = SetClockFromPc(link, values);
    if (code != kSettingsClockReadBackFailed) std::printf("clock: %s\n", ClockText(values.clock).c_str());
    if (code == kSettingsClockNotTaken) {
        std::fprintf(stderr, "vqtool clock: the VQ did not take the time sent: its clock shows %s\n",
                     ClockText(values.clock).c_str());
        return 1;
    }
    return code == 0 ? 0 : AdminFailure("clock", code);
}

}  // namespace vq::tool
