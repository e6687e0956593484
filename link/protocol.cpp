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

int QueryDevice(Link& link, std::string_view command, std::size_t n, ReplyRule rule) {
    static const uint8_t kHash = '#';
    if (n == 0 || n > kReplyBufferSize) return kQueryFailed;
    for (int attempt = 0; attempt < kQueryAttempts && !link.stopRequested(); ++attempt) {
        link.pause(kQueryPauseMs);
        // The late reply to an earlier request (or to this one's previous attempt) is not ours.
        link.discardInput();
        int sent = link.exchange(Bytes(command), command.size(), nullptr, 0, nullptr, 0, kQueryWaitMs);
        if (sent < 0) continue;
        for (int failedReads = 0; failedReads < kQueryFailedReads && !link.stopRequested();) {
            link.pause(kQueryPauseMs);
            int r = link.exchange(nullptr, 0, link.replyBuffer(), n, &kHash, 1, kQueryWaitMs);
            if (r == static_cast<int>(n) && (rule == nullptr || rule(link.replyBuffer(), n))) return 0;
            // A short positive result cannot come from a full read; it counts as failed so
            // that the loop stays bounded whatever the link answers.
            ++failedReads;
        }
    }
    return kQueryFailed;
}

int WriteDevice(Link& link, std::string_view command) {
    int r = Failed(ExchangeFailure::Timeout);
    for (int tries = 0; tries < kWriteDeviceMaxTries; ++tries) {
        r = link.exchange(Bytes(command), command.size(), nullptr, 0, nullptr, 0, kWriteWaitMs);
        link.pause(kWritePauseMs);
        if (r != ExchangeFailure::Timeout && r != ExchangeFailure::WrongPrefix) return r;
    }
    return r;
}

bool LinkCheck::CheckLink(Link& link) {
    static const uint8_t kQuestion = '?';
    static const uint8_t kAnswer = '!';
    // Whatever waits on the link now was sent before this "?" and cannot be its answer.
    link.discardInput();
    link.exchange(&kQuestion, 1, nullptr, 0, nullptr, 0, 0);
    // A device trickling stray bytes keeps the check no longer than a silent one.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kCheckMaxTimeouts * kCheckReadWaitMs);

    uint8_t byte = 0;
    int timeouts = 0;
    int strays = 0;
    int r = Failed(ExchangeFailure::Timeout);
    for (;;) {
        r = link.exchange(nullptr, 0, &byte, 1, &kAnswer, 1, kCheckReadWaitMs);
        if (r == ExchangeFailure::Timeout) {
            if (++timeouts >= kCheckMaxTimeouts) break;
            continue;
        }
        if (r == ExchangeFailure::WrongPrefix) {
            // A stray byte is skipped; a flood of them counts as a failed check.
            if (++strays >= kCheckLinkMaxStrayBytes || Clock::now() >= deadline) break;
            continue;
        }
        break;
    }
    if (r > 0) {
        failedChecks_ = 0;
        return true;
    }
    ++failedChecks_;
    return failedChecks_ <= kCheckToleratedFailures;
}

}  // namespace vq
