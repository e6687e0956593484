// vqtool clock NAME --set-from-pc: the settings dialog's "set from PC": the PC's local time
// written with "#TW" (weekday slot: 1 = Monday ... 7 = Sunday), the clock read back and printed.
#include <cstdio>

#include "admin/device_settings.h"
#include "link/device_link.h"
#include "tools/commands.h"
#include "tools/device_command.h"
#include "tools/tool_options.h"

namespace vq::tool {

// Sets a VQ's clock and shows what the VQ then holds. Clock takes the flag out of the arguments,
// opens the link and leaves both the write and the read-back to SetClockFromPc. The code it
// returns decides whether a clock is printed and which exit status follows.
const CommandHelp kClockHelp = {
    "clock",
    "clock NAME --set-from-pc",
    "Sets the VQ's clock from the PC's local time, as the settings dialog's \"set from PC\" does,\n"
    "reads it back and prints it.",
    "NAME              the VQ: a name of ./vq_devices (exact, then any letter case), else a\n                  Bluetooth name BlueZ knows\n"
    "--set-from-pc     the PC's local time (the only way to set the clock here)",
    {{kExitOk, "set and read back"},
     {kExitFailed, "communication error 8 (the \"#TW\" write failed; the clock read back is printed)\n"
                   "      or 9 (the read-back failed), printed"},
     {kExitUsage, ""},
     {kExitUnreachable, "NAME could not be opened; the open result is printed"}},
    "clock VQ-1234 --set-from-pc",
};

int Clock(const Args& given) {
    Args args = given;
    // Taken out first so that NAME is the one operand left to count; without the flag the check
    // below fails even when NAME is given.
    const bool fromPc = TakeFlag(args, "--set-from-pc");
    DeviceLink link;
    if (const int failed =
            StartDeviceCommand("clock", args, [fromPc](const Args& operands) { return fromPc && operands.size() == 1; }, "NAME and --set-from-pc expected", link))
        return failed;
    SettingsValues values;
    const SettingsError code = SetClockFromPc(link, values);
    // After a failed read-back there is no clock to show; every other code, a failed write
    // included, prints the clock before the error is reported.
    if (code != SettingsError::ClockReadBackFailed) std::printf("clock: %s\n", ClockText(values.clock).c_str());
    // This case has its own message, which repeats the clock read back, and does not go through
    // AdminFailure.
    if (code == SettingsError::ClockNotTaken) {
        std::fprintf(stderr, "vqtool clock: the VQ did not take the time sent: its clock shows %s\n",
                     ClockText(values.clock).c_str());
        return kExitFailed;
    }
    return code == SettingsError::None ? kExitOk : AdminFailure("clock", code);
}

}  // namespace vq::tool
