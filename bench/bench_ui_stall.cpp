// The longest stall of the window thread's event loop (offscreen) in two phases:
//  - the connection: the supervisor's first tick over a list of two absent TCP VQs (their connects
//    run into the 5 s wait) and one that answers every message 300 ms late, up to the settings
//    dialog that has read it; on the window thread this stalls for the whole ~12 s;
//  - the download window copying 62 results from the simulated VQ capped at 20 000 bytes a
//    second; about 13 s, which is how long a download on the window thread stalls it.
// A zero-interval timer runs whenever the loop is free; the longest gap between two of its runs is
// the stall; ratio = longest stall / phase time (1.0 for a phase run on the window thread).
// Goal: at most 100 ms in each phase; the program exits non-zero above it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "admin/ui/settings_dialog.h"
#include "admin/ui/download_window.h"
#include "app/main_window.h"
#include "sim/simulator.h"
#include "ui_common/prompts.h"

namespace {

constexpr int kResults = 62;
constexpr int kBandwidth = 20000;
constexpr int kLateReplyMs = 300;
constexpr double kGoalMs = 100.0;

// Notes the closing message instead of waiting for a click.
class NoPrompts : public vq::Prompts {
public:
    int shown = 0;
    void show(std::u16string_view, std::u16string_view, vq::MessageIcon) override { ++shown; }
    bool askYesNo(std::u16string_view, std::u16string_view, vq::MessageIcon) override { return false; }
    QString openFileName(QWidget*, const QString&, const QString&) override { return {}; }
    QString saveFileName(QWidget*, const QString&, const QString&) override { return {}; }
};

sockaddr_in Loopback() {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

int Listen(int backlog, int& port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = Loopback();
    ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t length = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &length);
    port = ntohs(addr.sin_port);
    ::listen(s, backlog);
    return s;
}

// A VQ switched off: its one-place accept queue is held full, so a connect waits for its time-out.
struct AbsentVq {
    AbsentVq() {
        listener = Listen(0, port);
        filler = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = Loopback();
        addr.sin_port = htons(static_cast<uint16_t>(port));
        ::connect(filler, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    }
    ~AbsentVq() {
        ::close(filler);
        ::close(listener);
    }
    int listener = -1, filler = -1, port = 0;
};

// The simulated VQ on TCP loopback, for one connection at a time.
struct LateVq {
    explicit LateVq(const vq::sim::SimConfig& config) : device(config) {
        listener = Listen(4, port);
        thread = std::thread([this] {
            for (;;) {
                const int fd = ::accept(listener, nullptr, nullptr);
                if (fd < 0) return;
                device.serve(fd);
                ::close(fd);
                if (stopped) return;
            }
        });
    }
    ~LateVq() {
        stopped = true;
        device.stop();
        ::shutdown(listener, SHUT_RDWR);
        ::close(listener);
        thread.join();
    }
    vq::sim::VqDevice device;
    int listener = -1, port = 0;
    std::atomic<bool> stopped{false};
    std::thread thread;
};

// The longest gap between two runs of a zero-interval timer while `phase` runs.
template <typename Phase>
double LongestStallMs(Phase phase, double& seconds) {
    QElapsedTimer clock;
    qint64 last = -1;
    qint64 longest = 0;
    QTimer free;
    QObject::connect(&free, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0) longest = std::max(longest, now - last);
        last = now;
    });
    free.start(0);
    clock.start();
    phase();
    seconds = clock.nsecsElapsed() / 1e9;
    return longest / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("vq-bench-ui-" + std::to_string(::getpid()));
    fs::create_directories(folder / "resources");
    fs::copy(fs::path(VQ_SOURCE_DIR) / "languages", folder / "languages", fs::copy_options::recursive);
    for (const char* name : {"settings.container", "container.key"})
        fs::copy_file(fs::path(VQ_SOURCE_DIR) / "resources" / name, folder / "resources" / name);
    fs::current_path(folder);

    vq::sim::SimConfig config;
    config.storedCount = kResults;
    config.faults.delayMs = kLateReplyMs;
    AbsentVq first, second;
    LateVq late(config);
    std::ofstream("vq_devices") << "VQ-OFF-1 = tcp:127.0.0.1:" << first.port << "\n"
                                << "VQ-OFF-2 = tcp:127.0.0.1:" << second.port << "\n"
                                << "VQ-LATE = tcp:127.0.0.1:" << late.port << "\n";

    NoPrompts prompts;
    MainWindow form(prompts);
    form.show();
    form.startupDelayTimer->stop();

    // The connection phase ends once the settings dialog has read the late VQ and is closed.
    bool settingsRead = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* settings = qobject_cast<vq::SettingsDialog*>(QApplication::activeModalWidget());
        if (settings && settings->Ready == 1) {
            settingsRead = true;
            settings->close();
        }
    });
    watch.start(20);
    double connectSeconds = 0;
    const double connectStallMs = LongestStallMs([&] { form.onSupervisorTick(); }, connectSeconds);
    watch.stop();
    form.supervisorTimer->stop();
    const bool connected = form.device.connected == 1 && settingsRead;

    // The download phase, from the same VQ at full speed.
    late.device.setFaults({});
    vq::sim::SimConfig fast;
    fast.storedCount = kResults;
    fast.bandwidthBytesPerSecond = kBandwidth;
    vq::sim::InProcessSim sim(fast);
    form.link.adopt(sim.takeClientFd(), "VQ BENCH");
    vq::DownloadWindow window(form.adminContext(), form.link);
    double downloadSeconds = 0;
    const double downloadStallMs = LongestStallMs([&] { window.exec(); }, downloadSeconds);
    const bool downloaded = window.errorCode == vq::DownloadError::None && fs::exists(window.fileName) &&
                            fs::file_size(window.fileName) == static_cast<std::uintmax_t>(kResults) * vq::kSlotSize;

    fs::current_path(fs::temp_directory_path());
    fs::remove_all(folder);
    if (!connected || !downloaded) {
        std::fprintf(stderr, "bench_ui_stall: %s failed (%s)\n",
                     connected ? "the download" : "the connection", vq::DownloadErrorText(window.errorCode));
        return 2;
    }
    std::printf("ui stall during the connection (2 absent VQs, 1 answering %d ms late, settings read): "
                "longest %.1f ms over %.1f s, ratio %.4f\n",
                kLateReplyMs, connectStallMs, connectSeconds, connectStallMs / 1000.0 / connectSeconds);
    std::printf("ui stall during a %d-result download at %d B/s: longest %.1f ms over %.1f s, ratio %.4f\n",
                kResults, kBandwidth, downloadStallMs, downloadSeconds, downloadStallMs / 1000.0 / downloadSeconds);
    std::printf("goal: at most %.0f ms in each\n", kGoalMs);
    return connectStallMs <= kGoalMs && downloadStallMs <= kGoalMs ? 0 : 1;
}
