// A Link that forwards every exchange to a real one but only records the pauses, so the exchange
// patterns' retries cost nothing beyond the real read waits.
#pragma once

#include <functional>
#include <numeric>
#include <utility>
#include <vector>

#include "link/forwarding_link.h"

namespace vq::test {

class UnpausedLink : public ForwardingLink {
public:
    explicit UnpausedLink(Link& link) : ForwardingLink(link) {}
    int exchange(const uint8_t* request, std::size_t requestLength, uint8_t* reply, std::size_t replyLength,
                 const uint8_t* prefix, std::size_t prefixLength, int timeoutMs) override {
        if (requestLength > 0 && onSend) onSend(++sends_);
        return ForwardingLink::exchange(request, requestLength, reply, replyLength, prefix, prefixLength, timeoutMs);
    }
    void pause(int ms) override { pauses.push_back(ms); }

    long pausedMs() const { return std::accumulate(pauses.begin(), pauses.end(), 0L); }

    // Sees each request before it goes out, counted from 1.
    std::function<void(int)> onSend;
    std::vector<int> pauses;

private:
    int sends_ = 0;
};

}  // namespace vq::test
