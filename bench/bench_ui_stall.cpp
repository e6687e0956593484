// The longest stall of the window thread's event loop while the download window copies 62 results
// from the simulated VQ capped at 20 000 bytes a second (offscreen). A zero-interval timer runs
// whenever the loop is free; the longest gap between two of its runs is the stall. The download
// itself takes about 13 s, which is how long a download that runs on the window thread stalls it:
// ratio = longest stall / download time (1.0 for that design). Goal: a stall of at most 100 ms;
// the program exits non-zero above it.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "admin/ui/tform5.h"
#include "ui_common/prompts.h"
#include "app/tform1.h"
#include "sim/simulator.h"

namespace {

constexpr int kResults = 62;
constexpr int kBandwidth = 20000;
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

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("vq-bench-ui-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::current_path(folder);

    vq::sim::SimConfig config;
    config.storedCount = kResults;
    config.bandwidthBytesPerSecond = kBandwidth;
    vq::sim::InProcessSim sim(config);
    NoPrompts prompts;
    TForm1 form(prompts);
    form.Timer3->stop();
    form.link.adopt(sim.takeClientFd(), "VQ BENCH");

    vq::TForm5 window(form, form.link);
    QElapsedTimer clock;
    qint64 last = -1;
    qint64 longest = 0;
    QTimer free;
    QObject::connect(&free, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0 && window.Tag == 0 && window.errorCode == 0) longest = std::max(longest, now - last);
        last = now;
    });
    free.start(0);
    clock.start();
    window.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    free.stop();

    const bool ok = window.errorCode == 0 && fs::exists(window.fileName) &&
                    fs::file_size(window.fileName) == static_cast<std::uintmax_t>(kResults) * vq::kSlotSize;
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(folder);
    if (!ok) {
        std::fprintf(stderr, "bench_ui_stall: the download failed (error %d)\n", window.errorCode);
        return 2;
    }
    const double stallMs = longest / 1e6;
    std::printf("ui stall during a %d-result download at %d B/s: longest %.1f ms over %.1f s, ratio %.4f "
                "(goal: at most %.0f ms)\n",
                kResults, kBandwidth, stallMs, seconds, stallMs / 1000.0 / seconds, kGoalMs);
    return stallMs <= kGoalMs ? 0 : 1;
}
