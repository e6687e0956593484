// The simulated VQ's output: writes reply units to the descriptor, applying the configured
// faults and the bandwidth cap, with every wait cut short by a stop request.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "sim/simulator.h"

namespace vq::sim {

enum class WriteResult { Ok, Failed, Stopped, FaultClose };

class FaultyWriter {
public:
    // `wakeFd` becomes readable when the device is stopped; `written` counts every byte sent.
    FaultyWriter(int fd, int wakeFd, std::atomic<long long>& written);

    // One unit (a reply, a block, a sample) of exchange `exchange` with key `key`.
    WriteResult write(std::string bytes, const std::string& key, int exchange, const Faults& faults,
                      int bandwidthBytesPerSecond);
    // Sleeps `ms`; false when a stop request came first.
    bool wait(int ms);

private:
    WriteResult writeRaw(const char* data, std::size_t length, const Faults& faults, int bandwidth);
    int sendSome(const char* data, std::size_t length);

    int fd_;
    int wakeFd_;
    bool useSend_ = true;
    std::atomic<long long>& written_;
    std::chrono::steady_clock::time_point nextFree_{};
};

// Whether `faults` act on a unit of exchange `exchange` with key `key`.
bool FaultApplies(const Faults& faults, const std::string& key, int exchange);

}  // namespace vq::sim
