// Download and delete against the simulated VQ over a real descriptor (a socketpair).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <ctime>
#include <fstream>
#include <regex>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "admin/delete_memory.h"
#include "admin/download.h"
#include "link/device_link.h"
#include "link/encodings.h"
#include "link/protocol.h"
#include "sim/simulator.h"
#include "tests/support/tcp_sim.h"
#include "tests/lang/lang_test_support.h"
#include "tests/support/ftp_server.h"
#include "tests/support/test_support.h"
#include "tests/support/unpaused_link.h"

namespace vq {
namespace {

using test::ReadBytes;
using test::ScratchDir;

using test::MemoryBytes;
using test::TcpSim;
using test::UnpausedLink;

// Runs downloads and deletions of a simulated VQ's memory through a real DeviceLink, and checks
// the set file on disk byte for byte against the memory the simulator holds. The fixture joins the
// link to the simulator's client descriptor and gives the tests the wrapper around that link, so
// the members are declared in the order they depend on each other: simulator, link, wrapper.
// Destruction runs the other way, which ends the link before the simulator behind it. Tests that
// need another transport or another simulator setting build the same chain themselves.
struct SimFixture : ::testing::Test {
    // TEST_F builds the fixture without arguments, so each of its tests starts with 62 stored
    // results, and the 62s expected below depend on this default.
    explicit SimFixture(int stored = 62) : sim(TcpSim::Config(stored)) { link.adopt(sim.takeClientFd(), "VQ SIM"); }
    sim::InProcessSim sim;
    DeviceLink link;
    UnpausedLink fast{link};
    ScratchDir dir;
};

TEST_F(SimFixture, DownloadOf62ResultsIsByteIdenticalToTheMemory) {
    int stored = 0;
    int lastDone = 0;
    // The count starts at 0 and is filled in by the download itself, while the callback keeps the
    // last progress value, which must reach the full 62.
    DownloadOutcome out = RunDownload(fast, link.deviceName(), dir.path(), stored,
                                      [&](int done, int) { lastDone = done; });
    EXPECT_EQ(out.errorCode, DownloadError::None);
    EXPECT_EQ(stored, 62);
    EXPECT_EQ(lastDone, 62);
    EXPECT_EQ(out.fileName, "VQ SIM (  1).meas");
    EXPECT_TRUE(out.lengthOk);
    std::vector<uint8_t> file = ReadBytes(dir.file(out.fileName));
    // An assertion rather than an expectation: with a wrong size the comparison of contents below
    // would say nothing more.
    ASSERT_EQ(file.size(), 62u * kSlotSize);
    EXPECT_TRUE(file == MemoryBytes(sim.device(), 62));
    // The wrapper adds up the pauses of the whole download, so a pause added, dropped or changed
    // in length shows up as a total other than 1100 ms.
    EXPECT_EQ(fast.pausedMs(), 100 + 1000);
}

TEST_F(SimFixture, LinkClosedInBlock30LeavesOnlyWholeEarlierBlocks) {
    sim::Faults faults;
    // The cut comes 2000 bytes after 29 whole blocks. A block is roughly 4100 bytes (4.3 s at 960
    // bytes a second), so it falls inside block 30 and not on a boundary.
    faults.closeAfterBytes = 5 + 29LL * static_cast<long long>(kMemoryBlockSize) + 2000;
    sim.device().setFaults(faults);
    int stored = 0;
    DownloadOutcome out = RunDownload(fast, link.deviceName(), dir.path(), stored);
    EXPECT_EQ(out.errorCode, DownloadError::BlockFailed);
    EXPECT_FALSE(out.lengthOk);
    EXPECT_EQ(out.blocksWritten, 29);
    std::vector<uint8_t> file = ReadBytes(dir.file(out.fileName));
    // The 2000 bytes received of block 30 must not reach the file: it ends exactly after slot 29.
    EXPECT_EQ(file.size(), 29u * kSlotSize);
    EXPECT_TRUE(file == MemoryBytes(sim.device(), 29));
}

// A stop ends the download at its next exchange: the file keeps the slots received whole, or
// no file is left when none was; the dump's tail is dropped, so the link answers again at once.
TEST_F(SimFixture, CancelledDownloadKeepsTheWholeSlotsReceived) {
    struct Case {
        const char* name;
        int stopAfter;  // blocks written before the stop; -1: stopped before the count
    } cases[] = {{"during the dump", 3}, {"before the count", -1}};
    CaptionTable english;
    ASSERT_TRUE(LoadLanguageFile(std::string(VQ_SOURCE_DIR) + "/languages/english.lang", english));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::stop_source stop;
        // With the stop already requested, the download must end before it even asks for the
        // count.
        if (c.stopAfter < 0) stop.request_stop();
        int stored = 0;
        // The stop is requested from inside the progress callback, right when block 3 is reported,
        // so the number of slots kept is exact and does not depend on timing.
        DownloadOutcome out = RunDownload(fast, link.deviceName(), dir.path(), stored,
                                          [&](int done, int) { if (done == c.stopAfter) stop.request_stop(); },
                                          stop.get_token());
        EXPECT_TRUE(out.cancelled);
        EXPECT_EQ(out.errorCode, DownloadError::None);
        // The -1 of the case stopped before the count becomes 0 blocks here.
        EXPECT_EQ(out.blocksWritten, std::max(c.stopAfter, 0));
        if (c.stopAfter > 0) {
            std::vector<uint8_t> file = ReadBytes(dir.file(out.fileName));
            EXPECT_TRUE(file == MemoryBytes(sim.device(), c.stopAfter));
        } else {
            EXPECT_TRUE(out.fileName.empty());
        }
        // Counts every entry of the directory, so a leftover temporary beside the set, or alone,
        // fails as well.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), c.stopAfter > 0 ? 1 : 0);
        EXPECT_EQ(out.countRead, c.stopAfter >= 0);
        EXPECT_EQ(out.keptFile(), c.stopAfter > 0);
        // What the user reads: the slots kept in the file, or that no file was made (never
        // "0 / 0" for a file that does not exist).
        test::RecordingMessages messages;
        ShowDownloadResult(out, messages, english, dir.path());
        ASSERT_EQ(messages.shown.size(), 1u);
        // In the first case the text ends in "3 / 62": slots kept, then the count read before the
        // dump began.
        EXPECT_EQ(messages.shown[0].text,
                  c.stopAfter > 0 ? LookupCaption(english, "Form5_Cancelled_Caption") + u" 3 / 62"
                                  : u"The download was cancelled before any result was received. No set file was made.");
        // Bytes of the abandoned dump still in the link would be taken for replies here and count
        // as failed checks.
        LinkCheck check;
        EXPECT_TRUE(check.CheckLink(link));
        EXPECT_EQ(check.failedChecks(), 0);
        // Both cases share one directory, and the entry count above needs it empty at the start of
        // each.
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
    }
}

TEST_F(SimFixture, LateCountReplyLeavesNoGarbageSlot) {
    // "#MQ\r" answered 1.5 s late: the first try times out, the second gets the first reply and
    // the second reply arrives during the dump. Either the download succeeds, or the file holds
    // only whole slots equal to the memory's first ones.
    sim::Faults faults;
    faults.onlyCommand = "#MQ";
    faults.delayMs = 1500;
    sim.device().setFaults(faults);
    int stored = 0;
    DownloadOutcome out = RunDownload(fast, link.deviceName(), dir.path(), stored);
    if (out.blocksWritten == 0) {
        // Failed before a whole slot: no set at all (and no temporary).
        EXPECT_EQ(out.errorCode, DownloadError::BlockFailed);
        EXPECT_TRUE(out.fileName.empty());
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
        return;
    }
    std::vector<uint8_t> file = ReadBytes(dir.file(out.fileName));
    ASSERT_EQ(file.size(), static_cast<std::size_t>(out.blocksWritten) * kSlotSize);
    EXPECT_TRUE(file == MemoryBytes(sim.device(), out.blocksWritten));
    // Success is accepted only with all 62 slots; a shorter file must come with the block failure.
    if (out.errorCode == DownloadError::None) EXPECT_EQ(out.blocksWritten, 62);
    else EXPECT_EQ(out.errorCode, DownloadError::BlockFailed);
}

TEST(DownloadPace, AHealthyVqAt9600BaudStaysInsideTheReplyDeadline) {
    // 960 bytes a second: one memory block takes about 4.3 s of its 13 s deadline.
    sim::SimConfig config = TcpSim::Config(1);
    config.bandwidthBytesPerSecond = 960;
    sim::InProcessSim slow(config);
    DeviceLink link;
    link.adopt(slow.takeClientFd(), "VQ SLOW");
    UnpausedLink fast{link};
    ScratchDir dir;
    int stored = 0;
    DownloadOutcome out = RunDownload(fast, link.deviceName(), dir.path(), stored);
    EXPECT_EQ(out.errorCode, DownloadError::None);
    EXPECT_TRUE(out.lengthOk);
    EXPECT_TRUE(ReadBytes(dir.file(out.fileName)) == MemoryBytes(slow.device(), 1));
}

TEST_F(SimFixture, DeleteEmptiesTheMemoryAndALaterDownloadFindsNothing) {
    int stored = 62;
    // The lambda stands for the user's confirmation. The caller's count is passed along and must
    // drop to 0 together with the device's.
    DeleteOutcome out = DeleteMemory(fast, stored, [] { return true; });
    EXPECT_EQ(out.commError, DeleteError::None);
    EXPECT_FALSE(out.deletionFailed);
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(sim.device().storedCount(), 0);

    DownloadOutcome download = RunDownload(fast, link.deviceName(), dir.path(), stored);
    // An empty memory is a normal outcome, told by its own flag and without a file, not an error.
    EXPECT_EQ(download.errorCode, DownloadError::None);
    EXPECT_TRUE(download.noMeasurements);
    EXPECT_TRUE(download.fileName.empty());
}

TEST_F(SimFixture, DeclinedDeleteSendsNothing) {
    int stored = 62;
    DeleteOutcome out = DeleteMemory(fast, stored, [] { return false; });
    EXPECT_TRUE(out.declined);
    EXPECT_EQ(sim.device().storedCount(), 62);
    // The refusal must take effect before any traffic: an unchanged memory alone would not show
    // that no command had gone out.
    EXPECT_TRUE(sim.device().commandLog().empty());
    EXPECT_EQ(sim.device().exchanges(), 0);
}

TEST(DownloadEndpoints, TcpEndpointOpenedByNameDownloadsTheMemory) {
    TcpSim sim(5);
    DeviceLink link;
    // Here the link opens the endpoint itself instead of adopting a connected descriptor; the name
    // given becomes the start of the file name.
    ASSERT_EQ(link.open(KnownDevice{"VQ TCP", sim.endpoint()}), OpenResult::Ok);
    UnpausedLink fast(link);
    ScratchDir dir;
    int stored = 0;
    DownloadOutcome out = RunDownload(fast, link.deviceName(), dir.path(), stored);
    EXPECT_EQ(out.errorCode, DownloadError::None);
    EXPECT_TRUE(out.lengthOk);
    EXPECT_EQ(out.fileName, "VQ TCP (  1).meas");
    EXPECT_TRUE(ReadBytes(dir.file(out.fileName)) == MemoryBytes(sim.device(), 5));
}

TEST(DownloadEndpoints, SerialTtyEndpointDownloadsTheMemory) {
    // The simulated VQ on a pseudo-terminal's master; the link opens the slave as a serial TTY.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    // The slave side can be opened only after both grantpt and unlockpt have succeeded on the
    // master.
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    // A new terminal may echo input and translate carriage returns and line feeds, which would
    // alter the binary dump; raw mode turns this off before either side sends anything.
    termios raw{};
    ASSERT_EQ(::tcgetattr(master, &raw), 0);
    ::cfmakeraw(&raw);
    ASSERT_EQ(::tcsetattr(master, TCSANOW, &raw), 0);
    // ptsname returns a pointer to static storage, hence the copy into a string.
    const std::string slave = ::ptsname(master);

    sim::VqDevice device(TcpSim::Config(4));
    std::thread server([&] { device.serve(master); });
    {
        // The inner scope closes the link, and with it the slave, before the server is stopped.
        DeviceLink link;
        ASSERT_EQ(link.open(KnownDevice{"VQ PTY", slave}), OpenResult::Ok);
        UnpausedLink fast(link);
        ScratchDir dir;
        int stored = 0;
        DownloadOutcome out = RunDownload(fast, link.deviceName(), dir.path(), stored);
        EXPECT_EQ(out.errorCode, DownloadError::None);
        EXPECT_TRUE(out.lengthOk);
        EXPECT_TRUE(ReadBytes(dir.file(out.fileName)) == MemoryBytes(device, 4));
    }
    // The server thread uses the master descriptor until serve() returns, so the order is stop,
    // join, and only then close.
    device.stop();
    server.join();
    ::close(master);
}

// vq-sim started as its own program; the first line it prints names where it serves.
class SimProgram {
public:
    explicit SimProgram(const std::vector<std::string>& args) {
        int out[2];
        // On failure the first line stays empty and pid_ stays -1: the test then fails on the
        // missing prefix and the destructor does nothing.
        if (::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<char*> argv;
            std::string program = VQ_BINARY_DIR "/sim/vq-sim";
            argv.push_back(program.data());
            // execv takes pointers to non-const characters, so the arguments are copied; the copy
            // must stay alive and unresized while argv points into it.
            std::vector<std::string> copy = args;
            for (std::string& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // Reading blocks until the newline, one byte at a time. The parent has closed its own
        // write end first, so a child that exits without printing gives end of file instead of an
        // endless wait.
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n') firstLine_ += c;
        ::close(out[0]);
    }
    ~SimProgram() {
        // The guard matters because kill with -1 would signal every process it is allowed to
        // reach. Waiting afterwards reaps the child.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& firstLine() const { return firstLine_; }

private:
    pid_t pid_ = -1;
    std::string firstLine_;
};

TEST(DownloadEndpoints, VqSimProgramOverPtyAndTcp) {
    struct Case {
        std::vector<std::string> args;
        std::string linePrefix;
    } cases[] = {
        {{"--pty", "--count", "62", "--seed", "3"}, "pty "},
        {{"--listen", "tcp:127.0.0.1:0", "--count", "62", "--seed", "3"}, "listening on "},
    };
    // The device lives in another process and cannot be asked for its memory, so the same 62 slots
    // are generated here; seed and count must match the arguments above.
    std::vector<uint8_t> expected;
    for (int i = 0; i < 62; ++i) {
        RecordSlot slot = sim::GenerateSlot(3, i);
        expected.insert(expected.end(), slot.begin(), slot.end());
    }
    for (const Case& c : cases) {
        SimProgram program(c.args);
        // Searching backwards from position 0 makes this a test for a prefix; an empty line gives
        // npos and fails.
        ASSERT_EQ(program.firstLine().rfind(c.linePrefix, 0), 0u) << program.firstLine();
        // Port 0 lets the system pick a free port and the terminal's path is not known beforehand
        // either, so the endpoint to open is whatever follows the prefix.
        const std::string endpoint = program.firstLine().substr(c.linePrefix.size());
        DeviceLink link;
        ASSERT_EQ(link.open(KnownDevice{"VQ PROG", endpoint}), OpenResult::Ok) << endpoint;
        UnpausedLink fast(link);
        ScratchDir dir;
        int stored = 0;
        DownloadOutcome out = RunDownload(fast, link.deviceName(), dir.path(), stored);
        EXPECT_EQ(out.errorCode, DownloadError::None) << endpoint;
        EXPECT_TRUE(out.lengthOk) << endpoint;
        EXPECT_TRUE(ReadBytes(dir.file(out.fileName)) == expected) << endpoint;
    }
}
}  // namespace
}  // namespace vq
