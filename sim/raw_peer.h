// A minimal host end for talking to the simulated VQ over a raw descriptor: send bytes, read
// exactly n bytes within a time-out. Used by the simulator's tests and benchmarks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vq::sim {

class RawPeer {
public:
    explicit RawPeer(int fd);  // takes ownership
    ~RawPeer();
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    bool send(std::string_view bytes);
    // Up to n bytes, waiting at most timeoutMs in all; shorter on a time-out or end of stream.
    std::string read(std::size_t n, int timeoutMs = 3000);
    // True when nothing arrives for `ms` (the peer may still be open).
    bool silentFor(int ms);
    // True when the other end closes within `ms` (bytes arriving meanwhile are discarded).
    bool closedWithin(int ms);
    bool sawEnd() const { return ended_; }
    int fd() const { return fd_; }

private:
    int fd_;
    bool ended_ = false;
};

}  // namespace vq::sim
