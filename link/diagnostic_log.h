// The diagnostic log for support: the link log's lines and a ring of the last exchanged bytes
// (direction and time), written as one text file with the program's and the VQ's versions and
// the endpoint. Secrets (the FTP password, a PIN) handed to addSecret never reach the file.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vq {

inline constexpr std::size_t kDiagnosticRingBytes = 2u << 20;  // 2 MiB of exchanged bytes
inline constexpr std::size_t kDiagnosticMaxLines = 20000;      // link log lines kept

enum class LinkDirection {
    Sent,      // to the VQ
    Received,  // from the VQ, taken by an exchange
    Dropped,   // from the VQ, dropped as stale before a request
};

// Thread-safe: the link's thread records, any thread writes.
class DiagnosticLog {
public:
    explicit DiagnosticLog(std::size_t ringBytes = kDiagnosticRingBytes) : ringCapacity_(ringBytes) {}

    void recordBytes(LinkDirection direction, const uint8_t* bytes, std::size_t length);
    // One line of the link log (its own line end, if any, is dropped).
    void recordLine(std::string_view line);
    // The endpoint the link was opened for ("tcp:HOST:PORT", "/dev/ttyX", "bluetooth NAME AA:BB:..").
    void setEndpoint(std::string endpoint);
    // Masked ("****") wherever it would appear in the file, as text and as hexadecimal bytes.
    void addSecret(std::string secret);

    // The bytes the ring holds now (at most its capacity).
    std::size_t ringBytes() const;
    // The VQ's version as last read: the 4 characters of the reply that followed the last "#PV\r"
    // sent, empty when none was read.
    std::string lastVqVersion() const;

    // The whole file's text: the header (`program`, the VQ's version, the endpoint, the time of
    // writing), the link log with time stamps, then the ring oldest first, a line per record of
    // at most 16 bytes: time, ">" sent, "<" received or "x" dropped, the bytes in hexadecimal and
    // as printable characters.
    std::string text(std::string_view program) const;
    // Writes text() to `path` (replacing it); false when it cannot be written.
    bool write(const std::string& path, std::string_view program) const;

private:
    using Time = std::chrono::system_clock::time_point;
    struct Chunk {
        Time time;
        LinkDirection direction;
        std::vector<uint8_t> bytes;
    };
    struct Line {
        Time time;
        std::string text;
    };
    std::string lastVqVersionLocked() const;

    mutable std::mutex mutex_;
    std::size_t ringCapacity_;
    std::size_t ringSize_ = 0;
    std::deque<Chunk> ring_;
    std::deque<Line> lines_;
    std::string endpoint_;
    std::vector<std::string> secrets_;
};

}  // namespace vq
