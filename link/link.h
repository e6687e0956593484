// The seam between the protocol's exchange patterns and a real or scripted link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <string>
#include <utility>

#include "base/result_code.h"

namespace vq {

// How an exchange fails. An exchange returns a byte count, 1 or 0 when it succeeds, else one of
// these numbers: `Failed` gives the result for a failure, and a result compares with a failure
// by its number (`r == ExchangeFailure::Timeout`).
enum class ExchangeFailure : int {
    SocketError = -2,  // the wait, the send or the receive reported an error (logged)
    Timeout = -3,      // a wait timed out, or the exchange's overall deadline passed
    WrongPrefix = -4,  // the reply came whole but does not begin with the prefix
    Closed = -5,       // the VQ closed the connection while the reply was expected
};
constexpr int Failed(ExchangeFailure failure) { return CodeNumber(failure); }
constexpr bool operator==(int result, ExchangeFailure failure) { return result == CodeNumber(failure); }
// What an exchange result means, in plain English (logs and vqtool): its failure, or what it
// received.
std::string ExchangeResultText(int result);

// What one exchange did: whether it succeeded, else how it failed, and how many reply bytes it
// took. The patterns of link/protocol.h give this; the number of Link::exchange stays as the
// primitive the links implement (ExchangeResult::Of turns it into this).
enum class ExchangeStatus { Done, SocketError, Timeout, WrongPrefix, Closed };

struct ExchangeResult {
    ExchangeStatus status = ExchangeStatus::Done;
    // Reply bytes received: the whole reply asked for when Done, 0 for a send alone and after a
    // failure (what did arrive is in the buffer all the same).
    std::size_t count = 0;

    bool done() const { return status == ExchangeStatus::Done; }
    // A time-out or a wrong reply: the patterns that repeat, repeat on these.
    bool repeatable() const { return status == ExchangeStatus::Timeout || status == ExchangeStatus::WrongPrefix; }
    bool is(ExchangeFailure failure) const { return !done() && code() == CodeNumber(failure); }
    // The number Link::exchange gives for it (count or 0 when done, else the failure's number).
    int code() const {
        switch (status) {
            case ExchangeStatus::Done: return static_cast<int>(count);
            case ExchangeStatus::SocketError: return CodeNumber(ExchangeFailure::SocketError);
            case ExchangeStatus::Timeout: return CodeNumber(ExchangeFailure::Timeout);
            case ExchangeStatus::WrongPrefix: return CodeNumber(ExchangeFailure::WrongPrefix);
            case ExchangeStatus::Closed: return CodeNumber(ExchangeFailure::Closed);
        }
        return CodeNumber(ExchangeFailure::SocketError);
    }
    // The result of an exchange that returned `code` for a reply of `replyLength` bytes (0: none
    // asked for). Any other negative number counts as a socket error.
    static ExchangeResult Of(int code, std::size_t replyLength) {
        if (code >= 0) return {ExchangeStatus::Done, replyLength};
        if (code == CodeNumber(ExchangeFailure::Timeout)) return {ExchangeStatus::Timeout, 0};
        if (code == CodeNumber(ExchangeFailure::WrongPrefix)) return {ExchangeStatus::WrongPrefix, 0};
        if (code == CodeNumber(ExchangeFailure::Closed)) return {ExchangeStatus::Closed, 0};
        return {ExchangeStatus::SocketError, 0};
    }
};

inline constexpr std::size_t kReplyBufferSize = 11004;

// The overall bound of sending or receiving `length` bytes with read waits of `timeoutMs`: the wait
// plus the bytes at 500 a second (a 4097-byte memory block with its 5000 ms wait: about 13 s; a
// healthy VQ at 9600 baud needs under 5 s for it).
inline constexpr long ExchangeDeadlineMs(std::size_t length, int timeoutMs) {
    return (timeoutMs > 0 ? timeoutMs : 0) + static_cast<long>(length) * 2;
}

class Link {
public:
    virtual ~Link() = default;
    // Sends requestLength bytes (none when 0), then, if reply is given, receives exactly
    // replyLength bytes and checks the prefix. Every wait has the full timeoutMs, and the whole
    // send or receive has an overall deadline besides (ExchangeDeadlineMs), so a device that
    // trickles bytes cannot hold one exchange for longer. Past it the result is -3, though what
    // is ready at that moment is still taken.
    // Returns replyLength, 1, 0, -2, -3, -4 or -5.
    virtual int exchange(const uint8_t* request, std::size_t requestLength, uint8_t* reply,
                         std::size_t replyLength, const uint8_t* prefix, std::size_t prefixLength,
                         int timeoutMs) = 0;
    virtual void pause(int ms) = 0;
    // Drops whatever input is already waiting on the link, such as the late reply to an earlier
    // request, so that the next read begins with the reply to the next request. Never waits.
    virtual void discardInput() {}
    // Takes what has arrived, at most `capacity` bytes, without waiting: the count (0 when
    // nothing is there), or -2 or -5 when nothing was read because the link failed or closed.
    virtual int readAvailable(uint8_t* into, std::size_t capacity) {
        std::size_t got = 0;
        while (got < capacity) {
            const int r = exchange(nullptr, 0, into + got, 1, nullptr, 0, 0);
            if (r < 0) return got > 0 || r == ExchangeFailure::Timeout ? static_cast<int>(got) : r;
            ++got;
        }
        return static_cast<int>(got);
    }
    // Where replies are received.
    virtual uint8_t* replyBuffer() = 0;
    // Once `stop` is requested (a Cancel, the program ending), the waits of the exchange and the
    // pause under way end early, the exchange as a time-out; an empty token never stops them.
    // Set and used by the one thread that runs the sequence. A link that wraps another hands
    // the token on.
    virtual void setStop(std::stop_token stop) { stop_ = std::move(stop); }
    // The exchange patterns give up between their tries once this is true.
    bool stopRequested() const { return stop_.stop_requested(); }

protected:
    std::stop_token stop_;
};

// Hands a sequence's stop token to the link for the scope's life.
class LinkStopScope {
public:
    LinkStopScope(Link& link, std::stop_token stop) : link_(link) { link_.setStop(std::move(stop)); }
    ~LinkStopScope() { link_.setStop({}); }
    LinkStopScope(const LinkStopScope&) = delete;
    LinkStopScope& operator=(const LinkStopScope&) = delete;

private:
    Link& link_;
};

}  // namespace vq
