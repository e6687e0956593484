// vqtool info: reads the VQ's version, stored count, switch-off time, printer word, clock and
// printer address. Also holds the opening of a named VQ that info, download and delete share.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "admin/device_settings.h"
#include "link/device_link.h"
#include "link/encodings.h"
#include "link/known_devices.h"
#include "link/protocol.h"
#include "tools/commands.h"
#include "tools/json_output.h"
#include "tools/printable.h"

namespace vq::tool {

const CommandHelp kInfoHelp = {
    "info",
    "info NAME [--json]",
    "Reads the VQ's version, stored count, switch-off time, printer word, clock and printer\n"
    "address with one query each, and prints them (the clock as the settings command does).",
    "NAME              the VQ: a name of ./vq_devices (exact, then any letter case), else a\n"
    "                  Bluetooth name BlueZ knows\n"
    "--json            the same fields as one JSON object, the clock as YYYY-MM-DDTHH:MM:SS",
    {{kExitOk, "read"},
     {kExitFailed, "a query got no (usable) reply; the query is printed"},
     {kExitUsage, ""},
     {kExitUnreachable, "NAME could not be opened; the open result is printed"}},
    "info VQ-1234",
};

namespace {

const char* OpenResultText(int result) {
    switch (result) {
        case kOpenStartupFailed: return "the link could not start";
        case kOpenNoSocket: return "no socket or descriptor could be made";
        case kOpenConnectFailed: return "the connection failed";
        case kOpenNotFound: return "no such device in the BlueZ list";
        default: return "it could not be opened";
    }
}

constexpr int kParseRepeats = 10;  // queries of "#PO\r" / "#TO\r" until their fields convert

}  // namespace

// NAME is an endpoint (tcp:HOST:PORT, /dev/...) or looked up in ./vq_devices (exactly, then in
// any letter case); a name that is not listed is searched over Bluetooth. Prints the failure and
// returns false when the link is not open.
bool OpenNamedDevice(const std::string& name, DeviceLink& link) {
    KnownDeviceList list = ReadKnownDevices();
    // The refused lines say why, as the window's log does: a line the user meant may be among them.
    for (const std::string& line : list.logLines) std::fprintf(stderr, "vqtool: %s\n", Printable(line).c_str());
    const KnownDevice device = DeviceForArgument(name, list);
    int result = link.open(device);
    if (result != kOpenOk) {
        // What failed in words first, then the codes.
        std::string why = OpenResultText(result);
        if (result == kOpenConnectFailed && link.lastConnectError() != 0) {
            why += std::string(": ") + std::strerror(link.lastConnectError()) + " (connect error " +
                   std::to_string(link.lastConnectError()) + ")";
        }
        std::fprintf(stderr, "vqtool: %s%s%s: %s (open result %d)\n", Printable(device.name).c_str(),
                     device.endpoint.empty() ? "" : " at ", Printable(device.endpoint).c_str(), why.c_str(), result);
        if (result == kOpenNotFound && list.devices.empty()) std::fprintf(stderr, "vqtool: %s\n", kNoVqKnownYet);
        return false;
    }
    return true;
}

int Info(const Args& given) {
    Args args = given;
    const bool json = TakeJsonFlag(args);
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-') return BadArguments("info", "one NAME expected");
    DeviceLink link;
    if (!OpenNamedDevice(args[0], link)) return kExitUnreachable;
    const uint8_t* reply = link.replyBuffer();
    auto failed = [](const char* what) {
        std::fprintf(stderr, "vqtool info: no reply to %s\n", what);
        return kExitFailed;
    };

    if (QueryDevice(link, "#PV\r", 5) != 0) return failed("#PV");
    const std::string version = Printable(std::string_view(reinterpret_cast<const char*>(reply + 1), 4));

    int count = 0;
    if (QueryDevice(link, "#MQ\r", 5, IsCountReply) != 0) return failed("#MQ");
    if (!ParseCountReply(reply, 5, count)) return failed("#MQ (no number)");

    int minutes = 0, word = 0;
    bool parsed = false;
    for (int i = 0; i < kParseRepeats && !parsed; ++i) {
        if (QueryDevice(link, "#PO\r", 9) != 0) return failed("#PO");
        parsed = ParseSettingsReply(reply, 9, minutes, word);
    }
    if (!parsed) return failed("#PO (fields do not convert)");

    DeviceClock clock;
    parsed = false;
    for (int i = 0; i < kParseRepeats && !parsed; ++i) {
        if (QueryDevice(link, "#TO\r", 15) != 0) return failed("#TO");
        parsed = ParseClockReply(reply, 15, clock) == 7;
    }
    if (!parsed) return failed("#TO (fields do not convert)");

    std::string address;
    if (QueryDevice(link, "#PM\r", 15, IsPrinterReply) != 0) return failed("#PM");
    if (!ParsePrinterReply(reply, 15, address)) return failed("#PM (fields do not convert)");

    if (json) {
        JsonObject out;
        out.text("version", version).number("stored_measurements", count).number("auto_off_minutes", minutes);
        out.number("printer_word", word).text("clock", IsoClock(clock.fields.data())).text("printer_address", address);
        std::printf("%s\n", out.str().c_str());
        return kExitOk;
    }
    // The clock as the settings command and the settings dialog show it.
    std::printf("version:             %s\n", version.c_str());
    std::printf("stored measurements: %d (62 max.)\n", count);
    std::printf("auto-off minutes:    %d\n", minutes);
    std::printf("printer word:        %d (0x%04X)\n", word, static_cast<unsigned>(word));
    std::printf("clock:               %s\n", ClockText(clock.fields).c_str());
    std::printf("printer address:     %s\n", address.c_str());
    return kExitOk;
}

}  // namespace vq::tool
