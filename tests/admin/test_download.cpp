// The download and delete engines against a scripted link: the retry rules, the file they leave.
#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <string>
#include <vector>

#include "admin/delete_memory.h"
#include "admin/download.h"
#include "link/encodings.h"
#include "tests/link/scripted_link.h"
#include "tests/support/code_table.h"
#include "tests/support/test_support.h"

namespace vq {
namespace {

using test::ReadBytes;
using test::ScratchDir;
using test::ScriptedLink;

// Runs the download and delete engines against a scripted link and checks what they send, what
// they leave in the folder and what they tell the user. PatternSlot makes slots whose bytes depend
// on both position and index, so a lost, repeated or swapped slot shows. BlockText turns a slot
// into the text the link delivers, and Concat gives the file bytes that must result. The download
// tests queue a count reply and then blocks or failures, in the order in which they will be read.
// The last tests pin the error numbers, their words and the message box after a download.
RecordSlot PatternSlot(int index) {
    RecordSlot slot;
    for (std::size_t i = 0; i < slot.size(); ++i) slot[i] = static_cast<uint8_t>(i * 3 + index * 17);
    return slot;
}

// The block as the link carries it: "#", then two upper-case hex digits for each byte, high half
// first. Slot 1 begins with the bytes 17 and 20, so its text begins "#1114".
std::string BlockText(const RecordSlot& slot) {
    static const char d[] = "0123456789ABCDEF";
    std::string text = "#";
    for (uint8_t b : slot) {
        text += d[b >> 4];
        text += d[b & 15];
    }
    return text;
}

// Expected contents of a set file: the raw slots one after another, with no header and nothing
// between them. The range excludes `to`, as in blocks(), so blocks(0, 3) matches Concat(0, 3).
std::vector<uint8_t> Concat(int from, int to) {
    std::vector<uint8_t> out;
    for (int i = from; i < to; ++i) {
        RecordSlot s = PatternSlot(i);
        out.insert(out.end(), s.begin(), s.end());
    }
    return out;
}

// GoogleTest builds a new fixture object for each test, so the folder, the script and the recorded
// progress start empty every time.
class DownloadScripted : public ::testing::Test {
protected:
    ScratchDir dir;
    ScriptedLink link;
    // No count reply gives -1, so a test can tell whether RunDownload stored a count or left the
    // variable alone.
    int stored = -1;
    std::vector<std::pair<int, int>> progress;

    // Runs the engine on whatever the test has queued until now, so the script must be complete
    // before this call.
    DownloadOutcome run() {
        return RunDownload(link, "VQ 7", dir.path(), stored,
                           [&](int done, int total) { progress.emplace_back(done, total); });
    }
    // Queues the slots from..to-1 as valid block replies, behind anything queued earlier.
    void blocks(int from, int to) {
        for (int i = from; i < to; ++i) link.reply(BlockText(PatternSlot(i)));
    }
};

TEST_F(DownloadScripted, WholeDownloadWritesEverySlotAndChecksTheLength) {
    link.reply("#0003");
    blocks(0, 3);
    DownloadOutcome out = run();
    EXPECT_EQ(out.errorCode, DownloadError::None);
    EXPECT_EQ(stored, 3);
    EXPECT_EQ(out.fileName, "VQ 7 (  1).meas");
    EXPECT_TRUE(out.fileReopened);
    EXPECT_TRUE(out.lengthOk);
    EXPECT_EQ(ReadBytes(dir.file(out.fileName)), Concat(0, 3));
    // One progress call for each slot written, counting from 1 and with the total already known
    // from the count reply.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    // The order matters as much as the calls. Input is discarded before the count query and again,
    // after a pause, before the dump request. One "#MO" then brings all the blocks, and each read
    // asks for 4097 characters: the "#" and two digits for each of 2048 bytes.
    std::vector<std::string> expected = {"discard", "send #MQ\\r read 5 1000", "pause 100", "discard", "send #MO\\r 1",
                                         "read 4097 5000", "read 4097 5000", "read 4097 5000",
                                         "pause 1000"};
    EXPECT_EQ(link.events, expected);
}

// The first block read fails and the second delivers slot 0. A file equal to both slots shows that
// the failed read neither used up a slot nor left bytes behind.
TEST_F(DownloadScripted, TimedOutBlockIsReadAgainAndNotWritten) {
    link.reply("#0002");
    link.fail(ExchangeFailure::Timeout);
    blocks(0, 2);
    DownloadOutcome out = run();
    EXPECT_EQ(out.errorCode, DownloadError::None);
    EXPECT_TRUE(out.lengthOk);
    EXPECT_EQ(ReadBytes(dir.file(out.fileName)), Concat(0, 2));
}

// Three timeouts and four wrong prefixes make seven failures, so both kinds draw on the same
// allowance. An eighth read would find "#0001" and succeed, which makes the bound visible.
TEST_F(DownloadScripted, CountQueryRepeatsSevenTimesThenErrorOne) {
    link.fail(ExchangeFailure::Timeout, 3);
    link.fail(ExchangeFailure::WrongPrefix, 4);
    link.reply("#0001");  // never reached
    DownloadOutcome out = run();
    EXPECT_EQ(out.errorCode, DownloadError::CountFailed);
    EXPECT_EQ(link.readCount, kCountQueryTries);
    // Still the starting value: a count that could not be read leaves the caller's number as it
    // was.
    EXPECT_EQ(stored, -1);
    EXPECT_TRUE(out.fileName.empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The prefix is right but the four characters are not hex digits, so the failure comes from
// converting the number and not from the exchange.
TEST_F(DownloadScripted, CountReplyWithoutNumberIsErrorOne) {
    link.reply("#ZZZZ");
    EXPECT_EQ(run().errorCode, DownloadError::CountFailed);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A count of zero is a success with a flag of its own, not an error. The count query is the only
// thing sent, so no dump is requested, and the caller's count does become 0.
TEST_F(DownloadScripted, NoMeasurementsMakesNoFile) {
    link.reply("#0000");
    DownloadOutcome out = run();
    EXPECT_EQ(out.errorCode, DownloadError::None);
    EXPECT_TRUE(out.noMeasurements);
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(link.sent, std::vector<std::string>{"#MQ\r"});
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(DownloadScripted, DumpRequestNotSentLeavesNoSet) {
    // No set file until a whole result is in it: neither an empty set nor its temporary stays.
    link.reply("#0004");
    link.sendResult(ExchangeFailure::SocketError);
    DownloadOutcome out = run();
    // The count itself was read, yet a dump request that cannot be sent ends with the same error
    // code as a failed count.
    EXPECT_EQ(out.errorCode, DownloadError::CountFailed);
    EXPECT_TRUE(out.fileName.empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(DownloadScripted, SetTakesItsNameWithTheFirstWholeSlot) {
    // After the first whole slot the set has its name, and no temporary is left beside it.
    link.reply("#0002");
    blocks(0, 2);
    std::vector<std::vector<std::string>> seen;
    // A local count hides the fixture's member here, and RunDownload is called directly because
    // run() brings its own progress callback.
    int stored = 0;
    DownloadOutcome out = RunDownload(link, "VQ", dir.path(), stored, [&](int, int) {
        std::vector<std::string> names;
        // Lists the folder from inside the progress call, which is the moment when a temporary
        // left beside the set would be seen.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
        seen.push_back(names);
    });
    EXPECT_EQ(out.errorCode, DownloadError::None);
    ASSERT_EQ(seen.size(), 2u);
    // Exactly one name, and already the final one, although the second slot is still to come.
    EXPECT_EQ(seen[0], std::vector<std::string>{out.fileName});
    EXPECT_EQ(ReadBytes(dir.file(out.fileName)), Concat(0, 2));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(DownloadScripted, FailedBlockEndsWithErrorTwoAndKeepsEarlierBlocksOnly) {
    link.reply("#0005");
    blocks(0, 2);
    // A closed link is not read again, unlike a timeout. The three blocks queued behind it would
    // complete the download if another read took place.
    link.fail(ExchangeFailure::Closed);
    blocks(2, 5);
    DownloadOutcome out = run();
    EXPECT_EQ(out.errorCode, DownloadError::BlockFailed);
    // The two slots received before the failure stay in the file under its final name. lengthOk is
    // false because five were announced.
    EXPECT_EQ(out.blocksWritten, 2);
    EXPECT_FALSE(out.lengthOk);
    EXPECT_EQ(ReadBytes(dir.file(out.fileName)), Concat(0, 2));
}

// The allowance belongs to the whole download and does not start afresh with each block.
TEST_F(DownloadScripted, RepeatsAreCountedOverTheWholeDownload) {
    // Six repeats in the first reads are allowed; a timeout after the sixth read ends it.
    link.reply("#0003");
    link.fail(ExchangeFailure::Timeout, 5);
    blocks(0, 2);  // reads 6 and 7
    // This is read 8. Reads 1 to 5 timed out, 6 and 7 brought slots 0 and 1, and now one more
    // timeout ends the download. With an allowance per block the read would be repeated and slot
    // 2, queued next, would arrive.
    link.fail(ExchangeFailure::Timeout);
    blocks(2, 3);
    DownloadOutcome out = run();
    EXPECT_EQ(out.errorCode, DownloadError::BlockFailed);
    EXPECT_EQ(ReadBytes(dir.file(out.fileName)), Concat(0, 2));

    // A link with nothing queued after the count, so its block reads keep timing out and the full
    // number of tries can be counted.
    ScriptedLink silent;
    silent.reply("#0001");
    int count = 0;
    ScratchDir other;
    EXPECT_EQ(RunDownload(silent, "VQ", other.path(), count).errorCode, DownloadError::BlockFailed);
    EXPECT_EQ(silent.readCount, 1 + 7);  // the count, then the first read and six repeats
}

TEST_F(DownloadScripted, LateSecondCountReplyIsDiscardedBeforeTheDump) {
    // The first "#MQ\r" times out, its reply comes during the second try, and the second reply
    // comes late: it must not become the start of the first block.
    link.fail(ExchangeFailure::Timeout);
    // Without the discard before the dump request, the late "#0002" would stand in front of the
    // first block and shift all of it by five characters.
    link.replyThenLate("#0002", "#0002");
    blocks(0, 2);
    DownloadOutcome out = run();
    EXPECT_EQ(out.errorCode, DownloadError::None);
    // Shows that the late reply was thrown away by a discard and not taken by some read.
    EXPECT_EQ(link.discarded, "#0002");
    EXPECT_EQ(ReadBytes(dir.file(out.fileName)), Concat(0, 2));
}

TEST_F(DownloadScripted, BlockThatIsNotUpperCaseHexIsReadAgainAndNeverWritten) {
    // Lower-case digits, a late reply inside the block, a control character: each is a failed
    // block (read again within the bound), and only the valid blocks reach the file.
    std::string lower = BlockText(PatternSlot(0));
    // tolower is defined for the values of unsigned char and EOF, hence the cast of a char that
    // may be negative.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The prefix has to be valid, so that the lower-case digits alone make this block fail.
    lower[0] = '#';
    // Five characters of a late count reply followed by a block cut to fit: 5 + (4097 - 5) = 4097.
    // Length and first character are therefore right, and the second "#" at index 5 is what gives
    // it away.
    std::string shifted = "#0002" + BlockText(PatternSlot(0)).substr(0, kMemoryBlockSize - 5);
    std::string control = BlockText(PatternSlot(0));
    // Index 4000 lies among the digits of a 4097-character block, so the damage is far from the
    // prefix and the length does not change.
    control[4000] = '\n';
    link.reply("#0002");
    link.reply(lower);
    link.reply(shifted);
    link.reply(control);
    blocks(0, 2);
    DownloadOutcome out = run();
    EXPECT_EQ(out.errorCode, DownloadError::None);
    EXPECT_TRUE(out.lengthOk);
    EXPECT_EQ(ReadBytes(dir.file(out.fileName)), Concat(0, 2));

    // Past the repeat bound the download fails with error 2 and the file holds no invented slot.
    ScriptedLink bad;
    bad.reply("#0001");
    // Ten bad blocks are more than the seven reads allowed, so the download ends at the bound and
    // not because the script has run out.
    for (int i = 0; i < 10; ++i) bad.reply(lower);
    int count = 0;
    ScratchDir other;
    DownloadOutcome failed = RunDownload(bad, "VQ", other.path(), count);
    EXPECT_EQ(failed.errorCode, DownloadError::BlockFailed);
    EXPECT_EQ(failed.blocksWritten, 0);
    // With no valid slot received the set gets no name, and the folder stays empty.
    EXPECT_TRUE(failed.fileName.empty());
    EXPECT_TRUE(std::filesystem::is_empty(other.path()));
}

TEST_F(DownloadScripted, CountAboveSixtyTwoIsACountThatDidNotConvert) {
    // 0xFFFF is far above the limit of 62 and 0x003F is 63, the first value beyond it. "#003E"
    // further down is 62, the last one accepted.
    for (const char* reply : {"#FFFF", "#003F"}) {
        ScriptedLink l;
        l.reply(reply);
        // Blocks are queued as well, so if the count were accepted there would be data to write
        // and the folder would not stay empty.
        for (int i = 0; i < 3; ++i) l.reply(BlockText(PatternSlot(i)));
        int count = -1;
        ScratchDir d;
        DownloadOutcome out = RunDownload(l, "VQ", d.path(), count);
        EXPECT_EQ(out.errorCode, DownloadError::CountFailed) << reply;
        EXPECT_EQ(count, -1) << reply;
        EXPECT_TRUE(std::filesystem::is_empty(d.path())) << reply;
        // A single query: a reply that arrives but holds no usable count is not asked for again,
        // while a timeout is.
        EXPECT_EQ(l.sent, std::vector<std::string>{"#MQ\r"}) << reply;
    }
    link.reply("#003E");
    blocks(0, 62);
    DownloadOutcome out = run();
    EXPECT_EQ(out.errorCode, DownloadError::None);
    EXPECT_EQ(out.blocksWritten, 62);
}

TEST_F(DownloadScripted, NextNameSkipsExistingSets) {
    // Occupies the first number with contents no slot could give, so overwriting or appending
    // would show in the last check.
    test::WriteBytes(dir.file("VQ 7 (  1).meas"), {1, 2, 3});
    link.reply("#0001");
    blocks(0, 1);
    DownloadOutcome out = run();
    // The number counts up to the first name not yet taken, here 2.
    EXPECT_EQ(out.fileName, "VQ 7 (  2).meas");
    EXPECT_EQ(ReadBytes(dir.file("VQ 7 (  1).meas")), (std::vector<uint8_t>{1, 2, 3}));
}

// No block is queued. The folder must therefore be found unusable before any block is read, since
// a read that timed out to the end would give BlockFailed instead.
TEST(DownloadFile, UnwritableFolderIsAFileFailureNotSuccess) {
    ScriptedLink link;
    link.reply("#0001");
    int stored = 0;
    DownloadOutcome out = RunDownload(link, "VQ", "/nonexistent-folder/x", stored);
    EXPECT_EQ(out.errorCode, DownloadError::FileFailed);
    EXPECT_FALSE(out.lengthOk);
}

// The path exists but is not a folder. Besides the error, the plain file must keep its two bytes
// and nothing may appear next to it.
TEST(DownloadFile, FolderThatIsAFileIsAFileFailure) {
    ScratchDir dir;
    test::WriteBytes(dir.file("plain"), {1, 2});
    ScriptedLink link;
    link.reply("#0001");
    int stored = 0;
    DownloadOutcome out = RunDownload(link, "VQ", dir.file("plain"), stored);
    EXPECT_EQ(out.errorCode, DownloadError::FileFailed);
    EXPECT_EQ(out.fileName, "");
    EXPECT_EQ(ReadBytes(dir.file("plain")), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST(DownloadFile, ShortWriteIsAFileFailure) {
    // A file size limit makes the second slot's write come up short.
    ScratchDir dir;
    ScriptedLink link;
    link.reply("#0002");
    link.reply(BlockText(PatternSlot(0)));
    link.reply(BlockText(PatternSlot(1)));
    int stored = 0;
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Starts from the old limits, so the hard limit stays as it is and the soft one can be raised
    // again afterwards.
    struct rlimit small = old;
    // The first slot takes 2048 bytes and fits. The second would end at 4096, so only 952 of its
    // bytes can be written.
    small.rlim_cur = 3000;
    // Going over the file size limit raises SIGXFSZ, whose default action ends the process.
    // Ignored, it lets the write report the failure instead.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    DownloadOutcome out = RunDownload(link, "VQ", dir.path(), stored);
    // The limit holds for the whole process, so it is lifted before the checks and before any
    // later test writes a file.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(out.errorCode, DownloadError::FileFailed);
    // Just the whole slot counts; the part of the second that reached the file does not.
    EXPECT_EQ(out.blocksWritten, 1);
    EXPECT_FALSE(out.lengthOk);
}

// Takes the place of real message boxes: it keeps what would have been shown and answers questions
// from a preset value, so the tests run without a user.
class RecordingMessages : public Messages {
public:
    void show(std::u16string_view text, std::u16string_view title, MessageIcon icon) override {
        // The views are copied into strings of their own because the text behind them may be gone
        // once the call returns.
        shown.push_back({std::u16string(text), std::u16string(title), icon});
    }
    bool askYesNo(std::u16string_view text, std::u16string_view, MessageIcon) override {
        asked.push_back(std::u16string(text));
        return answer;
    }
    struct Box {
        std::u16string text, title;
        MessageIcon icon;
    };
    std::vector<Box> shown;
    std::vector<std::u16string> asked;
    // Yes by default, so only a test of the refusal has to set it.
    bool answer = true;
};

// The captions that the delete tests look for, as key=text lines ending in CR LF. The short texts
// keep the expectations independent of the language files.
CaptionTable Captions() {
    CaptionTable t;
    t.languageText = u"Form1_Attention_Caption=Attention\r\n"
                     u"Form1_Delete_Make_Sure_Caption=Delete?\r\n"
                     u"Form1_Comm_Error_Caption=Comm error\r\n"
                     u"Form1_Deletion_Failed_Caption=Deletion failed\r\n";
    return t;
}

// Refusing is not an error: the result is 0, no error box follows and the stored count stays. The
// link sees no call at all, not even a discard.
TEST(DeleteScripted, DeclinedSendsNothing) {
    ScriptedLink link;
    RecordingMessages messages;
    messages.answer = false;
    int stored = 9;
    EXPECT_EQ(DeleteDeviceMemory(link, stored, messages, Captions()), 0);
    EXPECT_TRUE(link.events.empty());
    EXPECT_EQ(messages.asked, std::vector<std::u16string>{u"Delete?"});
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(stored, 9);
}

TEST(DeleteScripted, EmptiesAndReadsTheCountBack) {
    ScriptedLink link;
    link.reply("#0000");
    RecordingMessages messages;
    int stored = 9;
    EXPECT_EQ(DeleteDeviceMemory(link, stored, messages, Captions()), 0);
    EXPECT_EQ(stored, 0);
    EXPECT_TRUE(messages.shown.empty());
    // The device gets a pause after the emptying command, and stale input is discarded before the
    // count is asked for. The new count is thus read from the device and not assumed to be 0.
    std::vector<std::string> expected = {"send #MW0000\\r 1000", "pause 2000", "discard", "send #MQ\\r read 5 1000"};
    EXPECT_EQ(link.events, expected);
}

TEST(DeleteScripted, FailuresGiveTheirMessages) {
    // One row for each way to fail. The result is -1 when the exchange failed and 0 when the
    // device answered but still holds results. The numbers after "Comm error" are those of
    // DeleteError. The stored count changes only in the row where a valid count, 3, was read.
    struct Case {
        int sendResult;
        std::string reply;
        int expectedReturn;
        std::u16string text;
        int expectedStored;
    } cases[] = {
        {Failed(ExchangeFailure::Timeout), "", -1, u"Comm error  1", 9},
        {0, "", -1, u"Comm error  2", 9},          // the count read back times out
        {0, "#0003", 0, u"Deletion failed", 3},
        {0, "#FFFF", -1, u"Comm error  2", 9},     // above 62: not a count
    };
    for (const Case& c : cases) {
        ScriptedLink link;
        link.sendResult(c.sendResult);
        // An empty reply queues nothing, so the count query finds no answer and times out.
        if (!c.reply.empty()) link.reply(c.reply);
        RecordingMessages messages;
        int stored = 9;
        EXPECT_EQ(DeleteDeviceMemory(link, stored, messages, Captions()), c.expectedReturn);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, c.text);
        EXPECT_EQ(messages.shown[0].title, u"Attention");
        EXPECT_EQ(messages.shown[0].icon, MessageIcon::Error);
        EXPECT_EQ(stored, c.expectedStored);
        if (c.sendResult != 0) {
            EXPECT_EQ(link.sent.size(), 1u);  // no count query after a failed write
        }
    }
}

// The numbers the download window and vqtool show, and the words of each: every other number
// has none, so a new code without its words or a renumbering fails here.
TEST(DownloadCodes, KeepTheirNumbersAndWords) {
    // Besides the listed codes, the numbers from -5 to 20 are tried, and those without an entry
    // must give the fallback words.
    test::ExpectCodeTable<DownloadError>(
        {{DownloadError::None, 0, "downloaded"},
         {DownloadError::CountFailed, 1,
          "the count of results was not read (none, or above 62), or the dump was not requested"},
         {DownloadError::BlockFailed, 2, "a memory block of the dump did not come whole"},
         {DownloadError::FileFailed, 3, "the set file could not be created or written"}},
        DownloadErrorText, -5, 20, "unknown download error");
    test::ExpectCodeTable<DeleteError>({{DeleteError::None, 0, "deleted"},
                                        {DeleteError::WriteFailed, 1, "the emptying \"#MW0000\" could not be sent"},
                                        {DeleteError::CountNotRead, 2, "the count was not read back (none, or above 62)"}},
                                       DeleteErrorText, -5, 20, "unknown delete error");
}

// The box after a download, in both shipped languages: a whole set is named with its count, file
// and folder and offered to be shown; everything else is said as before and offers nothing.
TEST(DownloadMessageBox, AWholeSetIsNamedAndOfferedEverythingElseIsNot) {
    CaptionTable english, polish;
    // Loaded from the source tree, so a change of these captions in the shipped files has to be
    // matched by the texts expected here.
    ASSERT_TRUE(LoadLanguageFile(std::string(VQ_SOURCE_DIR) + "/languages/english.lang", english));
    ASSERT_TRUE(LoadLanguageFile(std::string(VQ_SOURCE_DIR) + "/languages/polski.lang", polish));
    DownloadOutcome whole;
    // The starting point of every case below: seven results announced, seven written, file
    // reopened and length right.
    whole.count = whole.blocksWritten = 7;
    whole.fileName = "VQ SIM (  3).meas";
    whole.fileReopened = whole.lengthOk = true;

    DownloadMessage box = DownloadResultMessage(whole, english, "/home/tech/VQ-SERVICE");
    EXPECT_EQ(box.text, u"The measurements have been sent from the VQ to the PC.\r\nResults: 7\r\n"
                        u"Set file: VQ SIM (  3).meas\r\nFolder: /home/tech/VQ-SERVICE");
    EXPECT_EQ(box.title, u"Information");
    EXPECT_EQ(box.icon, MessageIcon::Information);
    EXPECT_TRUE(box.offersSet);
    // Same outcome with the Polish table. Only the captions differ; the count, the file name and
    // the folder are filled in the same way.
    box = DownloadResultMessage(whole, polish, "/home/tech/VQ-SERVICE");
    EXPECT_EQ(box.text, u"Pomiary zostały przesłane z VQ do PC.\r\nWyniki: 7\r\n"
                        u"Plik zestawu: VQ SIM (  3).meas\r\nFolder: /home/tech/VQ-SERVICE");
    EXPECT_TRUE(box.offersSet);

    // A language file made before the set was named: its old sentence, the offer all the same.
    CaptionTable old;
    // Holds just the old sentence and a title. With no captions for the details, the text stays
    // that sentence, without the count, file or folder lines.
    old.languageText = u"Form5_Sent_VQ_Caption=Sent.\r\nForm5_Info_Caption=Info\r\n";
    box = DownloadResultMessage(whole, old, "/w");
    EXPECT_EQ(box.text, u"Sent.");
    EXPECT_TRUE(box.offersSet);

    // Each row spoils the complete outcome in one way. The cancelled row expects "2 / 7", the
    // slots written against the slots announced. An empty text with the icon None is how a result
    // that needs no box is told.
    struct Case {
        const char* name;
        std::function<void(DownloadOutcome&)> change;
        std::u16string text;  // empty: no box
        MessageIcon icon;
    } cases[] = {
        {"wrong length", [](DownloadOutcome& o) { o.lengthOk = false; }, LookupCaption(english, "Form5_Error_Try_Caption"),
         MessageIcon::Information},
        {"not reopened", [](DownloadOutcome& o) { o.fileReopened = false; }, u"", MessageIcon::None},
        {"cancelled", [](DownloadOutcome& o) { o.cancelled = true; o.blocksWritten = 2; },
         LookupCaption(english, "Form5_Cancelled_Caption") + u" 2 / 7", MessageIcon::Information},
        {"nothing stored", [](DownloadOutcome& o) { o = DownloadOutcome{}; o.noMeasurements = true; },
         LookupCaption(english, "Form5_No_Measurements_Caption"), MessageIcon::Warning},
        {"a block failed", [](DownloadOutcome& o) { o.errorCode = DownloadError::BlockFailed; }, u"", MessageIcon::None},
    };
    for (const Case& c : cases) {
        // Adds the row's name to any failure message, since the checks below are the same lines
        // for all rows.
        SCOPED_TRACE(c.name);
        // A fresh copy for every row, so that one row's change does not carry over into the next.
        DownloadOutcome outcome = whole;
        c.change(outcome);
        box = DownloadResultMessage(outcome, english, "/w");
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.icon, c.icon);
        EXPECT_FALSE(box.offersSet);
    }
}
}  // namespace
}  // namespace vq
