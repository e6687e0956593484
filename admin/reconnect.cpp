// ReconnectAfterRestart: the link opened again after the VQ's restart, and the version read.
#include "admin/reconnect.h"

#include <chrono>
#include <thread>

#include "link/protocol.h"

namespace vq {

bool ReconnectAfterRestart(DeviceLink& link, const KnownDevice& device, std::string& version, int waitMs,
                          std::stop_token stop) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    version.clear();
    link.close();
    for (;;) {
        if (link.open(device) == OpenResult::Ok) {
            if (QueryDevice(link, "#PV\r", 5) == 0) {
                version.assign(reinterpret_cast<const char*>(link.replyBuffer() + 1), 4);
                return true;
            }
            // Not yet answering (still starting): it goes down and comes back.
            link.close();
        }
        if (stop.stop_requested() || Clock::now() + std::chrono::milliseconds(kReconnectPauseMs) > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kReconnectPauseMs));
    }
}

}  // namespace vq
