// The diagnostic log: the ring of exchanged bytes, the link log, the file, and what never goes in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/device_link.h"
#include "link/diagnostic_log.h"
#include "link/protocol.h"
#include "sim/simulator.h"
#include "tests/support/test_support.h"

namespace vq {
namespace {

// The simulated VQ on a socketpair, read through a DeviceLink that records into a log: the file
// holds every byte of the exchange in hexadecimal with its direction, the VQ's version and the
// endpoint.
TEST(DiagnosticLog, HoldsTheExchangedBytesWithTheirDirection) {
    sim::InProcessSim sim;
    DiagnosticLog log;
    DeviceLink link;
    link.setDiagnosticLog(&log);
    link.adopt(sim.takeClientFd(), "VQ SIM");
    ASSERT_EQ(QueryDevice(link, "#PV\r", 5), 0);
    link.log("*INFO* | a line of the link log\n");
    test::ScratchDir dir;
    ASSERT_TRUE(log.write(dir.file("diagnostic.txt"), "test 1.0"));
    const std::vector<uint8_t> bytes = test::ReadBytes(dir.file("diagnostic.txt"));
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("program: test 1.0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("VQ version: 4.73\n"), std::string::npos) << text;
    EXPECT_NE(text.find("endpoint: a connected descriptor (VQ SIM)\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" *INFO* | a line of the link log\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" > 23 50 56 0D  |#PV.|\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" < 23 34 2E 37 33  |#4.73|\n"), std::string::npos) << text;
}

// The ring keeps the newest 2 MiB; a secret is masked as text and as bytes.
TEST(DiagnosticLog, KeepsTheLastTwoMebibytesAndNoSecret) {
    DiagnosticLog log;
    const std::vector<uint8_t> old(1u << 20, 'o');
    const std::vector<uint8_t> recent(1u << 20, 'n');
    log.recordBytes(LinkDirection::Received, old.data(), old.size());
    for (int i = 0; i < 2; ++i) log.recordBytes(LinkDirection::Received, recent.data(), recent.size());
    EXPECT_LE(log.ringBytes(), kDiagnosticRingBytes);
    EXPECT_EQ(log.ringBytes(), 2u << 20);
    std::string text = log.text("test");
    EXPECT_EQ(text.find("|oooo"), std::string::npos);
    EXPECT_NE(text.find("|nnnn"), std::string::npos);

    DiagnosticLog secret;
    secret.addSecret("Tr4ce-Secret");
    secret.addSecret("4711");
    secret.recordLine("ftp > PASS Tr4ce-Secret");
    secret.recordLine("PIN 4711 for VQ-1");
    const std::string pin = "4711";
    secret.recordBytes(LinkDirection::Sent, reinterpret_cast<const uint8_t*>(pin.data()), pin.size());
    text = secret.text("test");
    EXPECT_EQ(text.find("Tr4ce-Secret"), std::string::npos) << text;
    EXPECT_EQ(text.find("4711"), std::string::npos) << text;
    EXPECT_EQ(text.find("34 37 31 31"), std::string::npos) << text;
    EXPECT_NE(text.find("PASS ****"), std::string::npos) << text;
    EXPECT_NE(text.find("VQ version: not read"), std::string::npos) << text;
}

}  // namespace
}  // namespace vq
