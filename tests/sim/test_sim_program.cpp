// The vq-sim program: it starts on TCP and on a pseudo-terminal, answers, takes its options,
// refuses bad arguments and ends on SIGTERM.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "sim/raw_peer.h"

namespace vq::sim {
namespace {

// Runs the built simulator as a child process and uses it from outside: options go in, the first
// output line names the port or terminal, and a RawPeer then talks to it there. Program owns the
// child and the read end of its output pipe. The first line must be read before connecting, since
// the address is not known earlier, and end collects the exit status. A child that is still
// running when its Program goes out of scope is killed.
const std::string kProgram = std::string(VQ_BINARY_DIR) + "/sim/vq-sim";

// A running vq-sim with its standard output on a pipe.
class Program {
public:
    // The arguments are taken by value because execv wants pointers to mutable characters, which
    // data() gives for strings owned here. If pipe fails, both members stay at -1 and the
    // destructor does nothing.
    explicit Program(std::vector<std::string> args) {
        int out[2];
        if (::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            // Standard error is discarded, so only standard output can be tested.
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            std::vector<char*> argv{const_cast<char*>(kProgram.c_str())};
            for (auto& a : args) argv.push_back(a.data());
            // execv finds the end of the list by this null pointer. It returns only on failure,
            // and _exit then ends the child without running the exit handlers it inherited from
            // the test process.
            argv.push_back(nullptr);
            ::execv(kProgram.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // The parent has just closed its own write end; were it still open, allOutput would never
        // see the end of the output.
        out_ = out[0];
    }
    ~Program() {
        // The guard matters: after end has collected the child pid_ is -1, and kill(-1) would
        // signal every process the user may signal.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    // The first line of standard output, or "" when none comes within 5 s.
    std::string firstLine() {
        std::string line;
        char c;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{out_, POLLIN, 0};
            // Waiting in slices of 100 ms lets the loop look at the deadline even when no output
            // comes.
            if (::poll(&p, 1, 100) <= 0) continue;
            // Reading single bytes leaves whatever follows the newline in the pipe. If the output
            // ends before a newline, the partial line is dropped and "" returned.
            if (::read(out_, &c, 1) != 1) break;
            if (c == '\n') return line;
            line += c;
        }
        return "";
    }
    // Blocks until the child closes its output, so it suits only a run that ends by itself, such
    // as "--help".
    std::string allOutput() {
        std::string text;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(out_, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }
    // The exit status after `signal` (0 = just wait), or -1 when it does not end within 5 s.
    int end(int signal) {
        if (signal) ::kill(pid_, signal);
        // 500 tries with 10 ms between them make up the 5 s.
        for (int i = 0; i < 500; ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                // The process id may be reused once the child is collected, so the destructor must
                // not signal it.
                pid_ = -1;
                // Death by a signal is reported as 128 plus its number, so SIGKILL, 9, gives 137
                // and cannot pass for a normal 0.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            ::usleep(10000);
        }
        // pid_ is kept, so the destructor still kills the child.
        return -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

int connectTcp(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST(SimProgram, ListensOnTcpAndServesConnectionsOneAfterAnother) {
    // Port 0 lets the system pick a free port; the real one is read from the first line.
    Program sim({"--listen", "tcp:127.0.0.1:0", "--count", "7", "--version", "9.99"});
    const std::string line = sim.firstLine();
    const std::string prefix = "listening on tcp:127.0.0.1:";
    ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
    const int port = std::stoi(line.substr(prefix.size()));
    ASSERT_GT(port, 0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        RawPeer peer(connectTcp(port));
        ASSERT_GE(peer.fd(), 0);
        ASSERT_TRUE(peer.send("?#MQ\r#PV\r"));
        // Three replies in the order of the requests: 1 + 5 + 5 = 11 bytes.
        EXPECT_EQ(peer.read(11), "!#0007#9.99");
    }
    // Switched off, the link closes; the next connection finds it switched on again.
    {
        RawPeer peer(connectTcp(port));
        ASSERT_TRUE(peer.send("AT+RST\r"));
        EXPECT_TRUE(peer.closedWithin(3000));
    }
    RawPeer peer(connectTcp(port));
    ASSERT_TRUE(peer.send("?"));
    EXPECT_EQ(peer.read(1), "!");
    EXPECT_EQ(sim.end(SIGTERM), 0);
}

TEST(SimProgram, ServesAPseudoTerminalAcrossPeers) {
    Program sim({"--pty", "--bootloader", "--prompt-ms", "50", "--restart-ms", "100"});
    const std::string line = sim.firstLine();
    ASSERT_EQ(line.compare(0, 4, "pty "), 0) << line;
    const std::string path = line.substr(4);
    {
        // A plain open, no terminal settings of our own: the device side made it raw.
        RawPeer peer(::open(path.c_str(), O_RDWR | O_NOCTTY));
        ASSERT_GE(peer.fd(), 0);
        EXPECT_EQ(peer.read(1), "?") << "the boot loader waits";
        ASSERT_TRUE(peer.send("uw"));
        std::string got;
        for (int i = 0; i < 50 && got.find('@') == std::string::npos; ++i) got += peer.read(1, 200);
        EXPECT_NE(got.find('@'), std::string::npos);
        ASSERT_TRUE(peer.send(std::string(1, '\0')));  // restarts into the program
    }
    ::usleep(200000);
    RawPeer peer(::open(path.c_str(), O_RDWR | O_NOCTTY));
    ASSERT_GE(peer.fd(), 0);
    // Within the restart pause the device is silent; then it answers the link check.
    std::string got;
    // A "?" sent during the restart pause is lost, so it is repeated, up to 40 times with 200 ms
    // each. Searching for "!" tolerates other bytes around it.
    for (int i = 0; i < 40 && got.find('!') == std::string::npos; ++i) {
        ASSERT_TRUE(peer.send("?"));
        got += peer.read(1, 200);
    }
    EXPECT_NE(got.find('!'), std::string::npos);
    EXPECT_EQ(sim.end(SIGINT), 0);
}

TEST(SimProgram, HelpAndBadArguments) {
    {
        Program sim({"--help"});
        const std::string text = sim.allOutput();
        EXPECT_NE(text.find("--listen tcp:HOST:PORT"), std::string::npos);
        EXPECT_NE(text.find("--close-after"), std::string::npos);
        // 0 sends no signal, so the program has to end by itself.
        EXPECT_EQ(sim.end(0), 0);
    }
    // In turn: no mode, both modes, no "tcp:", a port above 65535, a count above 62, a missing
    // value, a version and an address that are too short, an unreadable file and an unknown
    // option.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--pty", "--listen", "tcp:127.0.0.1:0"},
        {"--listen", "127.0.0.1:80"},
        {"--listen", "tcp:127.0.0.1:99999"},
        {"--pty", "--count", "63"},
        {"--pty", "--count"},
        {"--pty", "--version", "4.7"},
        {"--pty", "--printer", "12345"},
        {"--pty", "--meas", "/nonexistent/x.meas"},
        {"--pty", "--frobnicate"},
    };
    for (const auto& args : bad) {
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        SCOPED_TRACE(joined);
        Program sim(args);
        const int status = sim.end(0);
        EXPECT_NE(status, 0);
        // -1 means still running after 5 s, which the check against 0 alone would take for a
        // refusal.
        EXPECT_NE(status, -1);
    }
}

}  // namespace
}  // namespace vq::sim
