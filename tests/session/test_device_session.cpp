// The device session against the simulated VQ on a socketpair: one worker for every use of the
// link, the callers never waiting on it, and the table of what each mode enables.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "link/device_link.h"
#include "link/protocol.h"
#include "session/device_session.h"
#include "sim/simulator.h"

namespace vq {
namespace {

using Clock = std::chrono::steady_clock;

// Counts the exchanges under way at once, and the most there ever were.
struct Overlap {
    std::atomic<int> now{0};
    std::atomic<int> most{0};
    std::atomic<int> exchanges{0};
};

// A DeviceLink on the simulator's socketpair that counts overlapping exchanges.
class CountingLink : public Link {
public:
    CountingLink(int fd, std::shared_ptr<Overlap> overlap) : overlap_(std::move(overlap)) { link_.adopt(fd, "VQ SIM"); }
    int exchange(const uint8_t* request, std::size_t requestLength, uint8_t* reply, std::size_t replyLength,
                 const uint8_t* prefix, std::size_t prefixLength, int timeoutMs) override {
        const int inFlight = ++overlap_->now;
        int most = overlap_->most.load();
        while (inFlight > most && !overlap_->most.compare_exchange_weak(most, inFlight)) {
        }
        ++overlap_->exchanges;
        const int r = link_.exchange(request, requestLength, reply, replyLength, prefix, prefixLength, timeoutMs);
        --overlap_->now;
        return r;
    }
    void pause(int ms) override { link_.pause(ms); }
    void discardInput() override { link_.discardInput(); }
    int readAvailable(uint8_t* into, std::size_t capacity) override { return link_.readAvailable(into, capacity); }
    uint8_t* replyBuffer() override { return link_.replyBuffer(); }
    void setStop(std::stop_token stop) override {
        Link::setStop(stop);
        link_.setStop(std::move(stop));
    }

private:
    DeviceLink link_;
    std::shared_ptr<Overlap> overlap_;
};

struct SessionSim {
    explicit SessionSim(DeviceMode mode = DeviceMode::Idle)
        : overlap(std::make_shared<Overlap>()),
          session(std::make_unique<CountingLink>(sim.takeClientFd(), overlap), mode) {}
    sim::InProcessSim sim;
    std::shared_ptr<Overlap> overlap;
    DeviceSession session;
};

// Waits, bounded, for `condition`.
template <typename Condition>
bool Eventually(Condition condition, int ms = 10000) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(EnabledCommands, OneTableForEveryMode) {
    using C = UserCommand;
    const UserCommands linkUsers{C::ConnectToVq, C::DeviceSettings, C::ResultsMenu, C::SendToPc,
                                 C::DeleteMemory, C::LivePreview, C::SwitchVqOff};
    const struct {
        DeviceMode mode;
        UserCommands enabled;
    } table[] = {
        {DeviceMode::LocalWork, {C::VqMenu, C::ConnectToVq, C::VqDevices, C::PcMenu, C::Criteria, C::Language,
                                 C::Help, C::About, C::SaveDiagnosticLog}},
        {DeviceMode::Idle, {C::VqMenu, C::VqDevices, C::DeviceSettings, C::ResultsMenu, C::SendToPc, C::DeleteMemory,
                            C::LivePreview, C::SwitchVqOff, C::PcMenu, C::Criteria, C::Language, C::Help,
                            C::About, C::SaveDiagnosticLog}},
        {DeviceMode::Sequence, {C::Help, C::About}},
        {DeviceMode::LivePreview, {C::VqMenu, C::ExitLivePreview, C::Criteria, C::Language, C::Help, C::About,
                                   C::SaveDiagnosticLog}},
        {DeviceMode::Programming, {C::Help, C::About}},
        {DeviceMode::Reconnecting, {C::Criteria, C::Language, C::Help, C::About, C::SaveDiagnosticLog}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(DeviceModeText(row.mode));
        EXPECT_EQ(EnabledCommands(row.mode).bits(), row.enabled.bits());
        // Outside idle, nothing that starts an exchange but the preview's own Exit and Connect in
        // local work.
        if (row.mode != DeviceMode::Idle) {
            for (uint32_t bit = 1; bit != 0 && bit <= linkUsers.bits(); bit <<= 1) {
                const auto command = static_cast<UserCommand>(bit);
                if (!linkUsers.has(command)) continue;
                if (row.mode == DeviceMode::LocalWork && command == C::ConnectToVq) continue;
                EXPECT_FALSE(EnabledCommands(row.mode).has(command)) << bit;
            }
        }
    }
    // An empty VQ: nothing to send or delete.
    const UserCommands empty = EnabledCommands(DeviceMode::Idle, false);
    EXPECT_FALSE(empty.has(C::SendToPc));
    EXPECT_FALSE(empty.has(C::DeleteMemory));
    EXPECT_TRUE(empty.has(C::DeviceSettings));
}

// A sequence that queries the VQ again and again, while another thread tries a link check, a
// switch-off and a preview read every millisecond: only one exchange is ever under way, and
// every reply is the VQ's own.
TEST(DeviceSession, TwoUsersNeverExchangeAtOnce) {
    SessionSim f;
    std::atomic<int> answered{0};
    std::atomic<bool> sequenceDone{false};
    ASSERT_TRUE(f.session.runSequence(
        [&](Link& link, std::stop_token) {
            for (int i = 0; i < 15; ++i) {
                if (QueryDevice(link, "#PV\r", 5) == 0 && std::string(reinterpret_cast<char*>(link.replyBuffer()), 5) == "#4.73")
                    ++answered;
            }
        },
        [&] { sequenceDone = true; }));
    EXPECT_EQ(f.session.mode(), DeviceMode::Sequence);
    std::atomic<int> checks{0}, refused{0};
    std::thread other([&] {
        while (!sequenceDone) {
            if (f.session.checkLink([&](bool present) { checks += present ? 1 : 0; })) {
                // Accepted only once the sequence has ended.
                EXPECT_TRUE(sequenceDone.load());
            } else {
                ++refused;
            }
            if (f.session.switchOff() || f.session.previewRead([](Link&, std::stop_token) {})) ADD_FAILURE();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    ASSERT_TRUE(Eventually([&] { return sequenceDone.load(); }, 30000));
    other.join();
    EXPECT_EQ(answered, 15);
    EXPECT_GT(refused, 0);
    EXPECT_EQ(f.session.mode(), DeviceMode::Idle);
    // Now the checks and a preview run after one another, each on the one worker.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Eventually([&] { return !f.session.busy(); }));
        ASSERT_TRUE(f.session.checkLink([&](bool present) { checks += present ? 1 : 0; }));
    }
    ASSERT_TRUE(f.session.waitUntilIdle(10000));
    EXPECT_EQ(checks, 3);
    EXPECT_EQ(f.overlap->most.load(), 1);
    EXPECT_GT(f.overlap->exchanges.load(), 30);
}

// A VQ that stops answering "?": every checkLink returns at once while its check takes its 1.6 s
// on the worker; the third failed check in a row is local work, and no check is taken then.
TEST(DeviceSession, ALinkCheckAgainstASilentVqNeverBlocksTheCaller) {
    SessionSim f;
    sim::Faults silent;
    silent.onlyCommand = "?";
    silent.dropReply = true;
    f.sim.device().setFaults(silent);
    std::vector<DeviceMode> modes;
    std::mutex modesMutex;
    f.session.onModeChanged = [&](DeviceMode m) {
        std::lock_guard<std::mutex> lock(modesMutex);
        modes.push_back(m);
    };
    std::vector<bool> results;
    std::mutex resultsMutex;
    Clock::duration longestCall{};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Eventually([&] { return !f.session.busy(); }));
        const auto start = Clock::now();
        const bool queued = f.session.checkLink([&](bool present) {
            std::lock_guard<std::mutex> lock(resultsMutex);
            results.push_back(present);
        });
        longestCall = std::max(longestCall, Clock::now() - start);
        ASSERT_TRUE(queued);
        // The caller is free while the check runs: the session says it is busy.
        EXPECT_TRUE(f.session.busy());
    }
    ASSERT_TRUE(f.session.waitUntilIdle(15000));
    EXPECT_LT(longestCall, std::chrono::milliseconds(500));
    EXPECT_EQ(results, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(f.session.failedChecks(), 3);
    EXPECT_EQ(f.session.mode(), DeviceMode::LocalWork);
    EXPECT_EQ(modes, std::vector<DeviceMode>{DeviceMode::LocalWork});
    EXPECT_FALSE(f.session.checkLink());
    EXPECT_TRUE(EnabledCommands(f.session.mode()).has(UserCommand::ConnectToVq));
}

// Each start only in its modes, and the mode it leaves behind.
TEST(DeviceSession, EachUseStartsOnlyInItsModes) {
    SessionSim f(DeviceMode::LocalWork);
    EXPECT_FALSE(f.session.runSequence([](Link&, std::stop_token) {}));
    EXPECT_FALSE(f.session.checkLink());
    std::promise<bool> connected;
    // Each use held until its mode was seen, so a fast worker cannot finish it first.
    std::promise<void> connectSeen;
    std::shared_future<void> connectMayGo = connectSeen.get_future().share();
    ASSERT_TRUE(f.session.connect(
        [connectMayGo](Link& link, std::stop_token) {
            connectMayGo.wait();
            return QueryDevice(link, "#PV\r", 5) == 0;
        },
        [&](bool ok) { connected.set_value(ok); }));
    EXPECT_EQ(f.session.mode(), DeviceMode::Reconnecting);
    connectSeen.set_value();
    EXPECT_TRUE(connected.get_future().get());
    ASSERT_TRUE(f.session.waitUntilIdle(5000));
    EXPECT_EQ(f.session.mode(), DeviceMode::Idle);

    ASSERT_TRUE(f.session.startLivePreview([](Link& link, std::stop_token) { SendBytes(link, "#ME\r", 0); }));
    EXPECT_EQ(f.session.mode(), DeviceMode::LivePreview);
    EXPECT_FALSE(f.session.runSequence([](Link&, std::stop_token) {}));
    EXPECT_FALSE(f.session.switchOff());
    EXPECT_FALSE(f.session.checkLink());
    EXPECT_FALSE(f.session.runProgramming([](Link&, std::stop_token) {}));
    // A tick while its read is still under way is passed over.
    std::atomic<int> reads{0};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    ASSERT_TRUE(f.session.previewRead([&](Link&, std::stop_token) { released.wait(); ++reads; }));
    const bool second = f.session.previewRead([&](Link&, std::stop_token) { ++reads; });
    release.set_value();
    EXPECT_FALSE(second);
    ASSERT_TRUE(f.session.waitUntilIdle(5000));
    EXPECT_TRUE(f.session.previewRead([&](Link&, std::stop_token) { ++reads; }));
    ASSERT_TRUE(f.session.endLivePreview([](Link& link, std::stop_token) { SendBytes(link, "#PV\r", 0); }));
    ASSERT_TRUE(f.session.waitUntilIdle(5000));
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(f.session.mode(), DeviceMode::Idle);

    // A sequence stopped through the session ends early; the mode comes back.
    const auto start = Clock::now();
    ASSERT_TRUE(f.session.runSequence([](Link& link, std::stop_token stop) {
        while (!stop.stop_requested()) link.pause(50);
    }));
    f.session.stopCurrent();
    ASSERT_TRUE(f.session.waitUntilIdle(5000));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(f.session.mode(), DeviceMode::Idle);

    // The programming held until its mode was seen: a worker that ends it first is no failure.
    std::promise<void> programmed;
    std::shared_future<void> goOn = programmed.get_future().share();
    ASSERT_TRUE(f.session.runProgramming([goOn](Link&, std::stop_token) { goOn.wait(); }));
    EXPECT_EQ(f.session.mode(), DeviceMode::Programming);
    programmed.set_value();
    ASSERT_TRUE(f.session.waitUntilIdle(5000));
    EXPECT_EQ(f.session.mode(), DeviceMode::Reconnecting);
    f.session.goLocal();
    ASSERT_TRUE(f.session.waitUntilIdle(5000));
    EXPECT_EQ(f.session.mode(), DeviceMode::LocalWork);
}

}  // namespace
}  // namespace vq
