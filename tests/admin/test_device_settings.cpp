// The settings sequences: the read with its boot-loader probe and bounded re-queries, the clock
// set from the PC and read back, Apply and Cancel, the printer address; against a scripted link
// for the exact exchanges and against the simulated VQ.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "admin/device_settings.h"
#include "link/device_link.h"
#include "link/protocol.h"
#include "sim/simulator.h"
#include "tests/link/scripted_link.h"
#include "tests/support/code_table.h"
#include "tests/support/unpaused_link.h"

namespace vq {
namespace {

using test::ScriptedLink;
using test::UnpausedLink;

// Polls `done` for up to five seconds.
bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Asks once more after the last sleep, so a condition that came true during it still counts.
    return done();
}

// Keeps the text and title of each box in order, so a test can check that a message came or that
// none did. Questions are answered with no and leave no trace.
struct RecordedMessages : Messages {
    std::vector<std::u16string> texts, titles;
    void show(std::u16string_view text, std::u16string_view title, MessageIcon) override {
        texts.emplace_back(text);
        titles.emplace_back(title);
    }
    bool askYesNo(std::u16string_view, std::u16string_view, MessageIcon) override { return false; }
};

// A link whose probe finds no boot loader; the replies follow in order.
ScriptedLink ProbedLink(std::initializer_list<const char*> replies) {
    ScriptedLink link;
    // The probe for a boot loader is the first read of ReadDeviceSettings, so the scripted timeout
    // has to stand before all replies; otherwise the probe would swallow the first of them.
    link.fail(ExchangeFailure::Timeout);
    for (const char* r : replies) link.reply(r);
    return link;
}

TEST(ReadDeviceSettings, ReadsEveryValueInTheDialogsOrder) {
    // The replies carry hexadecimal fields: "003E" is 62 results, and "000A0102" is 10 minutes
    // followed by the printer word 0x0102. The clock's digits are BCD and are stored as they
    // stand, two to a byte, from the seconds to the year.
    ScriptedLink link = ProbedLink({"#4.73", "#003E", "#000A0102", "#30451205030322"});
    SettingsValues values;
    RecordedMessages boxes;
    SettingsRead read = ReadDeviceSettings(link, values, boxes);
    EXPECT_EQ(read.errorCode, SettingsError::None);
    EXPECT_FALSE(read.bootLoader);
    EXPECT_TRUE(read.clockRead);
    EXPECT_EQ(link.events.front(), "read 1 1000");  // the probe: nothing sent, 1 s for a "?"
    // The probe only listens, so the list of sent commands starts with the version query.
    EXPECT_EQ(link.sent, (std::vector<std::string>{"#PV\r", "#MQ\r", "#PO\r", "#TO\r"}));
    EXPECT_EQ(values.version, "4.73");
    EXPECT_EQ(values.storedCount, 62);
    EXPECT_EQ(values.autoOffMinutes, 10);
    EXPECT_EQ(values.printerWord, 0x0102);
    EXPECT_EQ(values.clock, (std::array<uint8_t, 7>{0x30, 0x45, 0x12, 0x05, 0x03, 0x03, 0x22}));
    // Day and hour padded with a blank, month and minute with a zero.
    EXPECT_EQ(ClockText(values.clock), " 5-03-2022 12:45");
    EXPECT_EQ(CountText(values.storedCount), " 62");
    EXPECT_EQ(MaxCountText(), "( 62 max.)");
    EXPECT_TRUE(boxes.texts.empty());
}

// Each case lets one more query succeed than the one before, so the failure moves along the
// sequence and must give a different code each time.
TEST(ReadDeviceSettings, AFailedStepEndsTheSequenceWithItsCode) {
    struct Case {
        int answered;  // replies given before every later read times out
        SettingsError code;
    } cases[] = {{0, SettingsError::VersionFailed}, {1, SettingsError::CountFailed}, {2, SettingsError::AutoOffFailed},
                 {3, SettingsError::ClockFailed}};
    const char* replies[] = {"#4.73", "#0005", "#0003FFFF"};
    for (const Case& c : cases) {
        SCOPED_TRACE(CodeNumber(c.code));
        ScriptedLink link;
        link.fail(ExchangeFailure::Timeout);
        for (int i = 0; i < c.answered; ++i) link.reply(replies[i]);
        SettingsValues values;
        // A starting count that no reply contains shows whether the count was overwritten: it
        // becomes 5 once "#MQ" is answered and stays 40 before that.
        values.storedCount = 40;
        RecordedMessages boxes;
        SettingsRead read = ReadDeviceSettings(link, values, boxes);
        EXPECT_EQ(read.errorCode, c.code);
        // The values read before the failure stay.
        EXPECT_EQ(read.versionRead, c.answered > 0);
        EXPECT_EQ(values.version, c.answered > 0 ? "4.73" : "");
        EXPECT_EQ(values.storedCount, c.answered > 1 ? 5 : 40);
        EXPECT_EQ(values.autoOffMinutes, c.answered > 2 ? 3 : 0);
        // Four attempts of the failing query, nothing after it.
        EXPECT_EQ(link.sent.size(), static_cast<std::size_t>(c.answered + 4));
    }
}

TEST(ReadDeviceSettings, RepliesThatNeverConvertAreAskedABoundedNumberOfTimes) {
    {
        // "#PO" with one convertible field, then a good one: asked again without a message.
        ScriptedLink link = ProbedLink({"#4.73", "#0001", "#0005zzzz", "#00050000", "#30451205030322"});
        SettingsValues values;
        RecordedMessages boxes;
        EXPECT_EQ(ReadDeviceSettings(link, values, boxes).errorCode, SettingsError::None);
        EXPECT_EQ(values.autoOffMinutes, 5);
        EXPECT_TRUE(boxes.texts.empty());
    }
    {
        ScriptedLink link = ProbedLink({"#4.73", "#0001"});
        // Here the minutes field itself is unreadable. The replies do arrive, so what ends the
        // repetition is the limit on conversions and not a timeout.
        for (int i = 0; i < 10; ++i) link.reply("#00zz0000");
        SettingsValues values;
        RecordedMessages boxes;
        EXPECT_EQ(ReadDeviceSettings(link, values, boxes).errorCode, SettingsError::AutoOffFailed);
        // Counts only the "#PO" queries, as the version and count before them were read at the
        // first attempt.
        EXPECT_EQ(std::count(link.sent.begin(), link.sent.end(), "#PO\r"), kSettingsParseTries);
    }
    {
        // A clock that never converts: the message each time, then error 3.
        ScriptedLink link = ProbedLink({"#4.73", "#0001", "#00050000"});
        // The day field is the one that does not convert. Unlike the switch-off time above, a bad
        // clock shows a message at each attempt.
        for (int i = 0; i < 10; ++i) link.reply("#304512zz030322");
        SettingsValues values;
        RecordedMessages boxes;
        SettingsRead read = ReadDeviceSettings(link, values, boxes);
        EXPECT_EQ(read.errorCode, SettingsError::ClockFailed);
        EXPECT_FALSE(read.clockRead);
        EXPECT_EQ(std::count(link.sent.begin(), link.sent.end(), "#TO\r"), kSettingsParseTries);
        // An ASSERT, because the lines below index the first entry and would read outside an empty
        // list.
        ASSERT_EQ(boxes.texts.size(), static_cast<std::size_t>(kSettingsParseTries));
        EXPECT_EQ(boxes.texts[0], u"!ERROR in scanf TIME_OUT_CODE_DEF");
        EXPECT_EQ(boxes.titles[0], u"UWAGA!");
    }
}

TEST(ReadDeviceSettings, ABootLoaderPromptIsAnsweredAndNothingElseIsSent) {
    ScriptedLink link;
    link.reply("?");
    SettingsValues values;
    RecordedMessages boxes;
    SettingsRead read = ReadDeviceSettings(link, values, boxes);
    EXPECT_TRUE(read.bootLoader);
    EXPECT_TRUE(read.answerSent);
    // The events hold the whole conversation: the probe's read and the single "u". Any settings
    // query sent to a boot loader would show up here as a further entry.
    EXPECT_EQ(link.events, (std::vector<std::string>{"read 1 1000", "send u 20"}));
    // Another byte is no boot loader: the reads go on.
    ScriptedLink other = ProbedLink({});
    // Replaces the scripted timeout of the probe by a read that brought a byte other than "?". The
    // sequence must treat it like silence and go on with "#PV".
    other.reads.front() = {"x", 0, false, {}};
    other.reads.front().result = Failed(ExchangeFailure::WrongPrefix);
    EXPECT_FALSE(ReadDeviceSettings(other, values, boxes).bootLoader);
    EXPECT_EQ(other.sent.front(), "#PV\r");
}

TEST(SettingsWrites, ApplyCancelAndTheClockCommands) {
    SettingsValues values;
    values.autoOffMinutes = 7;
    values.printerWord = 0x1234;
    // Differs from the 12 passed to RestoreSettings below, which is what makes it send "#MW". 12
    // is written as hexadecimal 000C.
    values.storedCount = 0;
    ScriptedLink link;
    EXPECT_EQ(WriteAutoOff(link, values), SettingsError::None);
    EXPECT_EQ(RestoreSettings(link, values, 3, 12), SettingsError::None);
    EXPECT_EQ(values.autoOffMinutes, 3);
    // Both "#PW" commands carry the printer word 1234 after the minutes, because the command
    // writes the two together and the word must not be lost.
    EXPECT_EQ(link.sent, (std::vector<std::string>{"#PW00071234\r", "#PW00031234\r", "#MW000C\r"}));
    // The count unchanged: no "#MW".
    ScriptedLink same;
    // The restore above left the count at 12 in `values`, so only "#PW" is sent this time.
    EXPECT_EQ(RestoreSettings(same, values, 3, 12), SettingsError::None);
    EXPECT_EQ(same.sent.size(), 1u);
    // Writes that never get through give the step's code.
    ScriptedLink dead;
    dead.defaultSend = Failed(ExchangeFailure::Closed);
    EXPECT_EQ(WriteAutoOff(dead, values), SettingsError::ApplyFailed);
    EXPECT_EQ(RestoreSettings(dead, values, 3, 12), SettingsError::CancelAutoOffFailed);
    ScriptedLink half;
    // The first send gets through and the later ones fail, so "#PW" succeeds and the error has to
    // come from "#MW".
    half.sendResult(0);
    half.defaultSend = Failed(ExchangeFailure::SocketError);
    // The count was 12 since the first restore. Without this reset there would be no "#MW" to
    // fail.
    values.storedCount = 0;
    EXPECT_EQ(RestoreSettings(half, values, 3, 12), SettingsError::CancelCountFailed);
    ScriptedLink slow;
    slow.defaultSend = Failed(ExchangeFailure::Timeout);
    EXPECT_EQ(SetDeviceClock(slow, std::tm{}), SettingsError::ClockWriteFailed);
    // A send that times out is repeated up to the limit before the step gives its code.
    EXPECT_EQ(slow.sent.size(), static_cast<std::size_t>(kWriteDeviceMaxTries));
}

// tm_wday counts Sunday as 0 while the VQ's slot wants 7; Monday to Saturday are the same in both.
// The cases take Sunday and the two ends of the unchanged range.
TEST(SettingsWrites, TheWeekdaySlotIsTheIsoWeekday) {
    std::tm t{};
    t.tm_sec = 9;
    t.tm_min = 5;
    t.tm_hour = 14;
    t.tm_mday = 20;
    t.tm_mon = 11;  // December
    t.tm_year = 126;
    for (auto [wday, slot] : {std::pair{0, 7}, {1, 1}, {6, 6}}) {
        // Only the weekday changes while the date stays the same, so the slot must come from
        // tm_wday and not be worked out from the date.
        t.tm_wday = wday;
        ScriptedLink link;
        EXPECT_EQ(SetDeviceClock(link, t), SettingsError::None);
        // The order is second, minute, hour, day, weekday, month, year, each in two decimal
        // digits: 09 05 14 20, then the weekday, then 12 from tm_mon 11 and 26 from tm_year 126.
        EXPECT_EQ(link.sent.at(0), "#TW09051420" + std::string("0") + std::to_string(slot) + "1226\r");
    }
}

TEST(SettingsWrites, ClockReadBackTriesSevenTimesThenFails) {
    ScriptedLink link;  // every read times out
    SettingsValues values;
    EXPECT_EQ(ReadClockBack(link, values), SettingsError::ClockReadBackFailed);
    EXPECT_EQ(link.sent.size(), static_cast<std::size_t>(kClockReadBackTries));
    // Each try first drops whatever is waiting, such as a late reply to the clock write.
    EXPECT_EQ(link.events[0], "discard");
    // A clock reply has 15 characters, the "#" and seven fields of two digits.
    EXPECT_EQ(link.events[1], "send #TO\\r read 15 300");
    EXPECT_EQ(link.events[2], "pause 200");
    EXPECT_EQ(link.events[3], "discard");
    // A wrong first byte is tried again; the read-back takes the fields that convert.
    ScriptedLink late;
    late.reply("~30451205030322");
    late.reply("#3045zz05030322");
    // Old values that differ from field to field show which were replaced. Conversion stops at the
    // "zz" of the hour, so seconds and minutes are new and everything from the hour on stays, even
    // the fields after it that would convert.
    values.clock = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(ReadClockBack(late, values), SettingsError::None);
    EXPECT_EQ(values.clock, (std::array<uint8_t, 7>{0x30, 0x45, 3, 4, 5, 6, 7}));
    // A late "#OK" of the clock write still waiting on the link is dropped, not read as the clock.
    ScriptedLink stale;
    // Puts bytes on the link before the query is sent. Read as the reply they would spoil the
    // first attempt, so the test checks that they were discarded and that the clock came from the
    // real reply.
    stale.waiting = "#OK";
    stale.reply("#30451205030322");
    EXPECT_EQ(ReadClockBack(stale, values), SettingsError::None);
    EXPECT_EQ(stale.discarded, "#OK");
    EXPECT_EQ(values.clock, (std::array<uint8_t, 7>{0x30, 0x45, 0x12, 0x05, 0x03, 0x03, 0x22}));
}

TEST(PrinterAddress, ReadAndWrite) {
    ScriptedLink link;
    // The reply has colons between its three groups, and the stored address is the 12 digits
    // without them.
    link.reply("#1A2B:3C:4D5E6F");
    SettingsValues values;
    values.printerAddress = "000000000000";
    EXPECT_EQ(ReadPrinterAddress(link, values), SettingsError::None);
    EXPECT_EQ(values.printerAddress, "1A2B3C4D5E6F");
    // A reply that does not convert is a failed read; the address stays.
    ScriptedLink bad;
    // Only the separators differ from the good reply, so it is the dashes that make the conversion
    // fail.
    bad.reply("#1A2B-3C-4D5E6F");
    EXPECT_EQ(ReadPrinterAddress(bad, values), SettingsError::PrinterFailed);
    EXPECT_EQ(values.printerAddress, "1A2B3C4D5E6F");
    ScriptedLink none;
    EXPECT_EQ(ReadPrinterAddress(none, values), SettingsError::PrinterFailed);
    // The 12 characters go as typed, also when they are no hexadecimal digits.
    ScriptedLink write;
    write.defaultSend = Failed(ExchangeFailure::Timeout);
    EXPECT_EQ(WritePrinterAddress(write, "GHIJKL012345"), Failed(ExchangeFailure::Timeout));
    // A write that keeps timing out is sent seven times, and the caller gets the link's own
    // failure and not a settings code. ASSERT guards the index below.
    ASSERT_EQ(write.sent.size(), 7u);
    EXPECT_EQ(write.sent[0], "#PMWGHIJKL012345\r");
}

TEST(PrinterAddress, OnlyHexDigitsAreAnAddressAlsoWithColons) {
    // Lower case is raised, and colons are accepted only between pairs. "001:A7:DDA:71:13" has 12
    // digits but its colons are misplaced, so it is refused like 11 or 13 digits. An empty result
    // means that the text is no address.
    const std::pair<const char*, const char*> cases[] = {
        {"00a0c6112233", "00A0C6112233"}, {"00:1A:7d:DA:71:13", "001A7DDA7113"},
        {"GHIJKL012345", ""}, {"00A0C611223", ""}, {"00A0C61122334", ""}, {"00-1A-7D-DA-71-13", ""},
        {"001:A7:DDA:71:13", ""}, {"00:1A:7D:DA:71:1G", ""}, {"", ""}, {"00A0C6 12233", ""},
    };
    for (const auto& [typed, address] : cases) EXPECT_EQ(PrinterAddressFromText(typed), address) << typed;
}

// A fresh simulator and link for each test. `fast` refers to `link` and has to be declared after
// it; tests that need the real pauses use `link` directly.
struct SettingsSim : ::testing::Test {
    SettingsSim() : sim(Config()) { link.adopt(sim.takeClientFd(), "VQ SIM"); }
    static sim::SimConfig Config() {
        sim::SimConfig c;
        // Count, minutes and printer word all differ from the SimConfig defaults of 12, 5 and 0,
        // so values that match must have come through this configuration.
        c.storedCount = 62;
        c.autoOffMinutes = 4;
        c.printerWord = 0x0021;
        return c;
    }
    sim::InProcessSim sim;
    DeviceLink link;
    UnpausedLink fast{link};
    SettingsValues values;
    RecordedMessages boxes;
};

TEST_F(SettingsSim, ReadsSetsTheClockAndRestoresAgainstTheSimulator) {
    SettingsRead read = ReadDeviceSettings(fast, values, boxes);
    ASSERT_EQ(read.errorCode, SettingsError::None);
    EXPECT_EQ(values.version, "4.73");
    EXPECT_EQ(values.storedCount, 62);
    EXPECT_EQ(values.autoOffMinutes, 4);
    EXPECT_EQ(values.printerWord, 0x21);
    EXPECT_EQ(values.clock, sim.device().clock());

    EXPECT_EQ(SetClockFromPc(fast, values), SettingsError::None);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    EXPECT_EQ(values.clock[3], ((local.tm_mday / 10) << 4) | (local.tm_mday % 10));
    // The day of the month is compared as BCD, so the 23rd is 0x23. The weekday is a single digit
    // and needs no conversion beyond Sunday's 0 becoming 7.
    EXPECT_EQ(values.clock[4], local.tm_wday == 0 ? 7 : local.tm_wday);

    values.autoOffMinutes = 9;
    ASSERT_EQ(WriteAutoOff(fast, values), SettingsError::None);
    // The device handles the command in its own thread, so a successful write does not mean that
    // the value is already stored. Hence the polling.
    EXPECT_TRUE(WaitFor([&] { return sim.device().autoOffMinutes() == 9; }));
    // "#PW" carries the printer word along with the minutes, so changing the minutes must send
    // back the word read earlier.
    EXPECT_EQ(sim.device().printerWord(), 0x21);
    // Emptied on the device and in `values` alike, as after a deletion. Changing only the device
    // would leave `values` at 62, and the restore would see no difference to write back.
    sim.device().setStoredCount(0);
    values.storedCount = 0;
    ASSERT_EQ(RestoreSettings(fast, values, 4, 62), SettingsError::None);
    EXPECT_TRUE(WaitFor([&] { return sim.device().storedCount() == 62; }));
    EXPECT_EQ(sim.device().autoOffMinutes(), 4);

    EXPECT_EQ(ReadPrinterAddress(fast, values), SettingsError::None);
    EXPECT_EQ(values.printerAddress, "00126F4A1B2C");
}

TEST_F(SettingsSim, CorruptRepliesAndAVanishedVqGiveTheStepsCode) {
    sim::Faults faults;
    // Only replies to "#TO" are spoiled, their "#" becoming "~". The queries before it still work,
    // so the error must be the clock's.
    faults.onlyCommand = "#TO";
    faults.corruptFirstByte = true;
    sim.device().setFaults(faults);
    EXPECT_EQ(ReadDeviceSettings(fast, values, boxes).errorCode, SettingsError::ClockFailed);
    EXPECT_EQ(ReadClockBack(fast, values), SettingsError::ClockReadBackFailed);
    faults.onlyCommand = "#PM";
    sim.device().setFaults(faults);
    EXPECT_EQ(ReadPrinterAddress(fast, values), SettingsError::PrinterFailed);

    // The VQ gone before Apply: the write, or the re-read after it, fails.
    sim.device().setFaults({});
    sim.device().stop();
    // The device's end is closed once finished() is true. Without this wait the write below could
    // still reach a device that is running.
    ASSERT_TRUE(WaitFor([&] { return sim.finished(); }));
    const SettingsError apply = WriteAutoOff(fast, values);
    // The second read is made only if the write got through, so either of the two may be the one
    // to notice the lost link.
    EXPECT_TRUE(apply == SettingsError::ApplyFailed || ReadAutoOff(fast, values) == SettingsError::AutoOffFailed);
}

TEST_F(SettingsSim, ALateReplyIsNeverTakenForTheNextQuerysValue) {
    // With the real pauses: a reply 1.5 s late is read by the query's second attempt, and the
    // reply to that attempt comes while the next query waits for its own.
    auto replyLate = [this](const char* command) {
        // Starts from fresh Faults each time, so the second call also ends the delay set by the
        // first.
        sim::Faults late;
        late.onlyCommand = command;
        late.delayMs = 1500;
        sim.device().setFaults(late);
    };
    {
        SCOPED_TRACE("a late version reply before the count");
        replyLate("#PV");
        ASSERT_EQ(ReadDeviceSettings(link, values, boxes).errorCode, SettingsError::None);
        EXPECT_EQ(values.version, "4.73");
        // "#4.73" begins with the same byte and has the same length as a count reply such as
        // "#003E". Its form alone would not keep it from being taken for the count.
        EXPECT_EQ(values.storedCount, 62);
        // Delete, then Cancel: the count of the opening goes back, not a version's digit.
        const int32_t savedCount = values.storedCount;
        sim.device().setStoredCount(0);
        values.storedCount = 0;
        ASSERT_EQ(RestoreSettings(link, values, values.autoOffMinutes, savedCount), SettingsError::None);
        EXPECT_TRUE(WaitFor([&] { return sim.device().storedCount() == 62; }));
        const std::vector<std::string> log = sim.device().commandLog();
        // 62 is 3E in hexadecimal. The log shows what the device received, so this proves that the
        // right count went back, and only once.
        EXPECT_EQ(std::count(log.begin(), log.end(), "#MW003E"), 1);
    }
    {
        SCOPED_TRACE("a late clock reply before the printer address");
        replyLate("#TO");
        ASSERT_EQ(ReadDeviceSettings(link, values, boxes).errorCode, SettingsError::None);
        // A clock reply and a printer address reply both have 15 characters and begin with "#", so
        // here too a late one could pass for the other by its length.
        EXPECT_EQ(ReadPrinterAddress(link, values), SettingsError::None);
        EXPECT_EQ(values.printerAddress, "00126F4A1B2C");
    }
}

// BCD of a local time, in the order of the "#TO" reply.
std::array<uint8_t, 7> Bcd(std::time_t at) {
    std::tm t{};
    localtime_r(&at, &t);
    auto bcd = [](int v) { return static_cast<uint8_t>(((v / 10) << 4) | (v % 10)); };
    // The weekday is fixed at 1 whatever the date. Cases expected to match use it for a day that
    // is no Monday, so ClockShowsTime must not depend on that field.
    return {bcd(t.tm_sec), bcd(t.tm_min), bcd(t.tm_hour), bcd(t.tm_mday), 0x01, bcd(t.tm_mon + 1),
            bcd(t.tm_year + 1900 - 2000)};
}

TEST(ClockShowsTime, TheClockReadBackMustShowTheTimeSent) {
    const std::time_t sent = 1767225600 + 3600 * 10;  // 1 January 2026, about 10 o'clock
    struct Case {
        const char* what;
        std::array<uint8_t, 7> clock;
        std::time_t readAt;
        bool shows;
    };
    std::array<uint8_t, 7> badDigit = Bcd(sent);
    // The hour gets the low digit A, which is no decimal digit. All other fields are right, so
    // only the BCD check can refuse this clock.
    badDigit[2] = 0x1A;
    // Time spent reading is allowed for: a clock 200 s ahead of the time sent passes when it was
    // read 100 s later. A clock 180 s behind does not pass, so the tolerance lies below that.
    const std::vector<Case> cases = {
        {"the same second", Bcd(sent), sent, true},
        {"a minute and a half late, read 10 s later", Bcd(sent + 90), sent + 10, true},
        {"what passed while reading", Bcd(sent + 200), sent + 100, true},
        {"three minutes behind", Bcd(sent - 180), sent + 1, false},
        {"the clock of another day", Bcd(sent - 86400), sent + 1, false},
        {"no BCD", badDigit, sent, false},
    };
    for (const Case& c : cases) EXPECT_EQ(ClockShowsTime(c.clock, sent, c.readAt), c.shows) << c.what;
}

TEST_F(SettingsSim, AClockThatDidNotTakeTheTimeIsNoSuccess) {
    // 7 March 2022, 09:45:00, far enough from the present that the clock cannot be mistaken for
    // one that was just set.
    sim.device().setClock({0x00, 0x45, 0x09, 0x07, 0x02, 0x03, 0x22});
    sim::Faults ignore;
    // Only "#TW" is ignored and "#TO" still gets its answer. The read-back therefore succeeds with
    // the old time, which must give ClockNotTaken and not ClockReadBackFailed.
    ignore.ignoreCommand = "#TW";
    sim.device().setFaults(ignore);
    EXPECT_EQ(SetClockFromPc(fast, values), SettingsError::ClockNotTaken);
    // The clock read back is stored even though the call fails, so a caller can show what the VQ
    // really has.
    EXPECT_EQ(values.clock[6], 0x22) << "the clock the VQ shows";
    // Clearing the fault and repeating the same call shows that the error came from the ignored
    // command alone.
    sim.device().setFaults({});
    EXPECT_EQ(SetClockFromPc(fast, values), SettingsError::None);
}

TEST(ReadDeviceSettingsSim, TheBootLoadersPromptGetsOnlyTheAnswer) {
    sim::SimConfig config;
    config.startInBootLoader = true;
    sim::InProcessSim sim(config);
    DeviceLink link;
    link.adopt(sim.takeClientFd(), "VQ SIM");
    SettingsValues values;
    RecordedMessages boxes;
    SettingsRead read = ReadDeviceSettings(link, values, boxes);
    EXPECT_TRUE(read.bootLoader);
    EXPECT_TRUE(read.answerSent);
    // The answer travels to the simulator's thread, so the log may still be empty when
    // ReadDeviceSettings returns.
    ASSERT_TRUE(WaitFor([&] { return !sim.device().commandLog().empty(); }));
    // The whole log is compared, so a settings query sent to the boot loader after the "u" would
    // fail the test if it had been received by then.
    EXPECT_EQ(sim.device().commandLog(), std::vector<std::string>{"u"});
    EXPECT_TRUE(values.version.empty());
}

// The numbers the settings dialog and vqtool show, and the words of each: every other number has
// none, so a new code without its words or a renumbering fails here.
TEST(SettingsCodes, KeepTheirNumbersAndWords) {
    // 5 and 12 to 14 are gaps in the numbering. Within the range given at the end they must yield
    // the text for unknown codes, like the numbers below 0 and above 16.
    test::ExpectCodeTable<SettingsError>(
        {{SettingsError::None, 0, "done"},
         {SettingsError::CountFailed, 1, "\"#MQ\" got no usable reply: the count of results was not read"},
         {SettingsError::AutoOffFailed, 2, "\"#PO\" got no usable reply: the switch-off time was not read"},
         {SettingsError::ClockFailed, 3, "\"#TO\" got no usable reply: the clock was not read"},
         {SettingsError::ApplyFailed, 4, "\"#PW\" failed: the switch-off time was not written"},
         {SettingsError::CancelAutoOffFailed, 6, "\"#PW\" of Cancel failed: the switch-off time was not restored"},
         {SettingsError::CancelCountFailed, 7, "\"#MW\" of Cancel failed: the count of results was not restored"},
         {SettingsError::ClockWriteFailed, 8, "\"#TW\" failed: the clock was not set"},
         {SettingsError::ClockReadBackFailed, 9, "\"#TO\" after \"#TW\" got no usable reply: the clock was not read back"},
         {SettingsError::LinkLost, 10, "the link check \"?\" failed: the VQ is gone"},
         {SettingsError::ClockNotTaken, 11, "the VQ did not take the time sent"},
         {SettingsError::PrinterFailed, 15, "\"#PM\" got no usable reply: the printer address was not read"},
         {SettingsError::VersionFailed, 16, "\"#PV\" got no usable reply: the version was not read"}},
        SettingsErrorText, -5, 30, "unknown settings error");
}
}  // namespace
}  // namespace vq
