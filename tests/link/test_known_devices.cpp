// vq_devices: which lines become known VQs, in which order, and which are refused.
#include <gtest/gtest.h>

#include <fstream>

#include "link/known_devices.h"
#include "tests/support/test_support.h"

namespace vq {
namespace {

KnownDeviceList ReadText(const std::string& text) {
    test::ScratchDir dir;
    std::ofstream(dir.file("vq_devices"), std::ios::binary) << text;
    return ReadKnownDevices(dir.file("vq_devices"));
}

TEST(KnownDevices, MissingFileIsAnEmptyList) {
    test::ScratchDir dir;
    KnownDeviceList list = ReadKnownDevices(dir.file("vq_devices"));
    EXPECT_TRUE(list.devices.empty());
    EXPECT_TRUE(list.logLines.empty());
}

TEST(KnownDevices, FifoOrFolderInPlaceOfTheFileIsNoListAndSaysSo) {
    test::ScratchDir dir;
    const std::string fifo = dir.file("vq_devices");
    test::MakeFifo(fifo);
    KnownDeviceList list;
    EXPECT_TRUE(test::ReturnsWithoutWaitingOn(fifo, [&] { list = ReadKnownDevices(fifo); }));
    EXPECT_TRUE(list.devices.empty());
    ASSERT_EQ(list.logLines.size(), 1u);
    EXPECT_EQ(list.logLines[0], fifo + ": not a regular file, no device read from it");
    EXPECT_TRUE(ReadKnownDevices(dir.path()).devices.empty());
}

TEST(KnownDevices, LinesInFileOrder) {
    KnownDeviceList list = ReadText(
        "\xEF\xBB\xBF# VQs of the workshop\r\n"
        "VQ 0042\r\n"
        "\r\n"
        "   \t\n"
        "  Stall 3 VQ  =  /dev/rfcomm0  \n"
        "sim=tcp:127.0.0.1:5555\n"
        "v6 = tcp:[::1]:65535\n"
        "#commented = /dev/ttyUSB0\n"
        "last");  // no line end at the end of the file
    struct Expected {
        const char* name;
        const char* endpoint;
    };
    const Expected expected[] = {{"VQ 0042", ""},
                                 {"Stall 3 VQ", "/dev/rfcomm0"},
                                 {"sim", "tcp:127.0.0.1:5555"},
                                 {"v6", "tcp:[::1]:65535"},
                                 {"last", ""}};
    ASSERT_EQ(list.devices.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(list.devices[i].name, expected[i].name) << i;
        EXPECT_EQ(list.devices[i].endpoint, expected[i].endpoint) << i;
    }
    EXPECT_TRUE(list.logLines.empty());
}

TEST(KnownDevices, RefusedLinesAreLoggedAndSkipped) {
    const char* refused[] = {
        "ABCDEFGHIJKLMNOPQRSTUVWX",  // 24 characters
        "= /dev/rfcomm0",            // no name
        "VQ = COM3",
        "VQ = tcp:host",
        "VQ = tcp:host:0",
        "VQ = tcp:host:65536",
        "VQ = tcp:host:50x",
        "VQ = tcp::5000",
        "VQ = /dev/",
        "VQ =",
    };
    for (const char* line : refused) {
        KnownDeviceList list = ReadText(std::string("before\n") + line + "\nafter\n");
        ASSERT_EQ(list.devices.size(), 2u) << line;
        EXPECT_EQ(list.devices[0].name, "before");
        EXPECT_EQ(list.devices[1].name, "after");
        ASSERT_EQ(list.logLines.size(), 1u) << line;
        EXPECT_NE(list.logLines[0].find(":2:"), std::string::npos) << list.logLines[0];
    }
    EXPECT_EQ(ReadText("ABCDEFGHIJKLMNOPQRSTUVW\n").devices.size(), 1u);  // 23 is allowed
}

TEST(KnownDevices, AtMostFortyEntries) {
    std::string text;
    for (int i = 1; i <= 42; ++i) text += "VQ " + std::to_string(i) + "\n";
    KnownDeviceList list = ReadText(text);
    ASSERT_EQ(list.devices.size(), kMaxKnownDevices);
    EXPECT_EQ(list.devices.back().name, "VQ 40");
    EXPECT_EQ(list.logLines.size(), 2u);
}

TEST(KnownDevices, SameDeviceNameIgnoresOnlyTheCaseOfAsciiLetters) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"VQ 0042", "vq 0042", true},
        {"Vq-Sim", "vQ-sIM", true},
        {"VQ 0042", "VQ 0042 ", false},
        {"VQ 0042", "VQ 0043", false},
        {"VQ @", "VQ `", false},              // neighbours of the letters
        {"VQ \xC3\x89", "VQ \xC3\xA9", false},  // É and é: bytes as they are
        {"", "", true},
    };
    for (const Case& c : cases) EXPECT_EQ(SameDeviceName(c.a, c.b), c.same) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace vq
