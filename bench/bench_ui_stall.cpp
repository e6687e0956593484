// The longest stall of the window thread's event loop (offscreen) in five phases:
//  - the connection: the supervisor's first tick over a list of two absent TCP VQs (their connects
//    run into the 5 s wait) and one that answers every message 300 ms late, up to the settings
//    dialog that has read it; on the window thread this stalls for the whole ~12 s;
//  - the download window copying 62 results from the simulated VQ capped at 20 000 bytes a
//    second; about 13 s, which is how long a download on the window thread stalls it;
//  - opening a set of 100 000 results from the main window (read and rated on a worker);
//  - a VQ that stops answering "?": the supervisor's ticks each second through the three failed
//    link checks (16 read waits of 99 ms each) to the fall-back to local work; a check on the
//    window thread stalls it 1.6 s a tick;
//  - writing the data sheet (the print command, no printer: a PDF) and the test report's PDF of
//    1 000 results with charts from their windows; a few seconds each.
// A zero-interval timer runs whenever the loop is free; the longest gap between two of its runs (or
// between the phase's start or end and the nearest run) is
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
#include <optional>
#include <string>
#include <thread>

#include "admin/ui/settings_dialog.h"
#include "admin/ui/download_window.h"
#include "app/main_window.h"
#include "app/results_grid.h"
#include "measure/set_file.h"
#include "print/ui/print_state.h"
#include "print/ui/test_report_window.h"
#include <QCheckBox>
#include <QPrinter>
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
    QString openFileName(QWidget*, const QString&, const QString&) override { return open; }
    QString saveFileName(QWidget*, const QString&, const QString&) override { return saveAs; }
    QString saveAs;  // the file a save dialog answers with (none: cancelled)
    QString open;    // the file the open dialog answers with (none: cancelled)
};

// A set file of `n` results, each with a rising curve on both channels.
bool WriteSetFile(const std::string& path, int n) {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < n; ++i) {
        vq::MeasurementRecord r;
        r.number = static_cast<uint16_t>(i + 1);
        r.channel1 = {150, static_cast<int16_t>(i % 7 == 0 ? 290 : 480), 150, 200, 650, 350, 500};
        r.channel2 = {152, 478, 148, 202, 648, 352, 498};
        r.rate = 600;
        r.limping = 12;
        r.day = 3;
        r.month = 4;
        r.year = 24;
        r.minute = static_cast<uint8_t>(i % 60);
        vq::RecordSlot slot{};
        vq::PackRecord(r, slot.data());
        for (std::size_t k = 0; k < vq::kCurvePairs; ++k) {
            const int rise = static_cast<int>(std::min<std::size_t>(k, 120)) * 6 + (i % 5) * 3;
            uint8_t* p = slot.data() + vq::kCurveOffset + 4 * k;
            const uint16_t c1 = static_cast<uint16_t>(100 + rise), c2 = static_cast<uint16_t>(90 + rise * 9 / 10);
            p[0] = c1 & 0xFF;
            p[1] = c1 >> 8;
            p[2] = c2 & 0xFF;
            p[3] = c2 >> 8;
        }
        out.write(reinterpret_cast<const char*>(slot.data()), static_cast<std::streamsize>(slot.size()));
    }
    return static_cast<bool>(out);
}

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

// Runs the event loop until `done`, at most `limitMs`.
template <typename Done>
bool RunUntil(Done done, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// The longest gap between two runs of a zero-interval timer while `phase` runs.
template <typename Phase>
double LongestStallMs(Phase phase, double& seconds) {
    // The phase's start and end count as runs: work before the loop is first free, or after it
    // was last, stalls the window as much as work in between.
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer free;
    QObject::connect(&free, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    free.start(0);
    clock.start();
    phase();
    const qint64 end = clock.nsecsElapsed();
    longest = std::max(longest, end - last);
    seconds = end / 1e9;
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
    const double connectStallMs = LongestStallMs([&] {
        form.onSupervisorTick();
        RunUntil([&] { return form.supervisor().started() && form.linkSettled(); }, 60000);
    }, connectSeconds);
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
    form.session().waitUntilIdle(5000);
    vq::DownloadWindow window(form.adminContext(), form.link);
    double downloadSeconds = 0;
    const double downloadStallMs = LongestStallMs([&] { window.exec(); }, downloadSeconds);
    const bool downloaded = window.errorCode == vq::DownloadError::None && fs::exists(window.fileName) &&
                            fs::file_size(window.fileName) == static_cast<std::uintmax_t>(kResults) * vq::kSlotSize;

    // Opening a 100 000-result set from the main window's menu command; the file is read once
    // beforehand, so that it comes from the page cache as a set just written or opened again does.
    constexpr int kOpenResults = 100000;
    const std::string bigSetPath = (folder / "VQ-BIG (  1).meas").string();
    double openSeconds = 0, openStallMs = 0;
    bool opened = false;
    if (WriteSetFile(bigSetPath, kOpenResults) && vq::ReadSetFile(bigSetPath)) {
        prompts.open = QString::fromStdString(bigSetPath);
        openStallMs = LongestStallMs([&] { form.onOpenSet(); }, openSeconds);
        opened = form.set.count == kOpenResults &&
                 form.resultsGrid->rowCount() == vq::kGridFixedRows + kOpenResults && form.selectedRow() == vq::kGridFixedRows;
        prompts.open.clear();
        form.onCloseResults();
    }
    fs::remove(bigSetPath);
    // The same VQ stops answering "?": the supervisor at its own pace, to local work.
    vq::sim::Faults silent;
    silent.onlyCommand = "?";
    silent.dropReply = true;
    sim.device().setFaults(silent);
    double silentSeconds = 0;
    const double silentStallMs = LongestStallMs([&] {
        form.supervisorTimer->start();
        RunUntil([&] { return form.device.connected == 0 && form.linkSettled(); }, 60000);
    }, silentSeconds);
    const bool fellBack = form.device.connected == 0 && form.session().mode() == vq::DeviceMode::LocalWork;

    // Writing the data sheet and the report of 1 000 results with charts as PDFs from the windows.
    constexpr int kPdfResults = 1000;
    const std::string setPath = (folder / "VQ-PDF (  1).meas").string();
    std::optional<vq::MeasurementSet> pdfSet;
    if (WriteSetFile(setPath, kPdfResults)) pdfSet = vq::ReadSetFile(setPath);
    bool pdfsWritten = false;
    double sheetSeconds = 0, reportSeconds = 0, sheetStallMs = 0, reportStallMs = 0;
    if (pdfSet) {
        vq::RateSet(*pdfSet, form.wv);
        vq::PrintState state;
        state.printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        state.printer->setOutputFormat(QPrinter::PdfFormat);  // no printer: the PDF file is asked for
        state.options = {false, true, true};
        const QString sheetFile = QString::fromStdString((folder / "sheet.pdf").string());
        const QString reportFile = QString::fromStdString((folder / "report.pdf").string());
        prompts.saveAs = sheetFile;
        vq::PrintSources sources{*pdfSet, form.wv, true, form.captions, prompts, state, form.font(), {}};
        sheetStallMs = LongestStallMs([&] { vq::RunPrintCommand(sources, &form); }, sheetSeconds);
        prompts.saveAs = reportFile;
        vq::TestReportWindow report(vq::ReportSources{*pdfSet, form.wv, form.captions, prompts, state, folder.string(),
                                                      u"", form.font()});
        report.chartsBox->setChecked(true);
        reportStallMs = LongestStallMs([&] { report.onWritePdf(); }, reportSeconds);
        pdfsWritten = fs::exists(sheetFile.toStdString()) && fs::exists(reportFile.toStdString());
    }

    fs::current_path(fs::temp_directory_path());
    fs::remove_all(folder);
    if (!pdfsWritten) {
        std::fprintf(stderr, "bench_ui_stall: the PDFs of %d results were not written\n", kPdfResults);
        return 2;
    }
    if (!opened) {
        std::fprintf(stderr, "bench_ui_stall: the set of %d results did not open whole\n", kOpenResults);
        return 2;
    }
    if (!connected || !downloaded) {
        std::fprintf(stderr, "bench_ui_stall: %s failed (%s)\n",
                     connected ? "the download" : "the connection", vq::DownloadErrorText(window.errorCode));
        return 2;
    }
    if (!fellBack) {
        std::fprintf(stderr, "bench_ui_stall: the silent VQ did not end in local work\n");
        return 2;
    }
    std::printf("ui stall during the connection (2 absent VQs, 1 answering %d ms late, settings read): "
                "longest %.1f ms over %.1f s, ratio %.4f\n",
                kLateReplyMs, connectStallMs, connectSeconds, connectStallMs / 1000.0 / connectSeconds);
    std::printf("ui stall during a %d-result download at %d B/s: longest %.1f ms over %.1f s, ratio %.4f\n",
                kResults, kBandwidth, downloadStallMs, downloadSeconds, downloadStallMs / 1000.0 / downloadSeconds);
    std::printf("ui stall opening a set of %d results from the window: longest %.1f ms over %.3f s, ratio %.4f\n",
                kOpenResults, openStallMs, openSeconds, openStallMs / 1000.0 / openSeconds);
    std::printf("ui stall while a VQ stops answering \"?\" (3 failed link checks, then local work): "
                "longest %.1f ms over %.1f s, ratio %.4f\n",
                silentStallMs, silentSeconds, silentStallMs / 1000.0 / silentSeconds);
    std::printf("ui stall writing the data sheet PDF of %d results with charts: longest %.1f ms over %.1f s, ratio %.4f\n",
                kPdfResults, sheetStallMs, sheetSeconds, sheetStallMs / 1000.0 / sheetSeconds);
    std::printf("ui stall writing the test report PDF of %d results with charts: longest %.1f ms over %.1f s, ratio %.4f\n",
                kPdfResults, reportStallMs, reportSeconds, reportStallMs / 1000.0 / reportSeconds);
    std::printf("goal: at most %.0f ms in each\n", kGoalMs);
    return connectStallMs <= kGoalMs && downloadStallMs <= kGoalMs && openStallMs <= kGoalMs && silentStallMs <= kGoalMs &&
                   sheetStallMs <= kGoalMs && reportStallMs <= kGoalMs
               ? 0
               : 1;
}
