// The exchange patterns several windows share: query, write and the link check.
#include "link/protocol.h"

#include <chrono>

namespace vq {

namespace {

const uint8_t* Bytes(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

constexpr int kQueryAttempts = 4;
constexpr int kQueryFailedReads = 4;
constexpr int kQueryPauseMs = 100;
constexpr int kQueryWaitMs = 100;
constexpr int kWriteWaitMs = 300;
constexpr int kWritePauseMs = 200;
constexpr int kCheckReadWaitMs = 100;
constexpr int kCheckMaxTimeouts = 16;
constexpr int kCheckToleratedFailures = 2;

}  // namespace

ExchangeResult SendBytes(Link& link, std::string_view bytes, int waitMs) {
    return ExchangeResult::Of(link.exchange(Bytes(bytes), bytes.size(), nullptr, 0, nullptr, 0, waitMs), 0);
}

ExchangeResult SendByte(Link& link, uint8_t byte, int waitMs) {
    return ExchangeResult::Of(link.exchange(&byte, 1, nullptr, 0, nullptr, 0, waitMs), 0);
}

ExchangeResult ReadReply(Link& link, std::size_t length, std::string_view prefix, int waitMs, uint8_t* into) {
    return Ask(link, {}, length, prefix, waitMs, into);
}

ExchangeResult Ask(Link& link, std::string_view request, std::size_t length, std::string_view prefix, int waitMs,
                   uint8_t* into) {
    if (into == nullptr) {
        if (length > kReplyBufferSize) return {ExchangeStatus::SocketError, 0};
        into = link.replyBuffer();
    }
    const int r = link.exchange(request.empty() ? nullptr : Bytes(request), request.size(), into, length,
                                prefix.empty() ? nullptr : Bytes(prefix), prefix.size(), waitMs);
    // A reply checked against its prefix is whole only with its length (1 for a "?" request): a
    // link that says anything else did not deliver it.
    const bool question = !request.empty() && request[0] == '?';
    if (r >= 0 && !prefix.empty() && r != (question ? 1 : static_cast<int>(length))) return {ExchangeStatus::SocketError, 0};
    return ExchangeResult::Of(r, length);
}

int QueryDevice(Link& link, std::string_view command, std::size_t n, ReplyRule rule) {
    if (n == 0 || n > kReplyBufferSize) return kQueryFailed;
    for (int attempt = 0; attempt < kQueryAttempts && !link.stopRequested(); ++attempt) {
        link.pause(kQueryPauseMs);
        // The late reply to an earlier request (or to this one's previous attempt) is not ours.
        link.discardInput();
        if (!SendBytes(link, command, kQueryWaitMs).done()) continue;
        for (int failedReads = 0; failedReads < kQueryFailedReads && !link.stopRequested();) {
            link.pause(kQueryPauseMs);
            const ExchangeResult r = ReadReply(link, n, "#", kQueryWaitMs);
            if (r.done() && (rule == nullptr || rule(link.replyBuffer(), n))) return 0;
            ++failedReads;
        }
    }
    return kQueryFailed;
}

int WriteDevice(Link& link, std::string_view command) {
    int r = Failed(ExchangeFailure::Timeout);
    for (int tries = 0; tries < kWriteDeviceMaxTries; ++tries) {
        const ExchangeResult sent = SendBytes(link, command, kWriteWaitMs);
        r = sent.code();
        link.pause(kWritePauseMs);
        if (!sent.repeatable()) return r;
    }
    return r;
}

bool LinkCheck::CheckLink(Link& link) {
    static const uint8_t kQuestion = '?';
    // Whatever waits on the link now was sent before this "?" and cannot be its answer.
    link.discardInput();
    SendByte(link, kQuestion, 0);
    // A device trickling stray bytes keeps the check no longer than a silent one.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kCheckMaxTimeouts * kCheckReadWaitMs);

    uint8_t byte = 0;
    int timeouts = 0;
    int strays = 0;
    ExchangeResult r{ExchangeStatus::Timeout, 0};
    for (;;) {
        r = ReadReply(link, 1, "!", kCheckReadWaitMs, &byte);
        if (r.status == ExchangeStatus::Timeout) {
            if (++timeouts >= kCheckMaxTimeouts) break;
            continue;
        }
        if (r.status == ExchangeStatus::WrongPrefix) {
            // A stray byte is skipped; a flood of them counts as a failed check.
            if (++strays >= kCheckLinkMaxStrayBytes || Clock::now() >= deadline) break;
            continue;
        }
        break;
    }
    if (r.done()) {
        failedChecks_ = 0;
        return true;
    }
    ++failedChecks_;
    return failedChecks_ <= kCheckToleratedFailures;
}

}  // namespace vq
