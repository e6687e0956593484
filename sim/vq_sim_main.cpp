// vq-sim: the simulated VQ served on a TCP port of this machine or on a pseudo-terminal, so
// the program (and anyone without a VQ) can talk to it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app_env/about.h"
#include "sim/simulator.h"

namespace {

using vq::sim::ServeEnd;
using vq::sim::SimConfig;
using vq::sim::VqDevice;

// Turns the command line into a SimConfig, builds one VqDevice from it and lets that device serve
// TCP connections or a pseudo-terminal until a signal stops it. main checks the arguments first,
// then makes the wake pipe, the device and the signal handlers in that order, because the handler
// uses the other two. serveTcp and servePty loop around device.serve() and decide from the
// returned ServeEnd whether to serve again. The pipe lets a signal end the waits that happen
// outside serve(). The exit status is 0 for a stop or a help text, 1 for a system failure and 2
// for bad arguments.
const char kUsage[] =
    "Usage: vq-sim (--listen tcp:HOST:PORT | --pty) [options]\n"
    "\n"
    "A simulated VQ. With --listen it serves TCP connections one after another and prints\n"
    "\"listening on tcp:HOST:PORT\" (port 0 picks a free one); with --pty it opens a\n"
    "pseudo-terminal and prints \"pty PATH\". Ends on SIGINT or SIGTERM.\n"
    "\n"
    "Device:\n"
    "  --count N             stored results, 0..62 (default 12)\n"
    "  --meas FILE           memory from a .meas file (the count becomes its slot count)\n"
    "  --seed S              seed of the generated results (default 1)\n"
    "  --firmware TEXT       firmware version, 4 characters (default 4.73); also\n"
    "                        --version TEXT, as older scripts spell it\n"
    "  --auto-off MIN        automatic switch-off minutes (default 5)\n"
    "  --printer HEX12       printer address, 12 hex digits\n"
    "  --bootloader          start in the boot loader, waiting for firmware\n"
    "  --prompt-ms MS        boot loader's \"?\" interval (default 500)\n"
    "  --sample-ms MS        live sample interval (default 10)\n"
    "  --samples N           samples per live measurement (default 300)\n"
    "  --live-start-ms MS    pause before the first live measurement (default 500)\n"
    "  --live-pause-ms MS    pause between live measurements (default 2000)\n"
    "  --live-count N        measurements per \"#ME\"; 0 = until another command (default 0)\n"
    "  --restart-ms MS       pty only: silence after switch-off or restart (default 2000)\n"
    "\n"
    "Faults:\n"
    "  --bandwidth BPS       cap everything written to BPS bytes per second\n"
    "  --fault-only KEY      faults only on replies of KEY (\"?\", \"#MO\", \"#ME\", \"block\", ...)\n"
    "  --fault-from N        faults from the Nth exchange on (default 1)\n"
    "  --delay MS            delay each reply\n"
    "  --drop                drop the replies\n"
    "  --split N             write each reply in N pieces ...\n"
    "  --split-gap MS        ... this far apart\n"
    "  --corrupt             corrupt the first byte of each reply\n"
    "  --stray K             K stray bytes before the \"!\" of a link check\n"
    "  --close-after N       close the link once N bytes were written in all\n"
    "  --ignore PREFIX       receive commands that begin with PREFIX but neither answer nor obey\n"
    "  --extra-at N          N extra \"@\" after the boot loader's answer to \"w\"\n"
    "  --refuse-block N      the boot loader refuses the Nth firmware block (answers \"E\")\n"
    "  --help                this text\n"
    "  --version             the program's version\n";

// A signal handler receives only the signal number, so the device has to be reachable through a
// global. It is null until the device exists and again once serving is over, which is why the
// handler tests it.
VqDevice* gDevice = nullptr;
// Read end first, write end second. Nothing here takes the byte out again, so after the first
// signal the read end stays readable and every later poll of it reports the stop at once.
int gWake[2] = {-1, -1};

// Two steps for two places the program may be in: stop() is for a serve() in progress, the byte in
// the pipe for the loops that wait between links.
void onSignal(int) {
    if (gDevice) gDevice->stop();
    const char byte = 1;
    // The byte's value has no meaning. The write end is non-blocking, so a full pipe cannot hang
    // the handler, and the failed write loses nothing because a full pipe is already readable. The
    // unused result only satisfies the compiler.
    [[maybe_unused]] ssize_t n = ::write(gWake[1], &byte, 1);
}

// Doubles as a sleep that a signal cuts short. It leaves the byte in the pipe, so once it has
// returned true it will do so again. An error from poll, such as EINTR, counts as no stop yet; the
// next call then finds the byte.
bool stopRequested(int ms) {
    pollfd p{gWake[0], POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

// Accepts the text only when all of it is one decimal number within lo..hi, both included. On
// failure out keeps its old value.
bool parseInt(const char* text, long long lo, long long hi, long long& out) {
    char* end = nullptr;
    // On overflow strtoll returns a clamped value and reports the problem through errno alone,
    // which it does not reset on success. Without this line an older error would reject a good
    // number.
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    // end == text catches an empty text or one without digits, *end catches a tail as in "12x",
    // and the bounds come last: for 0..62, "62" passes and "63" fails.
    if (errno != 0 || end == text || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Returns the exit status, so that main can print the message and leave in one statement.
int badArgs(const std::string& message) {
    std::fprintf(stderr, "vq-sim: %s\n(try vq-sim --help)\n", message.c_str());
    return 2;
}

// With no default label the compiler can warn when ServeEnd gains a value that has no words here.
// The return after the switch covers a value outside the enumeration.
const char* endName(ServeEnd end) {
    switch (end) {
    case ServeEnd::PeerClosed: return "peer closed";
    case ServeEnd::PoweredOff: return "switched off";
    case ServeEnd::Restarted: return "restarted after programming";
    case ServeEnd::FaultClose: return "closed by fault";
    case ServeEnd::Stopped: return "stopped";
    }
    return "";
}

// Serves one connection at a time with the same device, so whatever state the device keeps carries
// over from one client to the next. The result becomes the exit status of the program.
int serveTcp(VqDevice& device, const std::string& host, int port) {
    in_addr address{};
    // inet_pton reads dotted IPv4 addresses and looks up no names, so "localhost" is translated by
    // hand.
    if (::inet_pton(AF_INET, host == "localhost" ? "127.0.0.1" : host.c_str(), &address) != 1) {
        return badArgs("not an IPv4 address: " + host);
    }
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // SO_REUSEADDR lets a restarted simulator bind its port again while connections of the
    // previous run are still in TIME_WAIT.
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr = address;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        ::listen(listener, 4) != 0) {
        std::fprintf(stderr, "vq-sim: cannot listen on %s:%d: %s\n", host.c_str(), port, std::strerror(errno));
        return 1;
    }
    // Replaces the requested port in sa by the one really bound. With tcp:localhost:0 the line
    // printed below therefore shows the port the system picked, not 0.
    socklen_t length = sizeof sa;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &length);
    std::printf("listening on tcp:%s:%d\n", host.c_str(), ntohs(sa.sin_port));
    // stdout is fully buffered when it goes to a pipe, so a script waiting for this line would not
    // see it without the flush.
    std::fflush(stdout);

    for (;;) {
        pollfd p[2] = {{listener, POLLIN, 0}, {gWake[0], POLLIN, 0}};
        // A signal makes poll fail with EINTR and leaves both revents at 0. The two tests below
        // then fall through to another round, where the byte from the handler is found.
        if (::poll(p, 2, -1) < 0 && errno != EINTR) break;
        // Tested before the listener, so that a client waiting at the moment of the stop is not
        // served any more.
        if (p[1].revents & POLLIN) break;
        if (!(p[0].revents & POLLIN)) continue;
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        // The client may have gone between poll and accept, so a failed accept costs this one
        // connection and not the listener.
        if (connection < 0) continue;
        // The device outlives the connections, so one that switched off during an earlier link
        // would still be off here.
        if (device.poweredOff()) device.powerOn();  // the user switched it on again
        std::fprintf(stderr, "vq-sim: connected\n");
        // Blocks until the link ends. Clients that arrive meanwhile wait in the listen queue,
        // since accept is not reached before then.
        const ServeEnd end = device.serve(connection);
        ::close(connection);
        std::fprintf(stderr, "vq-sim: link ended: %s\n", endName(end));
        // Any other end, a closing by fault included, leads back to the wait for the next client.
        if (end == ServeEnd::Stopped) break;
    }
    ::close(listener);
    return 0;
}

// One master descriptor is used for the whole run while peers open and close the slave side.
// restartMs is how long the line stays silent after an end other than a peer leaving or a stop.
int servePty(VqDevice& device, int restartMs) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        std::fprintf(stderr, "vq-sim: cannot open a pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    // ptsname may return null, and its result lies in a static buffer that a later call
    // overwrites, hence the copy.
    const char* name = ::ptsname(master);
    const std::string slavePath = name ? name : "";
    // Raw on both sides: no line editing, no echo, every byte as it is.
    termios tio{};
    if (::tcgetattr(master, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(master, TCSANOW, &tio);
    }
    // Opened just long enough to set its mode. If this descriptor stayed open, the master would
    // not see a hang-up when the last peer closes the slave. O_NOCTTY keeps the slave from
    // becoming the controlling terminal of this process.
    const int slave = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave >= 0) {
        if (::tcgetattr(slave, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(slave, TCSANOW, &tio);
        }
        ::close(slave);
    }
    // Printed after the mode is set, so that a script which opens the path as soon as it reads
    // this line already finds a raw terminal.
    std::printf("pty %s\n", slavePath.c_str());
    std::fflush(stdout);

    for (;;) {
        const ServeEnd end = device.serve(master);
        if (end == ServeEnd::Stopped) break;
        // This end repeats for as long as nobody has the slave open. The pause keeps the loop from
        // spinning, and the end is not logged because the message would then come about ten times
        // a second.
        if (end == ServeEnd::PeerClosed) {
            // No slave open (EIO, hang-up): wait for the next peer.
            if (stopRequested(100)) break;
            continue;
        }
        std::fprintf(stderr, "vq-sim: link ended: %s\n", endName(end));
        // Nothing calls serve() during this wait, so the peer gets no answer, as from a device
        // that is off or starting up. A signal ends the wait early.
        if (stopRequested(restartMs)) break;
        if (device.poweredOff()) device.powerOn();
    }
    ::close(master);
    return 0;
}

}  // namespace

// Reads the options in one pass and leaves at the first bad one. When an option that sets a value
// is given twice, the later one wins.
int main(int argc, char** argv) {
    SimConfig config;
    std::string listen;
    bool pty = false;
    // long long because number() stores through that type. The option is limited to 600000, so the
    // cast to int at the call of servePty loses nothing.
    long long restartMs = 2000;
    std::string printer;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the value of the current option. It moves the loop's own i,
        // so the value is not looked at again as an option. It returns false when the option
        // stands last.
        auto value = [&](const char*& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        // On failure i may already have moved past the value, which does not matter because the
        // callers leave main at once.
        auto number = [&](long long lo, long long hi, long long& out) {
            const char* text = nullptr;
            return value(text) && parseInt(text, lo, hi, out);
        };
        long long n = 0;
        const char* text = nullptr;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--listen") {
            if (!value(text)) return badArgs("--listen needs tcp:HOST:PORT");
            listen = text;
        } else if (arg == "--pty") {
            pty = true;
        } else if (arg == "--count") {
            if (!number(0, 62, n)) return badArgs("--count needs a number 0..62");
            config.storedCount = static_cast<int>(n);
        } else if (arg == "--meas") {
            if (!value(text)) return badArgs("--meas needs a file");
            // Only the name is kept here. Whether the file can be read is checked after the loop,
            // so wrong arguments are reported first.
            config.measFile = text;
        } else if (arg == "--seed") {
            // The upper bound is the largest 32-bit value, so the cast to unsigned below drops no
            // bits.
            if (!number(0, 0xFFFFFFFFLL, n)) return badArgs("--seed needs a number");
            config.seed = static_cast<unsigned>(n);
        } else if (arg == "--version" && (i + 1 >= argc || argv[i + 1][0] == '-')) {
            // "--version" has two meanings, and this branch must come before the firmware one.
            // Alone or followed by something that begins with "-", it prints the program's
            // version; "--version 4.73" goes on to the next branch and sets the firmware text.
            std::printf("vq-sim %s\n", vq::kProgramVersion);
            return 0;
        } else if (arg == "--firmware" || arg == "--version") {
            // The message uses arg, so it names the option in the spelling the user typed.
            if (!value(text) || std::strlen(text) != 4) return badArgs(arg + " needs 4 characters");
            config.version = text;
        } else if (arg == "--auto-off") {
            if (!number(0, 0xFFFF, n)) return badArgs("--auto-off needs minutes 0..65535");
            config.autoOffMinutes = static_cast<int>(n);
        } else if (arg == "--printer") {
            if (!value(text)) return badArgs("--printer needs 12 hex digits");
            printer = text;
            // Both tests are needed: the length alone would let other characters through, the
            // character set alone a shorter or longer address. The digits keep the case in which
            // they were typed.
            if (printer.size() != 12 || printer.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                return badArgs("--printer needs 12 hex digits");
            config.printerAddress = printer;
        } else if (arg == "--bootloader") {
            config.startInBootLoader = true;
        } else if (arg == "--prompt-ms") {
            if (!number(1, 60000, n)) return badArgs("--prompt-ms needs 1..60000");
            config.bootPromptIntervalMs = static_cast<int>(n);
        } else if (arg == "--sample-ms") {
            if (!number(1, 60000, n)) return badArgs("--sample-ms needs 1..60000");
            config.sampleIntervalMs = static_cast<int>(n);
        } else if (arg == "--samples") {
            if (!number(0, 1000000, n)) return badArgs("--samples needs a number");
            config.samplesPerMeasurement = static_cast<int>(n);
        } else if (arg == "--live-start-ms") {
            if (!number(0, 600000, n)) return badArgs("--live-start-ms needs 0..600000");
            config.liveStartDelayMs = static_cast<int>(n);
        } else if (arg == "--live-pause-ms") {
            if (!number(0, 600000, n)) return badArgs("--live-pause-ms needs 0..600000");
            config.livePauseMs = static_cast<int>(n);
        } else if (arg == "--live-count") {
            if (!number(0, 1000000, n)) return badArgs("--live-count needs a number");
            config.liveMeasurements = static_cast<int>(n);
        } else if (arg == "--restart-ms") {
            if (!number(0, 600000, n)) return badArgs("--restart-ms needs 0..600000");
            restartMs = n;
        } else if (arg == "--bandwidth") {
            if (!number(0, 1000000000, n)) return badArgs("--bandwidth needs bytes per second");
            config.bandwidthBytesPerSecond = static_cast<int>(n);
        } else if (arg == "--fault-only") {
            if (!value(text)) return badArgs("--fault-only needs a key");
            config.faults.onlyCommand = text;
        } else if (arg == "--fault-from") {
            if (!number(1, 1000000000, n)) return badArgs("--fault-from needs a number from 1");
            config.faults.fromExchange = static_cast<int>(n);
        } else if (arg == "--delay") {
            if (!number(0, 600000, n)) return badArgs("--delay needs 0..600000 ms");
            config.faults.delayMs = static_cast<int>(n);
        } else if (arg == "--drop") {
            config.faults.dropReply = true;
        } else if (arg == "--split") {
            // One piece would be no split at all, so the range starts at 2.
            if (!number(2, 100000, n)) return badArgs("--split needs 2 pieces or more");
            config.faults.splitPieces = static_cast<int>(n);
        } else if (arg == "--split-gap") {
            if (!number(0, 600000, n)) return badArgs("--split-gap needs 0..600000 ms");
            config.faults.splitGapMs = static_cast<int>(n);
        } else if (arg == "--corrupt") {
            config.faults.corruptFirstByte = true;
        } else if (arg == "--stray") {
            if (!number(0, 100000, n)) return badArgs("--stray needs a number");
            config.faults.strayBytes = static_cast<int>(n);
        } else if (arg == "--ignore") {
            if (!value(text)) return badArgs("--ignore needs a command prefix");
            config.faults.ignoreCommand = text;
        } else if (arg == "--extra-at") {
            if (!number(0, 1000, n)) return badArgs("--extra-at needs 0..1000");
            config.faults.extraAtAfterW = static_cast<int>(n);
        } else if (arg == "--refuse-block") {
            if (!number(1, 1000000, n)) return badArgs("--refuse-block needs a block number from 1");
            config.faults.refuseBlock = static_cast<int>(n);
        } else if (arg == "--close-after") {
            if (!number(0, 1LL << 50, n)) return badArgs("--close-after needs a byte count");
            // Stored without a cast, since the permitted count goes up to 2^50 and would not fit
            // an int.
            config.faults.closeAfterBytes = n;
        } else {
            return badArgs("unknown argument: " + arg);
        }
    }

    std::string host;
    int port = 0;
    if (!listen.empty()) {
        // The last colon separates the port, so anything before it belongs to the host.
        const std::size_t colon = listen.rfind(':');
        long long p = 0;
        if (listen.compare(0, 4, "tcp:") != 0 || colon == std::string::npos || colon <= 4 ||
            !parseInt(listen.c_str() + colon + 1, 0, 65535, p)) {
            return badArgs("--listen needs tcp:HOST:PORT, not " + listen);
        }
        host = listen.substr(4, colon - 4);
        port = static_cast<int>(p);
    }
    // Equal sides mean that both ways were given (true, true) or neither (false, false). An empty
    // --listen value counts as not given.
    if (pty == !listen.empty()) return badArgs("give exactly one of --listen and --pty");
    if (!config.measFile.empty() && ::access(config.measFile.c_str(), R_OK) != 0) {
        std::fprintf(stderr, "vq-sim: cannot read %s\n", config.measFile.c_str());
        return 1;
    }

    // Has to come before the handlers are installed, because they write to this pipe. Non-blocking
    // is for the handler, close-on-exec keeps both ends out of any program started from here.
    if (::pipe2(gWake, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
    VqDevice device(config);
    // Set before sigaction, so that the first signal handled already finds the device.
    gDevice = &device;
    // The flags stay 0, without SA_RESTART, so a blocking call interrupted by a signal returns
    // with EINTR. SIGPIPE is ignored below so that writing to a link the peer has closed gives an
    // error instead of ending the process.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    ::sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    const int rc = pty ? servePty(device, static_cast<int>(restartMs)) : serveTcp(device, host, port);
    // Cleared while the device still exists. A signal that comes during the return from main then
    // does not reach a destroyed object.
    gDevice = nullptr;
    return rc;
}
