// The diagnostic log: the ring of exchanged bytes, the link log lines and the file they make.
#include "link/diagnostic_log.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "base/replace_file.h"

namespace vq {
namespace {

// Keeps two histories in memory, the exchanged bytes and the link log's lines, and renders them on
// request as one text. The recorders append at the back and discard from the front once a limit is
// passed, so what is left is the most recent part. All of them share one mutex with text, which
// therefore renders a state that does not change under it. Secrets are looked for only in the
// finished text, so one added late is also searched for in what was recorded earlier.
std::string Stamp(std::chrono::system_clock::time_point time, bool withDate) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&seconds, &tm);
    char text[40];
    std::strftime(text, sizeof text, withDate ? "%Y-%m-%d %H:%M:%S" : "%H:%M:%S", &tm);
    char out[48];
    std::snprintf(out, sizeof out, "%s.%03d", text, static_cast<int>(ms));
    return out;
}

// High digit first, with one blank between bytes and none at the ends: "#PV" gives "23 50 56".
// text uses it for the dump rows and for the form of a secret it searches for, so both have the
// same spacing.
std::string Hex(const uint8_t* bytes, std::size_t length) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        if (i > 0) out += ' ';
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0x0F];
    }
    return out;
}

// The search resumes behind the inserted text. Otherwise replacing "*" with "****" would find its
// own output again and never end.
void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    if (what.empty()) return;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

}  // namespace

void DiagnosticLog::recordBytes(LinkDirection direction, const uint8_t* bytes, std::size_t length) {
    if (length == 0 || ringCapacity_ == 0) return;
    // Only the tail of an oversized chunk is kept: with a capacity of 8 and 10 bytes, the pointer
    // moves on by 2 and the last 8 stay. Stored whole, it would be evicted by the loop below and
    // leave the ring empty.
    if (length > ringCapacity_) {
        bytes += length - ringCapacity_;
        length = ringCapacity_;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    ring_.push_back({std::chrono::system_clock::now(), direction, std::vector<uint8_t>(bytes, bytes + length)});
    ringSize_ += length;
    // Whole chunks are evicted, so the ring can end below its capacity: at capacity 10, chunks of
    // 6 and 4 plus a new 3 make 13, and dropping the 6 leaves 7. ringSize_ must stay the sum of
    // the chunk sizes.
    while (ringSize_ > ringCapacity_ && !ring_.empty()) {
        ringSize_ -= ring_.front().bytes.size();
        ring_.pop_front();
    }
}

void DiagnosticLog::recordLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back({std::chrono::system_clock::now(), std::string(line)});
    // Each call adds one line, so removing one is enough to hold the limit.
    if (lines_.size() > kDiagnosticMaxLines) lines_.pop_front();
}

void DiagnosticLog::setEndpoint(std::string endpoint) {
    std::lock_guard<std::mutex> lock(mutex_);
    endpoint_ = std::move(endpoint);
}

void DiagnosticLog::addSecret(std::string secret) {
    if (secret.empty()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    secrets_.push_back(std::move(secret));
}

std::size_t DiagnosticLog::ringBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return ringSize_;
}

std::string DiagnosticLog::lastVqVersion() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastVqVersionLocked();
}

// The caller holds mutex_. It is not recursive, so text must call this and not lastVqVersion. The
// search runs from the newest query back, and a query without a usable reply gives way to an
// earlier one.
std::string DiagnosticLog::lastVqVersionLocked() const {
    static const std::string kQuery = "#PV\r";
    for (auto sent = ring_.rbegin(); sent != ring_.rend(); ++sent) {
        if (sent->direction != LinkDirection::Sent ||
            std::string(sent->bytes.begin(), sent->bytes.end()) != kQuery)
            continue;
        std::string reply;
        // base() of a reverse iterator is the element after the one it denotes, here the first
        // chunk after the query. A reply split into "#4" and ".73" is joined; dropped chunks are
        // passed over and the next sent chunk ends the search.
        for (auto after = sent.base(); after != ring_.end() && reply.size() < 5; ++after) {
            if (after->direction == LinkDirection::Received) reply.append(after->bytes.begin(), after->bytes.end());
            else if (after->direction == LinkDirection::Sent) break;
        }
        if (reply.size() >= 5 && reply[0] == '#') {
            std::string version = reply.substr(1, 4);
            for (char& c : version)
                if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '.';
            return version;
        }
    }
    return {};
}

std::string DiagnosticLog::text(std::string_view program) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string out = "VQ-SERVICE diagnostic log\n";
    out += "written: " + Stamp(std::chrono::system_clock::now(), true) + "\n";
    out += "program: " + std::string(program) + "\n";
    const std::string version = lastVqVersionLocked();
    out += "VQ version: " + (version.empty() ? std::string("not read") : version) + "\n";
    out += "endpoint: " + (endpoint_.empty() ? std::string("none") : endpoint_) + "\n";
    out += "\nlink log (" + std::to_string(lines_.size()) + " lines):\n";
    for (const Line& line : lines_) out += Stamp(line.time, false) + " " + line.text + "\n";
    out += "\nexchanges, oldest first (" + std::to_string(ringSize_) + " bytes; > sent, < received, x dropped):\n";
    for (const Chunk& chunk : ring_) {
        const char mark = chunk.direction == LinkDirection::Sent ? '>' : chunk.direction == LinkDirection::Received ? '<' : 'x';
        // A chunk of 20 bytes makes a row of 16 and a row of 4, both with the chunk's time and
        // mark.
        for (std::size_t at = 0; at < chunk.bytes.size(); at += 16) {
            const std::size_t n = std::min<std::size_t>(16, chunk.bytes.size() - at);
            std::string printable;
            for (std::size_t i = 0; i < n; ++i) {
                const uint8_t b = chunk.bytes[at + i];
                printable += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
            }
            char head[32];
            std::snprintf(head, sizeof head, " %c ", mark);
            out += Stamp(chunk.time, false) + head + Hex(chunk.bytes.data() + at, n) + "  |" + printable + "|\n";
        }
    }
    for (const std::string& secret : secrets_) {
        ReplaceAll(out, secret, "****");
        ReplaceAll(out, Hex(reinterpret_cast<const uint8_t*>(secret.data()), secret.size()), "**");
    }
    return out;
}

bool DiagnosticLog::write(const std::string& path, std::string_view program) const {
    // The text is complete, and the mutex released, before the file is touched, so slow storage
    // does not hold up the recording thread.
    const std::string content = text(program);
    FileReplacement file(path);
    return file.isOpen() && file.write(content.data(), content.size()) && file.commit();
}

}  // namespace vq
