// vqtool printer NAME [ADDRESS]: the printer address the VQ holds ("#PM"), or a new one written
// as the printer address window does ("#PMW" with 12 upper-case hexadecimal digits, up to 7
// tries) and read back. ADDRESS: 12 hexadecimal digits, or "00:1A:7D:DA:71:13".
#include <cstdio>
#include <string>

#include "admin/device_settings.h"
#include "link/device_link.h"
#include "tools/commands.h"
#include "tools/device_command.h"

namespace vq::tool {

// The same read serves both uses of the command: alone it shows the address, after a write it
// proves what the VQ kept. Whether address is empty is the switch between the two, and it is set
// while the operands are checked. A write that was sent therefore counts as successful only when
// the address read back matches.
const CommandHelp kPrinterHelp = {
    "printer",
    "printer NAME [ADDRESS]",
    "Prints the Bluetooth address of the VQ's printer; with ADDRESS, writes it first as the\n"
    "printer address window does (up to 7 tries) and reads it back.",
    "NAME              the VQ: a name of ./vq_devices (exact, then any letter case), else a\n                  Bluetooth name BlueZ knows\n"
    "ADDRESS           the printer's Bluetooth address: 12 hexadecimal digits, or the form\n"
    "                  00:1A:7D:DA:71:13 (sent in upper case; nothing is sent for another text)",
    {{kExitOk, "read, or written and read back the same"},
     {kExitFailed, "\"#PMW\" not sent (its exchange result printed), the VQ keeps another address,\n"
                   "      or communication error 15 (\"#PM\" failed), printed"},
     {kExitUsage, ""},
     {kExitUnreachable, "NAME could not be opened; the open result is printed"}},
    "printer VQ-1234 00A0C6112233",
};

int Printer(const Args& given) {
    Args args = given;
    std::string address;
    // The check also converts the address, through the captured reference. One operand passes with
    // address empty, which means read only. Two operands pass only when the second converts; none
    // or three fail because address stays empty.
    const auto operandsValid = [&address](const Args& operands) {
        if (operands.size() == 2) address = PrinterAddressFromText(operands[1]);
        return operands.size() == 1 || !address.empty();
    };
    DeviceLink link;
    if (const int failed = StartDeviceCommand("printer", args, operandsValid,
                                              "NAME and, to set it, an ADDRESS of 12 hexadecimal digits or "
                                              "00:1A:7D:DA:71:13",
                                              link))
        return failed;
    SettingsValues values;
    if (!address.empty()) {
        const int r = WritePrinterAddress(link, address);
        // A negative result means the command did not go out, so nothing is read back. Any other
        // result is left for the read below to judge.
        if (r < 0) {
            std::fprintf(stderr, "vqtool printer: \"#PMW\" not sent: %s (exchange result %d)\n",
                         ExchangeResultText(r).c_str(), r);
            return kExitFailed;
        }
    }
    if (const SettingsError code = ReadPrinterAddress(link, values); code != SettingsError::None)
        return AdminFailure("printer", code);
    std::printf("printer address: %s\n", values.printerAddress.c_str());
    // The texts are compared exactly, letter case included, so both must be in the same form. The
    // address found was already printed, also when it differs.
    if (!address.empty() && values.printerAddress != address) {
        std::fprintf(stderr, "vqtool printer: the VQ keeps %s\n", values.printerAddress.c_str());
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace vq::tool
