// vqtool devices: the entries of ./vq_devices, how each is reached, and whether BlueZ knows
// the ones reached by Bluetooth name.
#include <cstdio>

#include "link/bluez_directory.h"
#include "link/known_devices.h"
#include "tools/commands.h"
#include "tools/printable.h"

namespace vq::tool {

const CommandHelp kDevicesHelp = {
    "devices",
    "devices",
    "Lists the entries of ./vq_devices, how each is reached (Bluetooth, a TTY or TCP), and for\n"
    "those reached by Bluetooth name whether BlueZ knows them. Lines of the file that are refused\n"
    "are printed with their reason.",
    "",
    {{kExitOk, "listed (also when there is no vq_devices)"}, {kExitUsage, ""}},
    "devices",
};

int Devices(const Args& args) {
    if (!args.empty()) return BadArguments("devices", "no arguments expected");
    KnownDeviceList list = ReadKnownDevices(kKnownDevicesFile);
    for (const std::string& line : list.logLines) std::fprintf(stderr, "%s\n", Printable(line).c_str());
    if (list.devices.empty()) {
        std::printf("no known VQs (%s is missing or empty)\n", kKnownDevicesFile);
        return kExitOk;
    }

    bool anyBluetooth = false;
    for (const KnownDevice& d : list.devices) anyBluetooth = anyBluetooth || d.endpoint.empty();
    std::vector<BluetoothDirectory::Device> known;
    bool bluezAnswered = false;
    std::string error;
    if (anyBluetooth) {
        BluezDirectory directory;
        bluezAnswered = directory.knownDevices(known, error);
        if (!bluezAnswered) std::printf("BlueZ cannot be asked: %s\n", Printable(error).c_str());
    }

    std::printf("%-23s  %-28s  %s\n", "NAME", "REACHED BY", "BLUEZ");
    for (const KnownDevice& d : list.devices) {
        std::string bluez = "-";
        if (d.endpoint.empty()) {
            bluez = bluezAnswered ? "unknown" : "?";
            for (const BluetoothDirectory::Device& k : known) {
                if (SameDeviceName(k.name, d.name)) {
                    bluez = "known " + FormatBluetoothAddress(k.address);
                    break;
                }
            }
        }
        std::printf("%-23s  %-28s  %s\n", Printable(d.name).c_str(),
                    d.endpoint.empty() ? "bluetooth" : Printable(d.endpoint).c_str(), bluez.c_str());
    }
    return 0;
}

}  // namespace vq::tool
