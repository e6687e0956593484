// vqtool printer NAME [ADDRESS]: the printer address the VQ holds ("#PM"), or a new one written
// as the printer address window does ("#PMW" with 12 upper-case hexadecimal digits, up to 7
// tries) and read back. ADDRESS: 12 hexadecimal digits, or "00:1A:7D:DA:71:13".
#include <cstdio>
#include <string>

#include "admin/device_settings.h"
#include "link/device_link.h"
#include "tools/commands.h"

namespace vq::tool {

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

bool OpenNamedDevice(const std::string& name, DeviceLink& link);  // cmd_info.cpp
int AdminFailure(const char* command, int code);                 // cmd_settings.cpp

int Printer(const Args& args) {
    std::string address;
    bool valid = (args.size() == 1 || args.size() == 2) && !args[0].empty() && args[0][0] != '-';
    if (valid && args.size() == 2) {
        address = PrinterAddressFromText(args[1]);
        valid = !address.empty();
    }
    if (!valid)
        return BadArguments("printer", "NAME and, to set it, an ADDRESS of 12 hexadecimal digits or 00:1A:7D:DA:71:13");
    DeviceLink link;
    if (!OpenNamedDevice(args[0], link)) return kExitUnreachable;
    SettingsValues values;
    if (!address.empty()) {
        const int r = WritePrinterAddress(link, address);
        if (r < 0) {
            std::fprintf(stderr, "vqtool printer: \"#PMW\" not sent (exchange result %d)\n", r);
            return kExitFailed;
        }
    }
    if (const int code = ReadPrinterAddress(link, values); code != 0) return AdminFailure("printer", code);
    std::printf("printer address: %s\n", values.printerAddress.c_str());
    if (!address.empty() && values.printerAddress != address) {
        std::fprintf(stderr, "vqtool printer: the VQ keeps %s\n", values.printerAddress.c_str());
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace vq::tool
