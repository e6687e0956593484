// SequenceRunner: a window's sequence runs on the device session's worker, the handler returns at
// once, the result comes back on the window's thread once the worker has finished; one sequence
// at a time, none outside the session's idle mode; the close waits for the sequence and comes
// after its result; a window destroyed meanwhile stops the sequence and hears nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "session/device_session.h"
#include "ui_common/sequence_runner.h"

namespace vq {
namespace {

// A link that answers nothing and is never waited on.
class QuietLink : public Link {
public:
    int exchange(const uint8_t*, std::size_t, uint8_t*, std::size_t, const uint8_t*, std::size_t, int) override {
        return 0;
    }
    void pause(int) override {}
    uint8_t* replyBuffer() override { return buffer_; }

private:
    uint8_t buffer_[kReplyBufferSize] = {};
};

// A window whose close waits for its runner.
class RunnerWindow : public QWidget {
public:
    explicit RunnerWindow(DeviceSession& session) : runner(*this, session) {}
    SequenceRunner runner;

protected:
    void closeEvent(QCloseEvent* event) override {
        if (!runner.closeWhenIdle()) event->ignore();
    }
};

bool EventsUntil(const std::function<bool()>& done, int limitMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Ends once `stop` is requested, or after 10 s.
void WaitForStop(std::stop_token stop) {
    for (int i = 0; i < 1000 && !stop.stop_requested(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

TEST(SequenceRunner, TheResultComesBackOnTheWindowsThreadAfterTheWorker) {
    DeviceSession session(std::make_unique<QuietLink>(), DeviceMode::Idle);
    RunnerWindow window(session);
    std::atomic<bool> release{false};
    QThread* workThread = nullptr;
    QThread* resultThread = nullptr;
    int results = 0;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(window.runner.start(
        [&](std::stop_token) {
            workThread = QThread::currentThread();
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        [&](bool stopped) {
            EXPECT_FALSE(stopped);
            resultThread = QThread::currentThread();
            ++results;
        }));
    EXPECT_LT(clock.elapsed(), 100) << "the start does not wait for the work";
    EXPECT_TRUE(window.runner.busy());
    EXPECT_EQ(session.mode(), DeviceMode::Sequence);
    // One sequence at a time: a second start is refused while the first runs.
    EXPECT_FALSE(window.runner.start([](std::stop_token) {}, [&](bool) { ++results; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(results, 0);
    release = true;
    ASSERT_TRUE(EventsUntil([&] { return results == 1; }));
    EXPECT_FALSE(window.runner.busy());
    EXPECT_NE(workThread, QCoreApplication::instance()->thread());
    EXPECT_EQ(resultThread, QCoreApplication::instance()->thread());
    EXPECT_TRUE(session.waitUntilIdle(1000));
    EXPECT_EQ(session.mode(), DeviceMode::Idle);
}

TEST(SequenceRunner, NothingStartsOutsideTheIdleMode) {
    for (const DeviceMode mode : {DeviceMode::LocalWork, DeviceMode::LivePreview, DeviceMode::Reconnecting}) {
        SCOPED_TRACE(DeviceModeText(mode));
        DeviceSession session(std::make_unique<QuietLink>(), mode);
        RunnerWindow window(session);
        bool ran = false;
        EXPECT_FALSE(window.runner.start([&](std::stop_token) { ran = true; }, {}));
        EXPECT_FALSE(window.runner.busy());
        EXPECT_TRUE(session.waitUntilIdle(1000));
        EXPECT_FALSE(ran);
    }
}

TEST(SequenceRunner, TheCloseStopsTheSequenceAndComesAfterItsResult) {
    DeviceSession session(std::make_unique<QuietLink>(), DeviceMode::Idle);
    RunnerWindow window(session);
    window.show();
    bool visibleAtResult = false;
    bool stoppedSeen = false;
    ASSERT_TRUE(window.runner.start(WaitForStop, [&](bool stopped) {
        stoppedSeen = stopped;
        visibleAtResult = window.isVisible();
    }));
    QElapsedTimer clock;
    clock.start();
    window.close();
    EXPECT_TRUE(window.isVisible()) << "not under the running sequence";
    ASSERT_TRUE(EventsUntil([&] { return !window.isVisible(); }));
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_TRUE(stoppedSeen);
    EXPECT_TRUE(visibleAtResult) << "the result first, then the close";
}

TEST(SequenceRunner, AWindowDestroyedMeanwhileStopsTheSequenceAndHearsNothing) {
    DeviceSession session(std::make_unique<QuietLink>(), DeviceMode::Idle);
    std::atomic<bool> workEnded{false};
    bool told = false;
    {
        RunnerWindow window(session);
        ASSERT_TRUE(window.runner.start(
            [&](std::stop_token stop) {
                WaitForStop(stop);
                workEnded = true;
            },
            [&](bool) { told = true; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The runner's end waited for the work, which used the window.
    EXPECT_TRUE(workEnded);
    QCoreApplication::processEvents();
    EXPECT_TRUE(session.waitUntilIdle(1000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(told);
}

}  // namespace
}  // namespace vq
