// Opens a TCP stream to "tcp:HOST:PORT" (the simulator, or a serial-over-IP bridge).
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>

#include <algorithm>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "link/openers.h"

namespace vq {

// Turns an endpoint text into a connected, non-blocking socket. SplitTcpEndpoint checks and cuts
// the text, OpenTcp resolves the host and tries its addresses in turn, and ConnectWithin bounds
// each attempt by a deadline and a stop token, reporting an errno value or 0. The socket given to
// ConnectWithin must be non-blocking already, or connect itself would hold the caller past the
// bound.
bool SplitTcpEndpoint(const std::string& endpoint, std::string& host, std::string& port) {
    if (endpoint.rfind("tcp:", 0) != 0) return false;
    std::string rest = endpoint.substr(4);
    // The last colon parts host and port, so "tcp:[::1]:4000" gives "[::1]" and "4000"; the
    // brackets come off below, as getaddrinfo takes the bare address.
    std::size_t colon = rest.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    // Five digits at most keep value at 99999 or less, so the sum below cannot overflow. The
    // outputs are already written when a check from here on fails.
    if (host.empty() || port.empty() || port.size() > 5) return false;
    long value = 0;
    for (char c : port) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535;
}

int ConnectWithin(int s, const struct sockaddr* address, socklen_t length, int waitMs, std::stop_token stop) {
    if (::connect(s, address, length) == 0) return 0;
    if (errno != EINPROGRESS) return errno;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs > 0 ? waitMs : 0);
    // With a stop token the wait goes in slices, so a stop ends it soon.
    const std::chrono::milliseconds slice = stop.stop_possible() ? std::chrono::milliseconds(50) : std::chrono::hours(1);
    for (;;) {
        if (stop.stop_requested()) return ECANCELED;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() < 0) left = std::chrono::milliseconds(0);
        struct pollfd p {s, POLLOUT, 0};
        // With a stop token and 120 ms left, the waits are about 50, 50 and 20 ms; only the last
        // one, no longer than a slice, can end in ETIMEDOUT.
        int n = ::poll(&p, 1, static_cast<int>(std::min(left, slice).count()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0 && left > slice) continue;
        if (n == 0) return ETIMEDOUT;
        // Writable only means that the connect has ended; SO_ERROR tells whether it succeeded (0)
        // or why not.
        int failure = 0;
        socklen_t size = sizeof failure;
        if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &failure, &size) != 0) return errno;
        return failure;
    }
}

OpenResult OpenTcp(const std::string& endpoint, int& fd, int& error, int connectWaitMs, std::stop_token stop) {
    fd = -1;
    std::string host, port;
    if (!SplitTcpEndpoint(endpoint, host, port)) {
        error = EINVAL;
        return OpenResult::ConnectFailed;
    }
    struct addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    struct addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr) {
        error = EHOSTUNREACH;
        return OpenResult::ConnectFailed;
    }
    OpenResult result = OpenResult::NoSocket;
    error = 0;
    for (struct addrinfo* a = found; a != nullptr; a = a->ai_next) {
        int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (s < 0) {
            // Once a connect has failed, its error is kept over a later failure to make a socket.
            if (result == OpenResult::NoSocket) error = errno;
            continue;
        }
        // The wait applies to each address anew, so a host with three silent addresses can take
        // three times connectWaitMs.
        const int failure = ConnectWithin(s, a->ai_addr, a->ai_addrlen, connectWaitMs, stop);
        if (failure == 0) {
            int one = 1;
            ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            fd = s;
            result = OpenResult::Ok;
            break;
        }
        error = failure;
        result = OpenResult::ConnectFailed;
        ::close(s);
    }
    ::freeaddrinfo(found);
    return result;
}

}  // namespace vq
