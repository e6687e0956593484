// What the main window knows about the connected VQ for the whole run; the administration
// windows read and write these values directly.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vq {

inline constexpr int kPollingIdle = 1;
inline constexpr int kPollingMeasuring = 2;

struct DeviceValues {
    int connected = 0;              // 1 while the program works with a VQ
    int pollingState = kPollingIdle;  // the link check runs only while idle
    int32_t storedCount = 0;        // measurements in the VQ's memory, from "#MQ\r"
    std::string version;            // 4 characters, from "#PV\r"
    int32_t autoOffMinutes = 0;     // from "#PO\r"
    int32_t printerWord = 0;        // from "#PO\r"
    std::string printerAddress;     // 12 hexadecimal digits, from "#PM\r"
    std::array<uint8_t, 7> clock{};  // from "#TO\r"
    int ProgrammingResult = 0;      // 1 programmed, -1 failed, 0 nothing to report
    std::string FirmwareFileName;
};

}  // namespace vq
