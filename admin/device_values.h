// What the main window knows about the connected VQ for the whole run; the administration
// windows read and write these values directly.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "admin/device_settings.h"

namespace vq {

inline constexpr int kPollingIdle = 1;
inline constexpr int kPollingMeasuring = 2;

// The count, version, switch-off time, printer word and address and the clock come from
// SettingsValues (admin/device_settings.h), which the administration sequences fill.
struct DeviceValues : SettingsValues {
    int connected = 0;              // 1 while the program works with a VQ
    int pollingState = kPollingIdle;  // the link check runs only while idle
    int ProgrammingResult = 0;      // 1 programmed, -1 failed, 0 nothing to report
    std::string FirmwareFileName;
};

}  // namespace vq
