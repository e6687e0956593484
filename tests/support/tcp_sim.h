// The simulated VQ on a loopback TCP port, and its memory as bytes, for the tests that reach it
// by an endpoint (the link's own open, vqtool).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "sim/simulator.h"

namespace vq::test {

// The bytes of the first `slots` results in the simulated VQ's memory.
inline std::vector<uint8_t> MemoryBytes(const sim::VqDevice& device, int slots) {
    std::vector<uint8_t> out;
    for (int i = 0; i < slots; ++i) {
        RecordSlot s = device.slot(i);
        out.insert(out.end(), s.begin(), s.end());
    }
    return out;
}

// The simulated VQ behind a TCP listener on the loopback: one connection, then it is done.
class TcpSim {
public:
    explicit TcpSim(int stored) : device_(Config(stored)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listener_, 1);
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] {
            int fd = ::accept(listener_, nullptr, nullptr);
            if (fd >= 0) {
                device_.serve(fd);
                ::close(fd);
            }
        });
    }
    ~TcpSim() {
        device_.stop();
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }
    std::string endpoint() const { return "tcp:127.0.0.1:" + std::to_string(port_); }
    sim::VqDevice& device() { return device_; }
    // The simulated VQ the tests use: `stored` results from seed 7.
    static sim::SimConfig Config(int stored) {
        sim::SimConfig c;
        c.storedCount = stored;
        c.seed = 7;
        return c;
    }

private:
    sim::VqDevice device_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace vq::test
