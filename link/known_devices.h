// The list of known VQs: the text file vq_devices, one "NAME" or "NAME = ENDPOINT" a line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vq {

inline constexpr const char* kKnownDevicesFile = "vq_devices";
inline constexpr std::size_t kMaxKnownDevices = 40;
inline constexpr std::size_t kMaxDeviceName = 23;
inline constexpr std::size_t kMaxKnownDevicesFileSize = 1 << 20;

struct KnownDevice {
    std::string name;
    std::string endpoint;  // empty: Bluetooth by name; "/dev/...": serial TTY; "tcp:HOST:PORT"
};

struct KnownDeviceList {
    std::vector<KnownDevice> devices;
    std::vector<std::string> logLines;  // one line for every refused entry
};

// Device names compare equal in any letter case (ASCII letters only; other bytes as they are).
bool SameDeviceName(std::string_view a, std::string_view b);

// A missing file gives an empty list; so does one that is not a regular file (with a log line).
KnownDeviceList ReadKnownDevices(const std::string& path = kKnownDevicesFile);

// The list in `text` (the contents of `path`, which names the file in the log lines). When
// `entryLines` is given, it gets the 0-based line of every accepted entry.
KnownDeviceList ParseKnownDevices(const std::string& text, const std::string& path,
                                  std::vector<std::size_t>* entryLines = nullptr);

// "/dev/..." or "tcp:HOST:PORT".
bool ValidDeviceEndpoint(const std::string& endpoint);

// A command-line argument that names a VQ: an endpoint stands for itself (named after it), any
// other text is looked up in `list` (exactly, then in any letter case) and, when not listed,
// searched over Bluetooth by that name.
KnownDevice DeviceForArgument(const std::string& argument, const KnownDeviceList& list);

}  // namespace vq
