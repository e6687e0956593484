// The seam between the protocol's exchange patterns and a real or scripted link.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vq {

// Exchange results.
inline constexpr int kExchangeSocketError = -2;
inline constexpr int kExchangeTimeout = -3;
inline constexpr int kExchangeWrongPrefix = -4;
inline constexpr int kExchangeClosed = -5;

inline constexpr std::size_t kReplyBufferSize = 11004;

class Link {
public:
    virtual ~Link() = default;
    // Sends requestLength bytes (none when 0), then, if reply is given, receives exactly
    // replyLength bytes and checks the prefix. Every wait has the full timeoutMs.
    // Returns replyLength, 1, 0, -2, -3, -4 or -5.
    virtual int exchange(const uint8_t* request, std::size_t requestLength, uint8_t* reply,
                         std::size_t replyLength, const uint8_t* prefix, std::size_t prefixLength,
                         int timeoutMs) = 0;
    virtual void pause(int ms) = 0;
    // Where replies are received.
    virtual uint8_t* replyBuffer() = 0;
};

}  // namespace vq
