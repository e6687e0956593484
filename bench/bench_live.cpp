// The live preview's drawing, phase by phase, and a 30-second measurement in real time.
//
// 1. Cost per sample in each phase of the strip (filling, scrolling, full), a sample every 10 ms of
//    real time: the main window's reader and drawer ticks and the event passes that show the strip
//    (its real canvas and widgets, on the platform the program runs on) against a bare QPainter
//    loop that clears a 2000 x 260 image and draws the same ~1000 segments every 10 ms, as a whole
//    redraw for every sample would. Ratio = window ÷ bare loop.
// 2. A 30-second measurement from the in-process simulated VQ, one sample every 10 ms, through
//    the window's own timers: the window thread's CPU time as a share of one core, in each phase
//    and in all, and the samples the preview did not draw. A plain program: the run is too long
//    to repeat.
// 3. The delay from a sample's arrival to its drawing, at a sample every 10 ms (30 s) and every
//    5 ms (6.5 s): the bench writes the samples itself at their times, and notes when the
//    window's drawer has drawn each. Goal: at most 100 ms, no sample dropped.
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QBackingStore>
#include <QElapsedTimer>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ui_common/prompts.h"
#include "app/live_canvas.h"
#include "app/main_window.h"
#include <QScrollArea>
#include "live/live_preview.h"
#include "sim/replies.h"
#include "sim/simulator.h"

namespace {

namespace fs = std::filesystem;

// Message boxes answered at once; no file dialogs.
class QuietPrompts : public vq::Prompts {
public:
    int boxes = 0;
    void show(std::u16string_view, std::u16string_view, vq::MessageIcon) override { ++boxes; }
    bool askYesNo(std::u16string_view, std::u16string_view, vq::MessageIcon) override { return false; }
    QString openFileName(QWidget*, const QString&, const QString&) override { return {}; }
    QString saveFileName(QWidget*, const QString&, const QString&) override { return {}; }
};

// A working folder with the program's files, entered for the object's life.
struct ProgramFolder {
    fs::path path, previous;
    ProgramFolder() {
        char pattern[] = "/tmp/bench_live_XXXXXX";
        path = mkdtemp(pattern);
        const fs::path source(VQ_SOURCE_DIR);
        fs::copy(source / "languages", path / "languages", fs::copy_options::recursive);
        fs::create_directories(path / "resources");
        for (const char* name : {"settings.container", "container.key"})
            fs::copy_file(source / "resources" / name, path / "resources" / name);
        previous = fs::current_path();
        fs::current_path(path);
    }
    ~ProgramFolder() {
        fs::current_path(previous);
        fs::remove_all(path);
    }
};

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::unique_ptr<MainWindow> MakeWindow(QuietPrompts& prompts) {
    auto form = std::make_unique<MainWindow>(prompts);
    form->show();
    form->startupDelayTimer->stop();  // no supervisor: the bench is the VQ's only partner
    form->device.connected = 1;
    QCoreApplication::processEvents();
    return form;
}

// The main window in its live preview on a socketpair, the bench writing the VQ's end; the
// preview's start command has been read from it.
struct PreviewOnSocketpair {
    QuietPrompts prompts;
    std::unique_ptr<MainWindow> form = MakeWindow(prompts);
    int vq = -1;
    PreviewOnSocketpair() {
        int fds[2];
        ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
        form->link.adopt(fds[0], "VQ-BENCH");
        vq = fds[1];
        // The session takes the adopted link as its connection; the reader's ticks read through it.
        form->useAdoptedLink();
        form->session().waitUntilIdle(5000);
        QCoreApplication::processEvents();
        form->onLivePreview();
        char command[4];
        (void)!::read(vq, command, sizeof command);
    }
    ~PreviewOnSocketpair() {
        ::close(vq);
        form->close();
    }
};

uint16_t Channel1(int i) { return static_cast<uint16_t>(200 + (i * 37) % 640); }
uint16_t Channel2(int i) { return static_cast<uint16_t>(260 + (i * 53) % 600); }

// The strip's three phases, by the index of the sample in its measurement: while it fills, one
// segment a sample; while it scrolls, 4 pixels a sample and the columns around the new sample
// drawn again; once the scroll bar is at its end, the last slot takes each sample and nothing is
// drawn.
struct Phase {
    const char* name;
    int first, last;  // sample indices, both included
};
constexpr Phase kPhases[] = {{"filling", 0, 254}, {"scrolling", 255, 499}, {"full", 500, 1 << 30}};
constexpr int kPhaseCount = 3;
constexpr int kSamplesPerRound = 800;

int PhaseOf(long sample) {
    for (int p = 0; p < kPhaseCount; ++p)
        if (sample >= kPhases[p].first && sample <= kPhases[p].last) return p;
    return kPhaseCount - 1;
}

using PhaseFigures = std::array<double, kPhaseCount>;

using Clock = std::chrono::steady_clock;
// The live stream's pace: a sample every 10 ms.
constexpr auto kSampleInterval = std::chrono::milliseconds(10);

// One pass of the window thread's events: the timers that are due, then what they posted (the
// repaint that showing the strip asks for).
void EventPass() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QCoreApplication::sendPostedEvents();
}

// Microseconds of the window thread's work a sample in each phase of one measurement, a sample
// every 10 ms of real time: the reader tick, the drawer tick and the event pass after them (the
// scroll, the repaint, the flush to the screen). The strip is shown at most once a display frame;
// a showing that comes due between two samples runs at its time, and is counted to the sample
// before. The waits in between are not counted.
PhaseFigures WindowCostPerSample(QSize& view) {
    PreviewOnSocketpair bench;
    const auto& form = bench.form;
    view = form->chartStrip->viewport()->size();
    form->previewReaderTimer->stop();
    QCoreApplication::processEvents();
    const LiveCanvas& canvas = *form->liveCanvas();

    PhaseFigures seconds{}, samples{};
    QElapsedTimer clock;
    auto timed = [&](int phase, auto&& work) {
        clock.start();
        work();
        seconds[phase] += static_cast<double>(clock.nsecsElapsed()) * 1e-9;
    };
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kSamplesPerRound; ++i) {
        const Clock::time_point at = start + i * kSampleInterval;
        while (canvas.presentPending()) {
            // Half a millisecond past the due time, which the timer gives in whole milliseconds.
            const Clock::time_point due =
                Clock::now() + std::chrono::milliseconds(canvas.msUntilPresent()) + std::chrono::microseconds(500);
            if (due >= at) break;
            std::this_thread::sleep_until(due);
            timed(PhaseOf(std::max(i - 1, 0)), EventPass);
        }
        std::this_thread::sleep_until(at);
        const std::string sample = vq::sim::EncodeSample(0x01, Channel1(i), Channel2(i));
        (void)!::write(bench.vq, sample.data(), sample.size());
        const int p = PhaseOf(i);
        timed(p, [&] {
            form->onPreviewReaderTick();
            form->previewDrawerTimer->stop();
            form->onPreviewDrawerTick();
            EventPass();
        });
        samples[p] += 1;
    }
    PhaseFigures us{};
    for (int p = 0; p < kPhaseCount; ++p) us[p] = seconds[p] * 1e6 / samples[p];
    return us;
}

// The least drawing that shows the same strip, at the same pace and on the same platform: the
// image of the strip (2000 x 260) and, when `flushed`, a bare platform window of the strip's
// visible size with its backing store. Per sample: while the strip fills, the two new segments;
// while it scrolls, the 16-pixel band around the new sample whitened and its segments drawn
// clipped to it, and the view 4 pixels further right; once full, the last slot stored and nothing
// drawn. Shown at most once a display frame, as the window shows its strip: the scroll moves the
// pixels already in the backing store, only the columns it uncovers and the drawn band are painted
// from the image, and the view is flushed (the whole view after a scroll, else the drawn part).
// Only the work for the samples and the showings is timed, a showing counted to the sample
// before, as for the window.
class BareStrip {
public:
    BareStrip(QSize view, bool flushed) : image_(2000, 260, QImage::Format_RGB32), view_(view) {
        image_.fill(Qt::white);
        if (!flushed) return;
        window_ = std::make_unique<QWindow>();
        window_->setSurfaceType(QSurface::RasterSurface);
        window_->resize(view_);
        store_ = std::make_unique<QBackingStore>(window_.get());
        store_->resize(view_);
        window_->show();
        QElapsedTimer wait;
        wait.start();
        while (!window_->isExposed() && wait.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        dirty_ = QRect(QPoint(0, 0), view_);
        present();
    }
    // What one sample draws; the showing follows at most once a frame.
    void sample(int i) {
        const int slot = std::min(i, vq::kLiveSlots - 1);
        c1_[static_cast<std::size_t>(slot)] = static_cast<uint16_t>(Channel1(i) & ~7);
        c2_[static_cast<std::size_t>(slot)] = static_cast<uint16_t>(Channel2(i) & ~7);
        if (i == 0 || i >= vq::kLiveSlots) return;
        QPainter painter(&image_);
        if (i < 255) {
            line(painter, green_, i, true);
            line(painter, blue_, i, false);
            const int top = std::min({y(c1_, i - 1, 40), y(c1_, i, 40), y(c2_, i - 1, 60), y(c2_, i, 60)});
            const int bottom = std::max({y(c1_, i - 1, 40), y(c1_, i, 40), y(c2_, i - 1, 60), y(c2_, i, 60)});
            dirty_ |= QRect((i - 1) * 4, top, 5, bottom - top + 1);
            return;
        }
        if (i >= vq::kLiveSlots - 1) return;  // the last slot: no segment shows it
        const QRect band((i - 2) * 4, 0, 16, image_.height());
        painter.fillRect(band, Qt::white);
        painter.setClipRect(band);
        for (int k = std::max(1, i - 2); k <= std::min(498, i + 3); ++k) line(painter, green_, k, true);
        for (int k = std::max(1, i - 2); k <= std::min(498, i + 3); ++k) line(painter, blue_, k, false);
        dirty_ |= band;
        scrollBy_ += 4;
    }
    // Whether anything waits to be shown.
    bool pending() const { return store_ && (scrollBy_ != 0 || !dirty_.isEmpty()); }
    void present() {
        if (!store_) return;
        const QRect all(QPoint(0, 0), view_);
        QRegion paint = QRegion(dirty_.translated(-offset_, 0)) & all;
        QRegion flush = paint;
        if (scrollBy_ != 0) {
            offset_ += scrollBy_;
            if (scrollBy_ < view_.width() && store_->scroll(QRegion(all), -scrollBy_, 0)) {
                paint |= QRect(view_.width() - scrollBy_, 0, scrollBy_, view_.height());
            } else {
                paint = QRegion(all);
            }
            flush = QRegion(all);
        }
        scrollBy_ = 0;
        dirty_ = QRect();
        if (paint.isEmpty() && flush.isEmpty()) return;
        if (!paint.isEmpty()) {
            store_->beginPaint(paint);
            QPainter painter(store_->paintDevice());
            for (const QRect& r : paint) painter.drawImage(r.topLeft(), image_, r.translated(offset_, 0));
            painter.end();
            store_->endPaint();
        }
        store_->flush(flush, window_.get());
    }

private:
    static int y(const std::array<uint16_t, vq::kLiveSlots>& c, int slot, int lift) {
        return 260 - c[static_cast<std::size_t>(slot)] / 4 - lift;
    }
    void line(QPainter& painter, const QPen& pen, int k, bool first) {
        painter.setPen(pen);
        const auto& c = first ? c1_ : c2_;
        const int lift = first ? 40 : 60;
        painter.drawLine((k - 1) * 4, y(c, k - 1, lift), k * 4, y(c, k, lift));
    }

    QImage image_;
    QSize view_;
    std::unique_ptr<QWindow> window_;
    std::unique_ptr<QBackingStore> store_;
    std::array<uint16_t, vq::kLiveSlots> c1_{}, c2_{};
    const QPen green_{QColor(0, 128, 0), 1}, blue_{QColor(0, 0, 255), 1};
    QRect dirty_;
    int scrollBy_ = 0, offset_ = 0;
};

// One display frame, as the window's canvas counts it: the screen's rate, never slower than 60 Hz.
std::chrono::microseconds FrameInterval() {
    const qreal rate = QGuiApplication::primaryScreen()->refreshRate();
    return std::chrono::microseconds(qRound(1e6 / (rate > 0 && rate <= 1000 ? std::max<qreal>(rate, 60) : 60)));
}

// Microseconds a sample of the least drawing in each phase, drawn only or also shown and flushed.
PhaseFigures BareCostPerSample(QSize view, bool flushed) {
    BareStrip strip(view, flushed);
    PhaseFigures seconds{}, samples{};
    QElapsedTimer clock;
    auto timed = [&](int phase, auto&& work) {
        clock.start();
        work();
        seconds[phase] += static_cast<double>(clock.nsecsElapsed()) * 1e-9;
    };
    const auto frame = FrameInterval();
    Clock::time_point lastShown = Clock::now() - frame;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kSamplesPerRound; ++i) {
        const Clock::time_point at = start + i * kSampleInterval;
        if (strip.pending() && lastShown + frame < at) {
            std::this_thread::sleep_until(lastShown + frame);
            timed(PhaseOf(std::max(i - 1, 0)), [&] { strip.present(); });
            lastShown = Clock::now();
        }
        QCoreApplication::processEvents();  // the platform's replies, untimed
        std::this_thread::sleep_until(at);
        const int p = PhaseOf(i);
        timed(p, [&] {
            strip.sample(i);
            if (strip.pending() && Clock::now() >= lastShown + frame) {
                strip.present();
                lastShown = Clock::now();
            }
        });
        samples[p] += 1;
    }
    PhaseFigures us{};
    for (int p = 0; p < kPhaseCount; ++p) us[p] = seconds[p] * 1e6 / samples[p];
    return us;
}

struct RealTimeRun {
    int sent = 0;
    long drawn = 0;
    bool resultShown = false;
    int readErrors = 0;
    double seconds = 0;     // from the start of the preview to the result in the grid
    double cpuShare = 0;    // the window thread's CPU time ÷ that time
    PhaseFigures phaseCpuShare{};  // the same within each phase of the strip
};

// CPU time and wall time at the first look that saw a phase begin, and at the first that saw
// it over; the share of a phase is the CPU time between the two ÷ the wall time between them.
struct PhaseClock {
    std::array<double, kPhaseCount + 1> cpu{}, wall{};
    std::array<bool, kPhaseCount + 1> seen{};
    void look(long drawn, double cpuNow, double wallNow) {
        for (int p = 0; p <= kPhaseCount; ++p) {
            const long begins = p < kPhaseCount ? kPhases[p].first : -1;
            const bool reached = p < kPhaseCount ? drawn > begins : false;
            if (reached && !seen[p]) {
                seen[p] = true;
                cpu[p] = cpuNow;
                wall[p] = wallNow;
            }
        }
    }
    void end(double cpuNow, double wallNow) {
        seen[kPhaseCount] = true;
        cpu[kPhaseCount] = cpuNow;
        wall[kPhaseCount] = wallNow;
    }
    double share(int p) const {
        if (!seen[p] || !seen[p + 1] || wall[p + 1] <= wall[p]) return 0;
        return (cpu[p + 1] - cpu[p]) / (wall[p + 1] - wall[p]);
    }
};

RealTimeRun MeasureInRealTime(int samples, int intervalMs) {
    vq::sim::SimConfig config;
    config.sampleIntervalMs = intervalMs;
    config.samplesPerMeasurement = samples;
    config.liveStartDelayMs = 200;
    config.liveMeasurements = 1;
    vq::sim::InProcessSim sim(config);
    QuietPrompts prompts;
    auto form = MakeWindow(prompts);
    form->link.adopt(sim.takeClientFd(), "VQ-BENCH");
    // The session takes the adopted link as its connection, as the supervisor's would be.
    form->useAdoptedLink();
    form->session().waitUntilIdle(5000);
    QCoreApplication::processEvents();

    RealTimeRun run;
    run.sent = samples;
    const double cpuStart = ThreadCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    form->onLivePreview();
    const int limitMs = samples * intervalMs + 20000;
    // The window's own event loop, looked at every 20 ms, until the result is in the grid. The
    // phases are told apart by the samples drawn so far; the last one ends with the measurement.
    PhaseClock phases;
    bool measurementOver = false;
    QEventLoop loop;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        const double cpu = ThreadCpuSeconds(), wall = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
        vq::LivePreview* preview = form->livePreview();
        if (!measurementOver && preview && form->set.count == 0) phases.look(preview->samplesDrawn(), cpu, wall);
        if (!measurementOver && (form->set.count != 0 || form->lastLiveSampleFlags & 0x02)) {
            measurementOver = true;
            phases.end(cpu, wall);
        }
        if (form->set.count != 0 || prompts.boxes > 1 || clock.elapsed() >= limitMs) loop.quit();
    });
    look.start();
    loop.exec();
    run.seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    run.cpuShare = (ThreadCpuSeconds() - cpuStart) / run.seconds;
    run.drawn = form->livePreview() ? form->livePreview()->samplesDrawn() : 0;
    run.resultShown = form->set.count == 1;
    run.readErrors = prompts.boxes - 1;  // the first box is the hint to work with the VQ
    for (int p = 0; p < kPhaseCount; ++p) run.phaseCpuShare[p] = phases.share(p);
    form->close();
    return run;
}

template <typename T>
T Median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct DelayRun {
    int sent = 0;
    long drawn = 0;
    bool resultShown = false;
    double medianMs = 0, p99Ms = 0, maxMs = 0;
};

// A measurement of `samples` samples `intervalMs` apart, written by the bench as the VQ would
// send them; each sample's delay is the time from its write to the drawer tick that drew it.
DelayRun MeasureDelay(int samples, int intervalMs) {
    PreviewOnSocketpair bench;
    const auto& form = bench.form;
    const QuietPrompts& prompts = bench.prompts;

    std::vector<Clock::time_point> sentAt(static_cast<std::size_t>(samples)), drawnAt(static_cast<std::size_t>(samples));
    const Clock::time_point start = Clock::now() + std::chrono::milliseconds(300);
    std::thread vq([&] {
        for (int i = 0; i < samples; ++i) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(static_cast<long>(i) * intervalMs));
            const std::string sample = vq::sim::EncodeSample(0x01, Channel1(i), Channel2(i));
            sentAt[static_cast<std::size_t>(i)] = Clock::now();
            (void)!::write(bench.vq, sample.data(), sample.size());
        }
        vq::MeasurementRecord record;
        record.number = 1;
        const std::string end = vq::sim::EncodeSample(0x02, 0, 0) + vq::sim::EncodeResultRecord(record);
        (void)!::write(bench.vq, end.data(), end.size());
    });

    // Looked at whenever the window thread is free, so a drawer tick's samples are noted as
    // soon as it has drawn them.
    long noted = 0;
    QEventLoop loop;
    QTimer look;
    look.setInterval(0);
    const Clock::time_point limit = start + std::chrono::milliseconds(static_cast<long>(samples) * intervalMs + 20000);
    QObject::connect(&look, &QTimer::timeout, [&] {
        const long drawn = std::min<long>(form->livePreview()->samplesDrawn(), samples);
        const Clock::time_point now = Clock::now();
        for (; noted < drawn; ++noted) drawnAt[static_cast<std::size_t>(noted)] = now;
        if (form->set.count != 0 || prompts.boxes > 1 || now >= limit) loop.quit();
    });
    look.start();
    loop.exec();
    vq.join();

    DelayRun run;
    run.sent = samples;
    run.drawn = noted;
    run.resultShown = form->set.count == 1;
    std::vector<double> delays;
    for (long i = 0; i < noted; ++i)
        delays.push_back(std::chrono::duration<double, std::milli>(drawnAt[static_cast<std::size_t>(i)] -
                                                                   sentAt[static_cast<std::size_t>(i)]).count());
    std::sort(delays.begin(), delays.end());
    if (!delays.empty()) {
        run.medianMs = delays[delays.size() / 2];
        run.p99Ms = delays[delays.size() * 99 / 100];
        run.maxMs = delays.back();
    }
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    // Offscreen unless a platform is asked for (scripts/bench runs it again under Xvfb with xcb).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ProgramFolder folder;

    // Five measurements of the window, each followed by the least drawing at the same pace, drawn
    // only and then also shown and flushed; the medians of each phase are compared.
    constexpr int kRounds = 5;
    std::array<std::vector<double>, kPhaseCount> window, drawn, flushed;
    for (int round = 0; round < kRounds; ++round) {
        QSize view;
        const PhaseFigures w = WindowCostPerSample(view);
        const PhaseFigures d = BareCostPerSample(view, false);
        const PhaseFigures f = BareCostPerSample(view, true);
        for (int p = 0; p < kPhaseCount; ++p) {
            window[p].push_back(w[p]);
            drawn[p].push_back(d[p]);
            flushed[p].push_back(f[p]);
        }
    }

    constexpr int kRealTimeSamples = 3000;
    const RealTimeRun run = MeasureInRealTime(kRealTimeSamples, 10);

    std::printf("live preview, platform %s (screen %.0f Hz), %d measurements of %d samples, one every 10 ms; CPU "
                "from a %d-sample measurement at 100 samples/s\n",
                qPrintable(QGuiApplication::platformName()), QGuiApplication::primaryScreen()->refreshRate(), kRounds,
                kSamplesPerRound, kRealTimeSamples);
    auto ratio = [](double us, double base) { return base > 0.05 ? us / base : 0.0; };
    for (int p = 0; p < kPhaseCount; ++p) {
        const double us = Median(window[p]), d = Median(drawn[p]), f = Median(flushed[p]);
        std::printf("%s phase: window %.1f us/sample; least drawing %.1f us/sample, ratio %.2f; drawn and flushed "
                    "%.1f us/sample, ratio %.2f (goal <= 2.0); %.1f %% of one core (goal < 5 %%)\n",
                    kPhases[p].name, us, d, ratio(us, d), f, ratio(us, f), run.phaseCpuShare[p] * 100);
    }
    std::printf("%d s measurement, 1 sample / 10 ms: %ld of %d samples drawn, %d dropped (goal 0), result %s, "
                "%d read errors, %.2f s in all\n",
                kRealTimeSamples / 100, run.drawn, run.sent, run.sent - static_cast<int>(run.drawn),
                run.resultShown ? "shown" : "missing", run.readErrors, run.seconds);
    std::printf("window thread CPU at 100 samples/s, whole measurement: %.1f %% of one core (goal < 5 %%)\n",
                run.cpuShare * 100);

    bool delaysRan = true;
    for (const auto& [samples, intervalMs] : {std::pair{3000, 10}, std::pair{1300, 5}}) {
        const DelayRun d = MeasureDelay(samples, intervalMs);
        std::printf("arrival to drawing, 1 sample / %d ms, %.1f s: median %.1f ms, 99th percentile %.1f ms, "
                    "max %.1f ms (goal <= 100 ms); %ld of %d drawn, %d dropped (goal 0), result %s\n",
                    intervalMs, samples * intervalMs / 1000.0, d.medianMs, d.p99Ms, d.maxMs, d.drawn, d.sent,
                    d.sent - static_cast<int>(d.drawn), d.resultShown ? "shown" : "missing");
        delaysRan = delaysRan && d.resultShown;
    }
    return run.resultShown && run.readErrors == 0 && delaysRan ? 0 : 1;
}
