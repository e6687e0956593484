// The simulated VQ's message catalogue: reply formats and lengths, memory, clock, settings,
// printer address, switching off, unknown commands and memory loaded from a set file.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <cctype>
#include <thread>

#include "link/encodings.h"
#include "measure/set_file.h"
#include "sim/raw_peer.h"
#include "sim/simulator.h"
#include "tests/support/test_support.h"

namespace vq::sim {
namespace {

// Drives a simulated device held in this process over a byte stream and checks both the bytes that
// come back and the state the device object holds afterwards. Each test builds its own
// InProcessSim, takes the client descriptor into a RawPeer, and then alternates sends with reads.
// Replies are read by exact length, so a wrong count would shift every later read on that stream,
// and silentFor shows that nothing extra follows. No device is shared between tests, so their
// order does not matter.
SimConfig quickConfig() {
    SimConfig config;
    config.bootPromptIntervalMs = 50;
    return config;
}

// An empty string passes, because all_of is true for an empty range, so a length has to be checked
// separately. Lower-case letters fail. The cast is needed because isdigit is undefined for
// negative char values.
bool isUpperHex(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'); });
}

struct ReplyCase {
    const char* command;
    // Counts the whole reply with its "#": the printer address takes 1 + 12 digits + 2 colons =
    // 15.
    std::size_t length;
    const char* expected;  // exact reply, or nullptr: checked by shape only
};

TEST(SimCommands, RepliesHaveTheirFormatAndLength) {
    SimConfig config = quickConfig();
    config.storedCount = 12;
    config.version = "4.73";
    // Numbers come back as four hex digits: 15 minutes as 000F, followed by the printer word 1234,
    // and the 12 stored results as 000C.
    config.autoOffMinutes = 15;
    config.printerWord = 0x1234;
    config.printerAddress = "00126f4a1b2c";
    InProcessSim sim(config);
    RawPeer peer(sim.takeClientFd());

    const ReplyCase cases[] = {
        {"?", 1, "!"},
        {"#MQ\r", 5, "#000C"},
        {"#PV\r", 5, "#4.73"},
        {"#PO\r", 9, "#000F1234"},
        {"#PM\r", 15, "#0012:6F:4A1B2C"},
        {"#TO\r", 15, nullptr},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(peer.send(c.command));
        const std::string reply = peer.read(c.length);
        // A short reply ends the test here, since the cases share one stream and its late bytes
        // would be taken for the next answer.
        ASSERT_EQ(reply.size(), c.length);
        if (c.expected) {
            EXPECT_EQ(reply, c.expected);
        }
        EXPECT_TRUE(peer.silentFor(30)) << "no byte beyond the fixed length";
    }
    ASSERT_TRUE(peer.send("#TO\r"));
    const std::string clock = peer.read(15);
    EXPECT_EQ(clock[0], '#');
    EXPECT_TRUE(isUpperHex(clock.substr(1)));
}

TEST(SimCommands, UnknownAndMalformedCommandsGetNoAnswer) {
    InProcessSim sim(quickConfig());
    RawPeer peer(sim.takeClientFd());
    // Covers unknown names, wrong lengths and digits that are not hex. The last two have no
    // carriage return, so they stand directly ahead of the "#MQ" sent later, whose answer shows
    // that they do not spoil it.
    for (const char* junk : {"#XX\r", "#MQQ\r", "#MW12\r", "#MWZZZZ\r", "#PW12345\r", "\r", "hello\r",
                             "#PMW12345678901G\r", "#TW1234\r", "u", "w"}) {
        ASSERT_TRUE(peer.send(junk));
    }
    EXPECT_TRUE(peer.silentFor(100));
    // Still answering; bad count and printer writes changed nothing.
    ASSERT_TRUE(peer.send("#MQ\r#PM\r"));
    // quickConfig sets neither value, so these are the SimConfig defaults. "#MW12" and "#MWZZZZ"
    // could have moved the first, "#PMW12345678901G" the second.
    EXPECT_EQ(peer.read(5), "#000C");
    EXPECT_EQ(peer.read(15), "#0012:6F:4A1B2C");
    // A line far too long is dropped as a whole, the next one is served.
    ASSERT_TRUE(peer.send(std::string(5000, '#') + "\r#PV\r"));
    EXPECT_EQ(peer.read(5), "#4.73");
}

TEST(SimCommands, MemoryCountWriteKeepsRecordsBeyondIt) {
    InProcessSim sim(quickConfig());
    RawPeer peer(sim.takeClientFd());
    // A copy taken before the count changes. Index 4 lies below the default count of 12, so it is
    // a stored record.
    const RecordSlot fifth = sim.device().slot(4);

    ASSERT_TRUE(peer.send(ComposeMemoryCountWrite(0)));
    ASSERT_TRUE(peer.send("#MQ\r"));
    EXPECT_EQ(peer.read(5), "#0000");
    ASSERT_TRUE(peer.send("#MO\r"));
    EXPECT_TRUE(peer.silentFor(50)) << "an empty memory dumps nothing";

    // 0x3E is 62, a full memory. The command carries a count and no record data, so slot 4 can
    // match again only if setting the count to 0 left the slots in place.
    ASSERT_TRUE(peer.send("#MW003E\r#MQ\r"));
    EXPECT_EQ(peer.read(5), "#003E");
    EXPECT_EQ(sim.device().slot(4), fifth) << "the records came back";

    ASSERT_TRUE(peer.send("#MW00FF\r#MQ\r"));
    EXPECT_EQ(peer.read(5), "#003E") << "clamped to 62";
    // Lower-case digits are accepted in a write, while the reply is in upper case.
    ASSERT_TRUE(peer.send("#MW000a\r#MQ\r"));
    EXPECT_EQ(peer.read(5), "#000A");
}

TEST(SimCommands, MemoryDumpSendsEachStoredSlot) {
    SimConfig config = quickConfig();
    config.storedCount = 5;
    InProcessSim sim(config);
    RawPeer peer(sim.takeClientFd());
    ASSERT_TRUE(peer.send("#MO\r"));
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Blocks follow each other in slot order with no separator, so reading one block size at a
        // time keeps the loop aligned.
        const std::string block = peer.read(kMemoryBlockSize);
        ASSERT_EQ(block.size(), kMemoryBlockSize);
        EXPECT_EQ(block[0], '#');
        EXPECT_TRUE(isUpperHex(block.substr(1)));
        RecordSlot slot{};
        DecodeMemoryBlock(reinterpret_cast<const uint8_t*>(block.data()), slot);
        EXPECT_EQ(slot, sim.device().slot(i));
    }
    EXPECT_TRUE(peer.silentFor(50));
}

TEST(SimCommands, ClockRunsAndTakesWhatIsWritten) {
    InProcessSim sim(quickConfig());
    RawPeer peer(sim.takeClientFd());
    // 59 s, 59 min, 23 h on 31.12.2023: the next second rolls over into 2024.
    ASSERT_TRUE(peer.send(ComposeClockWrite({59, 59, 23, 31, 7, 12, 23})));
    ASSERT_TRUE(peer.send("#TO\r"));
    const std::string first = peer.read(15);
    ASSERT_EQ(first.size(), 15u);
    // The clock may tick between the write and the query, so two replies are right. The fields run
    // second, minute, hour, day, weekday, month, year: "59 59 23 31 07 12 23" becomes "00 00 00 01
    // 01 01 24".
    const bool sameSecond = first == "#59592331071223";
    const bool nextSecond = first == "#00000001010124";
    EXPECT_TRUE(sameSecond || nextSecond) << first;

    // The device clock as BCD, and running: within a few seconds the reply changes.
    const std::array<uint8_t, 7> bcd = sim.device().clock();
    // Index 6 is the year, and either value is right for the same reason as above.
    EXPECT_TRUE(bcd[6] == 0x23 || bcd[6] == 0x24);
    std::string later = first;
    // With no request outstanding, silentFor serves as a pause. Forty rounds of 50 ms give at
    // least 2 s, enough for the seconds to change once.
    for (int i = 0; i < 40 && later == first; ++i) {
        peer.silentFor(50);
        ASSERT_TRUE(peer.send("#TO\r"));
        later = peer.read(15);
    }
    EXPECT_NE(later, first) << "the clock runs";
    // At least one second has passed since 23:59:59 by now, so the weekday at index 4 must have
    // wrapped.
    EXPECT_EQ(sim.device().clock()[4], 0x01) << "weekday slot 7 rolls over to 1";

    // Writes that are not a valid time are ignored.
    ASSERT_TRUE(peer.send("#TW30451205030322\r"));
    // In turn: second 60, 31 February, a hex letter in the year, a year left out, and month 13.
    // Each would show up in the reply below if it were taken.
    for (const char* bad : {"#TW60451205030322\r", "#TW30451231030222\r", "#TW3045120503032A\r",
                            "#TW304512050303\r", "#TW30451205031322\r"}) {
        ASSERT_TRUE(peer.send(bad));
    }
    ASSERT_TRUE(peer.send("#TO\r"));
    const std::string set = peer.read(15);
    EXPECT_EQ(set.substr(3), "451205030322") << set;  // the seconds may have moved on
}

TEST(SimCommands, SettingsAndPrinterAddressWrites) {
    InProcessSim sim(quickConfig());
    RawPeer peer(sim.takeClientFd());
    // The minutes go out first and in hex, so 30 becomes 001E ahead of BEEF.
    ASSERT_TRUE(peer.send(ComposeSettingsWrite(30, 0xBEEF)));
    ASSERT_TRUE(peer.send("#PO\r"));
    EXPECT_EQ(peer.read(9), "#001EBEEF");
    EXPECT_EQ(sim.device().autoOffMinutes(), 30);
    EXPECT_EQ(sim.device().printerWord(), 0xBEEF);

    // The address is written in lower case without colons, kept in upper case, and gets its colons
    // only in the reply.
    ASSERT_TRUE(peer.send(ComposePrinterAddressWrite("a1b2c3d4e5f6")));
    ASSERT_TRUE(peer.send("#PM\r"));
    EXPECT_EQ(peer.read(15), "#A1B2:C3:D4E5F6");
    EXPECT_EQ(sim.device().printerAddress(), "A1B2C3D4E5F6");
}

TEST(SimCommands, SwitchOffClosesTheLinkAndStaysOff) {
    InProcessSim sim(quickConfig());
    RawPeer peer(sim.takeClientFd());
    ASSERT_TRUE(peer.send("?"));
    EXPECT_EQ(peer.read(1), "!");
    ASSERT_TRUE(peer.send("AT+RST\r"));
    EXPECT_TRUE(peer.closedWithin(2000));
    EXPECT_TRUE(sim.device().poweredOff());
    EXPECT_EQ(sim.endReason(), ServeEnd::PoweredOff);

    // Served again while off: silent until switched on.
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    RawPeer again(fds[1]);
    // serve holds its thread for as long as the link is served, so it runs beside the test, which
    // plays the host.
    std::thread server([&] {
        sim.device().serve(fds[0]);
        ::close(fds[0]);
    });
    ASSERT_TRUE(again.send("?"));
    EXPECT_TRUE(again.silentFor(100));
    sim.device().powerOn();
    ASSERT_TRUE(again.send("?"));
    EXPECT_EQ(again.read(1), "!");
    // stop has to come before join: the link is still open, so serve would go on and join would
    // wait for it.
    sim.device().stop();
    server.join();
}

TEST(SimCommands, StopEndsServingAndClosesTheLink) {
    InProcessSim sim(quickConfig());
    RawPeer peer(sim.takeClientFd());
    sim.device().stop();
    EXPECT_TRUE(peer.closedWithin(2000));
    EXPECT_EQ(sim.endReason(), ServeEnd::Stopped);
}

TEST(SimCommands, MemoryComesFromASetFile) {
    test::ScratchDir dir;
    const std::string path = dir.file("VQ (  1).meas");
    std::vector<uint8_t> bytes;
    // The file is just raw slots laid end to end, with no header.
    for (int i = 0; i < 3; ++i) {
        const RecordSlot slot = GenerateSlot(77, 10 + i);
        bytes.insert(bytes.end(), slot.begin(), slot.end());
    }
    bytes.resize(bytes.size() + 100, 0xAA);  // a partial slot is not a result
    test::WriteBytes(path, bytes);

    SimConfig config = quickConfig();
    config.measFile = path;
    InProcessSim sim(config);
    // The count comes from the three whole slots in the file, not from the default of 12.
    EXPECT_EQ(sim.device().storedCount(), 3);
    RawPeer peer(sim.takeClientFd());
    ASSERT_TRUE(peer.send("#MQ\r#MO\r"));
    EXPECT_EQ(peer.read(5), "#0003");
    for (int i = 0; i < 3; ++i) {
        const std::string block = peer.read(kMemoryBlockSize);
        ASSERT_EQ(block.size(), kMemoryBlockSize);
        RecordSlot slot{};
        DecodeMemoryBlock(reinterpret_cast<const uint8_t*>(block.data()), slot);
        EXPECT_EQ(slot, GenerateSlot(77, 10 + i));
    }
}

TEST(SimCommands, CommandsSurviveStrayBytesAndSplitting) {
    InProcessSim sim(quickConfig());
    RawPeer peer(sim.takeClientFd());
    // Leftovers of an earlier exchange before the "#", and a command arriving byte by byte.
    ASSERT_TRUE(peer.send("uu\n#MQ\r"));
    EXPECT_EQ(peer.read(5), "#000C");
    for (char c : std::string("#PV\r")) ASSERT_TRUE(peer.send(std::string(1, c)));
    EXPECT_EQ(peer.read(5), "#4.73");
    const auto log = sim.device().commandLog();
    // The log keeps each command from its "#" on, without the stray bytes or the carriage return,
    // and the command sent in pieces is one entry.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "#MQ");
    EXPECT_EQ(log[1], "#PV");
}

TEST(SimCommands, SurvivesRandomInput) {
    InProcessSim sim(quickConfig());
    RawPeer peer(sim.takeClientFd());
    // A fixed seed gives the same 65536 bytes on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::string noise(1 << 16, '\0');
    for (char& c : noise) c = static_cast<char>(rng() & 0xFF);
    ASSERT_TRUE(peer.send(noise));
    while (!peer.silentFor(100)) peer.read(1 << 20, 100);
    // The carriage return ends any partial line the noise has left, so the "?" is read on its own
    // and not as part of that line.
    ASSERT_TRUE(peer.send("\r?"));
    EXPECT_EQ(peer.read(1), "!");
    EXPECT_FALSE(sim.finished());
}

}  // namespace
}  // namespace vq::sim
