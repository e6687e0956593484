// Reads vq_devices: the known VQs in the order they are tried, each with how it is reached.
#include "link/known_devices.h"

#include <sys/stat.h>

#include <cstdint>
#include <sstream>
#include <vector>

#include "base/regular_file.h"
#include "link/openers.h"

namespace vq {

namespace {

// Turns the text of the list file into named entries, and a command-line argument into one of
// them. ReadKnownDevices loads the bytes and hands them to ParseKnownDevices, which keeps the good
// lines as devices and logs a reason for each one it refuses. DeviceForArgument searches such a
// list. ValidDeviceEndpoint decides for both the parser and the argument what counts as an
// endpoint, and no state is kept between calls.
std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    std::size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

}  // namespace

bool ValidDeviceEndpoint(const std::string& endpoint) {
    // At least one character must follow the prefix, so "/dev/" alone is refused. Whether the
    // device exists is not checked.
    if (endpoint.rfind("/dev/", 0) == 0) return endpoint.size() > 5;
    std::string host, port;
    return SplitTcpEndpoint(endpoint, host, port);
}

bool SameDeviceName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    auto lower = [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
    };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

KnownDeviceList ReadKnownDevices(const std::string& path) {
    KnownDeviceList list;
    // Only a regular file is read: a FIFO or a device in its place is no list (and never waited on).
    std::vector<uint8_t> bytes;
    if (!ReadRegularFile(path, bytes, kMaxKnownDevicesFileSize)) {
        // stat tells a missing file, which is normal and logs nothing, from one that is there but
        // was refused.
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) {
            list.logLines.push_back(path + ": " +
                                    (S_ISREG(st.st_mode) ? "cannot be read or too long" : "not a regular file") +
                                    ", no device read from it");
        }
        return list;
    }
    return ParseKnownDevices(std::string(bytes.begin(), bytes.end()), path);
}

KnownDeviceList ParseKnownDevices(const std::string& text, const std::string& path,
                                  std::vector<std::size_t>* entryLines) {
    KnownDeviceList list;
    if (entryLines) entryLines->clear();
    std::istringstream in(text);
    std::string raw;
    int lineNumber = 0;
    while (std::getline(in, raw)) {
        ++lineNumber;
        // Left in place, the mark would become part of the first name or hide a leading "#".
        if (lineNumber == 1 && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);  // UTF-8 mark
        std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') continue;

        KnownDevice device;
        std::size_t equals = line.find('=');
        // Without "=", equals is npos, so substr takes the whole line and the endpoint stays
        // empty.
        device.name = Trim(line.substr(0, equals));
        if (equals != std::string::npos) device.endpoint = Trim(line.substr(equals + 1));

        auto refuse = [&](const std::string& why) {
            list.logLines.push_back(path + ":" + std::to_string(lineNumber) + ": " + why + ": " +
                                    line);
        };
        // "NAME =" with nothing behind it is refused as a bad endpoint; an empty endpoint passes
        // only when the "=" is absent too.
        if (device.name.empty()) {
            refuse("no device name");
        } else if (device.name.size() > kMaxDeviceName) {
            refuse("device name longer than " + std::to_string(kMaxDeviceName) + " characters");
        } else if (equals != std::string::npos && !ValidDeviceEndpoint(device.endpoint)) {
            refuse("endpoint is neither /dev/... nor tcp:HOST:PORT");
        } else if (list.devices.size() >= kMaxKnownDevices) {
            refuse("more than " + std::to_string(kMaxKnownDevices) + " devices");
        } else {
            list.devices.push_back(device);
            // Pushed together with the device, so one index serves both vectors; lineNumber counts
            // from 1, the stored line from 0.
            if (entryLines) entryLines->push_back(static_cast<std::size_t>(lineNumber - 1));
        }
    }
    return list;
}

KnownDevice DeviceForArgument(const std::string& argument, const KnownDeviceList& list) {
    if (ValidDeviceEndpoint(argument)) {
        for (const KnownDevice& d : list.devices) {
            if (d.endpoint == argument) return d;
        }
        // Named after the endpoint without its folders: the name also names downloaded sets.
        std::string name = argument.rfind("/dev/", 0) == 0 ? argument.substr(argument.find_last_of('/') + 1)
                                                           : argument.substr(4);
        // "/dev/rfcomm0" is named "rfcomm0" and "tcp:host:80" is named "host:80". Only the name is
        // cut to the limit, the endpoint stays whole.
        return {name.substr(0, kMaxDeviceName), argument};
    }
    // The exact search covers the whole list first, so with both "vq" and "VQ" listed each can
    // still be reached.
    for (const KnownDevice& d : list.devices) {
        if (d.name == argument) return d;
    }
    for (const KnownDevice& d : list.devices) {
        if (SameDeviceName(d.name, argument)) return d;
    }
    return {argument, ""};
}

}  // namespace vq
