// QueryDevice, WriteDevice and CheckLink against a scripted link: the retry rules and their bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>
#include <string>

#include "link/encodings.h"
#include "link/protocol.h"
#include "tests/link/scripted_link.h"

namespace vq {
namespace {

using test::ScriptedLink;

// Matches only events that begin with the prefix, since rfind with position 0 cannot match further
// in. The prefix "read 1 100" would also count an event "read 1 1000", so callers pass enough of
// the event to tell it apart.
long CountEvents(const ScriptedLink& link, const std::string& prefix) {
    return std::count_if(link.events.begin(), link.events.end(),
                         [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
}

// The event list fixes the whole order of one successful attempt: pause, discard, send, pause,
// read. The read asks for 5 bytes, the length given to QueryDevice, and the return value is 0, not
// that length; the reply itself is left in the link's buffer.
TEST(QueryDevice, FirstReplyReturnsZeroWithReplyInBuffer) {
    ScriptedLink link;
    link.reply("#4.73");
    EXPECT_EQ(QueryDevice(link, "#PV\r", 5), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(link.replyBuffer()), 5), "#4.73");
    std::vector<std::string> expected = {"pause 100", "discard", "send #PV\\r 100", "pause 100", "read 5 100"};
    EXPECT_EQ(link.events, expected);
}

// Shows the two nested loops. The wrong prefix and three timeouts use up the four reads of the
// first attempt, and only then is the query sent again, with a new pause and discard before it.
// The fifth read gets "#003E" and ends the query.
TEST(QueryDevice, WrongPrefixReadsAgainInSameAttemptThenSendsAgain) {
    ScriptedLink link;
    link.reply("x0000");  // not "#": read again after a pause, no new send
    link.fail(ExchangeFailure::Timeout, 3);  // four failed reads end the attempt
    link.reply("#003E");
    EXPECT_EQ(QueryDevice(link, "#MQ\r", 5), 0);
    std::vector<std::string> expected = {
        "pause 100", "discard", "send #MQ\\r 100",
        "pause 100", "read 5 100", "pause 100", "read 5 100",
        "pause 100", "read 5 100", "pause 100", "read 5 100",
        "pause 100", "discard", "send #MQ\\r 100",
        "pause 100", "read 5 100"};
    EXPECT_EQ(link.events, expected);
}

TEST(QueryDevice, LateReplyOfAnEarlierQueryIsNotTakenAsTheAnswer) {
    // "#PV\r" answered twice (its first try was repeated): the second copy must not become the
    // answer to the clock query that follows.
    ScriptedLink link;
    // The late copy comes in only after the first query has taken its answer, so it is still
    // unread when the second query starts.
    link.replyThenLate("#4.73", "#4.73");
    link.reply("#00102030405060");
    ASSERT_EQ(QueryDevice(link, "#PV\r", 5), 0);
    ASSERT_EQ(QueryDevice(link, "#TO\r", 15), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(link.replyBuffer()), 15), "#00102030405060");
    // The discard at the start of the second query's attempt is what removes the late copy.
    // Without it the leading "#" would pass the prefix check and the old bytes would begin the
    // clock reply.
    EXPECT_EQ(link.discarded, "#4.73");
}

// The bounds multiply: four attempts with four reads each give 16 reads on a silent link. The
// second half shows that a send that fails is not followed by reads.
TEST(QueryDevice, FailsWith999AfterFourAttempts) {
    ScriptedLink link;  // silent: every read times out
    EXPECT_EQ(QueryDevice(link, "#PO\r", 9), kQueryFailed);
    EXPECT_EQ(link.sent.size(), 4u);
    EXPECT_EQ(link.readCount, 16);

    ScriptedLink unsendable;
    unsendable.defaultSend = Failed(ExchangeFailure::SocketError);  // a failed send uses up its attempt
    EXPECT_EQ(QueryDevice(unsendable, "#PO\r", 9), kQueryFailed);
    EXPECT_EQ(unsendable.sent.size(), 4u);
    EXPECT_EQ(unsendable.readCount, 0);
}

TEST(QueryDevice, ShortPositiveResultCountsAsFailedRead) {
    ScriptedLink link;
    // The result 3 is neither a failure code nor the 9 bytes asked for. It is scripted 100 times,
    // more than the 16 reads allowed, so the script cannot run out before the query gives up.
    link.fail(3, 100);  // a link that keeps answering with a wrong length
    EXPECT_EQ(QueryDevice(link, "#PO\r", 9), kQueryFailed);
    EXPECT_EQ(link.readCount, 16);
}

// QueryDevice accepts "#000AZZZZ" because length and prefix are right; it does not look at the
// fields. Whether they convert is for ParseSettingsReply to tell, so the repeat has to sit in the
// caller.
TEST(QueryDevice, SettingsReplyWithOneFieldIsQueriedAgainByCaller) {
    // The caller repeats "#PO\r" until both fields convert.
    ScriptedLink link;
    link.reply("#000AZZZZ");
    link.reply("#000A0001");
    int minutes = 0, word = 0, queries = 0;
    bool parsed = false;
    // The limit of five queries keeps the loop finite if parsing never succeeds. Here the second
    // reply converts: hexadecimal 000A gives 10 minutes and 0001 gives the word 1.
    while (!parsed && queries < 5) {
        ASSERT_EQ(QueryDevice(link, "#PO\r", 9), 0);
        ++queries;
        parsed = ParseSettingsReply(link.replyBuffer(), 9, minutes, word);
    }
    EXPECT_EQ(queries, 2);
    EXPECT_EQ(minutes, 10);
    EXPECT_EQ(word, 1);
}

// The pause of 200 follows each send, the successful third one included, so the event list ends
// with a pause. A timeout and a wrong prefix each lead to another send of the same command.
TEST(WriteDevice, RepeatsOnTimeoutAndWrongPrefixOnly) {
    ScriptedLink link;
    link.sendResult(ExchangeFailure::Timeout);
    link.sendResult(ExchangeFailure::WrongPrefix);
    link.sendResult(0);
    EXPECT_EQ(WriteDevice(link, "#PW000A0000\r"), 0);
    std::vector<std::string> expected = {"send #PW000A0000\\r 300", "pause 200",
                                         "send #PW000A0000\\r 300", "pause 200",
                                         "send #PW000A0000\\r 300", "pause 200"};
    EXPECT_EQ(link.events, expected);

    // A fresh link, so that no scripted result or recorded send of the first part counts here.
    // Closed comes back as it is after a single send.
    ScriptedLink broken;
    broken.sendResult(ExchangeFailure::Closed);
    EXPECT_EQ(WriteDevice(broken, "#MW0000\r"), Failed(ExchangeFailure::Closed));
    EXPECT_EQ(broken.sent.size(), 1u);
}

// The caller gets the code of the last failure itself, not a general one such as kQueryFailed. The
// number of sends is compared with the constant, so the bound and the loop must agree.
TEST(WriteDevice, GivesUpAfterSevenTriesWithTheLastFailure) {
    ScriptedLink link;
    link.defaultSend = Failed(ExchangeFailure::Timeout);
    EXPECT_EQ(WriteDevice(link, "#MW0000\r"), Failed(ExchangeFailure::Timeout));
    EXPECT_EQ(link.sent.size(), static_cast<std::size_t>(kWriteDeviceMaxTries));
}

// CheckLink returns true while the link is not yet given up, not when the device answered: the
// first two silent checks return true and the third false. Each check asks once and then only
// reads, so 16 reads go with a single "?".
TEST(CheckLink, SilentDeviceFailsAfterSixteenReadsAndIsLostAtTheThird) {
    ScriptedLink link;
    LinkCheck check;
    EXPECT_TRUE(check.CheckLink(link));
    EXPECT_EQ(link.readCount, 16);
    EXPECT_EQ(link.sent, std::vector<std::string>{"?"});
    ASSERT_GE(link.events.size(), 2u);
    EXPECT_EQ(link.events[0], "discard") << "input waiting before the \"?\" is not its answer";
    EXPECT_EQ(link.events[1], "send ? 0");
    EXPECT_EQ(CountEvents(link, "read 1 100"), 16);
    EXPECT_TRUE(check.CheckLink(link));
    EXPECT_FALSE(check.CheckLink(link));
    EXPECT_EQ(check.failedChecks(), 3);
    // Once lost, the link stays lost while silence goes on; a fourth failed check does not start
    // the count anew.
    EXPECT_FALSE(check.CheckLink(link));
}

TEST(CheckLink, AnswerInBetweenStartsTheCountAgain) {
    ScriptedLink link;
    LinkCheck check;
    // 32 timeouts are exactly two checks of 16 reads, so the "!" is the first thing the third
    // check reads.
    link.fail(ExchangeFailure::Timeout, 32);
    link.reply("!");
    EXPECT_TRUE(check.CheckLink(link));
    EXPECT_TRUE(check.CheckLink(link));
    EXPECT_EQ(check.failedChecks(), 2);
    EXPECT_TRUE(check.CheckLink(link));  // the "!" arrives
    EXPECT_EQ(check.failedChecks(), 0);
    // The script is used up and the link is silent again. It takes three more failed checks to
    // reach false, which shows that the answer set the count back to 0 and did not just lower it.
    EXPECT_TRUE(check.CheckLink(link));
    EXPECT_TRUE(check.CheckLink(link));
    EXPECT_FALSE(check.CheckLink(link));
}

// Neither a stray byte nor a timeout ends the check, so the "!" is found at the fourth read.
TEST(CheckLink, StrayBytesAreSkippedButAFloodIsBounded) {
    ScriptedLink link;
    LinkCheck check;
    link.reply("x");
    link.fail(ExchangeFailure::Timeout);
    link.reply("y");
    link.reply("!");
    EXPECT_TRUE(check.CheckLink(link));
    EXPECT_EQ(check.failedChecks(), 0);
    EXPECT_EQ(link.readCount, 4);

    // A device that keeps sending other bytes never lets a read time out, so the stray bytes need
    // a bound of their own. The flood counts as one failed check, and the result is still true
    // because it is the first.
    ScriptedLink flood;
    for (int i = 0; i < 1000; ++i) flood.reply("x");
    EXPECT_TRUE(check.CheckLink(flood));
    EXPECT_EQ(flood.readCount, kCheckLinkMaxStrayBytes);
    EXPECT_EQ(check.failedChecks(), 1);
}

TEST(CheckLink, InputWaitingBeforeTheQuestionIsDropped) {
    // A second of live samples from a VQ left streaming, then the "!" to this check.
    ScriptedLink link;
    LinkCheck check;
    std::string samples;
    for (int i = 0; i < 100; ++i) samples += "#0102D002C8";
    link.waiting = samples;
    // One sample still arrives while the "!" is on its way.
    for (char c : std::string("#0102D002C8!")) link.reply(std::string(1, c));
    EXPECT_TRUE(check.CheckLink(link));
    EXPECT_EQ(check.failedChecks(), 0);
    EXPECT_EQ(link.discarded, samples);
}

// These two failures end the check after one read instead of 16. The check still counts as a
// single failed one, so the link is not reported lost before the third.
TEST(CheckLink, SocketErrorOrClosedLinkEndsTheCheckAtOnce) {
    for (int result : {Failed(ExchangeFailure::SocketError), Failed(ExchangeFailure::Closed)}) {
        ScriptedLink link;
        LinkCheck check;
        link.fail(result);
        EXPECT_TRUE(check.CheckLink(link));
        EXPECT_EQ(link.readCount, 1);
        EXPECT_EQ(check.failedChecks(), 1);
    }
}

}  // namespace
}  // namespace vq

namespace vq {
namespace {

// The single exchanges say what happened: the status and the reply bytes taken, and the number
// the link's primitive gave for it.
TEST(ExchangePatterns, SayWhatHappenedAndHowManyBytesCame) {
    using test::ScriptedLink;
    // One row of the table: `script` prepares the link, `run` does the exchange, and `what` names
    // the row when an expectation fails.
    struct Case {
        const char* what;
        std::function<ExchangeResult(ScriptedLink&)> run;
        std::function<void(ScriptedLink&)> script;
        ExchangeStatus status;
        std::size_t count;
        int code;
    };
    // The count is 0 whenever the status is not Done, even if bytes came: "#00" is three bytes of
    // five and yields Timeout with count 0. The code is the byte count for a whole reply, 0 for a
    // send and negative for a failure. A positive result shorter than asked, 1 for 5, becomes
    // SocketError with code -2.
    const std::vector<Case> cases = {
        {"a send", [](ScriptedLink& l) { return SendBytes(l, "#MO\r", 1); }, [](ScriptedLink&) {}, ExchangeStatus::Done, 0, 0},
        {"a send timing out", [](ScriptedLink& l) { return SendByte(l, 'u', 20); },
         [](ScriptedLink& l) { l.sendResult(ExchangeFailure::Timeout); }, ExchangeStatus::Timeout, 0, -3},
        {"a whole reply", [](ScriptedLink& l) { return Ask(l, "#MQ\r", 5, "#", 1000); },
         [](ScriptedLink& l) { l.reply("#003E"); }, ExchangeStatus::Done, 5, 5},
        {"a reply with another prefix", [](ScriptedLink& l) { return ReadReply(l, 5, "#", 100); },
         [](ScriptedLink& l) { l.reply("!003E"); }, ExchangeStatus::WrongPrefix, 0, -4},
        {"a reply cut short", [](ScriptedLink& l) { return ReadReply(l, 5, "#", 100); },
         [](ScriptedLink& l) { l.reply("#00"); }, ExchangeStatus::Timeout, 0, -3},
        {"the link closed", [](ScriptedLink& l) { return ReadReply(l, 1, "@", 2000); },
         [](ScriptedLink& l) { l.fail(ExchangeFailure::Closed); }, ExchangeStatus::Closed, 0, -5},
        {"a \"?\" request, any answer", [](ScriptedLink& l) { return Ask(l, "?abc", 1, "@", 2000); },
         [](ScriptedLink& l) { l.reply("N"); }, ExchangeStatus::Done, 1, 1},
        {"a short success from a broken link", [](ScriptedLink& l) { return ReadReply(l, 5, "#", 100); },
         [](ScriptedLink& l) { l.fail(1); }, ExchangeStatus::SocketError, 0, -2},
        {"a reply without prefix", [](ScriptedLink& l) { return ReadReply(l, 3, {}, 100); },
         [](ScriptedLink& l) { l.reply("xyz"); }, ExchangeStatus::Done, 3, 3},
    };
    for (const Case& c : cases) {
        ScriptedLink link;
        c.script(link);
        const ExchangeResult r = c.run(link);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.count, c.count) << c.what;
        EXPECT_EQ(r.code(), c.code) << c.what;
        // Code and count together must be enough to get the status back, so a code of -3 with
        // count 0 gives Timeout again.
        EXPECT_EQ(ExchangeResult::Of(r.code(), r.count).status, r.status) << c.what;
    }
}

}  // namespace
}  // namespace vq
