// The exchange patterns several windows share: query, write and the link check.
#pragma once

#include <string_view>

#include "link/link.h"

namespace vq {

inline constexpr int kQueryFailed = 999;
inline constexpr int kWriteDeviceMaxTries = 7;
// A VQ still in its live mode streams 11-byte samples, up to one every 10 ms: the check skips
// what arrives while its "!" is on the way (16 samples' worth), but no endless flood.
inline constexpr int kCheckLinkMaxStrayBytes = 16 * 11;

// The single exchanges, each saying what happened. A reply goes into `into`, the link's reply
// buffer when null; `prefix` is what it must begin with (empty: anything).
//
// Sends `bytes` with nothing to read back, waiting at most `waitMs` for the link to take them.
ExchangeResult SendBytes(Link& link, std::string_view bytes, int waitMs);
ExchangeResult SendByte(Link& link, uint8_t byte, int waitMs);
// Reads exactly `length` bytes with read waits of `waitMs`, sending nothing.
ExchangeResult ReadReply(Link& link, std::size_t length, std::string_view prefix, int waitMs, uint8_t* into = nullptr);
// Sends `request`, then reads as ReadReply. A request that begins with "?" is done once its
// reply came, whatever it begins with: the caller judges it.
ExchangeResult Ask(Link& link, std::string_view request, std::size_t length, std::string_view prefix, int waitMs,
                   uint8_t* into = nullptr);

// What a query's reply must be besides n bytes beginning with "#" (IsCountReply, ...).
using ReplyRule = bool (*)(const uint8_t* reply, std::size_t length);

// Sends `command` and waits for an n-byte reply beginning with "#" in the link's reply buffer.
// Input already waiting (a late reply) is dropped before each send, the first and every retry.
// A reply that `rule` refuses (the late reply to another request) counts as a failed read, and
// the next n bytes are read. 0 on success, 999 after four attempts.
int QueryDevice(Link& link, std::string_view command, std::size_t n, ReplyRule rule = nullptr);

// Sends a command without a reply, again while the link times out or answers wrongly, at most
// kWriteDeviceMaxTries times. Returns the last exchange result (-3 or -4 when the bound was
// reached, which the caller treats as a failed write).
int WriteDevice(Link& link, std::string_view command);

// "?" and "!", tolerating two failed checks in a row. Input already waiting (live samples of a
// VQ left streaming, a late "!") is dropped first; the reading ends after 16 read waits without
// a byte, kCheckLinkMaxStrayBytes stray bytes, or as long in all as 16 read waits.
class LinkCheck {
public:
    bool CheckLink(Link& link);
    int failedChecks() const { return failedChecks_; }
    void reset() { failedChecks_ = 0; }

private:
    int failedChecks_ = 0;
};

}  // namespace vq
