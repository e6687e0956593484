// A long exchange sequence runs off the window thread: timers keep ticking, the supervisor's
// tick does nothing meanwhile, and boxes asked for mid-sequence open on the window thread.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "ui_common/link_sequence.h"
#include "app/supervisor.h"
#include "tests/ui/scripted_prompts.h"

namespace {

// A host whose connection attempts are counted; every attempt connects.
class CountingHost : public vq::SupervisorHost {
public:
    std::atomic<int> connects{0};
    vq::DeviceSession& session() override { return session_; }
    void post(std::function<void()> step) override {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(step), Qt::QueuedConnection);
    }
    vq::OpenResult connectKnownDevice(std::stop_token) override { return ++connects, vq::OpenResult::Ok; }
    std::string deviceName() override { return "VQ-TEST"; }
    void runDeviceSettings() override {}
    void clearConnectionLabel() override {}
    void setTitle(const std::u16string&) override {}
    void applyEnabledCommands() override {}
    void stopSupervisor() override {}
    void startSupervisor() override {}
    void hidePreviewHint() override {}

private:
    vq::DeviceSession session_{std::make_unique<vq::DeviceLink>()};
};

// Runs the window thread's events until `done`, for at most five seconds.
bool EventsUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

TEST(LinkSequence, WindowThreadKeepsRunningAndSupervisorWaits) {
    CountingHost host;
    vq::DeviceValues values;
    vq::CaptionTable captions;
    vq::test::ScriptedPrompts prompts;
    vq::ConnectionSupervisor supervisor(host, values, captions, prompts);

    int ticks = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        supervisor.tick();  // must not connect while the sequence runs
    });
    timer.start();

    QThread* workerThread = nullptr;
    QThread* boxThread = nullptr;
    vq::UiThreadMessages boxes(prompts);
    vq::RunLinkSequence(supervisor, [&] {
        workerThread = QThread::currentThread();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        prompts.whileOpen = [&](const auto&) { boxThread = QThread::currentThread(); };
        boxes.show(u"text", u"title", vq::MessageIcon::Information);
    });
    timer.stop();

    EXPECT_GE(ticks, 5);
    EXPECT_EQ(host.connects, 0);
    EXPECT_FALSE(supervisor.sequenceRunning());
    EXPECT_NE(workerThread, QCoreApplication::instance()->thread());
    EXPECT_EQ(boxThread, QCoreApplication::instance()->thread());
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, u"text");

    supervisor.tick();
    EXPECT_TRUE(EventsUntil([&] { return host.connects == 1 && !supervisor.connecting(); }));
    EXPECT_EQ(values.connected, 1);
}

TEST(LinkSequence, QuickSequenceReturnsAtOnce) {
    CountingHost host;
    vq::DeviceValues values;
    vq::CaptionTable captions;
    vq::test::ScriptedPrompts prompts;
    vq::ConnectionSupervisor supervisor(host, values, captions, prompts);
    int runs = 0;
    for (int i = 0; i < 50; ++i) vq::RunLinkSequence(supervisor, [&] { ++runs; });
    EXPECT_EQ(runs, 50);
}

// The program told to end (QCoreApplication::exit) while a sequence runs: the window thread keeps serving the worker (here
// a box it asks for after the quit), the sequence is told to stop, and it returns soon.
TEST(LinkSequence, QuitDuringASequenceStopsItAndStillServesTheWorker) {
    CountingHost host;
    vq::DeviceValues values;
    vq::CaptionTable captions;
    vq::test::ScriptedPrompts prompts;
    vq::ConnectionSupervisor supervisor(host, values, captions, prompts);
    vq::UiThreadMessages boxes(prompts);
    QThread* boxThread = nullptr;
    prompts.whileOpen = [&](const auto&) { boxThread = QThread::currentThread(); };

    bool stopped = false;
    QTimer::singleShot(50, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    QElapsedTimer clock;
    clock.start();
    vq::RunLinkSequence(supervisor, [&](std::stop_token stop) {
        // An engine waiting between exchanges, up to 10 s, and ending on the stop.
        for (int i = 0; i < 1000 && !stop.stop_requested(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stopped = stop.stop_requested();
        boxes.show(u"after the quit", u"title", vq::MessageIcon::Information);
    });
    const qint64 took = clock.elapsed();
    // The quit stays in force for the rest of this process's loops; a run of the application's
    // own loop clears it, as it would for the next run of the program.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();

    EXPECT_TRUE(stopped);
    EXPECT_LT(took, 2000);
    EXPECT_FALSE(supervisor.sequenceRunning());
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, u"after the quit");
    EXPECT_EQ(boxThread, QCoreApplication::instance()->thread());
}

// A window's Cancel requests the stop of the sequence it runs.
TEST(LinkSequence, CancelTokenStopsTheSequence) {
    CountingHost host;
    vq::DeviceValues values;
    vq::CaptionTable captions;
    vq::test::ScriptedPrompts prompts;
    vq::ConnectionSupervisor supervisor(host, values, captions, prompts);
    std::stop_source cancel;
    QTimer::singleShot(30, [&] { cancel.request_stop(); });
    bool stopped = false;
    vq::RunLinkSequence(supervisor, [&](std::stop_token stop) {
        for (int i = 0; i < 1000 && !stop.stop_requested(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stopped = stop.stop_requested();
    }, cancel.get_token());
    EXPECT_TRUE(stopped);
}

}  // namespace

#include <QPlainTextEdit>

#include "tests/ui/test_main_window_fixture.h"

namespace vq::test::mw {
namespace {

// A line the link logs on the worker thread of a sequence reaches the log box by the window
// thread; the worker never touches the box itself.
TEST(LinkSequenceLog, LinesLoggedByTheWorkerReachTheBoxOnTheWindowThread) {
    StartedWindow w;
    w.start();
    MainWindow& f = *w.form;
    vq::RunLinkSequence(f.supervisor(), [&] {
        f.link.log("%s", "*INFO* | from the worker");
        f.link.onSearchVisible(true);
    });
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.linkLogBox->toPlainText().contains(QStringLiteral("*INFO* | from the worker")));
    EXPECT_FALSE(f.linkLogBox->isHidden());
}

}  // namespace
}  // namespace vq::test::mw
