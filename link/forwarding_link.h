// A Link that hands everything on to another: the base of the wrappers that watch or change one
// part of a link's use (count what is sent, skip the pauses) and leave the rest as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <utility>

#include "link/link.h"

namespace vq {

class ForwardingLink : public Link {
public:
    explicit ForwardingLink(Link& inner) : inner_(inner) {}
    int exchange(const uint8_t* request, std::size_t requestLength, uint8_t* reply, std::size_t replyLength,
                 const uint8_t* prefix, std::size_t prefixLength, int timeoutMs) override {
        return inner_.exchange(request, requestLength, reply, replyLength, prefix, prefixLength, timeoutMs);
    }
    void pause(int ms) override { inner_.pause(ms); }
    void discardInput() override { inner_.discardInput(); }
    int readAvailable(uint8_t* into, std::size_t capacity) override { return inner_.readAvailable(into, capacity); }
    uint8_t* replyBuffer() override { return inner_.replyBuffer(); }
    void setStop(std::stop_token stop) override {
        Link::setStop(stop);
        inner_.setStop(std::move(stop));
    }

protected:
    Link& inner() { return inner_; }

private:
    Link& inner_;
};

}  // namespace vq
