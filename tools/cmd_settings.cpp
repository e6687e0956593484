// vqtool settings: the settings dialog's read sequence from the command line: version, clock,
// stored count, switch-off time and printer address. Also holds the boxes of the engines written
// to stderr, which several commands use.
#include <cstdio>
#include <string>

#include "admin/device_settings.h"
#include "lang/caption_table.h"
#include "link/device_link.h"
#include "tools/commands.h"
#include "tools/device_command.h"
#include "tools/json_output.h"
#include "tools/printable.h"

namespace vq::tool {

// Two reads over one link fill one SettingsValues: first the dialog's sequence, then the printer
// address. The flags and error code of the first read decide what is shown and whether the second
// read happens at all. Plain text appears as far as the reading got, while JSON is printed only
// when both reads succeeded.
const CommandHelp kSettingsHelp = {
    "settings",
    "settings NAME [--json]",
    "Runs the settings dialog's read sequence: version, clock, stored count, switch-off time,\n"
    "then the printer address, and prints what was read. A VQ that waits in its boot loader for\n"
    "new firmware is reported and left waiting.",
    "NAME              the VQ: a name of ./vq_devices (exact, then any letter case), else a\n                  Bluetooth name BlueZ knows\n"
    "--json            the same fields as one JSON object (when every step was read), the clock\n"
    "                  as YYYY-MM-DDTHH:MM:SS",
    {{kExitOk, "read"},
     {kExitFailed, "the dialog's communication error of the step that failed, printed (16 \"#PV\",\n"
                   "      1 \"#MQ\", 2 \"#PO\", 3 \"#TO\", 15 \"#PM\"), or the VQ waits in its boot loader"},
     {kExitUsage, ""},
     {kExitUnreachable, "NAME could not be opened; the open result is printed"}},
    "settings VQ-1234",
};

// Lets code that expects message boxes run in a terminal: the text goes to stderr after the
// prefix, and the title and icon are dropped.
void StderrMessages::show(std::u16string_view text, std::u16string_view, MessageIcon) {
    std::fprintf(stderr, "%s%s\n", prefix_.c_str(), ToUtf8(text).c_str());
}

int Settings(const Args& given) {
    Args args = given;
    // Takes the flag out of the copy first, so that the operand check below counts just the name.
    const bool json = TakeJsonFlag(args);
    DeviceLink link;
    if (const int failed = StartDeviceCommand("settings", args, [](const Args& operands) { return operands.size() == 1; }, "one NAME expected", link))
        return failed;
    SettingsValues values;
    StderrMessages boxes;
    const SettingsRead read = ReadDeviceSettings(link, values, boxes, /*answerBootLoader=*/false);
    // Tested before the values and the error code, so a waiting VQ gets this message alone and no
    // fields are printed.
    if (read.bootLoader) {
        std::fprintf(stderr, "vqtool settings: the VQ waits in its boot loader for new firmware\n");
        return kExitFailed;
    }
    // The values are printed before the error code is looked at. If a later step failed, the user
    // still sees the earlier ones, and the flags keep unread fields from being shown as if they
    // were real.
    if (!json) {
        if (read.versionRead) std::printf("version:             %s\n", Printable(values.version).c_str());
        if (read.clockRead) std::printf("clock:               %s\n", ClockText(values.clock).c_str());
        if (read.countRead)
            std::printf("stored measurements: %s %s\n", CountText(values.storedCount).c_str(), MaxCountText().c_str());
        if (read.autoOffRead) std::printf("auto-off minutes:    %d\n", values.autoOffMinutes);
    }
    // Ends the command before the printer address is asked for.
    if (read.errorCode != SettingsError::None) return AdminFailure("settings", read.errorCode);
    if (const SettingsError code = ReadPrinterAddress(link, values); code != SettingsError::None)
        return AdminFailure("settings", code);
    // No flags are needed here, since both reads have returned without an error. After a failure
    // stdout stays empty, so a script does not get half an object.
    if (json) {
        JsonObject out;
        out.text("version", Printable(values.version)).text("clock", IsoClock(values.clock.data()));
        out.number("stored_measurements", values.storedCount).number("auto_off_minutes", values.autoOffMinutes);
        out.text("printer_address", values.printerAddress);
        std::printf("%s\n", out.str().c_str());
        return kExitOk;
    }
    std::printf("printer address:     %s\n", values.printerAddress.c_str());
    return kExitOk;
}

}  // namespace vq::tool
