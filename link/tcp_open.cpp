// Opens a TCP stream to "tcp:HOST:PORT" (the simulator, or a serial-over-IP bridge).
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "link/openers.h"

namespace vq {

bool SplitTcpEndpoint(const std::string& endpoint, std::string& host, std::string& port) {
    if (endpoint.rfind("tcp:", 0) != 0) return false;
    std::string rest = endpoint.substr(4);
    std::size_t colon = rest.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host.empty() || port.empty() || port.size() > 5) return false;
    long value = 0;
    for (char c : port) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535;
}

int OpenTcp(const std::string& endpoint, int& fd, int& error) {
    fd = -1;
    std::string host, port;
    if (!SplitTcpEndpoint(endpoint, host, port)) {
        error = EINVAL;
        return kOpenConnectFailed;
    }
    struct addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    struct addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr) {
        error = EHOSTUNREACH;
        return kOpenConnectFailed;
    }
    int result = kOpenNoSocket;
    error = 0;
    for (struct addrinfo* a = found; a != nullptr; a = a->ai_next) {
        int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0) {
            if (result == kOpenNoSocket) error = errno;
            continue;
        }
        if (::connect(s, a->ai_addr, a->ai_addrlen) == 0) {
            int one = 1;
            ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            fd = s;
            result = kOpenOk;
            break;
        }
        error = errno;
        result = kOpenConnectFailed;
        ::close(s);
    }
    ::freeaddrinfo(found);
    return result;
}

}  // namespace vq
