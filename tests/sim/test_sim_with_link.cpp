// The simulated VQ through the program's own link and exchange patterns: the download's
// count and dump, the link check, and the programming handshake.
#include <gtest/gtest.h>

#include <cstring>

#include "link/device_link.h"
#include "link/encodings.h"
#include "link/protocol.h"
#include "sim/simulator.h"

namespace vq::sim {
namespace {

// Two scenarios drive an in-process simulator through a DeviceLink that adopts its client
// descriptor. The first reads the stored count, then that many blocks, compares each with the
// simulator's slot and runs the link check. The second plays the programming dialogue and compares
// the blocks sent with the bytes the simulator collected. Each step builds on the device state the
// one before it left, so the order matters.
const uint8_t kHash[] = {'#'};

int send(DeviceLink& link, const std::string& bytes, int timeoutMs) {
    return link.exchange(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), nullptr, 0, nullptr, 0,
                         timeoutMs);
}

TEST(SimWithLink, CountDumpAndLinkCheck) {
    SimConfig config;
    config.storedCount = 3;
    InProcessSim sim(config);
    DeviceLink link;
    link.adopt(sim.takeClientFd(), "VQ sim");

    ASSERT_EQ(QueryDevice(link, "#MQ\r", 5), 0);
    int count = -1;
    ASSERT_TRUE(ParseCountReply(link.replyBuffer(), 5, count));
    EXPECT_EQ(count, 3);

    EXPECT_GE(send(link, "#MO\r", 1), 0);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        // One #MO starts the whole dump, so each pass sends nothing and only reads the next block;
        // blocks come in slot order, so i also picks the slot.
        ASSERT_EQ(link.exchange(nullptr, 0, link.replyBuffer(), kMemoryBlockSize, kHash, 1, 5000),
                  static_cast<int>(kMemoryBlockSize));
        RecordSlot slot{};
        DecodeMemoryBlock(link.replyBuffer(), slot);
        EXPECT_EQ(slot, sim.device().slot(i));
    }
    LinkCheck check;
    EXPECT_TRUE(check.CheckLink(link));
    EXPECT_EQ(check.failedChecks(), 0);
}

TEST(SimWithLink, ProgrammingHandshake) {
    SimConfig config;
    config.bootPromptIntervalMs = 50;
    InProcessSim sim(config);
    DeviceLink link;
    link.adopt(sim.takeClientFd(), "VQ sim");

    ASSERT_EQ(QueryDevice(link, "#PG\r", 3), 0);
    EXPECT_EQ(std::memcmp(link.replyBuffer(), "#OK", 3), 0);
    const uint8_t question[] = {'?'}, at[] = {'@'};
    ASSERT_EQ(link.exchange(nullptr, 0, link.replyBuffer(), 1, question, 1, 5000), 1);
    ASSERT_GE(send(link, "u", 20), 0);
    ASSERT_GE(send(link, "w", 20), 0);
    int result = -3;
    // At 10 ms a try, 1001 tries bound the wait to roughly 10 s; the start value only has to
    // differ from 1.
    for (int i = 0; i < 1001 && result != 1; ++i) result = link.exchange(nullptr, 0, link.replyBuffer(), 1, at, 1, 10);
    ASSERT_EQ(result, 1);
    std::string firmware;
    for (int b = 0; b < 3; ++b) {
        std::string block(128, static_cast<char>('A' + b));
        firmware += block;
        ASSERT_GE(send(link, std::string(1, '\x01'), 2000), 0);
        ASSERT_EQ(link.exchange(reinterpret_cast<const uint8_t*>(block.data()), block.size(), link.replyBuffer(), 1,
                                at, 1, 2000),
                  1);
    }
    // A zero byte in the place of \x01 ends the transfer. The explicit length is needed: the
    // literal "\0" would convert to an empty string.
    ASSERT_GE(send(link, std::string(1, '\0'), 2000), 0);
    const std::vector<uint8_t> received = sim.device().firmwareReceived();
    EXPECT_EQ(std::string(received.begin(), received.end()), firmware);
    // The restarted device has closed the link.
    EXPECT_EQ(link.exchange(nullptr, 0, link.replyBuffer(), 1, question, 1, 2000), Failed(ExchangeFailure::Closed));
}

}  // namespace
}  // namespace vq::sim
