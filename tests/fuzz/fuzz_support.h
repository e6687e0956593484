// What the fuzz targets share: the device's side of a link served from the fuzz bytes, without
// real waiting (each exchange takes a control byte that decides its result, then the reply's
// bytes; each discard takes one that says how much late input is dropped), a scratch folder and
// a check that ends the run.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "link/link.h"

namespace vq::fuzz {

// A check that fails names its line, so that a crash report says which property broke.
inline void Check(bool condition, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    if (condition) return;
    std::fprintf(stderr, "check failed: %s:%d\n", file, line);
    std::abort();
}

// A folder of the target's own under $TMPDIR (made once a run).
inline std::string ScratchFolder(const char* target) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + target + "_XXXXXX";
    const char* made = ::mkdtemp(pattern.data());
    Check(made != nullptr);
    return made;
}

class FuzzLink : public vq::Link {
public:
    FuzzLink(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    int exchange(const uint8_t*, std::size_t, uint8_t* reply, std::size_t replyLength,
                 const uint8_t* prefix, std::size_t prefixLength, int) override {
        if (pos_ >= size_) return vq::Failed(vq::ExchangeFailure::Closed);
        const uint8_t control = data_[pos_++];
        if (reply == nullptr) return control % 16 == 0 ? vq::Failed(vq::ExchangeFailure::SocketError) : 0;
        switch (control % 8) {
            case 0: return vq::Failed(vq::ExchangeFailure::Timeout);
            case 1: return vq::Failed(vq::ExchangeFailure::SocketError);
            default: break;
        }
        if (size_ - pos_ < replyLength) {
            pos_ = size_;
            return vq::Failed(vq::ExchangeFailure::Closed);
        }
        std::memcpy(reply, data_ + pos_, replyLength);
        pos_ += replyLength;
        if (prefixLength && std::memcmp(reply, prefix, prefixLength) != 0) return vq::Failed(vq::ExchangeFailure::WrongPrefix);
        return static_cast<int>(replyLength);
    }
    void pause(int) override {}
    // A control byte says how much late input is waiting (its low nibble, 0 when the high one is
    // not 0xD), which the discard drops.
    void discardInput() override {
        if (pos_ >= size_) return;
        const uint8_t control = data_[pos_++];
        if ((control >> 4) == 0xD) pos_ = std::min(size_, pos_ + (control & 15u));
    }
    uint8_t* replyBuffer() override { return buffer_; }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;

public:
    bool exhausted() const { return pos_ >= size_; }
    std::size_t consumed() const { return pos_; }

private:
    uint8_t buffer_[vq::kReplyBufferSize] = {};
};

}  // namespace vq::fuzz
