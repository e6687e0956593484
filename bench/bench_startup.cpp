// The start of vq-service until its window is mapped, against an empty QMainWindow.
//
// Runs under an X server (scripts/bench starts Xvfb). Each launch forks the program in a working
// folder of its own and waits for the X server's MapNotify of its first top-level window; the
// event is delivered as it happens, not polled. The program and the empty window are launched
// alternately, one warm-up launch each and then seven timed ones. vq-service runs without a
// session bus, as on a desktop that has none; the empty window is told that no bus can be
// reached, so it spends nothing looking for one. After each launch has ended, any process it left
// behind (found by a mark in the environment every child inherits) is counted and ended.
// Prints min / median / max of each, ratio = median program ÷ median empty window, goal at most
// 1.8. Exits non-zero when a window was not mapped within 20 s, never because of the ratio.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 7;
constexpr double kGoal = 1.8;
constexpr int kMapLimitMs = 20000;

// The program's working files, copied into a scratch folder it starts in.
fs::path MakeWorkFolder() {
    char pattern[] = "/tmp/bench_startup_XXXXXX";
    const fs::path folder = mkdtemp(pattern);
    const fs::path source(VQ_SOURCE_DIR);
    fs::copy(source / "languages", folder / "languages", fs::copy_options::recursive);
    fs::create_directories(folder / "resources");
    for (const char* name : {"settings.container", "container.key"})
        fs::copy_file(source / "resources" / name, folder / "resources" / name);
    return folder;
}

// Processes whose environment holds `mark`, other than this one.
std::vector<pid_t> MarkedProcesses(const std::string& mark) {
    std::vector<pid_t> found;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = std::stoi(name);
        if (pid == getpid()) continue;
        std::ifstream environ(entry.path() / "environ", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
        if (text.find(mark) != std::string::npos) found.push_back(pid);
    }
    return found;
}

std::string CommandOf(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

struct Launch {
    double ms = -1;  // fork to MapNotify; -1 when no window was mapped in time
    int leftBehind = 0;
};

// `busAddress` null: the launch finds no session bus; else the address it is given.
Launch LaunchOnce(xcb_connection_t* x, const std::string& program, const fs::path& folder, int serial,
                  const char* busAddress) {
    const std::string mark = "VQ_BENCH_STARTUP_RUN=" + std::to_string(getpid()) + "-" + std::to_string(serial);
    Launch launch;
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        putenv(const_cast<char*>(mark.c_str()));
        unsetenv("XDG_RUNTIME_DIR");
        if (busAddress) setenv("DBUS_SESSION_BUS_ADDRESS", busAddress, 1);
        else unsetenv("DBUS_SESSION_BUS_ADDRESS");
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The first top-level window mapped on this (otherwise empty) X server is the child's.
    const int fd = xcb_get_file_descriptor(x);
    while (launch.ms < 0) {
        xcb_generic_event_t* event = xcb_poll_for_event(x);
        if (!event) {
            const double waited = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            if (waited > kMapLimitMs || xcb_connection_has_error(x)) break;
            fd_set in;
            FD_ZERO(&in);
            FD_SET(fd, &in);
            timeval tick{0, 50000};
            select(fd + 1, &in, nullptr, nullptr, &tick);
            continue;
        }
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY)
            launch.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        free(event);
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    // Whatever the launch started and left running.
    usleep(200000);
    for (pid_t pid : MarkedProcesses(mark)) {
        std::fprintf(stderr, "bench_startup: %s left process %d (%s) running; ending it\n", program.c_str(), pid,
                     CommandOf(pid).c_str());
        kill(pid, SIGTERM);
        ++launch.leftBehind;
    }
    return launch;
}

struct Figures {
    double min = 0, median = 0, max = 0;
};

Figures Summary(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

}  // namespace

int main() {
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "bench_startup: no X server (run it under xvfb-run)\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    const fs::path folder = MakeWorkFolder();
    const std::string program = VQ_SERVICE_PROGRAM, empty = VQ_EMPTY_WINDOW_PROGRAM;
    std::vector<double> programMs, emptyMs;
    int leftBehind = 0, serial = 0;
    bool ok = true;
    for (int run = 0; run <= kRuns && ok; ++run) {
        // The empty window is told there is no bus at all, so it pays nothing for one.
        const Launch a = LaunchOnce(x, program, folder, ++serial, nullptr);
        const Launch b = LaunchOnce(x, empty, folder, ++serial, "disabled:");
        leftBehind += a.leftBehind + b.leftBehind;
        ok = a.ms >= 0 && b.ms >= 0;
        if (ok && run > 0) {  // the first launch of each warms the page cache
            programMs.push_back(a.ms);
            emptyMs.push_back(b.ms);
        }
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    xcb_disconnect(x);
    if (!ok) {
        std::fprintf(stderr, "bench_startup: a window was not mapped within %d ms\n", kMapLimitMs);
        return 1;
    }
    const Figures p = Summary(programMs), e = Summary(emptyMs);
    std::printf("start-up to MapNotify, %d launches each: vq-service %.1f / %.1f / %.1f ms, empty QMainWindow "
                "%.1f / %.1f / %.1f ms (min / median / max), ratio %.2f (goal <= %.1f)\n",
                kRuns, p.min, p.median, p.max, e.min, e.median, e.max, p.median / e.median, kGoal);
    std::printf("processes left behind: %d (goal 0)\n", leftBehind);
    return 0;
}
