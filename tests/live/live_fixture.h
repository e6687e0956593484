// The live preview's surroundings for its tests: a canvas that records what is drawn, a host that
// keeps the timers' and controls' state, message boxes that are only noted, and a VQ end on a
// socketpair (the simulator, or bytes written by the test).
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lang/messages.h"
#include "link/device_link.h"
#include "live/live_preview.h"
#include "sim/replies.h"
#include "sim/simulator.h"

namespace vq::test {

struct RecordingCanvas : StripCanvas {
    struct Line {
        int x0, y0, x1, y1;
        Rgb colour;
    };
    std::vector<Line> lines;
    std::vector<std::pair<int, int>> bands;
    int clears = 0;
    int scrollStarts = 0;
    int scrolledRight = 0;
    int shows = 0;

    void clear() override { ++clears; }
    void beginBand(int left, int right) override { bands.emplace_back(left, right); }
    void endBand() override {}
    void line(int x0, int y0, int x1, int y1, Rgb colour) override { lines.push_back({x0, y0, x1, y1, colour}); }
    void scrollToStart() override { ++scrollStarts; }
    void scrollRight(int pixels) override { scrolledRight += pixels; }
    void show() override { ++shows; }
    void forget() { *this = RecordingCanvas{}; }
};

struct FakeHost : PreviewHost {
    bool measuringState = false;
    int readerInterval = 0, drawerInterval = 0, supervisorInterval = 500;
    bool reader = false, drawer = false, supervisor = false;
    int selections = 0, newMeasurements = 0, results = 0, cancels = 0;

    bool measuring() const override { return measuringState; }
    void setMeasuring(bool m) override { measuringState = m; }
    void setReaderInterval(int ms) override { readerInterval = ms; }
    void startReader() override { reader = true; }
    void stopReader() override { reader = false; }
    void setDrawerInterval(int ms) override { drawerInterval = ms; }
    void startDrawer() override { drawer = true; }
    void stopDrawer() override { drawer = false; }
    void resetSupervisorInterval() override { supervisorInterval = 1000; }
    void startSupervisor() override { supervisor = true; }
    void selectResultRow() override { ++selections; }
    void newMeasurement() override { ++newMeasurements; }
    void showResult() override { ++results; }
    void previewCancelled() override { ++cancels; }
};

struct NotedMessages : Messages {
    struct Box {
        std::u16string text, title;
        MessageIcon icon;
    };
    std::vector<Box> boxes;
    void show(std::u16string_view text, std::u16string_view title, MessageIcon icon) override {
        boxes.push_back({std::u16string(text), std::u16string(title), icon});
    }
    bool askYesNo(std::u16string_view, std::u16string_view, MessageIcon) override { return false; }
};

// A preview on a DeviceLink whose other end is the test's: `vqFd` to write to, or a simulator.
struct PreviewRig {
    DeviceLink link;
    RecordingCanvas canvas;
    FakeHost host;
    NotedMessages messages;
    MeasurementSet set;
    WorkingValues wv;
    LivePreview preview{link, canvas, host, messages, set, wv};
    std::unique_ptr<sim::InProcessSim> sim;
    int vqFd = -1;

    // Bytes written by the test stand for the VQ.
    PreviewRig() {
        int fds[2];
        ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
        link.adopt(fds[0], "VQ-TEST");
        vqFd = fds[1];
    }
    // The simulated VQ in its live mode.
    explicit PreviewRig(const sim::SimConfig& config) : sim(std::make_unique<sim::InProcessSim>(config)) {
        link.adopt(sim->takeClientFd(), "VQ-SIM");
    }
    ~PreviewRig() {
        if (vqFd >= 0) ::close(vqFd);
    }

    void send(const std::string& bytes) const { (void)!::write(vqFd, bytes.data(), bytes.size()); }
    void sendSample(uint8_t flags, uint16_t c1, uint16_t c2) const { send(sim::EncodeSample(flags, c1, c2)); }
    void closeVq() {
        ::close(vqFd);
        vqFd = -1;
    }
    // One reader tick, a millisecond apart as timer ticks are: the reader takes only what has
    // arrived, and the simulator sends a sample a millisecond.
    void readerTick() {
        preview.readerTick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One reader tick and, when it runs, one drawer tick.
    void tick() {
        if (host.reader) readerTick();
        if (host.drawer) preview.drawerTick();
    }
    // Ticks until `done` or `limit` ticks.
    template <class Done>
    bool tickUntil(Done done, int limit = 20000) {
        for (int i = 0; i < limit && !done(); ++i) tick();
        return done();
    }
};

inline sim::SimConfig LiveConfig(int samples) {
    sim::SimConfig config;
    config.sampleIntervalMs = 1;
    config.samplesPerMeasurement = samples;
    config.liveStartDelayMs = 0;
    config.livePauseMs = 200;
    config.liveMeasurements = 0;
    return config;
}

}  // namespace vq::test
