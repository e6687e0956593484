// The live preview's reader and drawer against a VQ end on a socketpair: the simulator's live
// mode, or records written by the test where a fault is wanted.
#include <poll.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "link/encodings.h"
#include "link/protocol.h"

#include "tests/live/live_fixture.h"
#include "tests/support/record_fixtures.h"

namespace vq::test {
namespace {

// Runs LivePreview by hand, tick by tick, and looks at what reached the recording canvas, the
// host's timer flags, the message boxes and the measurement set. A reader tick moves arrived bytes
// into the buffer and advances the write position; a drawer tick works up to that position, draws
// the samples and, at the end of a measurement, delivers the result. Tests that need exact bytes
// write them to the socketpair themselves, the others let the simulator stream. Start takes the
// preview's first command off the socket, so that a later SentCommand sees the next one.
MeasurementRecord Numbered(uint16_t number) {
    MeasurementRecord r = GoldenRecord();
    r.number = number;
    return r;
}

// The expected height of a channel 1 value, low three bits cleared: 0x0207 becomes 512, and 260 -
// 512 / 4 - 40 = 92.
int Y1(uint16_t s) { return 260 - (s & ~7) / 4 - 40; }
// Channel 2 lies 20 pixels higher for the same value: 0x0103 becomes 256, and 260 - 64 - 60 = 136.
int Y2(uint16_t s) { return 260 - (s & ~7) / 4 - 60; }

// The next command the preview sent the VQ; empty when none came within 10 s, so that a preview
// that sends none fails the test instead of holding it.
std::string SentCommand(const PreviewRig& rig) {
    struct pollfd sent {rig.vqFd, POLLIN, 0};
    char command[4] = {};
    // The poll comes first because the read would block on an empty socket. The four bytes fill
    // the array without a terminator, so the string is built with its length.
    if (::poll(&sent, 1, 10000) != 1 || ::read(rig.vqFd, command, sizeof command) != 4) return "";
    return std::string(command, 4);
}

// Starts the preview and reads back "#ME\r" on the VQ's side.
void Start(PreviewRig& rig) {
    rig.preview.start();
    EXPECT_EQ(SentCommand(rig), "#ME\r");
}

// One sample through the reader and the drawer.
void Feed(PreviewRig& rig, uint8_t flags, uint16_t c1, uint16_t c2) {
    // The bytes are readable on the other end as soon as they are written, so no wait is needed.
    // One sample per drawer tick keeps the scroll and line counts predictable.
    rig.sendSample(flags, c1, c2);
    rig.preview.readerTick();
    rig.preview.drawerTick();
}

TEST(LivePreview, StartBlanksTheBufferAndStartsTheReader) {
    PreviewRig rig;
    // Filled with a letter first, so that the blanks checked below can come from nothing but the
    // start.
    std::fill_n(rig.link.replyBuffer(), kReplyBufferSize, 'q');
    Start(rig);
    EXPECT_TRUE(std::all_of(rig.link.replyBuffer(), rig.link.replyBuffer() + kLiveBufferBytes,
                            [](uint8_t b) { return b == ' '; }));
    EXPECT_EQ(rig.canvas.clears, 1);
    EXPECT_TRUE(rig.host.reader);
    EXPECT_EQ(rig.host.readerInterval, 10) << "the reader only takes what has arrived, every 10 ms";
    EXPECT_FALSE(rig.host.drawer);
    // The drawer's interval is set at the start although the drawer waits for the first sample.
    EXPECT_EQ(rig.host.drawerInterval, 10);

    // Nothing from the VQ: the tick ends, the preview waits on.
    rig.preview.readerTick();
    EXPECT_TRUE(rig.host.reader);
    EXPECT_FALSE(rig.host.measuringState);
    EXPECT_TRUE(rig.messages.boxes.empty());
}

// A segment needs two points, so the first sample just prepares the strip: it clears, scrolls to
// the start and fills slot 0.
TEST(LivePreview, FirstSampleDrawsNothingTheSecondOneSegment) {
    PreviewRig rig;
    Start(rig);
    rig.sendSample(0x01, 0x0207, 0x0103);
    rig.preview.readerTick();
    EXPECT_TRUE(rig.host.measuringState);
    EXPECT_TRUE(rig.host.drawer);
    // Drops what the start recorded, so that the single clear counted below belongs to the
    // drawer's tick.
    rig.canvas.forget();
    rig.preview.drawerTick();
    EXPECT_EQ(rig.host.drawerInterval, 10);
    EXPECT_EQ(rig.host.newMeasurements, 1);
    EXPECT_EQ(rig.canvas.clears, 1);
    EXPECT_EQ(rig.canvas.scrollStarts, 1);
    EXPECT_TRUE(rig.canvas.lines.empty());
    EXPECT_EQ(rig.preview.strip().channel1()[0], 0x0200) << "low 3 bits cleared";
    EXPECT_EQ(rig.preview.strip().channel2()[0], 0x0100);

    rig.canvas.forget();
    // 0x020F is stored as 0x0208 = 520, whose height is 260 - 130 - 40 = 90. The green segment
    // therefore runs from 92 to 90, over the 4 pixels of one sample.
    rig.sendSample(0x01, 0x020F, 0x0100);
    rig.preview.readerTick();
    rig.preview.drawerTick();
    ASSERT_EQ(rig.canvas.lines.size(), 2u);
    const auto& green = rig.canvas.lines[0];
    const auto& blue = rig.canvas.lines[1];
    EXPECT_EQ(green.colour, kChannel1Colour);
    EXPECT_EQ((std::array{green.x0, green.y0, green.x1, green.y1}), (std::array{0, 92, 4, 90}));
    EXPECT_EQ(blue.colour, kChannel2Colour);
    EXPECT_EQ((std::array{blue.x0, blue.y0, blue.x1, blue.y1}), (std::array{0, 136, 4, 136}));
    EXPECT_EQ(rig.canvas.scrolledRight, 0);
    // Equal positions mean that the drawer has caught up with the reader.
    EXPECT_EQ(rig.preview.readPosition(), rig.preview.writePosition());
}

TEST(LivePreview, The256thSampleScrollsAndShowsTheWholeCurve) {
    PreviewRig rig;
    Start(rig);
    auto c1 = [](int i) { return static_cast<uint16_t>(400 + (i % 50) * 16); };
    // 300 is no multiple of 8, so channel 2 is drawn from 296 and Y2 has to clear the low bits as
    // the strip does. The different periods, 50 and 25, make swapped channels visible.
    auto c2 = [](int i) { return static_cast<uint16_t>(300 + (i % 25) * 8); };
    for (int i = 0; i < 255; ++i) Feed(rig, 0x01, c1(i), c2(i));
    EXPECT_EQ(rig.preview.strip().drawIndex(), 255);
    EXPECT_EQ(rig.canvas.scrolledRight, 0);
    // 255 samples make 254 segments per channel. The next sample is the first one to scroll.
    EXPECT_EQ(rig.canvas.lines.size(), 2u * 254);

    rig.canvas.forget();
    Feed(rig, 0x01, c1(255), c2(255));
    EXPECT_EQ(rig.canvas.scrolledRight, 4);
    EXPECT_EQ(rig.canvas.clears, 1);
    ASSERT_EQ(rig.canvas.lines.size(), 2u * 498) << "k = 1 .. 2000/4 - 2, both channels";
    for (int k = 1; k <= 498; ++k) {
        const auto& g = rig.canvas.lines[static_cast<std::size_t>(k - 1)];
        // The green segments fill places 0 to 497 and the blue ones follow, so k = 1 is found at
        // 498.
        const auto& b = rig.canvas.lines[static_cast<std::size_t>(497 + k)];
        // Slots after 255 are still zero, and the full redraw includes them: at k = 256 the curve
        // drops from the last sample to the zero level.
        const uint16_t g0 = k - 1 <= 255 ? c1(k - 1) : 0, g1 = k <= 255 ? c1(k) : 0;
        const uint16_t b0 = k - 1 <= 255 ? c2(k - 1) : 0, b1 = k <= 255 ? c2(k) : 0;
        ASSERT_EQ((std::array{g.x0, g.y0, g.x1, g.y1}), (std::array{4 * (k - 1), Y1(g0), 4 * k, Y1(g1)})) << k;
        ASSERT_EQ((std::array{b.x0, b.y0, b.x1, b.y1}), (std::array{4 * (k - 1), Y2(b0), 4 * k, Y2(b1)})) << k;
        ASSERT_EQ(g.colour, kChannel1Colour);
        ASSERT_EQ(b.colour, kChannel2Colour);
    }

    // From then on only the columns around the new slot are drawn again, green first.
    rig.canvas.forget();
    Feed(rig, 0x01, c1(256), c2(256));
    EXPECT_EQ(rig.canvas.scrolledRight, 4);
    EXPECT_EQ(rig.canvas.clears, 0);
    ASSERT_EQ(rig.canvas.bands.size(), 1u);
    // The new sample sits in slot 256, so the band covers two columns on either side, pixels 1016
    // to 1032.
    EXPECT_EQ(rig.canvas.bands[0], std::make_pair(4 * 254, 4 * 258));
    ASSERT_EQ(rig.canvas.lines.size(), 12u);
    // The first segment starts one column left of the band, so the curve joins up with what is
    // already drawn there. Six segments per channel make the twelve lines.
    EXPECT_EQ(rig.canvas.lines[0].x0, 4 * 253);
    EXPECT_EQ(rig.canvas.lines[5].colour, kChannel1Colour);
    EXPECT_EQ(rig.canvas.lines[6].colour, kChannel2Colour);
}

// Samples 0 to 498 get a slot of their own. Samples 499 to 519 overwrite one another in slot 499,
// which ends with 519 * 8 = 4152, while the sample count stays at 499 and samplesDrawn goes on to
// 520.
TEST(LivePreview, PastSlot499TheLastSlotTakesEverySample) {
    PreviewRig rig;
    Start(rig);
    // One channel rises while the other falls, and the values are multiples of 8, so slots can be
    // compared without masking.
    for (int i = 0; i < 520; ++i) Feed(rig, 0x01, static_cast<uint16_t>(i * 8), static_cast<uint16_t>(8000 - i * 8));
    const LiveStrip& strip = rig.preview.strip();
    EXPECT_EQ(strip.sampleCount(), 499);
    for (int i = 0; i < 499; ++i) {
        ASSERT_EQ(strip.channel1()[i], i * 8) << i;
        ASSERT_EQ(strip.channel2()[i], 8000 - i * 8) << i;
    }
    EXPECT_EQ(strip.channel1()[499], 519 * 8);
    EXPECT_EQ(rig.preview.samplesDrawn(), 520);
    EXPECT_TRUE(rig.messages.boxes.empty());
}

// Bit 0x01 decides: with 0x02 set as well the record is still a sample and not the end of the
// measurement, so no result is awaited. Two samples leave one segment per channel.
TEST(LivePreview, BothFlagBitsMakeASampleAndOtherRecordsArePassedOver) {
    PreviewRig rig;
    Start(rig);
    Feed(rig, 0x03, 800, 800);
    Feed(rig, 0x80, 1600, 1600);  // neither bit: stored, passed over
    Feed(rig, 0x83, 808, 800);
    EXPECT_EQ(rig.preview.strip().sampleCount(), 2);
    // The flag byte is kept whole, including the 0x80 that plays no part in the choice.
    EXPECT_EQ(rig.preview.lastSampleFlags(), 0x83);
    EXPECT_EQ(rig.host.results, 0);
    EXPECT_EQ(rig.canvas.lines.size(), 2u);
    EXPECT_TRUE(rig.host.measuringState);
}

TEST(LivePreview, EverySampleThatHasArrivedIsTakenAndOneCutShortWaitsForItsRest) {
    PreviewRig rig;
    Start(rig);
    std::string bytes;
    for (int i = 0; i < 5; ++i) bytes += sim::EncodeSample(0x01, static_cast<uint16_t>(800 + 8 * i), 400);
    const std::string sixth = sim::EncodeSample(0x01, 1600, 400);
    // Four of the sixth sample's eleven bytes. They have to stay in the buffer until the other
    // seven arrive, neither drawn nor reported as an error.
    rig.send(bytes + sixth.substr(0, 4));
    rig.preview.readerTick();
    // A single drawer tick works off all five complete samples.
    rig.preview.drawerTick();
    EXPECT_EQ(rig.preview.samplesDrawn(), 5);
    // The remainder of the sample, a stray byte, the end record and half of the result arrive in
    // one piece. The sample is drawn at once, but the result must not be converted from 50 bytes.
    rig.send(sixth.substr(4) + "!" + sim::EncodeSample(0x02, 0, 0) + sim::EncodeResultRecord(Numbered(7)).substr(0, 50));
    rig.preview.readerTick();
    rig.preview.drawerTick();
    EXPECT_EQ(rig.preview.samplesDrawn(), 6);
    EXPECT_EQ(rig.preview.strip().channel1()[5], 1600);
    EXPECT_EQ(rig.host.results, 0) << "the end waits for the whole result record";
    rig.send(sim::EncodeResultRecord(Numbered(7)).substr(50));
    rig.preview.readerTick();
    rig.preview.drawerTick();
    ASSERT_EQ(rig.host.results, 1);
    EXPECT_EQ(rig.set.records[0].number, 7);
    EXPECT_TRUE(rig.messages.boxes.empty());
}

TEST(LivePreview, TenMinutesWaitingForStartTakeNoRoomInTheBuffer) {
    // The VQ waiting for START sends records with neither flag bit, one a read at the idle rate.
    PreviewRig rig;
    Start(rig);
    // 6000 records of 11 bytes are 66000 bytes, six times the 11000 of the buffer, so keeping them
    // would overflow it long before a measurement starts.
    for (int i = 0; i < 6000; ++i) {
        rig.sendSample(0x00, 0, 0);
        rig.preview.readerTick();
        ASSERT_TRUE(rig.messages.boxes.empty()) << "after " << i + 1 << " records";
    }
    // The write position is still at the front, so the measurement that follows has the whole
    // buffer.
    EXPECT_EQ(rig.preview.writePosition(), 0);
    EXPECT_FALSE(rig.host.measuringState);
    for (int i = 0; i < 300; ++i) Feed(rig, 0x01, static_cast<uint16_t>(800 + (i % 40) * 8), 400);
    rig.send(sim::EncodeSample(0x02, 0, 0) + sim::EncodeResultRecord(Numbered(9)));
    rig.preview.readerTick();
    rig.preview.drawerTick();
    ASSERT_EQ(rig.host.results, 1);
    EXPECT_EQ(rig.preview.samplesDrawn(), 300);
    EXPECT_EQ(rig.set.records[0].number, 9);
    EXPECT_TRUE(rig.messages.boxes.empty());
}

TEST(LivePreview, TheResultBecomesARatedOneRecordSetAndTheNextReplacesIt) {
    PreviewRig rig(LiveConfig(40));
    rig.preview.start();
    // Three old records are put in after the start, so that a result added to them instead of
    // replacing them would show in the count.
    rig.set.records.resize(3);
    rig.set.count = 3;
    ASSERT_TRUE(rig.tickUntil([&] { return rig.host.results == 1; }));
    ASSERT_TRUE(rig.messages.boxes.empty());
    ASSERT_EQ(rig.set.count, 1);
    ASSERT_EQ(rig.set.records.size(), 1u);
    const MeasurementRecord& r = rig.set.records[0];
    EXPECT_EQ(r.number, 1001);
    // The flag comes from RateRecord with the current working values, not from the record as
    // received.
    EXPECT_EQ(r.good, RateRecord(r, rig.wv) ? 1 : 0);
    EXPECT_EQ(rig.set.marked, std::vector<uint8_t>{1});
    // The set no longer belongs to a file: the path is empty and the file closed.
    EXPECT_TRUE(rig.set.sourcePath.empty());
    EXPECT_FALSE(rig.set.sourceFile.isOpen());
    EXPECT_EQ(rig.preview.samplesDrawn(), 40);
    // Both positions return to the front after a result, which gives the next measurement the full
    // buffer.
    EXPECT_EQ(rig.preview.writePosition(), 0);
    EXPECT_EQ(rig.preview.readPosition(), 0);
    EXPECT_FALSE(rig.host.measuringState);
    // The reader goes on, since the VQ may start another measurement by itself; the drawer rests
    // until a sample of it arrives.
    EXPECT_TRUE(rig.host.reader);
    EXPECT_FALSE(rig.host.drawer);
    EXPECT_EQ(rig.host.supervisorInterval, 1000);
    EXPECT_EQ(rig.host.selections, 1);
    EXPECT_FALSE(rig.preview.firstRecordSeen());

    // The simulator's good flag is its own verdict; the shown one is the program's rating.
    rig.wv.V_work = 900;
    ASSERT_TRUE(rig.tickUntil([&] { return rig.host.results == 2; }));
    EXPECT_EQ(rig.set.count, 1);
    EXPECT_EQ(rig.set.records[0].number, 1002);
    EXPECT_EQ(rig.set.records[0].good, 0);
    EXPECT_EQ(rig.host.newMeasurements, 2);
}

// 2500 records are 27500 bytes, two and a half times the buffer, so the front must be reused while
// the measurement runs.
TEST(LivePreview, ALongMeasurementStaysInsideTheBuffer) {
    // 2500 samples with a drawer that now and then falls far behind: the records not drawn yet
    // move to the front, nothing is lost and the result is still read.
    PreviewRig rig(LiveConfig(2500));
    rig.preview.start();
    int maxWrite = 0;
    for (int round = 0; round < 400 && rig.host.results == 0; ++round) {
        // Between two drawer ticks the reader runs 1, 101 and so on up to 601 times, then starts
        // over. At a sample a tick that is about 6600 bytes behind, which still fits.
        const int reads = (round % 7) * 100 + 1;
        for (int i = 0; i < reads && rig.host.reader; ++i) {
            rig.readerTick();
            // Taken after each reader tick, because the highest position would be gone once the
            // records have moved to the front.
            maxWrite = std::max(maxWrite, rig.preview.writePosition());
        }
        if (rig.host.drawer) rig.preview.drawerTick();
    }
    ASSERT_TRUE(rig.messages.boxes.empty());
    ASSERT_EQ(rig.host.results, 1);
    EXPECT_EQ(rig.preview.samplesDrawn(), 2500);
    EXPECT_EQ(rig.set.records[0].number, 1001);
    EXPECT_LE(maxWrite + 97, 11000) << "room for the result after the last sample";
}

// The drawer does not run at all here. 1500 records need 16500 bytes and none may be overwritten
// before it is drawn, so the reader has to give up.
TEST(LivePreview, ADrawerAWholeBufferBehindEndsThePreview) {
    PreviewRig rig(LiveConfig(1500));
    rig.preview.start();
    for (int i = 0; i < 5000 && rig.host.reader; ++i) rig.readerTick();
    ASSERT_EQ(rig.messages.boxes.size(), 1u);
    EXPECT_EQ(rig.messages.boxes[0].text, kLiveReadError3);
    // The reader stops before the 97 bytes kept for a result are touched, not after running over
    // them.
    EXPECT_LE(rig.preview.writePosition() + 97, 11000);
    EXPECT_FALSE(rig.host.reader);
    EXPECT_FALSE(rig.host.drawer);
}

// The good sample sent first starts the drawer, so each case shows which timers the error stops.
// An empty second text means that the first message ends the preview.
TEST(LivePreview, TheThreeReadErrors) {
    struct Case {
        const char* name;
        std::string bytes;  // after one good sample
        std::u16string_view first;
        std::u16string_view second;  // on the drawer's next tick
    };
    // After this record the next bytes are taken as the result, which is why 96 letters that are
    // no hex digits lead to another message than the "G" in a sample.
    const std::string end = sim::EncodeSample(0x02, 0, 0);
    const Case cases[] = {
        {"a sample that does not convert", "#0G00000000", kLiveReadError3, {}},
        {"a stream without records", std::string(11 * kLiveSampleReads, 'x'), kLiveReadError3, {}},
        {"a result that does not convert", end + "#" + std::string(96, 'Z'), kLiveReadError2, kLiveReadError1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewRig rig;
        Start(rig);
        Feed(rig, 0x01, 800, 800);
        rig.send(c.bytes);
        rig.preview.readerTick();
        rig.preview.drawerTick();
        ASSERT_EQ(rig.messages.boxes.size(), 1u);
        EXPECT_EQ(rig.messages.boxes[0].text, c.first);
        EXPECT_EQ(rig.messages.boxes[0].title, u"UWAGA!");
        EXPECT_EQ(rig.messages.boxes[0].icon, MessageIcon::Error);
        EXPECT_FALSE(rig.host.reader);
        EXPECT_FALSE(rig.host.measuringState);
        if (c.second.empty()) {
            EXPECT_FALSE(rig.host.drawer);
            EXPECT_FALSE(rig.host.supervisor);
            continue;
        }
        // The unread result leaves no row; the supervisor runs again; the drawer ends next.
        EXPECT_EQ(rig.set.count, 0);
        EXPECT_EQ(rig.host.results, 1);
        EXPECT_TRUE(rig.host.supervisor);
        EXPECT_TRUE(rig.host.drawer);
        // The drawer was left running after the failed result, so one more tick brings the second
        // message and stops it.
        rig.preview.drawerTick();
        ASSERT_EQ(rig.messages.boxes.size(), 2u);
        EXPECT_EQ(rig.messages.boxes[1].text, c.second);
        EXPECT_FALSE(rig.host.drawer);
    }
}

// Records are found by their "#". Without stepping over the extra byte, the samples after it would
// be cut one byte off and fail to convert.
TEST(LivePreview, AStrayByteBeforeARecordIsSteppedOver) {
    PreviewRig rig;
    Start(rig);
    Feed(rig, 0x01, 800, 800);
    rig.send("!");
    Feed(rig, 0x01, 808, 816);
    Feed(rig, 0x01, 816, 824);
    EXPECT_TRUE(rig.messages.boxes.empty());
    EXPECT_EQ(rig.preview.strip().sampleCount(), 3);
    EXPECT_EQ(rig.preview.strip().channel2()[2], 824);
}

// After the end record nothing more is sent, so the wait has to run out by the preview's own
// limit, here within 1500 ticks. It ends with the message of a broken stream, not with those of an
// unreadable result.
TEST(LivePreview, AResultThatNeverComesEndsThePreview) {
    PreviewRig rig;
    Start(rig);
    Feed(rig, 0x01, 800, 800);
    rig.sendSample(0x02, 0, 0);
    rig.preview.readerTick();
    EXPECT_TRUE(rig.messages.boxes.empty()) << "the result is waited for";
    ASSERT_TRUE(rig.tickUntil([&] { return !rig.messages.boxes.empty(); }, 1500));
    ASSERT_EQ(rig.messages.boxes.size(), 1u);
    EXPECT_EQ(rig.messages.boxes[0].text, kLiveReadError3);
    EXPECT_FALSE(rig.host.reader);
    EXPECT_FALSE(rig.host.drawer);
}

TEST(LivePreview, TheVqClosingTheLinkStopsBothTimersWithoutAMessage) {
    PreviewRig rig;
    Start(rig);
    Feed(rig, 0x01, 800, 800);
    Feed(rig, 0x01, 808, 800);
    rig.closeVq();
    // The reader finds the closed link by itself and stops the drawer too; no drawer tick is
    // needed. The polling state is cleared here, unlike after end().
    rig.preview.readerTick();
    EXPECT_TRUE(rig.messages.boxes.empty());
    EXPECT_FALSE(rig.host.reader);
    EXPECT_FALSE(rig.host.drawer);
    EXPECT_FALSE(rig.host.measuringState);
}

TEST(LivePreview, EndLeavesThePollingStateAndAStartForgetsTheOldCurve) {
    PreviewRig rig;
    Start(rig);
    Feed(rig, 0x01, 800, 800);
    Feed(rig, 0x01, 808, 800);
    rig.preview.end();
    EXPECT_TRUE(rig.host.measuringState) << "\"Wyjście\" does not touch the polling state";
    EXPECT_EQ(SentCommand(rig), "#PV\r") << "the VQ is told to leave its live mode";
    // Sent after the end, this sample must neither be drawn now nor turn up in the curve of the
    // next start.
    rig.sendSample(0x01, 1600, 1600);
    rig.preview.readerTick();
    rig.preview.drawerTick();
    EXPECT_EQ(rig.preview.strip().sampleCount(), 2) << "an ended preview takes nothing";

    // Started again, the first record prepares the strip anew.
    Start(rig);
    rig.canvas.forget();
    Feed(rig, 0x01, 1608, 1600);
    EXPECT_EQ(rig.host.newMeasurements, 2);
    // A count of one shows that the sample of 1600 was not carried over.
    EXPECT_EQ(rig.preview.strip().sampleCount(), 1);
    // Slot 1 held 808 from the first curve, so zero proves that the old values were wiped.
    EXPECT_EQ(rig.preview.strip().channel1()[1], 0);
}

TEST(LivePreview, LeavingBetweenTwoMeasurementsKeepsTheLink) {
    // The preview left after its first result, as the supervisor then checks the link: the VQ
    // stops streaming, and every check finds it.
    sim::SimConfig config = LiveConfig(40);
    config.sampleIntervalMs = 2;
    PreviewRig rig(config);
    rig.preview.start();
    ASSERT_TRUE(rig.tickUntil([&] { return rig.host.results == 1; }));
    rig.preview.end();
    LinkCheck check;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("check " + std::to_string(i + 1));
        // Longer than the simulator's pause of 200 ms between measurements, so a VQ still in its
        // live mode would be streaming again by the time of the check.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(check.CheckLink(rig.link));
        EXPECT_EQ(check.failedChecks(), 0);
    }
    EXPECT_FALSE(rig.sim->device().liveRunning());
    EXPECT_TRUE(rig.messages.boxes.empty());

    // A closed panel that was no preview sends nothing.
    const int exchanges = rig.sim->device().exchanges();
    rig.preview.end();
    EXPECT_TRUE(check.CheckLink(rig.link));
    // A second end() adds no exchange of its own, so the count rises by one.
    EXPECT_EQ(rig.sim->device().exchanges(), exchanges + 1) << "only the check's \"?\"";
}

// The stop is requested once before a measurement and once during it, as the polling state
// differs: it is left as it was in both cases.
TEST(LivePreview, AStopEndsThePreviewAtTheNextReadAndTheVqAnswersAgain) {
    // A slow VQ: the link carries 3000 bytes a second, START comes late or the measurement runs.
    struct Case {
        const char* name;
        int liveStartDelayMs;
        bool measuringWhenStopped;
    };
    for (const Case c : {Case{"waiting for START", 60000, false}, Case{"measuring", 0, true}}) {
        SCOPED_TRACE(c.name);
        // 100000 samples at 5 ms take over eight minutes, so the measurement cannot end by itself
        // during the test. At 11 bytes each they need 2200 bytes a second, which the link can
        // carry.
        sim::SimConfig config = LiveConfig(100000);
        // With 60000 ms no measurement begins within the test; with 0 it begins at once.
        config.liveStartDelayMs = c.liveStartDelayMs;
        config.sampleIntervalMs = 5;
        config.bandwidthBytesPerSecond = 3000;
        PreviewRig rig(config);
        std::stop_source stop;
        rig.preview.start(stop.get_token());
        EXPECT_EQ(rig.preview.outcome(), LiveOutcome::Running);
        if (c.measuringWhenStopped)
            ASSERT_TRUE(rig.tickUntil([&] { return rig.preview.samplesDrawn() >= 20; }));
        else
            for (int i = 0; i < 20; ++i) rig.tick();
        ASSERT_TRUE(rig.sim->device().liveRunning());

        stop.request_stop();
        EXPECT_EQ(rig.host.cancels, 0) << "the stop is taken at the reader's next tick";
        const long drawn = rig.preview.samplesDrawn();
        // Requesting the stop only marks the token. This tick notices it, stops both timers and
        // reports the cancel to the host once.
        rig.preview.readerTick();
        EXPECT_EQ(rig.preview.outcome(), LiveOutcome::Cancelled);
        EXPECT_EQ(rig.host.cancels, 1);
        EXPECT_FALSE(rig.preview.reading());
        EXPECT_FALSE(rig.host.reader);
        EXPECT_FALSE(rig.host.drawer);
        EXPECT_EQ(rig.host.measuringState, c.measuringWhenStopped) << "the polling state stays, as after \"Wyjście\"";
        rig.tick();
        // Called directly, because tick() skips a drawer that the host has stopped. The preview
        // itself must refuse to draw what is left in the buffer.
        rig.preview.drawerTick();
        EXPECT_EQ(rig.preview.samplesDrawn(), drawn) << "a cancelled preview takes nothing more";
        EXPECT_TRUE(rig.messages.boxes.empty());

        // The VQ heard that it should leave its live mode, and answers a query again.
        for (int i = 0; i < 200 && rig.sim->device().liveRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(rig.sim->device().liveRunning());
        // Samples still on their way also begin with "#", so the prefix alone could not tell them
        // from the answer; IsCountReply is passed to check the reply further.
        EXPECT_EQ(QueryDevice(rig.link, "#MQ\r", 5, IsCountReply), 0);
    }
}

}  // namespace
}  // namespace vq::test
