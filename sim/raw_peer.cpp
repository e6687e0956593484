// The raw host end used to drive the simulated VQ.
#include "sim/raw_peer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace vq::sim {
namespace {

using Clock = std::chrono::steady_clock;

// Stops at 0 once the deadline has passed, so poll() returns at once; a negative time-out would
// make it wait without end.
int msLeft(Clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

RawPeer::RawPeer(int fd) : fd_(fd) {}

RawPeer::~RawPeer() {
    if (fd_ >= 0) ::close(fd_);
}

bool RawPeer::send(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        // send() works on sockets; on another kind of descriptor, such as a pty, it fails with
        // ENOTSOCK and the same bytes go through write().
        if (n < 0 && errno == ENOTSOCK) n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                // The buffer of a non-blocking descriptor is full: wait up to 100 ms for room,
                // then go on from `done`.
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string RawPeer::read(std::size_t n, int timeoutMs) {
    std::string out;
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[8192];
    while (out.size() < n && !ended_) {
        pollfd p{fd_, POLLIN, 0};
        const int r = ::poll(&p, 1, msLeft(until));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        // Asks for no more than is still missing, so bytes beyond n stay in the descriptor for the
        // next call.
        const std::size_t want = n - out.size() < sizeof buffer ? n - out.size() : sizeof buffer;
        const ssize_t got = ::read(fd_, buffer, want);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) {
            // A read error counts as the end too. The flag stays set, so later calls return an
            // empty string without waiting.
            ended_ = true;
            break;
        }
        out.append(buffer, static_cast<std::size_t>(got));
    }
    return out;
}

bool RawPeer::silentFor(int ms) {
    pollfd p{fd_, POLLIN, 0};
    // A hang-up also makes poll() return 1, so a closed peer does not count as silent.
    return ::poll(&p, 1, ms) == 0;
}

bool RawPeer::closedWithin(int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (!ended_ && msLeft(until) > 0) read(1 << 20, msLeft(until));
    return ended_;
}

}  // namespace vq::sim
