// Faults the simulated VQ can be told to make, as the host sees them.
#include <gtest/gtest.h>

#include "link/encodings.h"
#include "sim/raw_peer.h"
#include "sim/simulator.h"

namespace vq::sim {
namespace {

// Gives an in-process device faults, through its configuration or while it runs, and checks the
// bytes and timing that reach the peer. The table test starts a new device for each case and plays
// its exchanges in order, while the other tests deal with timing, a link cut by byte count, a
// bandwidth cap and the boot loader. Most build their faults with make, which joins a command
// filter, a first exchange number and a lambda that sets the fault itself.
struct FaultCase {
    const char* name;
    Faults faults;
    // Sent in order; each expects exactly this reply ("" = nothing within 80 ms).
    std::vector<std::pair<const char*, const char*>> exchanges;
};

// An empty filter lets a fault hit whatever the host sends. Exchanges count from 1: with from = 3,
// the first two replies are intact and the third is hit.
Faults make(std::string only, int from, auto&& change) {
    Faults f;
    f.onlyCommand = std::move(only);
    f.fromExchange = from;
    change(f);
    return f;
}

TEST(SimFaults, ReplyFaultsAsTheHostSeesThem) {
    // Corruption turns the first byte into "~" and keeps the length. Stray bytes come only ahead
    // of the answer to "?", so "#MQ" is untouched even without a filter. An ignored "#PW" also
    // changes no setting, so "#PO" still reports the default 00050000.
    const FaultCase cases[] = {
        {"drop only #PV", make("#PV", 1, [](Faults& f) { f.dropReply = true; }),
         {{"#PV\r", ""}, {"#MQ\r", "#000C"}, {"?", "!"}}},
        {"corrupt every reply", make("", 1, [](Faults& f) { f.corruptFirstByte = true; }),
         {{"#MQ\r", "~000C"}, {"?", "~"}, {"#PG\r", "~OK"}}},
        {"corrupt from the third exchange", make("", 3, [](Faults& f) { f.corruptFirstByte = true; }),
         {{"?", "!"}, {"#MQ\r", "#000C"}, {"?", "~"}, {"#PV\r", "~4.73"}}},
        {"stray bytes before the check's answer", make("", 1, [](Faults& f) { f.strayBytes = 3; }),
         {{"?", "xxx!"}, {"#MQ\r", "#000C"}}},
        {"split into pieces", make("#PO", 1, [](Faults& f) { f.splitPieces = 3; f.splitGapMs = 10; }),
         {{"#PO\r", "#00050000"}, {"?", "!"}}},
        {"a command it does not know", make("", 1, [](Faults& f) { f.ignoreCommand = "#PW"; }),
         {{"#PW00070000\r", ""}, {"#PO\r", "#00050000"}, {"#PG\r", "#OK"}}},
        {"delayed", make("#MQ", 1, [](Faults& f) { f.delayMs = 150; }),
         {{"#MQ\r", "#000C"}, {"?", "!"}}},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimConfig config;
        config.faults = c.faults;
        // A new device for each case starts the exchange count afresh and leaves no late bytes
        // from the case before.
        InProcessSim sim(config);
        RawPeer peer(sim.takeClientFd());
        for (const auto& [command, reply] : c.exchanges) {
            SCOPED_TRACE(command);
            ASSERT_TRUE(peer.send(command));
            const std::string expected = reply;
            if (expected.empty()) {
                EXPECT_TRUE(peer.silentFor(80));
            } else {
                EXPECT_EQ(peer.read(expected.size()), expected);
                // Without this check a surplus byte would only surface in the next exchange and be
                // blamed on the wrong command.
                EXPECT_TRUE(peer.silentFor(20));
            }
        }
    }
}

TEST(SimFaults, DelayedAndSplitRepliesComeLate) {
    SimConfig config;
    // Four pieces have three gaps of 200 ms, about 600 ms in all, so the first read, given 300 ms,
    // gets a part of the block but not its end.
    config.faults = make("#MO", 1, [](Faults& f) { f.splitPieces = 4; f.splitGapMs = 200; });
    config.storedCount = 1;
    InProcessSim sim(config);
    RawPeer peer(sim.takeClientFd());
    ASSERT_TRUE(peer.send("#MO\r"));
    // Wide margins, so a loaded machine still sees the first piece and not yet the last.
    const std::string start = peer.read(kMemoryBlockSize, 300);
    EXPECT_GT(start.size(), 0u);
    EXPECT_LT(start.size(), kMemoryBlockSize) << "the block arrives in pieces";
    const std::string block = start + peer.read(kMemoryBlockSize - start.size());
    RecordSlot slot{};
    DecodeMemoryBlock(reinterpret_cast<const uint8_t*>(block.data()), slot);
    EXPECT_EQ(slot, sim.device().slot(0));

    // Replaces the faults of the running device, so the splitting no longer applies. The 100 ms of
    // silence below sit well inside the 400 ms delay.
    sim.device().setFaults(make("?", 1, [](Faults& f) { f.delayMs = 400; }));
    ASSERT_TRUE(peer.send("?"));
    EXPECT_TRUE(peer.silentFor(100));
    EXPECT_EQ(peer.read(1), "!");
}

TEST(SimFaults, LinkClosesAfterSoManyBytes) {
    SimConfig config;
    // The limit of 4197 bytes is less than the three blocks asked for, so the read below ends
    // because the link closes and not because it has its full count.
    config.faults.closeAfterBytes = 4097 + 100;
    config.faults.onlyCommand = "#PV";  // the byte count ignores the filter
    config.storedCount = 3;
    InProcessSim sim(config);
    RawPeer peer(sim.takeClientFd());
    ASSERT_TRUE(peer.send("#MO\r"));
    std::string got = peer.read(3 * kMemoryBlockSize);
    EXPECT_EQ(got.size(), 4097u + 100u);
    // The read may already have met the end of the stream; if not, the close must still follow.
    EXPECT_TRUE(peer.sawEnd() || peer.closedWithin(2000));
    EXPECT_EQ(sim.endReason(), ServeEnd::FaultClose);
    EXPECT_EQ(sim.device().bytesWritten(), 4097 + 100);
}

TEST(SimFaults, BandwidthCapSlowsTheDump) {
    SimConfig config;
    // At 8000 bytes a second, 100 ms carry about 800 bytes, less than one block. The second read
    // has 5 s for the rest.
    config.bandwidthBytesPerSecond = 8000;
    config.storedCount = 1;
    InProcessSim sim(config);
    RawPeer peer(sim.takeClientFd());
    ASSERT_TRUE(peer.send("#MO\r"));
    const std::string start = peer.read(kMemoryBlockSize, 100);
    EXPECT_LT(start.size(), kMemoryBlockSize) << "not instantly";
    const std::string rest = peer.read(kMemoryBlockSize - start.size(), 5000);
    EXPECT_EQ(start.size() + rest.size(), kMemoryBlockSize);
}

TEST(SimFaults, BootLoaderAnswersCanBeHit) {
    SimConfig config;
    config.bootPromptIntervalMs = 20;
    // "block" is no command the host sends: as a filter it picks the boot loader's answer to a
    // firmware block.
    config.faults = make("block", 1, [](Faults& f) { f.corruptFirstByte = true; });
    InProcessSim sim(config);
    RawPeer peer(sim.takeClientFd());
    ASSERT_TRUE(peer.send("#PG\r"));
    EXPECT_EQ(peer.read(3), "#OK");
    EXPECT_EQ(peer.read(1), "?");
    ASSERT_TRUE(peer.send("u"));
    while (!peer.silentFor(50)) peer.read(1, 10);
    // The loop above has emptied the stream of prompts, so the next byte is the answer to "w" and
    // not an old "?".
    ASSERT_TRUE(peer.send("w"));
    EXPECT_EQ(peer.read(1), "@") << "only the block acknowledgements are hit";
    // 0x01 announces a block and 128 data bytes complete it; the usual "@" then arrives as "~".
    ASSERT_TRUE(peer.send("\x01" + std::string(128, 'A')));
    EXPECT_EQ(peer.read(1), "~");
}

}  // namespace
}  // namespace vq::sim
