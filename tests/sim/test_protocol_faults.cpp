// The query, write and link-check patterns against the simulated VQ through a real DeviceLink,
// with each fault the simulator can make: what the caller gets back, and what the device saw.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "link/device_link.h"
#include "link/protocol.h"
#include "sim/simulator.h"
#include "tests/support/unpaused_link.h"

namespace vq::sim {
namespace {

using test::UnpausedLink;

int countOf(const std::vector<std::string>& log, const std::string& command) {
    return static_cast<int>(std::count(log.begin(), log.end(), command));
}

std::string replyText(Link& link, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(link.replyBuffer()), n);
}

int sendBytes(Link& link, const std::string& bytes) {
    return link.exchange(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), nullptr, 0, nullptr, 0, 100);
}

int readByte(Link& link) {
    uint8_t byte = 0;
    return link.exchange(nullptr, 0, &byte, 1, nullptr, 0, 1000);
}

struct QueryCase {
    const char* name;
    std::function<void(SimConfig&)> setup;
    int expected;           // QueryDevice's result
    std::string reply;      // the start of the reply buffer afterwards
    int sends;              // "#MQ" commands the device received; -1 = not checked
    int clearFaultsAtSend;  // the faults end just before this send; 0 = never
    bool linkGone;          // afterwards a send gives -2 and a read -5
};

TEST(ProtocolFaults, QueryDeviceCount) {
    const QueryCase cases[] = {
        {"no fault", [](SimConfig&) {}, 0, "#000C", 1, 0, false},
        {"reply later than the send, within one read wait",
         [](SimConfig& c) { c.faults.onlyCommand = "#MQ"; c.faults.delayMs = 50; }, 0, "#000C", 1, 0, false},
        {"reply later than two read waits: a later read of the same attempt takes it",
         [](SimConfig& c) { c.faults.onlyCommand = "#MQ"; c.faults.delayMs = 250; }, 0, "#000C", 1, 0, false},
        {"reply in three pieces with short gaps",
         [](SimConfig& c) {
             c.faults.onlyCommand = "#MQ";
             c.faults.splitPieces = 3;
             c.faults.splitGapMs = 40;
         },
         0, "#000C", 1, 0, false},
        {"first reply lost: the second attempt succeeds",
         [](SimConfig& c) { c.faults.onlyCommand = "#MQ"; c.faults.dropReply = true; }, 0, "#000C", 2, 2, false},
        {"every reply with a wrong first byte", [](SimConfig& c) { c.faults.corruptFirstByte = true; },
         kQueryFailed, "~000C", 4, 0, false},
        {"link closed after two bytes of the reply", [](SimConfig& c) { c.faults.closeAfterBytes = 2; },
         kQueryFailed, "#0", 1, 0, true},
        // 40 bytes/s: one byte every 25 ms, so the whole reply takes longer than one read wait;
        // the query's own pause before each read gives it the time (this case keeps the pauses).
        // How many attempts that takes depends on when the device's thread runs, so only the
        // outcome is checked.
        {"slow link", [](SimConfig& c) { c.bandwidthBytesPerSecond = 40; }, 0, "#000C", -1, 0, false},
        {"device waiting in its boot loader",
         [](SimConfig& c) {
             c.startInBootLoader = true;
             c.bootPromptIntervalMs = 5000;
         },
         kQueryFailed, "", -1, 0, false},
    };
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimConfig config;
        config.storedCount = 12;
        c.setup(config);
        InProcessSim sim(config);
        DeviceLink device;
        device.adopt(sim.takeClientFd(), "VQ sim");
        UnpausedLink link(device);
        if (c.clearFaultsAtSend > 0) {
            link.onSend = [&sim, at = c.clearFaultsAtSend](int send) {
                if (send == at) sim.device().setFaults(Faults{});
            };
        }
        // Without its pauses a query on a slow link would read the reply in pieces, and whether
        // they join up would depend on when the device's thread runs.
        const bool slowLink = config.bandwidthBytesPerSecond > 0 && config.bandwidthBytesPerSecond < 1000;
        Link& queried = slowLink ? static_cast<Link&>(device) : link;

        EXPECT_EQ(QueryDevice(queried, "#MQ\r", 5), c.expected);
        EXPECT_EQ(replyText(link, c.reply.size()), c.reply);
        if (c.sends >= 0) {
            EXPECT_EQ(countOf(sim.device().commandLog(), "#MQ"), c.sends);
        }
        if (c.linkGone) {
            EXPECT_EQ(sendBytes(link, "#MQ\r"), Failed(ExchangeFailure::SocketError));
            EXPECT_EQ(readByte(link), ExchangeFailure::Closed);
        }
        if (config.startInBootLoader) {
            EXPECT_TRUE(sim.device().inBootLoader());
        }
    }
}

struct CheckCase {
    const char* name;
    std::function<void(SimConfig&)> setup;
    // One entry a check, in order: CheckLink's answer and the failed checks after it.
    std::vector<std::pair<bool, int>> checks;
    int clearFaultsBeforeCheck;  // index into checks; -1 = never
};

TEST(ProtocolFaults, CheckLink) {
    const CheckCase cases[] = {
        {"no fault", [](SimConfig&) {}, {{true, 0}}, -1},
        {"three stray bytes before the answer", [](SimConfig& c) { c.faults.strayBytes = 3; }, {{true, 0}}, -1},
        {"fifteen stray bytes before the answer", [](SimConfig& c) { c.faults.strayBytes = 15; }, {{true, 0}}, -1},
        // A VQ left in its live mode streams samples before the answer.
        {"stray bytes just below the bound",
         [](SimConfig& c) { c.faults.strayBytes = kCheckLinkMaxStrayBytes - 11; }, {{true, 0}}, -1},
        {"a flood of stray bytes before the answer",
         [](SimConfig& c) { c.faults.strayBytes = kCheckLinkMaxStrayBytes + 4; }, {{true, 1}}, -1},
        {"answer later than two read waits", [](SimConfig& c) { c.faults.onlyCommand = "?"; c.faults.delayMs = 250; },
         {{true, 0}}, -1},
        {"silent from the second check, then answering again",
         [](SimConfig& c) {
             c.faults.onlyCommand = "?";
             c.faults.fromExchange = 2;
             c.faults.dropReply = true;
         },
         {{true, 0}, {true, 1}, {true, 2}, {false, 3}, {true, 0}}, 4},
        {"link closed by the device", [](SimConfig& c) { c.faults.closeAfterBytes = 0; },
         {{true, 1}, {true, 2}, {false, 3}}, -1},
        // The boot loader ignores "?" and prompts with "?" of its own: stray bytes only.
        {"device waiting in its boot loader",
         [](SimConfig& c) {
             c.startInBootLoader = true;
             c.bootPromptIntervalMs = 20;
         },
         {{true, 1}}, -1},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimConfig config;
        c.setup(config);
        InProcessSim sim(config);
        DeviceLink device;
        device.adopt(sim.takeClientFd(), "VQ sim");
        UnpausedLink link(device);
        LinkCheck check;
        for (std::size_t i = 0; i < c.checks.size(); ++i) {
            SCOPED_TRACE("check " + std::to_string(i + 1));
            if (static_cast<int>(i) == c.clearFaultsBeforeCheck) sim.device().setFaults(Faults{});
            EXPECT_EQ(check.CheckLink(link), c.checks[i].first);
            EXPECT_EQ(check.failedChecks(), c.checks[i].second);
        }
    }
}

TEST(ProtocolFaults, CheckLinkWhileTheVqStreamsLiveSamples) {
    // A VQ left in its live mode, streaming a sample every 10 ms between the checks of a second.
    SimConfig config;
    config.liveStartDelayMs = 0;
    config.samplesPerMeasurement = 100000;
    InProcessSim sim(config);
    DeviceLink device;
    device.adopt(sim.takeClientFd(), "VQ sim");
    static const uint8_t kStart[] = {'#', 'M', 'E', '\r'};
    ASSERT_EQ(device.exchange(kStart, sizeof kStart, nullptr, 0, nullptr, 0, 0), 0);
    LinkCheck check;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("check " + std::to_string(i + 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        EXPECT_TRUE(check.CheckLink(device));
        EXPECT_EQ(check.failedChecks(), 0);
    }
    EXPECT_TRUE(sim.device().liveRunning()) << "the check's \"?\" leaves the live mode running";
}

TEST(ProtocolFaults, WriteDeviceStoresTheCount) {
    SimConfig config;
    config.storedCount = 3;
    InProcessSim sim(config);
    DeviceLink device;
    device.adopt(sim.takeClientFd(), "VQ sim");
    UnpausedLink link(device);

    EXPECT_EQ(WriteDevice(link, "#MW000C\r"), 0);
    EXPECT_EQ(link.pauses.size(), 1u) << "one try";
    // The query's answer comes after the write was handled.
    ASSERT_EQ(QueryDevice(link, "#MQ\r", 5), 0);
    EXPECT_EQ(replyText(link, 5), "#000C");
    EXPECT_EQ(sim.device().storedCount(), 12);
    EXPECT_EQ(countOf(sim.device().commandLog(), "#MW000C"), 1);
}

TEST(ProtocolFaults, WriteDeviceOnAClosedLinkFails) {
    SimConfig config;
    config.storedCount = 3;
    config.faults.closeAfterBytes = 1;
    InProcessSim sim(config);
    DeviceLink device;
    device.adopt(sim.takeClientFd(), "VQ sim");
    UnpausedLink link(device);

    LinkCheck check;
    ASSERT_TRUE(check.CheckLink(link));
    ASSERT_EQ(readByte(link), ExchangeFailure::Closed) << "the device has closed the link after its \"!\"";

    EXPECT_EQ(WriteDevice(link, "#MW000C\r"), Failed(ExchangeFailure::SocketError));
    EXPECT_EQ(link.pauses.size(), 1u) << "a socket error is not retried";
    EXPECT_EQ(sim.device().storedCount(), 3);
}

}  // namespace
}  // namespace vq::sim
