// A Link that answers from a script and records every send, read and pause, without waiting.
#pragma once

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "link/link.h"

namespace vq::test {

class ScriptedLink : public Link {
public:
    // One answer to an exchange that reads: either bytes (the result follows from their length
    // and the prefix, as a real link would give it) or a bare result code.
    struct Read {
        std::string bytes;
        int result = 0;
        bool computed = true;
        std::string late;  // arrives after this read and waits on the link
    };

    void reply(const std::string& bytes) { reads.push_back({bytes, 0, true, {}}); }
    // A reply followed by late input (a second reply to a repeated request) that waits on the link
    // until it is discarded or read: the next reads take it first.
    void replyThenLate(const std::string& bytes, const std::string& late) { reads.push_back({bytes, 0, true, late}); }
    void fail(int result, int times = 1) {
        for (int i = 0; i < times; ++i) reads.push_back({std::string(), result, false, {}});
    }
    void sendResult(int result, int times = 1) {
        for (int i = 0; i < times; ++i) sends.push_back(result);
    }
    void fail(ExchangeFailure failure, int times = 1) { fail(Failed(failure), times); }
    void sendResult(ExchangeFailure failure, int times = 1) { sendResult(Failed(failure), times); }

    int exchange(const uint8_t* request, std::size_t requestLength, uint8_t* reply,
                 std::size_t replyLength, const uint8_t* prefix, std::size_t prefixLength,
                 int timeoutMs) override {
        std::string req(reinterpret_cast<const char*>(request), request ? requestLength : 0);
        if (!req.empty()) sent.push_back(req);
        if (reply == nullptr) {
            events.push_back("send " + Visible(req) + " " + std::to_string(timeoutMs));
            if (sends.empty()) return defaultSend;
            int r = sends.front();
            sends.pop_front();
            return r;
        }
        events.push_back((req.empty() ? std::string("read ") : "send " + Visible(req) + " read ") +
                         std::to_string(replyLength) + " " + std::to_string(timeoutMs));
        ++readCount;
        if (!waiting.empty()) {
            // Waiting input is read before anything scripted, and may run into the next reply.
            std::string bytes = waiting;
            if (bytes.size() < replyLength && !reads.empty()) {
                bytes += reads.front().bytes;
                reads.pop_front();
            }
            waiting = bytes.size() > replyLength ? bytes.substr(replyLength) : std::string();
            bytes.resize(std::min(bytes.size(), replyLength));
            reads.push_front({bytes, 0, true, {}});
        }
        if (reads.empty()) return defaultRead;
        Read step = reads.front();
        reads.pop_front();
        waiting += step.late;
        std::memcpy(reply, step.bytes.data(), std::min(step.bytes.size(), replyLength));
        if (!step.computed) return step.result;
        if (step.bytes.size() < replyLength) return Failed(ExchangeFailure::Timeout);
        if (!req.empty() && req[0] == '?') return 1;
        if (prefixLength == 0) return 0;
        if (std::memcmp(reply, prefix, prefixLength) != 0) return Failed(ExchangeFailure::WrongPrefix);
        return static_cast<int>(replyLength);
    }
    void pause(int ms) override {
        events.push_back("pause " + std::to_string(ms));
        pausedMs += ms;
    }
    uint8_t* replyBuffer() override { return buffer.data(); }
    void discardInput() override {
        events.push_back("discard");
        discarded += waiting;
        waiting.clear();
    }

    static std::string Visible(const std::string& s) {
        std::string out;
        for (char c : s) out += (c == '\r') ? std::string("\\r") : std::string(1, c);
        return out;
    }

    std::deque<Read> reads;
    std::deque<int> sends;
    int defaultSend = 0;
    int defaultRead = Failed(ExchangeFailure::Timeout);
    std::vector<std::string> sent;    // every request, in order
    std::vector<std::string> events;  // sends, reads and pauses, in order
    std::string waiting;    // late input on the link, not yet read
    std::string discarded;  // every byte dropped by discardInput
    int readCount = 0;
    long pausedMs = 0;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kReplyBufferSize, 0);
};

}  // namespace vq::test
