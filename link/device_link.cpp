// The link to the VQ: opening by entry of the known-VQ list, the device search over the system's
// known Bluetooth devices, and the exchange with poll()-bounded waits.
#include "link/device_link.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "link/bluez_directory.h"
#include "link/encodings.h"
#include "link/known_devices.h"
#include "link/openers.h"

namespace vq {

namespace {

constexpr int kSearchPasses = 5;
// How often a wait looks at the stop token, when the sequence has one.
constexpr std::chrono::milliseconds kStopSlice{50};
constexpr std::size_t kMaxSearchName = 64;

// Writes to a pipe or TTY must not end the program when the other side is gone.
void IgnoreSigpipe() {
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

bool IsSocket(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

void SetNonBlocking(int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

}  // namespace

bool ParseBluetoothAddress(const std::string& text, BluetoothAddress& address) {
    if (text.size() != 17) return false;
    BluetoothAddress parsed;
    for (std::size_t i = 0; i < 6; ++i) {
        int hi = HexDigitValue(static_cast<uint8_t>(text[i * 3]));
        int lo = HexDigitValue(static_cast<uint8_t>(text[i * 3 + 1]));
        if (hi < 0 || lo < 0 || (i < 5 && text[i * 3 + 2] != ':')) return false;
        parsed.bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    address = parsed;
    return true;
}

std::string FormatBluetoothAddress(const BluetoothAddress& address) {
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", address.bytes[0],
                  address.bytes[1], address.bytes[2], address.bytes[3], address.bytes[4],
                  address.bytes[5]);
    return text;
}

DeviceLink::DeviceLink() = default;

DeviceLink::~DeviceLink() { close(); }

void DeviceLink::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    isSocket_ = false;
}

void DeviceLink::adopt(int fd, const std::string& deviceName) {
    close();
    fd_ = fd;
    deviceName_ = deviceName.substr(0, kMaxDeviceName);
    if (fd_ < 0) return;
    isSocket_ = IsSocket(fd_);
    if (!isSocket_) IgnoreSigpipe();
    SetNonBlocking(fd_);
    if (diagnostics_) diagnostics_->setEndpoint("a connected descriptor (" + deviceName_ + ")");
}

void DeviceLink::setDirectory(std::unique_ptr<BluetoothDirectory> directory) {
    directory_ = std::move(directory);
}

BluetoothDirectory& DeviceLink::directory() {
    if (!directory_) directory_ = std::make_unique<BluezDirectory>();
    return *directory_;
}

void DeviceLink::log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line;
    if (length > 0) {
        line.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(line.data(), line.size(), format, args);
        line.resize(static_cast<std::size_t>(length));
    }
    va_end(args);
    logLines_.push_back(line);
    if (diagnostics_) diagnostics_->recordLine(line);
    if (onLogLine) onLogLine(logLines_.back());
}

void DeviceLink::pause(int ms) {
    if (ms <= 0) return;
    if (!stop_.stop_possible()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stop_.stop_requested()) {
        const auto left = end - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) return;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, kStopSlice));
    }
}

const char* OpenResultText(OpenResult result) {
    switch (result) {
        case OpenResult::Ok: return "connected";
        case OpenResult::StartupFailed: return "the link could not start";
        case OpenResult::NoSocket: return "no socket or descriptor could be made";
        case OpenResult::ConnectFailed: return "the connection failed";
        case OpenResult::NotFound: return "no such device in the BlueZ list";
        case OpenResult::Cancelled: return "the attempts were stopped";
    }
    return "it could not be opened";
}

OpenResult DeviceLink::open(const KnownDevice& device) {
    close();
    startupStatus_ = 0;
    deviceName_ = device.name.substr(0, kMaxDeviceName);

    int fd = -1;
    int error = 0;
    OpenResult result;
    const std::string& endpoint = device.endpoint;
    if (endpoint.empty()) {
        searchResult_ = findDevice(deviceName_, deviceAddress_);
        if (searchResult_ != 0) return OpenResult::NotFound;
        result = OpenRfcomm(deviceAddress_, fd, error, stop_);
    } else if (endpoint.rfind("/dev/", 0) == 0) {
        result = OpenTty(endpoint, fd, error);
    } else if (endpoint.rfind("tcp:", 0) == 0) {
        result = OpenTcp(endpoint, fd, error, kTcpConnectWaitMs, stop_);
    } else {
        result = OpenResult::ConnectFailed;
        error = EINVAL;
    }
    if (result != OpenResult::Ok) {
        if (result == OpenResult::ConnectFailed) lastConnectError_ = error;
        return result;
    }
    fd_ = fd;
    isSocket_ = IsSocket(fd_);
    if (!isSocket_) IgnoreSigpipe();
    SetNonBlocking(fd_);
    if (diagnostics_) {
        diagnostics_->setEndpoint(endpoint.empty() ? "bluetooth " + deviceName_ + " " + FormatBluetoothAddress(deviceAddress_)
                                                   : endpoint + " (" + deviceName_ + ")");
    }
    return OpenResult::Ok;
}

int DeviceLink::findDevice(const std::string& name, BluetoothAddress& address) {
    address = BluetoothAddress{};
    const std::string wanted = name.substr(0, kMaxSearchName);
    bool found = false;
    auto showLogBox = [this](bool visible) {
        if (onSearchVisible) onSearchVisible(visible);
    };

    for (int pass = 0; pass < kSearchPasses && !found; ++pass) {
        showLogBox(true);
        if (pass == 0) {
            log("*INFO* | Inquiring device from cache...\n");
        } else {
            log("*INFO* | Unable to find device.  Waiting for %d seconds before re-inquiry...\r\n", 0);
            pause(0);
            log("*INFO* | Inquiring device ...\n");
        }

        // One pass is one read of the whole list; BlueZ hands it over in one reply, so there is
        // no record to grow and no separate end of the lookup.
        std::vector<BluetoothDirectory::Device> devices;
        std::string error;
        if (!directory().knownDevices(devices, error)) {
            if (pass == 0) continue;
            showLogBox(true);
            log("=CRItiCAL= | WSALookupServiceBegin() failed with error code %d, WSAGetLastError = %d\n",
                -1, directory().lastErrorCode());
            break;
        }
        for (const BluetoothDirectory::Device& d : devices) {
            if (!d.name.empty() && SameDeviceName(d.name, wanted)) {
                address = d.address;
                found = true;
                break;
            }
        }
    }
    showLogBox(false);
    return found ? 0 : 1;
}

int DeviceLink::waitReady(short events, int timeoutMs) {
    if (fd_ < 0) {
        errno = EBADF;
        return -1;
    }
    if (timeoutMs < 0) timeoutMs = 0;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const bool stoppable = stop_.stop_possible();
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() < 0) left = std::chrono::milliseconds(0);
        // With a stop token the wait goes in slices; a stop ends it as a time-out.
        const auto slice = stoppable ? std::min(left, kStopSlice) : left;
        struct pollfd p {fd_, events, 0};
        int n = ::poll(&p, 1, static_cast<int>(slice.count()));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) {
            if (slice < left && !stop_.stop_requested()) continue;
            return 0;
        }
        if (p.revents & POLLNVAL) {
            errno = EBADF;
            return -1;
        }
        return p.revents;
    }
}

void DeviceLink::discardInput() {
    if (fd_ < 0) return;
    // Only what is there now: a bounded number of reads, none of them waiting.
    uint8_t scrap[512];
    for (std::size_t dropped = 0; dropped < 4 * kReplyBufferSize;) {
        struct pollfd p {fd_, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return;
        ssize_t n = isSocket_ ? ::recv(fd_, scrap, sizeof scrap, MSG_DONTWAIT) : ::read(fd_, scrap, sizeof scrap);
        if (n <= 0) return;  // nothing after all, closed or failed: the next exchange tells
        record(LinkDirection::Dropped, scrap, n);
        dropped += static_cast<std::size_t>(n);
    }
}

int DeviceLink::readAvailable(uint8_t* into, std::size_t capacity) {
    if (fd_ < 0) return Failed(ExchangeFailure::SocketError);
    std::size_t got = 0;
    auto ended = [&](int result) { return got > 0 ? static_cast<int>(got) : result; };
    while (got < capacity) {
        struct pollfd p {fd_, POLLIN, 0};
        const int n = ::poll(&p, 1, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return ended(Failed(ExchangeFailure::SocketError));
        }
        if (n == 0) break;
        if (p.revents & POLLNVAL) return ended(Failed(ExchangeFailure::SocketError));
        if (!(p.revents & POLLIN)) return ended(Failed(ExchangeFailure::Closed));  // a hang-up or error, nothing to read
        const ssize_t r = isSocket_ ? ::recv(fd_, into + got, capacity - got, MSG_DONTWAIT)
                                    : ::read(fd_, into + got, capacity - got);
        if (r == 0) return ended(Failed(ExchangeFailure::Closed));
        if (r < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            if (!isSocket_ && errno == EIO) return ended(Failed(ExchangeFailure::Closed));  // the TTY hung up
            return ended(Failed(ExchangeFailure::SocketError));
        }
        record(LinkDirection::Received, into + got, r);
        got += static_cast<std::size_t>(r);
    }
    return static_cast<int>(got);
}

// The log texts keep the names of the calls that the first version of the program made on its
// platform's sockets ("select()" for the readiness wait, "send()"/"recv()", "WSAGetLastError"
// for errno): they are the texts people compare with earlier logs and the VQ's documentation.
int DeviceLink::sendRequest(const uint8_t* request, std::size_t length, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ExchangeDeadlineMs(length, timeoutMs));
    std::size_t sent = 0;
    while (sent < length) {
        int ready = waitWithin(POLLOUT, deadline, timeoutMs);
        if (ready < 0) {
            log("=CRItiCAL= | select() call failed. WSAGetLastError=[%d]\n", errno);
            return Failed(ExchangeFailure::SocketError);
        }
        if (ready == 0) return Failed(ExchangeFailure::Timeout);
        ssize_t n = isSocket_ ? ::send(fd_, request + sent, length - sent, MSG_NOSIGNAL)
                              : ::write(fd_, request + sent, length - sent);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Woken only by a hang-up or error, yet nothing can be written: the peer is gone.
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && !(ready & POLLOUT)) errno = EPIPE;
            else if (errno == EAGAIN || errno == EWOULDBLOCK) continue;
            log("=CRItiCAL= | send() call failed. WSAGetLastError=[%d]\n", errno);
            return Failed(ExchangeFailure::SocketError);
        }
        record(LinkDirection::Sent, request + sent, n);
        sent += static_cast<std::size_t>(n);
    }
    return 0;
}

int DeviceLink::receiveReply(uint8_t* reply, std::size_t length, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ExchangeDeadlineMs(length, timeoutMs));
    std::size_t received = 0;
    while (received < length) {
        int ready = waitWithin(POLLIN, deadline, timeoutMs);
        if (ready < 0) {
            log("=CRItiCAL= | select() call failed. WSAGetLastError=[%d]\n", errno);
            return Failed(ExchangeFailure::SocketError);
        }
        if (ready == 0) return Failed(ExchangeFailure::Timeout);
        ssize_t n = isSocket_ ? ::recv(fd_, reply + received, length - received, 0)
                              : ::read(fd_, reply + received, length - received);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (ready & POLLIN) continue;
                return Failed(ExchangeFailure::Closed);  // a hang-up with nothing left to read
            }
            if (!isSocket_ && errno == EIO) return Failed(ExchangeFailure::Closed);  // the TTY hung up
            log("=CRItiCAL= | recv() call failed. WSAGetLastError=[%d]\n", errno);
            return Failed(ExchangeFailure::SocketError);
        }
        if (n == 0) return Failed(ExchangeFailure::Closed);
        record(LinkDirection::Received, reply + received, n);
        received += static_cast<std::size_t>(n);
    }
    return 0;
}

// Each wait is timeoutMs at most, and never runs past the half's overall deadline. Past the
// deadline the descriptor is still looked at once, without waiting: a thread that a busy machine
// held up takes what has arrived (or sends what fits) instead of failing an exchange that had
// nothing left to wait for.
int DeviceLink::waitWithin(short events, std::chrono::steady_clock::time_point deadline, int timeoutMs) {
    const long left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return waitReady(events, static_cast<int>(std::clamp<long>(left, 0, timeoutMs > 0 ? timeoutMs : 0)));
}

int DeviceLink::exchange(const uint8_t* request, std::size_t requestLength, uint8_t* reply,
                         std::size_t replyLength, const uint8_t* prefix, std::size_t prefixLength,
                         int timeoutMs) {
#ifndef NDEBUG
    // A second exchange while one is under way would mix two replies.
    const bool overlapping = exchanging_.exchange(true);
    assert(!overlapping && "DeviceLink::exchange: a second exchange while one is under way");
    struct Done {
        std::atomic<bool>& flag;
        ~Done() { flag = false; }
    } done{exchanging_};
#endif
    int r = sendRequest(request, requestLength, timeoutMs);
    if (r != 0 || reply == nullptr) return r;
    r = receiveReply(reply, replyLength, timeoutMs);
    if (r != 0) return r;

    if (requestLength > 0 && request[0] == '?') return 1;
    if (prefixLength == 0) return 0;
    if (replyLength < prefixLength || std::memcmp(reply, prefix, prefixLength) != 0)
        return Failed(ExchangeFailure::WrongPrefix);
    return static_cast<int>(replyLength);
}

}  // namespace vq
