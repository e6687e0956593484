// The simulated VQ's boot loader: "#PG", the "?" prompt, "u", "w", firmware blocks and the
// restart that ends the link.
#include <gtest/gtest.h>

#include "sim/raw_peer.h"
#include "sim/simulator.h"

namespace vq::sim {
namespace {

SimConfig bootConfig(bool startInBootLoader) {
    SimConfig config;
    config.startInBootLoader = startInBootLoader;
    config.bootPromptIntervalMs = 20;
    return config;
}

std::string block(int seed) {
    std::string b(128, '\0');
    for (int i = 0; i < 128; ++i) b[i] = static_cast<char>((i * 37 + seed) & 0xFF);
    return b;
}

TEST(SimBootLoader, ProgrammingTakesTheBlocksAndRestarts) {
    InProcessSim sim(bootConfig(false));
    RawPeer peer(sim.takeClientFd());
    ASSERT_TRUE(peer.send("#PG\r"));
    EXPECT_EQ(peer.read(3), "#OK");
    EXPECT_TRUE(sim.device().inBootLoader());
    EXPECT_EQ(peer.read(1), "?");
    EXPECT_EQ(peer.read(1), "?") << "prompting until \"u\"";
    ASSERT_TRUE(peer.send("u"));
    // Drain prompts already on their way, then nothing more.
    while (!peer.silentFor(60)) peer.read(1, 10);
    // Commands mean nothing to the boot loader.
    ASSERT_TRUE(peer.send("?#MQ\r"));
    EXPECT_TRUE(peer.silentFor(60));

    ASSERT_TRUE(peer.send("w"));
    EXPECT_EQ(peer.read(1), "@");
    // Blocks hold every byte value, 0x00, 0x01 and "?" included; one arrives in pieces. The
    // second names the firmware's version.
    const std::string first = block(0);
    std::string second = block(200);
    second.replace(60, 8, std::string(kFirmwareVersionMarker) + "4.80");
    ASSERT_TRUE(peer.send("\x01" + first));
    EXPECT_EQ(peer.read(1), "@");
    ASSERT_TRUE(peer.send(std::string("\x01", 1) + second.substr(0, 50)));
    EXPECT_TRUE(peer.silentFor(30));
    ASSERT_TRUE(peer.send(second.substr(50)));
    EXPECT_EQ(peer.read(1), "@");
    ASSERT_TRUE(peer.send(std::string(1, '\0')));
    EXPECT_TRUE(peer.closedWithin(2000)) << "the restart ends the link";

    const std::vector<uint8_t> received = sim.device().firmwareReceived();
    EXPECT_EQ(std::string(received.begin(), received.end()), first + second);
    EXPECT_EQ(sim.device().firmwareBlocks(), 2);
    EXPECT_FALSE(sim.device().inBootLoader());
    EXPECT_EQ(sim.endReason(), ServeEnd::Restarted);
    EXPECT_EQ(sim.device().version(), "4.80") << "it runs the firmware it was sent";
}

TEST(SimBootLoader, WaitingBootLoaderWantsUBeforeW) {
    InProcessSim sim(bootConfig(true));
    RawPeer peer(sim.takeClientFd());
    EXPECT_EQ(peer.read(1), "?");
    ASSERT_TRUE(peer.send("w" + std::string("\x01", 1) + block(1)));
    std::string got = peer.read(16, 100);
    EXPECT_EQ(got.find('@'), std::string::npos) << "no \"@\" before \"u\"";
    EXPECT_EQ(sim.device().firmwareBlocks(), 0);
    ASSERT_TRUE(peer.send("uw"));
    got.clear();
    for (int i = 0; i < 50 && got.find('@') == std::string::npos; ++i) got += peer.read(1, 200);
    EXPECT_EQ(got.back(), '@');
    // The end marker before any block still restarts the device.
    ASSERT_TRUE(peer.send(std::string(1, '\0')));
    EXPECT_TRUE(peer.closedWithin(2000));
    EXPECT_FALSE(sim.device().inBootLoader());
    EXPECT_EQ(sim.device().version(), "4.73") << "a firmware that names no version leaves the old one";
}

}  // namespace
}  // namespace vq::sim
