// vqtool info: reads the VQ's version, stored count, switch-off time, printer word, clock and
// printer address.
#include <cstdio>
#include <string>
#include <string_view>

#include "admin/device_settings.h"
#include "link/device_link.h"
#include "link/encodings.h"
#include "link/protocol.h"
#include "tools/commands.h"
#include "tools/device_command.h"
#include "tools/json_output.h"
#include "tools/printable.h"

namespace vq::tool {

// One DeviceLink is opened, queried step by step and printed from at the end. The replies arrive
// in the link's one reply buffer, so a reply has to be parsed into a local variable before the
// next query goes out. The first step that fails ends the command with a line on stderr naming the
// query, and nothing has been printed to stdout by then.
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

constexpr int kParseRepeats = 10;  // queries of "#PO\r" / "#TO\r" until their fields convert

}  // namespace

int Info(const Args& given) {
    Args args = given;
    const bool json = TakeJsonFlag(args);
    DeviceLink link;
    if (const int failed = StartDeviceCommand("info", args, [](const Args& operands) { return operands.size() == 1; }, "one NAME expected", link)) return failed;
    // Taken once and read after every query below; it shows the latest reply, not a copy.
    const uint8_t* reply = link.replyBuffer();
    auto failed = [](const char* what) {
        std::fprintf(stderr, "vqtool info: no reply to %s\n", what);
        return kExitFailed;
    };

    if (QueryDevice(link, "#PV\r", 5) != 0) return failed("#PV");
    // The text starts at the second of the 5 reply bytes and is 4 characters long. It is copied
    // into a string here because the next query reuses the buffer.
    const std::string version = Printable(std::string_view(reinterpret_cast<const char*>(reply + 1), 4));

    int count = 0;
    if (QueryDevice(link, "#MQ\r", 5, IsCountReply) != 0) return failed("#MQ");
    if (!ParseCountReply(reply, 5, count)) return failed("#MQ (no number)");

    int minutes = 0, word = 0;
    bool parsed = false;
    // A query without a reply ends the command at once, while a reply whose fields do not convert
    // is asked for again. If the third reply converts, three queries were sent; after ten bad ones
    // parsed is still false.
    for (int i = 0; i < kParseRepeats && !parsed; ++i) {
        if (QueryDevice(link, "#PO\r", 9) != 0) return failed("#PO");
        parsed = ParseSettingsReply(reply, 9, minutes, word);
    }
    if (!parsed) return failed("#PO (fields do not convert)");

    DeviceClock clock;
    parsed = false;
    for (int i = 0; i < kParseRepeats && !parsed; ++i) {
        if (QueryDevice(link, "#TO\r", 15) != 0) return failed("#TO");
        // Only a result of 7 ends the loop; a clock converted in part is asked for again.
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
    // The word is shown twice: 26 gives "26 (0x001A)". The cast is there because %X takes an
    // unsigned value.
    std::printf("printer word:        %d (0x%04X)\n", word, static_cast<unsigned>(word));
    std::printf("clock:               %s\n", ClockText(clock.fields).c_str());
    std::printf("printer address:     %s\n", address.c_str());
    return kExitOk;
}

}  // namespace vq::tool
