// vqtool printer NAME [ADDRESS]: the printer address the VQ holds ("#PM"), or a new one written
// as the printer address window does ("#PMW" with 12 upper-case hexadecimal digits, up to 7
// tries) and read back. ADDRESS: 12 hexadecimal digits, or "00:1A:7D:DA:71:13".
//
// Exit codes: 0 read (or written and read back the same); 1 "#PMW" not sent, or the VQ holds
// another address afterwards; 15 "#PM" failed; 64 bad arguments (an address that is not
// hexadecimal included: nothing is sent); 69 the VQ could not be opened.
#include <cstdio>
#include <string>

#include "admin/device_settings.h"
#include "link/device_link.h"
#include "tools/commands.h"

namespace vq::tool {

bool OpenNamedDevice(const std::string& name, DeviceLink& link);  // cmd_info.cpp
int AdminFailure(const char* command, int code);                 // cmd_settings.cpp

int Printer(const Args& args) {
    std::string address;
    bool valid = (args.size() == 1 || args.size() == 2) && !args[0].empty() && args[0][0] != '-';
    if (valid && args.size() == 2) {
        address = PrinterAddressFromText(args[1]);
        valid = !address.empty();
    }
    if (!valid) {
        std::fprintf(stderr, "usage: vqtool printer NAME [ADDRESS]   (ADDRESS: 12 hexadecimal digits, "
                             "or 00:1A:7D:DA:71:13)\n");
        return 64;
    }
    DeviceLink link;
    if (!OpenNamedDevice(args[0], link)) return 69;
    SettingsValues values;
    if (!address.empty()) {
        const int r = WritePrinterAddress(link, address);
        if (r < 0) {
            std::fprintf(stderr, "vqtool printer: \"#PMW\" not sent (exchange result %d)\n", r);
            return 1;
        }
    }
    if (const int code = ReadPrinterAddress(link, values); code != 0) return AdminFailure("printer", code);
    std::printf("printer address: %s\n", values.printerAddress.c_str());
    if (!address.empty() && values.printerAddress != address) {
        std::fprintf(stderr, "vqtool printer: the VQ keeps %s\n", values.printerAddress.c_str());
        return 1;
    }
    return 0;
}

}  // namespace vq::tool
