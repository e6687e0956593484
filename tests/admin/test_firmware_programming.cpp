// The firmware programming against the simulated VQ's boot loader (socketpair) and, for the
// steps a healthy VQ never fails, a scripted link.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "admin/firmware_programming.h"
#include "link/device_link.h"
#include "sim/simulator.h"
#include "tests/link/scripted_link.h"
#include "tests/support/code_table.h"
#include "tests/support/test_support.h"
#include "tests/support/unpaused_link.h"

namespace vq {
namespace {

using test::ScratchDir;

// MakeFirmware and MakeTextContainer seal with this key by default and FirmwareKey() opens with
// it, so a file is refused for its key only where a test passes another one.
const std::string kFirmwareKeyFile = std::string(VQ_TEST_DATA) + "/container_fixture.key";

// The result is dereferenced without a check, so the fixture key has to be there and readable
// before a test calls this.
ContainerKey FirmwareKey() { return *ReadContainerKey(kFirmwareKeyFile); }

// A firmware file of `bytes` bytes of firmware (the file is 2 x bytes rounded up to 16, + 48).
std::string MakeFirmware(const ScratchDir& dir, const std::string& name, int bytes, const std::string& key = kFirmwareKeyFile) {
    // The name serves as the seed too, so files of different names get different seeds. A failed
    // run of the tool is only an EXPECT: the path is returned all the same and the calling test
    // goes on.
    const std::string path = dir.file(name);
    EXPECT_EQ(test::MakeFirmwareFile(key, "--random-bytes " + std::to_string(bytes) + " --seed " + name + " 2>/dev/null", path), 0);
    return path;
}

// A container holding `text`, with printf's backslash escapes ("\\r", "\\0") turned into their bytes.
std::string MakeTextContainer(const ScratchDir& dir, const std::string& name, const std::string& text) {
    const std::string path = dir.file(name);
    // The text stands between single quotes in a shell command, so it must not contain one itself.
    // "%b" makes printf turn the escapes into bytes, and a zero byte can reach the script only
    // this way, since no command argument can hold one. The status checked below is that of the
    // Python script, the last command of the pipe.
    const std::string command = "printf '%b' '" + text + "' | /usr/bin/python3 '" + std::string(VQ_SOURCE_DIR) +
                                "/container/make_container.py' --key '" + kFirmwareKeyFile + "' --out '" + path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return path;
}

// The container's text is hexadecimal, two digits a byte: "3F" becomes 0x3F. The bound i + 1 <
// size() keeps the loop from reading half a pair and, unlike size() - 1, does not wrap around on
// an empty text.
std::vector<uint8_t> DecryptedBytes(const std::string& path) {
    std::string text;
    EXPECT_EQ(DecryptContainerFile(path, FirmwareKey(), text), kContainerOk);
    std::vector<uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Records every request on its way to the real link.
class RecordingLink : public test::UnpausedLink {
public:
    using UnpausedLink::UnpausedLink;
    // The request is noted before it is passed on, so one that then fails is counted as well; the
    // test of the cut link relies on that. An exchange with no request bytes only reads and leaves
    // no entry.
    int exchange(const uint8_t* request, std::size_t requestLength, uint8_t* reply, std::size_t replyLength,
                 const uint8_t* prefix, std::size_t prefixLength, int timeoutMs) override {
        // The length is given explicitly because a request may be a single zero byte or hold
        // zeros, where a plain C string would end early.
        if (requestLength > 0) requests.emplace_back(reinterpret_cast<const char*>(request), requestLength);
        return UnpausedLink::exchange(request, requestLength, reply, replyLength, prefix, prefixLength, timeoutMs);
    }
    std::vector<std::string> requests;
};

// A simulated VQ, the link to it and the recorder in front of that link. Tests program through
// `recorder`; `link` is there for traffic that must not be recorded, and `fd` for cutting the
// connection from outside.
struct ProgrammingSim {
    explicit ProgrammingSim(bool startInBootLoader = false) : sim(Config(startInBootLoader)) {
        fd = sim.takeClientFd();
        link.adopt(fd, "VQ SIM");
    }
    // Static, because the constructor calls it to initialise `sim`, before the other members
    // exist.
    static sim::SimConfig Config(bool startInBootLoader) {
        sim::SimConfig c;
        c.startInBootLoader = startInBootLoader;
        // A short interval, so that waiting for the boot loader's prompt does not slow each test
        // down.
        c.bootPromptIntervalMs = 20;
        return c;
    }
    sim::InProcessSim sim;
    DeviceLink link;
    // Bound to `link`, so it has to be declared after it: members are built in order of
    // declaration and destroyed in reverse.
    RecordingLink recorder{link};
    int fd = -1;
};

TEST(ProgramFirmware, ALargestFirmwareFileIsProgrammedBlockByBlock) {
    ScratchDir dir;
    // 32104 bytes are 64208 hexadecimal digits, already a multiple of 16; with the 48 bytes around
    // them the file has 64256 bytes, exactly the largest size that is accepted.
    const std::string file = MakeFirmware(dir, "4.80.efeed", 32104);
    ASSERT_EQ(test::ReadBytes(file).size(), 64256u);
    ProgrammingSim f;
    int maximum = -1, steps = 0, stops = 0;
    long blocks = 0;
    ProgrammingHooks hooks;
    // The hooks write to locals of this test by reference, which is sound as long as they run no
    // later than the checks below.
    hooks.stopTimers = [&] { ++stops; };
    hooks.progressMaximum = [&](int m, long b) {
        maximum = m;
        blocks = b;
    };
    hooks.progressStep = [&] { ++steps; };
    EXPECT_EQ(ProgramFirmware(f.recorder, file, FirmwareKey(), false, hooks), ProgramResult::Ok);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(maximum, 251);  // 64256 / 2 / 128
    EXPECT_EQ(blocks, 251);
    EXPECT_EQ(steps, 251);    // 64256 / 256, rounded up
    EXPECT_EQ(f.sim.device().firmwareBlocks(), 251);
    // An ASSERT, because the next lines index the list and would read past its end if programming
    // had stopped early.
    ASSERT_GE(f.recorder.requests.size(), 3u);
    EXPECT_EQ(f.recorder.requests[0], "#PG\r");
    EXPECT_EQ(f.recorder.requests[1], "u");
    EXPECT_EQ(f.recorder.requests[2], "w");
    // The end marker is one zero byte. It is built with a count because the literal "\0" would
    // convert to an empty string.
    EXPECT_EQ(f.recorder.requests.back(), std::string(1, '\0'));

    // The decrypted bytes, then the fill past the end of the text.
    const std::vector<uint8_t> firmware = DecryptedBytes(file);
    ASSERT_EQ(firmware.size(), 32104u);
    const std::vector<uint8_t> received = f.sim.device().firmwareReceived();
    // 251 blocks of 128 bytes are 32128, so 24 bytes follow the 32104 of the firmware, and these
    // have to be 0xFF. The size is asserted first so that std::equal cannot run past `received`.
    ASSERT_EQ(received.size(), 251u * 128u);
    EXPECT_TRUE(std::equal(firmware.begin(), firmware.end(), received.begin()));
    for (std::size_t i = firmware.size(); i < received.size(); ++i) ASSERT_EQ(received[i], 0xFF) << i;
    // The simulator ends on its own thread some time after the last request, so this polls for up
    // to 3 s and goes on as soon as it has finished.
    for (int i = 0; i < 300 && !f.sim.finished(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(f.sim.endReason(), sim::ServeEnd::Restarted);
}

TEST(ProgramFirmware, FilesThatMustNotReachTheVqSendNothing) {
    ScratchDir dir;
    const std::string tooLarge = dir.file("big.efeed");
    // One byte over the limit. The content is no container either, so TooLarge instead of BadFile
    // shows that the size is judged before the content.
    test::WriteBytes(tooLarge, std::vector<uint8_t>(64257, 0x30));
    ScratchDir otherKey;
    const std::string key2 = otherKey.file("other.key");
    // A key of the right form but other bytes: the container made with it is well formed and fails
    // only when FirmwareKey() is used to open it.
    test::WriteBytes(key2, std::vector<uint8_t>(32, 'A'));
    struct Case {
        const char* what;
        std::string file;
        ProgramResult result;
    };
    // The FIFO case only names its path here; the FIFO itself is made after the list and before
    // the loop. In the zero byte case the digits after "\\0" are "B", which is not octal, so
    // printf does not take them into the escape.
    const std::vector<Case> cases = {
        {"64257 bytes", tooLarge, ProgramResult::TooLarge},
        {"no such file", dir.file("missing.efeed"), ProgramResult::BadFile},
        {"a folder", dir.path(), ProgramResult::BadFile},
        {"a FIFO", dir.file("fifo.efeed"), ProgramResult::BadFile},
        {"tag of another key", MakeFirmware(dir, "other.efeed", 100, key2), ProgramResult::BadFile},
        {"lower-case digits", MakeTextContainer(dir, "lower.efeed", "0A1b"), ProgramResult::BadFile},
        {"not a digit", MakeTextContainer(dir, "g.efeed", "12G4"), ProgramResult::BadFile},
        {"a line break", MakeTextContainer(dir, "crlf.efeed", "1234\\r\\n"), ProgramResult::BadFile},
        {"an empty text", MakeTextContainer(dir, "empty.efeed", ""), ProgramResult::BadFile},
        {"an odd number of digits", MakeTextContainer(dir, "odd.efeed", "0A1"), ProgramResult::BadFile},
        {"a zero byte inside", MakeTextContainer(dir, "nul.efeed", "0A\\0" + std::string(40, 'B')), ProgramResult::BadFile},
    };
    test::MakeFifo(dir.file("fifo.efeed"));
    for (const Case& c : cases) {
        // A new simulator for each case, so that the counts of requests and exchanges start at
        // zero.
        ProgrammingSim f;
        // Starts as Ok, which no case expects, so a call that never stored its result is noticed.
        ProgramResult result = ProgramResult::Ok;
        // Opening a FIFO for reading blocks until somebody opens it for writing. Without this
        // guard a file check that opens first and asks for the type later would hang the whole
        // test run.
        EXPECT_TRUE(test::ReturnsWithoutWaitingOn(dir.file("fifo.efeed"), [&] {
            result = ProgramFirmware(f.recorder, c.file, FirmwareKey(), false);
        })) << c.what;
        EXPECT_EQ(result, c.result) << c.what;
        // Checked at both ends: nothing left through the link, and the VQ saw no exchange.
        EXPECT_TRUE(f.recorder.requests.empty()) << c.what;
        EXPECT_EQ(f.sim.device().exchanges(), 0) << c.what;
    }
}

TEST(ProgramFirmware, AWaitingBootLoaderGetsWFirst) {
    ScratchDir dir;
    const std::string file = MakeFirmware(dir, "4.81.efeed", 1000);
    ProgrammingSim f(true);
    // The settings dialog saw the "?" and answered "u".
    const uint8_t u = 'u';
    // Sent through `link` and not through `recorder`, so that the first recorded request is the
    // first one ProgramFirmware makes itself. No reply is asked for, hence the 0.
    ASSERT_EQ(f.link.exchange(&u, 1, nullptr, 0, nullptr, 0, 20), 0);
    int stops = 0;
    ProgrammingHooks hooks;
    hooks.stopTimers = [&] { ++stops; };
    EXPECT_EQ(ProgramFirmware(f.recorder, file, FirmwareKey(), true, hooks), ProgramResult::Ok);
    ASSERT_FALSE(f.recorder.requests.empty());
    EXPECT_EQ(f.recorder.requests[0], "w");
    // With the boot loader already waiting, "#PG" is skipped and the hook that stops the timers is
    // not called; the run that starts with "#PG" calls it once.
    EXPECT_EQ(stops, 0);
    // A 2048-byte file: 8 blocks, the progress maximum 8 as well.
    EXPECT_EQ(f.sim.device().firmwareBlocks(), 8);
    EXPECT_EQ(FirmwareBlockCount(2048), 8);
    EXPECT_EQ(FirmwareProgressMaximum(2048), 8);
    // The two counts differ between multiples of 256: blocks are rounded up, so 2049 bytes need a
    // ninth, while the progress maximum is rounded down, so 2303 bytes still give 8.
    EXPECT_EQ(FirmwareBlockCount(2049), 9);
    EXPECT_EQ(FirmwareProgressMaximum(2303), 8);
}

// A stop ends the programming only before the hand-over to the boot loader, before "#PG": nothing
// is sent. Once "#PG" has gone out (a stop while its reply is late) or the hand-over is past, a
// stop changes nothing and the firmware goes in whole.
TEST(ProgramFirmware, AStopEndsItOnlyBeforeTheHandOver) {
    ScratchDir dir;
    const std::string file = MakeFirmware(dir, "4.82.efeed", 1000);
    struct Case {
        const char* when;
        bool stopFirst;
        int pgDelayMs;
        bool stopOnHandOver;
        ProgramResult result;
    } cases[] = {
        {"before anything", true, 0, false, ProgramResult::Cancelled},
        {"while #PG waits", false, 300, false, ProgramResult::Ok},
        {"after the hand-over", false, 0, true, ProgramResult::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        ProgrammingSim f;
        sim::Faults late;
        // The delay holds back only the reply to "#PG"; the other commands are answered at normal
        // speed. In the cases without a delay it is 0 and changes nothing.
        late.onlyCommand = "#PG";
        late.delayMs = c.pgDelayMs;
        f.sim.device().setFaults(late);
        std::stop_source stop;
        if (c.stopFirst) stop.request_stop();
        ProgrammingHooks hooks;
        // Runs at the hand-over itself, the earliest moment from which a stop must no longer
        // count.
        hooks.handedOver = [&] {
            if (c.stopOnHandOver) stop.request_stop();
        };
        std::thread stopper;
        // The stop comes after 100 ms, well within the 300 ms for which the reply is held back, so
        // "#PG" is already out and its answer still pending.
        if (c.pgDelayMs > 0) stopper = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            stop.request_stop();
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ProgramFirmware(f.recorder, file, FirmwareKey(), false, hooks, stop.get_token()), c.result);
        // Joined in each round before `stop` goes out of scope, since the thread uses it;
        // destroying a joinable std::thread would also terminate the program. In the other cases
        // no thread was started and joinable() is false.
        if (stopper.joinable()) stopper.join();
        if (c.result == ProgramResult::Cancelled) {
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
            EXPECT_TRUE(f.recorder.requests.empty());
            EXPECT_FALSE(f.sim.device().inBootLoader());
            EXPECT_EQ(f.sim.device().firmwareBlocks(), 0);
        } else {
            // 1000 bytes make a file of 2048, which is 8 blocks: the whole firmware arrived
            // despite the stop.
            EXPECT_EQ(f.sim.device().firmwareBlocks(), 8);
        }
    }
}

TEST(ProgramFirmware, ALinkCutInBlockTenGivesMinusNine) {
    ScratchDir dir;
    const std::string file = MakeFirmware(dir, "4.82.efeed", 5000);
    ProgrammingSim f;
    // Requests: "#PG\r", "u", "w", then a marker and a block each: block 10 is request 23.
    f.recorder.onSend = [&](int request) {
        // Block n is request 3 + 2n, so block 10 is 23. shutdown() cuts both directions but leaves
        // the descriptor open, so the link meets a dead connection and not an invalid or reused
        // number.
        if (request == 23) ::shutdown(f.fd, SHUT_RDWR);
    };
    EXPECT_EQ(ProgramFirmware(f.recorder, file, FirmwareKey(), false), ProgramResult::BlockFailed);
    // 23 includes the failed block itself: it is not repeated, and neither another marker nor the
    // end marker follows.
    EXPECT_EQ(f.recorder.requests.size(), 23u) << "nothing after the failed block";
    EXPECT_EQ(f.sim.device().firmwareBlocks(), 9);
}

// A block whose first byte is "?" gets 1 from the exchange whatever the VQ answers; it is taken
// only on "@" all the same. Every block of this firmware begins with 0x3F.
TEST(ProgramFirmware, ABlockBeginningWithAQuestionMarkIsRefusedWithoutItsAt) {
    ScratchDir dir;
    // The first 256 digits are block one, 128 bytes; the remaining 100 digits are 50 bytes and
    // begin block two. Both start with "3F", the code of "?".
    const std::string text = "3F" + std::string(254, '1') + "3F" + std::string(98, '2');  // 2 blocks
    const std::string file = MakeTextContainer(dir, "q.efeed", text);
    {
        test::ScriptedLink link;
        link.reply("#OK");
        link.reply("?");
        link.reply("@");
        link.reply("N");
        link.reply("N");
        EXPECT_EQ(ProgramFirmware(link, file, FirmwareKey(), false), ProgramResult::BlockFailed);
        EXPECT_EQ(link.sent.size(), 5u) << "#PG, u, w, the marker and the first block; nothing after it";
    }
    // The simulated boot loader answers every block with another byte than "@".
    ProgrammingSim f;
    // Here the simulator takes the block and counts it, but its answer is spoilt, so the count
    // below is 1 although the programming failed. Without an end marker the VQ stays in its boot
    // loader.
    sim::Faults refuse;
    refuse.onlyCommand = "block";
    refuse.corruptFirstByte = true;
    f.sim.device().setFaults(refuse);
    EXPECT_EQ(ProgramFirmware(f.recorder, file, FirmwareKey(), false), ProgramResult::BlockFailed);
    EXPECT_EQ(f.sim.device().firmwareBlocks(), 1);
    EXPECT_TRUE(f.sim.device().inBootLoader());
}

// A boot loader that answers "w" with a stray second "@": every block is still judged by its own
// answer. A refusal ends the programming with the block's failure at the refused block, and
// nothing (no further block, no end marker) follows it.
TEST(ProgramFirmware, EachBlockIsJudgedByItsOwnAnswer) {
    ScratchDir dir;
    const std::string file = MakeFirmware(dir, "4.84.efeed", 1000);  // 2048 bytes: 8 blocks
    struct Case {
        const char* what;
        int extraAt;
        int refuseBlock;
        ProgramResult result;
        int blocksTaken;
    } cases[] = {
        {"a stray @, then the last block refused", 1, 8, ProgramResult::BlockFailed, 7},
        {"three stray @, then block 2 refused", 3, 2, ProgramResult::BlockFailed, 1},
        {"the first block refused", 0, 1, ProgramResult::BlockFailed, 0},
        {"a stray @ and every block taken", 1, 0, ProgramResult::Ok, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgrammingSim f;
        sim::Faults faults;
        faults.extraAtAfterW = c.extraAt;
        faults.refuseBlock = c.refuseBlock;
        f.sim.device().setFaults(faults);
        int steps = 0;
        ProgrammingHooks hooks;
        hooks.progressStep = [&] { ++steps; };
        EXPECT_EQ(ProgramFirmware(f.recorder, file, FirmwareKey(), false, hooks), c.result);
        EXPECT_EQ(f.sim.device().firmwareBlocks(), c.blocksTaken);
        // "#PG\r", "u", "w", then a marker and a block for every block up to the refused one.
        const int blocksSent = c.refuseBlock > 0 ? c.refuseBlock : 8;
        const std::size_t expected = 3 + 2 * static_cast<std::size_t>(blocksSent) + (c.result == ProgramResult::Ok ? 1 : 0);
        ASSERT_EQ(f.recorder.requests.size(), expected) << "nothing after the refused block";
        EXPECT_EQ(f.recorder.requests.back().size(), c.result == ProgramResult::Ok ? 1u : 128u);
        EXPECT_EQ(steps, blocksSent);
        if (c.result == ProgramResult::Ok) {
            // The end marker restarts the device; its thread may take a moment to see it.
            for (int i = 0; i < 500 && !f.sim.finished(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_EQ(f.sim.endReason(), sim::ServeEnd::Restarted);
        } else {
            EXPECT_TRUE(f.sim.device().inBootLoader());
        }
    }
}

// "#PG\r" without "#OK": a VQ whose boot loader then prompts did leave its normal mode (-12, so the
// window reports the failure); one that answers nothing at all gives -1, as far as is known still
// in its normal mode.
TEST(ProgramFirmware, AnUnconfirmedSwitchSaysWhatIsKnown) {
    ScratchDir dir;
    const std::string file = MakeFirmware(dir, "4.85.efeed", 200);
    struct Case {
        const char* what;
        bool dropOk;
        ProgramResult result;
        bool leftNormalMode;
        bool inBootLoader;
    } cases[] = {
        {"#OK lost, the boot loader prompts", true, ProgramResult::PgUnconfirmed, true, true},
        {"#PG not known to the VQ", false, ProgramResult::NoPgReply, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgrammingSim f;
        sim::Faults faults;
        if (c.dropOk) {
            faults.onlyCommand = "#PG";
            faults.dropReply = true;
        } else {
            faults.ignoreCommand = "#PG";
        }
        f.sim.device().setFaults(faults);
        const ProgramResult result = ProgramFirmware(f.recorder, file, FirmwareKey(), false);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(ProgrammingLeftNormalMode(result, false), c.leftNormalMode);
        EXPECT_EQ(f.sim.device().inBootLoader(), c.inBootLoader);
        EXPECT_EQ(f.sim.device().firmwareBlocks(), 0);
        for (const std::string& request : f.recorder.requests) EXPECT_EQ(request, "#PG\r") << "no handshake, no block";
    }
}

// The steps a healthy VQ never fails, each with what was sent until then (the "#PG\r" of the
// query is a send of its own).
TEST(ProgramFirmware, EveryStepHasItsResult) {
    ScratchDir dir;
    const std::string file = MakeFirmware(dir, "4.83.efeed", 200);  // 448 bytes: 2 blocks
    using test::ScriptedLink;
    struct Case {
        const char* what;
        std::function<void(ScriptedLink&)> script;
        ProgramResult result;
        std::size_t requests;
    };
    // A complete run over two blocks is 8 requests: "#PG", "u", "w", a marker and a block twice,
    // and the end marker. Each count tells how far the run came. A silent link sees four sends
    // before it is given up, a wrong reply to "#PG" just one.
    const std::vector<Case> cases = {
        {"#PG without reply", [](ScriptedLink&) {}, ProgramResult::NoPgReply, 4},
        {"#PG answered otherwise", [](ScriptedLink& l) { l.reply("#NO"); }, ProgramResult::PgNotOk, 1},
        {"no prompt", [](ScriptedLink& l) { l.reply("#OK"); }, ProgramResult::NoPrompt, 1},
        {"u not sent", [](ScriptedLink& l) { l.reply("#OK"); l.reply("?"); l.sendResult(0); l.sendResult(ExchangeFailure::Closed); },
         ProgramResult::HandshakeSend, 2},
        {"w not sent", [](ScriptedLink& l) { l.reply("#OK"); l.reply("?"); l.sendResult(0, 2); l.sendResult(ExchangeFailure::SocketError); },
         ProgramResult::HandshakeSend, 3},
        {"no @", [](ScriptedLink& l) { l.reply("#OK"); l.reply("?"); l.fail(ExchangeFailure::Timeout, 1001); l.reply("@"); },
         ProgramResult::NoAt, 3},
        {"@ at the last read", [](ScriptedLink& l) {
             // The limit from both sides: after 1000 timeouts an "@" still counts, while the case
             // above has 1001 and its "@" comes too late.
             l.reply("#OK"); l.reply("?"); l.fail(ExchangeFailure::Timeout, 1000); l.reply("@"); l.reply("@"); l.reply("@"); },
         ProgramResult::Ok, 8},
        {"marker not sent", [](ScriptedLink& l) {
             l.reply("#OK"); l.reply("?"); l.reply("@"); l.sendResult(0, 3); l.sendResult(ExchangeFailure::Closed); },
         ProgramResult::MarkerSend, 4},
        {"block not acknowledged", [](ScriptedLink& l) { l.reply("#OK"); l.reply("?"); l.reply("@"); l.reply("@"); l.reply("x"); },
         ProgramResult::BlockFailed, 7},
        {"end marker not sent", [](ScriptedLink& l) {
             // Five good sends, although the end marker is the eighth request: the two blocks draw
             // on the scripted replies and use up no send result.
             l.reply("#OK"); l.reply("?"); l.reply("@"); l.reply("@"); l.reply("@"); l.sendResult(0, 5); l.sendResult(ExchangeFailure::Closed); },
         ProgramResult::EndSend, 8},
    };
    for (const Case& c : cases) {
        // Each case gets its own link, as replies and send results left over from one script would
        // feed the next.
        ScriptedLink link;
        c.script(link);
        EXPECT_EQ(ProgramFirmware(link, file, FirmwareKey(), false), c.result) << c.what;
        EXPECT_EQ(link.sent.size(), c.requests) << c.what;
    }
}

// The numbers the programming window and vqtool show, and the words of each: every other number
// has none, so a new code without its words or a renumbering fails here.
TEST(ProgramResults, KeepTheirNumbersAndWords) {
    test::ExpectCodeTable<ProgramResult>(
        {{ProgramResult::Ok, 0, "programmed"},
         {ProgramResult::NoPgReply, -1, "\"#PG\" got no reply"},
         {ProgramResult::PgNotOk, -2, "the reply to \"#PG\" is not \"#OK\""},
         {ProgramResult::NoPrompt, -3, "the boot loader's \"?\" did not come within 5 s"},
         {ProgramResult::HandshakeSend, -5, "\"u\" or \"w\" not sent"},
         {ProgramResult::NoAt, -7, "no \"@\" after \"w\""},
         {ProgramResult::MarkerSend, -8, "a block marker not sent"},
         {ProgramResult::BlockFailed, -9, "a block not sent or not acknowledged"},
         {ProgramResult::EndSend, -10, "the end marker not sent"},
         {ProgramResult::Cancelled, -11, "cancelled before the VQ was handed to its boot loader"},
         {ProgramResult::PgUnconfirmed, -12,
          "the VQ did not confirm the switch: \"#PG\" got no \"#OK\", yet its boot loader is waiting"},
         {ProgramResult::TooLarge, -98, "the file is larger than 64256 bytes"},
         {ProgramResult::BadFile, -99, "the file does not open, is not a valid container or not hexadecimal text"}},
        ProgramResultText, -120, 5, "unknown");
}
}  // namespace
}  // namespace vq
