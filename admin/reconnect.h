// After a programming the VQ starts its new firmware, and its link goes with the restart: the
// link is opened again and the version the VQ now runs is read.
#pragma once

#include <stop_token>
#include <string>

#include "link/device_link.h"
#include "link/known_devices.h"

namespace vq {

inline constexpr int kRestartWaitMs = 30000;   // how long the VQ may take to come back
inline constexpr int kReconnectPauseMs = 1000;  // between two attempts

// Closes the link, then opens `device` again, an attempt every kReconnectPauseMs, until a VQ
// answers "#PV\r" or `waitMs` have passed (or a stop is requested). True and the 4 characters
// of its version when it answered.
bool ReconnectAfterRestart(DeviceLink& link, const KnownDevice& device, std::string& version,
                          int waitMs = kRestartWaitMs, std::stop_token stop = {});

}  // namespace vq
