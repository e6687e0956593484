// Fault-applying, bandwidth-capped output of the simulated VQ.
#include "sim/writer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace vq::sim {
namespace {

using Clock = std::chrono::steady_clock;

// A peer that reads nothing for this long counts as gone.
constexpr int kStalledWriteMs = 30000;

}  // namespace

// The first exchange is included: with fromExchange 3 and onlyCommand "#MO", memory blocks are hit
// from exchange 3 on and nothing else is. closeAfterBytes does not pass through here; writeRaw()
// checks it for every unit.
bool FaultApplies(const Faults& faults, const std::string& key, int exchange) {
    if (exchange < faults.fromExchange) return false;
    return faults.onlyCommand.empty() || faults.onlyCommand == key;
}

// `written` is held by reference and must outlive the writer. The count can so run on when a new
// writer is made for the next connection.
FaultyWriter::FaultyWriter(int fd, int wakeFd, std::atomic<long long>& written)
    : fd_(fd), wakeFd_(wakeFd), written_(written) {}

// Works towards a fixed end time, so interrupted polls do not lengthen the sleep. The wake
// descriptor is only polled, never read, and so stays readable for the next wait.
bool FaultyWriter::wait(int ms) {
    if (ms <= 0) return true;
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return true;
        pollfd p{wakeFd_, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        if (r > 0) return false;
        if (r < 0 && errno != EINTR) return true;
    }
}

// The descriptor may be a socket, a pipe or a terminal. The first ENOTSOCK switches to write() for
// good; any other error is left in errno for writeRaw() to judge.
int FaultyWriter::sendSome(const char* data, std::size_t length) {
    if (useSend_) {
        const ssize_t n = ::send(fd_, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0 || errno != ENOTSOCK) return static_cast<int>(n);
        useSend_ = false;
    }
    return static_cast<int>(::write(fd_, data, length));
}

WriteResult FaultyWriter::writeRaw(const char* data, std::size_t length, const Faults& faults, int bandwidth) {
    std::size_t done = 0;
    // A capped unit goes out in slices of a fiftieth of a second: at 1000 bytes per second that is
    // 20 bytes every 20 ms. Below 50 bytes per second a slice is one byte.
    const std::size_t chunkLimit = bandwidth > 0 ? std::max<std::size_t>(1, bandwidth / 50) : length;
    while (done < length) {
        std::size_t chunk = std::min(chunkLimit, length - done);
        if (faults.closeAfterBytes >= 0) {
            // Cuts the chunk so that the link closes at the exact byte: with a limit of 10 and 7
            // already written, 3 more go out.
            const long long allowed = faults.closeAfterBytes - written_.load();
            if (allowed <= 0) return WriteResult::FaultClose;
            chunk = std::min<std::size_t>(chunk, static_cast<std::size_t>(allowed));
        }
        if (bandwidth > 0) {
            const auto now = Clock::now();
            if (nextFree_ > now) {
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(nextFree_ - now).count();
                if (!wait(static_cast<int>(ms))) return WriteResult::Stopped;
            }
            // 20 bytes at 1000 per second book 20000 microseconds. Starting from now when
            // nextFree_ has passed keeps idle time from being saved up and spent as a burst above
            // the cap.
            nextFree_ = std::max(nextFree_, Clock::now()) +
                        std::chrono::microseconds(static_cast<long long>(chunk) * 1000000 / bandwidth);
        }
        // Write the chunk, waiting for room without ever blocking past a stop request.
        std::size_t sent = 0;
        auto stalledSince = Clock::now();
        while (sent < chunk) {
            const int n = sendSome(data + done + sent, chunk - sent);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
                written_ += n;
                stalledSince = Clock::now();
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return WriteResult::Failed;
            // Counted from the last byte that went out, so a slow peer that keeps reading is not
            // given up.
            if (Clock::now() - stalledSince > std::chrono::milliseconds(kStalledWriteMs)) return WriteResult::Failed;
            pollfd p[2] = {{fd_, POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
            // The timeout brings the loop round to the stall check even when neither descriptor
            // reports anything.
            const int r = ::poll(p, 2, 200);
            if (r > 0 && (p[1].revents & POLLIN)) return WriteResult::Stopped;
            if (r > 0 && (p[0].revents & (POLLERR | POLLHUP | POLLNVAL))) return WriteResult::Failed;
        }
        done += chunk;
        // Checked after the chunk too, so a limit that falls on the end of a unit closes the link
        // now and not at the next write.
        if (faults.closeAfterBytes >= 0 && written_.load() >= faults.closeAfterBytes) return WriteResult::FaultClose;
    }
    return WriteResult::Ok;
}

WriteResult FaultyWriter::write(std::string bytes, const std::string& key, int exchange, const Faults& faults,
                                int bandwidth) {
    if (FaultApplies(faults, key, exchange)) {
        // The delay comes before the drop, so a dropped unit still costs its waiting time. It then
        // counts as Ok, and the device carries on as if it had answered.
        if (faults.delayMs > 0 && !wait(faults.delayMs)) return WriteResult::Stopped;
        if (faults.dropReply) return WriteResult::Ok;
        // Corrupting comes before the stray bytes, so it hits the reply's own first byte: "!" with
        // both faults and two strays becomes "xx~".
        if (faults.corruptFirstByte && !bytes.empty()) bytes[0] = bytes[0] == '~' ? '.' : '~';
        if (key == "?" && faults.strayBytes > 0) bytes.insert(0, std::string(faults.strayBytes, 'x'));
        if (faults.splitPieces > 1 && bytes.size() > 1) {
            const std::size_t pieces = std::min<std::size_t>(faults.splitPieces, bytes.size());
            // Rounded up so that no more pieces than asked for result: 10 bytes in 4 pieces go out
            // as 3, 3, 3 and 1.
            const std::size_t size = (bytes.size() + pieces - 1) / pieces;
            for (std::size_t at = 0; at < bytes.size(); at += size) {
                if (at > 0 && !wait(faults.splitGapMs)) return WriteResult::Stopped;
                const WriteResult r = writeRaw(bytes.data() + at, std::min(size, bytes.size() - at), faults, bandwidth);
                if (r != WriteResult::Ok) return r;
            }
            return WriteResult::Ok;
        }
    }
    return writeRaw(bytes.data(), bytes.size(), faults, bandwidth);
}

}  // namespace vq::sim
