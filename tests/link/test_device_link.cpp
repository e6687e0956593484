// DeviceLink over real descriptors: socketpairs, loopback TCP and pseudo-terminals.
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "link/device_link.h"
#include "link/openers.h"
#include "tests/support/code_table.h"

// A thread held up between two reads, as a busy machine holds one up: once armed for a
// descriptor, the next recv on it returns what it read only after the hold-up has run.
namespace held_up {
std::atomic<int> fd{-1};
std::function<void()> hold;
}  // namespace held_up

extern "C" ssize_t recv(int fd, void* buffer, size_t length, int flags) {
    using Recv = ssize_t (*)(int, void*, size_t, int);
    static const Recv real = reinterpret_cast<Recv>(::dlsym(RTLD_NEXT, "recv"));
    const ssize_t n = real(fd, buffer, length, flags);
    int armed = fd;
    if (held_up::fd.compare_exchange_strong(armed, -1)) held_up::hold();
    return n;
}

namespace vq {
namespace {

const uint8_t* Bytes(const char* text) { return reinterpret_cast<const uint8_t*>(text); }

std::string Text(const uint8_t* bytes, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(bytes), n);
}

// Reads up to n bytes from fd, waiting at most a second for each part.
std::string ReadSome(int fd, std::size_t n) {
    std::string got;
    while (got.size() < n) {
        struct pollfd p {fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0) break;
        char buf[256];
        ssize_t r = ::read(fd, buf, std::min(sizeof buf, n - got.size()));
        if (r <= 0) break;
        got.append(buf, static_cast<std::size_t>(r));
    }
    return got;
}

void WriteAll(int fd, const std::string& bytes) {
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// The link on one end of a socketpair; the test plays the VQ on `peer`.
class DeviceLinkSocketPair : public ::testing::Test {
protected:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        link.adopt(fds[0], "VQ 0042");
        linkFd = fds[0];
        peer = fds[1];
    }
    void TearDown() override {
        if (peer >= 0) ::close(peer);
    }
    DeviceLink link;
    int linkFd = -1;
    int peer = -1;
    uint8_t reply[64] = {};
};

TEST_F(DeviceLinkSocketPair, ReplyInThreePiecesArrivesWhole) {
    std::thread vq([this] {
        std::string request = ReadSome(peer, 4);
        if (request != "#MQ\r") return;
        for (const char* piece : {"#00", "2A", "\r"}) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            WriteAll(peer, piece);
        }
    });
    int result = link.exchange(Bytes("#MQ\r"), 4, reply, 6, Bytes("#"), 1, 1000);
    vq.join();
    EXPECT_EQ(result, 6);
    EXPECT_EQ(Text(reply, 6), "#002A\r");
    EXPECT_TRUE(link.logLines().empty());
}

TEST_F(DeviceLinkSocketPair, WrongPrefixKeepsTheBytes) {
    WriteAll(peer, "X123");
    EXPECT_EQ(link.exchange(Bytes("#MQ\r"), 4, reply, 4, Bytes("#"), 1, 1000), Failed(ExchangeFailure::WrongPrefix));
    EXPECT_EQ(Text(reply, 4), "X123");
    EXPECT_EQ(ReadSome(peer, 4), "#MQ\r");
}

TEST_F(DeviceLinkSocketPair, NoPrefixGivesZeroAndNoReplyGivesZero) {
    WriteAll(peer, "AB");
    EXPECT_EQ(link.exchange(Bytes("#XX\r"), 4, reply, 2, nullptr, 0, 1000), 0);
    EXPECT_EQ(Text(reply, 2), "AB");
    EXPECT_EQ(link.exchange(Bytes("#PG\r"), 4, nullptr, 0, nullptr, 0, 1000), 0);
    EXPECT_EQ(ReadSome(peer, 8), "#XX\r#PG\r");
}

TEST_F(DeviceLinkSocketPair, ReceiveOnlyReadsWhatIsWaiting) {
    WriteAll(peer, "#1#2");
    EXPECT_EQ(link.exchange(nullptr, 0, reply, 2, Bytes("#"), 1, 0), 2);
    EXPECT_EQ(link.exchange(nullptr, 0, reply + 2, 2, Bytes("#"), 1, 0), 2);
    EXPECT_EQ(Text(reply, 4), "#1#2");
    EXPECT_EQ(link.exchange(nullptr, 0, reply, 2, Bytes("#"), 1, 0), Failed(ExchangeFailure::Timeout));
}

TEST_F(DeviceLinkSocketPair, QuestionMarkIgnoresThePrefix) {
    EXPECT_EQ(link.exchange(Bytes("?"), 1, nullptr, 0, nullptr, 0, 1000), 0);
    EXPECT_EQ(ReadSome(peer, 1), "?");
    WriteAll(peer, "Z");
    EXPECT_EQ(link.exchange(Bytes("?"), 1, reply, 1, Bytes("!"), 1, 1000), 1);
    EXPECT_EQ(reply[0], 'Z');
}

TEST_F(DeviceLinkSocketPair, TimeoutZeroOnAFullSocketSendsNothing) {
    // Fill the link's send buffer (and the peer's receive buffer) to the brim.
    std::size_t filled = 0;
    char block[4096];
    std::memset(block, 'x', sizeof block);
    for (;;) {
        ssize_t n = ::send(linkFd, block, sizeof block, MSG_DONTWAIT);
        if (n < 0) break;
        filled += static_cast<std::size_t>(n);
    }
    ASSERT_EQ(errno, EAGAIN);
    EXPECT_EQ(link.exchange(Bytes("?"), 1, reply, 1, nullptr, 0, 0), Failed(ExchangeFailure::Timeout));

    ::fcntl(peer, F_SETFL, O_NONBLOCK);
    std::size_t drained = 0;
    bool onlyFiller = true;
    for (;;) {
        ssize_t n = ::read(peer, block, sizeof block);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) onlyFiller = onlyFiller && block[i] == 'x';
        drained += static_cast<std::size_t>(n);
    }
    EXPECT_EQ(drained, filled);
    EXPECT_TRUE(onlyFiller);
}

TEST_F(DeviceLinkSocketPair, DiscardInputDropsOnlyWhatIsWaiting) {
    WriteAll(peer, "#000C#000C");  // two late replies
    ASSERT_EQ(ReadSome(peer, 0), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto start = std::chrono::steady_clock::now();
    link.discardInput();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));  // never waits
    WriteAll(peer, "#0003");
    static const uint8_t hash = '#';
    EXPECT_EQ(link.exchange(nullptr, 0, reply, 5, &hash, 1, 500), 5);
    EXPECT_EQ(Text(reply, 5), "#0003");
    link.discardInput();  // nothing waiting: returns at once and the link stays usable
    EXPECT_TRUE(link.isOpen());
}

#ifndef NDEBUG
// Debug builds stop at a second exchange while one waits for its reply: two sequences on the
// link at once would mix their replies.
TEST_F(DeviceLinkSocketPair, ASecondExchangeWhileOneIsUnderWayStopsADebugBuild) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread first([&] { link.exchange(nullptr, 0, reply, 1, nullptr, 0, 2000); });
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            link.exchange(nullptr, 0, reply, 1, nullptr, 0, 10);
            first.join();
        },
        "a second exchange");
}
#endif

TEST_F(DeviceLinkSocketPair, TricklingPeerTimesOutAtTheReplyDeadline) {
    // One byte every 60 ms keeps each 100 ms wait alive; the reply's overall deadline
    // (100 ms + 2 ms a byte = 140 ms for 20 bytes) still ends it as a time-out.
    std::thread trickle([fd = peer] {
        for (int i = 0; i < 20; ++i) {
            if (::write(fd, "#", 1) != 1) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
    });
    const auto start = std::chrono::steady_clock::now();
    static const uint8_t hash = '#';
    const int r = link.exchange(nullptr, 0, reply, 20, &hash, 1, 100);
    const auto took = std::chrono::steady_clock::now() - start;
    trickle.join();
    EXPECT_EQ(r, ExchangeFailure::Timeout);
    // Ended by the deadline: not before it, and well before twice it.
    const std::chrono::milliseconds deadline(ExchangeDeadlineMs(20, 100));
    EXPECT_GE(took, deadline - std::chrono::milliseconds(5));
    EXPECT_LT(took, 2 * deadline);
    // The same reply at a healthy pace (all of it at once) is well inside the deadline.
    link.discardInput();
    WriteAll(peer, std::string(20, '#'));
    EXPECT_EQ(link.exchange(nullptr, 0, reply, 20, &hash, 1, 100), 20);
}

TEST_F(DeviceLinkSocketPair, AThreadHeldUpPastTheDeadlineStillTakesWhatHasArrived) {
    // The first part is read, then the thread is held up until the reply's deadline has passed;
    // the rest arrived meanwhile. It is taken, not lost to a time-out: with a zero wait as the
    // live preview's start uses, and with a normal one.
    for (int timeoutMs : {0, 20}) {
        SCOPED_TRACE(timeoutMs);
        link.discardInput();
        WriteAll(peer, "#00");
        held_up::hold = [this, timeoutMs] {
            WriteAll(peer, "2A\r");
            std::this_thread::sleep_for(std::chrono::milliseconds(ExchangeDeadlineMs(6, timeoutMs) + 30));
        };
        held_up::fd = linkFd;
        EXPECT_EQ(link.exchange(nullptr, 0, reply, 6, Bytes("#"), 1, timeoutMs), 6);
        EXPECT_EQ(held_up::fd, -1) << "the link read in two parts";
        EXPECT_EQ(Text(reply, 6), "#002A\r");
    }
}

TEST_F(DeviceLinkSocketPair, MissingReplyTimesOut) {
    WriteAll(peer, "#0");
    EXPECT_EQ(link.exchange(Bytes("#MQ\r"), 4, reply, 6, Bytes("#"), 1, 10), Failed(ExchangeFailure::Timeout));
    EXPECT_EQ(Text(reply, 2), "#0");
}

TEST_F(DeviceLinkSocketPair, PeerClosingDuringTheReplyIsLinkClosed) {
    WriteAll(peer, "#00");
    ::close(peer);
    peer = -1;
    EXPECT_EQ(link.exchange(nullptr, 0, reply, 6, Bytes("#"), 1, 1000), Failed(ExchangeFailure::Closed));
    EXPECT_EQ(Text(reply, 3), "#00");
    // Writing to the closed peer is a socket error, not a signal.
    EXPECT_EQ(link.exchange(Bytes("?"), 1, reply, 1, nullptr, 0, 1000), Failed(ExchangeFailure::SocketError));
    ASSERT_FALSE(link.logLines().empty());
    EXPECT_EQ(link.logLines().back().rfind("=CRItiCAL= | send() call failed. WSAGetLastError=[", 0), 0u);
}

TEST_F(DeviceLinkSocketPair, CloseMakesTheLinkUnusable) {
    EXPECT_TRUE(link.isOpen());
    link.close();
    EXPECT_FALSE(link.isOpen());
    EXPECT_EQ(link.exchange(Bytes("?"), 1, nullptr, 0, nullptr, 0, 0), Failed(ExchangeFailure::SocketError));
    EXPECT_EQ(link.deviceName(), "VQ 0042");
}

TEST(DeviceLinkExchange, NeverOpenedFailsAndLogsTheWait) {
    DeviceLink link;
    std::vector<std::string> shown;
    link.onLogLine = [&](const std::string& line) { shown.push_back(line); };
    uint8_t reply[4];
    EXPECT_EQ(link.exchange(Bytes("?"), 1, reply, 1, nullptr, 0, 1000), Failed(ExchangeFailure::SocketError));
    EXPECT_EQ(link.exchange(nullptr, 0, reply, 1, nullptr, 0, 1000), Failed(ExchangeFailure::SocketError));
    const std::string expected = "=CRItiCAL= | select() call failed. WSAGetLastError=[" +
                                 std::to_string(EBADF) + "]\n";
    ASSERT_EQ(link.logLines().size(), 2u);
    EXPECT_EQ(link.logLines()[0], expected);
    EXPECT_EQ(link.logLines()[1], expected);
    EXPECT_EQ(shown, link.logLines());
}

TEST(DeviceLinkLog, FormatsPrintfStyleAndKeepsLineEnds) {
    DeviceLink link;
    link.log("*INFO* | Unable to find device.  Waiting for %d seconds before re-inquiry...\r\n", 0);
    link.log("%s", std::string(300, 'a').c_str());
    ASSERT_EQ(link.logLines().size(), 2u);
    EXPECT_EQ(link.logLines()[0],
              "*INFO* | Unable to find device.  Waiting for 0 seconds before re-inquiry...\r\n");
    EXPECT_EQ(link.logLines()[1], std::string(300, 'a'));
}

// --- the device search against a scripted directory -----------------------------------------

// Answers each pass from a script: a failure, or a list of devices.
class ScriptedDirectory : public BluetoothDirectory {
public:
    struct Pass {
        bool ok;
        std::vector<Device> devices;
    };
    explicit ScriptedDirectory(std::vector<Pass> passes, int* calls)
        : passes_(std::move(passes)), calls_(calls) {}
    bool knownDevices(std::vector<Device>& devices, std::string& error) override {
        const Pass& pass = passes_[std::min<std::size_t>(static_cast<std::size_t>(*calls_), passes_.size() - 1)];
        ++*calls_;
        devices = pass.devices;
        if (!pass.ok) error = "down";
        return pass.ok;
    }
    int lastErrorCode() const override { return 111; }

private:
    std::vector<Pass> passes_;
    int* calls_;
};

BluetoothDirectory::Device Known(const char* name, const char* address) {
    BluetoothDirectory::Device d;
    d.name = name;
    EXPECT_TRUE(ParseBluetoothAddress(address, d.address));
    return d;
}

TEST(DeviceLinkSearch, FailedFirstPassGoesOnAndALaterPassFinds) {
    int calls = 0;
    DeviceLink link;
    link.setDirectory(std::make_unique<ScriptedDirectory>(
        std::vector<ScriptedDirectory::Pass>{
            {false, {}},
            {true, {Known("Printer", "00:11:22:33:44:55"), Known("vQ 0042", "0A:0B:0C:0D:0E:0F")}}},
        &calls));
    std::vector<bool> shown;
    link.onSearchVisible = [&](bool visible) { shown.push_back(visible); };
    BluetoothAddress address;
    address.bytes.fill(0xEE);
    EXPECT_EQ(link.findDevice("VQ 0042", address), 0);
    EXPECT_EQ(FormatBluetoothAddress(address), "0A:0B:0C:0D:0E:0F");
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(link.logLines(),
              (std::vector<std::string>{
                  "*INFO* | Inquiring device from cache...\n",
                  "*INFO* | Unable to find device.  Waiting for 0 seconds before re-inquiry...\r\n",
                  "*INFO* | Inquiring device ...\n"}));
    EXPECT_EQ(shown, (std::vector<bool>{true, true, false}));
}

TEST(DeviceLinkSearch, NotFoundClearsTheAddressAndOpenGivesFour) {
    int calls = 0;
    DeviceLink link;
    link.setDirectory(std::make_unique<ScriptedDirectory>(
        std::vector<ScriptedDirectory::Pass>{{true, {Known("VQ 0042 ", "0A:0B:0C:0D:0E:0F")}}},
        &calls));
    BluetoothAddress address;
    address.bytes.fill(0xEE);
    EXPECT_EQ(link.findDevice("VQ 0042", address), 1);
    EXPECT_EQ(FormatBluetoothAddress(address), "00:00:00:00:00:00");
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(link.searchResult(), 999);  // only open() keeps the search result

    EXPECT_EQ(link.open({"VQ 0042", ""}), OpenResult::NotFound);
    EXPECT_EQ(link.searchResult(), 1);
    EXPECT_EQ(calls, 10);
    EXPECT_FALSE(link.isOpen());
}

TEST(DeviceLinkSearch, BluetoothAddressText) {
    BluetoothAddress a;
    EXPECT_TRUE(ParseBluetoothAddress("a0:B1:c2:D3:e4:F5", a));
    EXPECT_EQ(FormatBluetoothAddress(a), "A0:B1:C2:D3:E4:F5");
    for (const char* bad : {"", "A0:B1:C2:D3:E4", "A0:B1:C2:D3:E4:F5:", "A0-B1-C2-D3-E4-F5",
                            "G0:B1:C2:D3:E4:F5"})
        EXPECT_FALSE(ParseBluetoothAddress(bad, a)) << bad;
}

// --- opening ---------------------------------------------------------------------------------

TEST(DeviceLinkOpen, TcpToAListeningPortConnects) {
    int server = ::socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in at {};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(server, 1), 0);
    socklen_t length = sizeof at;
    ::getsockname(server, reinterpret_cast<sockaddr*>(&at), &length);
    const std::string endpoint = "tcp:127.0.0.1:" + std::to_string(ntohs(at.sin_port));

    DeviceLink link;
    ASSERT_EQ(link.open({"VQ-SIM", endpoint}), OpenResult::Ok);
    EXPECT_EQ(link.deviceName(), "VQ-SIM");
    int vq = ::accept(server, nullptr, nullptr);
    ASSERT_GE(vq, 0);
    WriteAll(vq, "!");
    uint8_t reply[1];
    EXPECT_EQ(link.exchange(Bytes("?"), 1, reply, 1, nullptr, 0, 1000), 1);
    EXPECT_EQ(ReadSome(vq, 1), "?");
    EXPECT_TRUE(link.logLines().empty());  // no device search for an endpoint
    ::close(vq);
    ::close(server);
}

TEST(DeviceLinkOpen, TcpToAClosedPortFailsToConnect) {
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in at {};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    socklen_t length = sizeof at;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&at), &length);
    ::close(probe);  // the port is free and nobody listens

    DeviceLink link;
    EXPECT_EQ(link.open({"VQ", "tcp:127.0.0.1:" + std::to_string(ntohs(at.sin_port))}),
              OpenResult::ConnectFailed);
    EXPECT_EQ(link.lastConnectError(), ECONNREFUSED);
    EXPECT_FALSE(link.isOpen());
}

TEST(DeviceLinkOpen, TcpHandshakeThatNeverCompletesTimesOut) {
    // A listener with a full accept queue drops further handshakes, as a host that swallows
    // packets does.
    int server = ::socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in at {};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(server, 0), 0);
    socklen_t length = sizeof at;
    ::getsockname(server, reinterpret_cast<sockaddr*>(&at), &length);
    const std::string endpoint = "tcp:127.0.0.1:" + std::to_string(ntohs(at.sin_port));

    std::vector<int> queued;
    OpenResult result = OpenResult::Ok;
    int error = 0;
    for (int i = 0; i < 4 && result == OpenResult::Ok; ++i) {
        int fd = -1;
        result = OpenTcp(endpoint, fd, error, 200);
        if (result == OpenResult::Ok) queued.push_back(fd);
    }
    EXPECT_EQ(result, OpenResult::ConnectFailed);
    EXPECT_EQ(error, ETIMEDOUT);
    for (int fd : queued) ::close(fd);
    ::close(server);
}

TEST(DeviceLinkOpen, UnreachableEndpointsFailToConnect) {
    DeviceLink link;
    EXPECT_EQ(link.open({"VQ", "/dev/no-such-vq-tty"}), OpenResult::ConnectFailed);
    EXPECT_EQ(link.lastConnectError(), ENOENT);
    EXPECT_EQ(link.open({"VQ", "/dev/null"}), OpenResult::ConnectFailed);  // not a terminal
    EXPECT_EQ(link.lastConnectError(), ENOTTY);
    EXPECT_EQ(link.open({"VQ", "tcp:no-such-host.invalid:5000"}), OpenResult::ConnectFailed);
    EXPECT_FALSE(link.isOpen());
}

// A pseudo-terminal whose slave the link opens by name; the test holds the master.
class DeviceLinkPty : public ::testing::Test {
protected:
    void SetUp() override {
        int slave = -1;
        char name[128];
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        ::close(slave);
        path = name;
    }
    void TearDown() override {
        if (master >= 0) ::close(master);
    }
    int master = -1;
    std::string path;
};

TEST_F(DeviceLinkPty, OpensRawAndExclusive) {
    DeviceLink link;
    ASSERT_EQ(link.open({"VQ", path}), OpenResult::Ok);

    // A fresh terminal would turn CR into LF, echo, and hold bytes back until a line end.
    WriteAll(master, std::string("#\r\x7f\x03", 4));
    uint8_t reply[4] = {};
    EXPECT_EQ(link.exchange(Bytes("#A\n"), 3, reply, 4, Bytes("#"), 1, 1000), 4);
    EXPECT_EQ(Text(reply, 4), std::string("#\r\x7f\x03", 4));
    EXPECT_EQ(ReadSome(master, 3), "#A\n");
    EXPECT_EQ(link.exchange(nullptr, 0, reply, 1, nullptr, 0, 0), Failed(ExchangeFailure::Timeout));  // no echo

    DeviceLink second;
    EXPECT_EQ(second.open({"VQ", path}), OpenResult::ConnectFailed);
    EXPECT_NE(second.lastConnectError(), 0);
    link.close();
    EXPECT_EQ(second.open({"VQ", path}), OpenResult::Ok);
}

TEST_F(DeviceLinkPty, HangUpIsLinkClosed) {
    DeviceLink link;
    ASSERT_EQ(link.open({"VQ", path}), OpenResult::Ok);
    WriteAll(master, "#0");
    ::close(master);
    master = -1;
    uint8_t reply[6] = {};
    EXPECT_EQ(link.exchange(nullptr, 0, reply, 6, Bytes("#"), 1, 1000), Failed(ExchangeFailure::Closed));
}

// The open results and exchange failures keep the numbers the link's callers and vqtool print,
// each with its words; every other number has none, so a renumbering fails here.
TEST(LinkCodes, KeepTheirNumbersAndWords) {
    test::ExpectCodeTable<OpenResult>({{OpenResult::Ok, 0, "connected"},
                                       {OpenResult::StartupFailed, 1, "the link could not start"},
                                       {OpenResult::NoSocket, 2, "no socket or descriptor could be made"},
                                       {OpenResult::ConnectFailed, 3, "the connection failed"},
                                       {OpenResult::NotFound, 4, "no such device in the BlueZ list"},
                                       {OpenResult::Cancelled, 5, "the attempts were stopped"}},
                                      OpenResultText, -5, 20, "it could not be opened");

    // A failure compares with the result the exchange returns for it.
    test::ExpectCodeTable<ExchangeFailure>({{ExchangeFailure::SocketError, -2, "socket error"},
                                            {ExchangeFailure::Timeout, -3, "no reply in time"},
                                            {ExchangeFailure::WrongPrefix, -4, "a reply that does not begin as it should"},
                                            {ExchangeFailure::Closed, -5, "the VQ closed the connection"}},
                                           [](ExchangeFailure f) { return ExchangeResultText(Failed(f)); }, -10, -1,
                                           "unknown exchange result");
    EXPECT_TRUE(-3 == ExchangeFailure::Timeout);
    EXPECT_TRUE(-4 != ExchangeFailure::Timeout);
    // What an exchange that succeeded returns: nothing asked, the reply to "?", a whole reply.
    EXPECT_EQ(ExchangeResultText(0), "done");
    EXPECT_EQ(ExchangeResultText(1), "the reply to \"?\"");
    EXPECT_EQ(ExchangeResultText(15), "a whole reply of 15 bytes");
}

}  // namespace
}  // namespace vq
