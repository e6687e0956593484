// vq_devices: which lines become known VQs, in which order, and which are refused.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "link/known_devices.h"
#include "link/known_devices_file.h"
#include "tests/support/test_support.h"

namespace vq {
namespace {

// Puts device lists as exact bytes into scratch folders, reads them through ReadKnownDevices or
// edits them through KnownDevicesFile, and compares entries, log lines and file content. ReadText
// makes a new folder per call, so one text cannot leak into the next, while the editing tests keep
// one path and read the disk again after a change, since the object's list and the file must
// agree. The last test needs no disk: it resolves arguments against a list parsed from memory.
KnownDeviceList ReadText(const std::string& text) {
    test::ScratchDir dir;
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before the next line reads it.
    std::ofstream(dir.file("vq_devices"), std::ios::binary) << text;
    return ReadKnownDevices(dir.file("vq_devices"));
}

// A missing file is an ordinary state, not a fault: unlike the FIFO below, it leaves no log line.
TEST(KnownDevices, MissingFileIsAnEmptyList) {
    test::ScratchDir dir;
    KnownDeviceList list = ReadKnownDevices(dir.file("vq_devices"));
    EXPECT_TRUE(list.devices.empty());
    EXPECT_TRUE(list.logLines.empty());
}

// Opening a FIFO without a writer can block for good, so the call runs under
// ReturnsWithoutWaitingOn, and the result comes out through the captured list.
TEST(KnownDevices, FifoOrFolderInPlaceOfTheFileIsNoListAndSaysSo) {
    test::ScratchDir dir;
    const std::string fifo = dir.file("vq_devices");
    test::MakeFifo(fifo);
    KnownDeviceList list;
    EXPECT_TRUE(test::ReturnsWithoutWaitingOn(fifo, [&] { list = ReadKnownDevices(fifo); }));
    EXPECT_TRUE(list.devices.empty());
    ASSERT_EQ(list.logLines.size(), 1u);
    EXPECT_EQ(list.logLines[0], fifo + ": not a regular file, no device read from it");
    // Here the scratch folder itself is the path. Just the empty list is checked, not the log
    // text.
    EXPECT_TRUE(ReadKnownDevices(dir.path()).devices.empty());
}

// Nine lines give five entries. The byte order mark has to go before the first line is looked at,
// or that line would not start with "#" and would count as a name or a refused line.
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
    // A line without "=" is a name with an empty endpoint. Blanks around the name and the endpoint
    // are cut, those inside "Stall 3 VQ" stay. 65535 is the highest port taken; 65536 is refused
    // in the next test.
    const Expected expected[] = {{"VQ 0042", ""},
                                 {"Stall 3 VQ", "/dev/rfcomm0"},
                                 {"sim", "tcp:127.0.0.1:5555"},
                                 {"v6", "tcp:[::1]:65535"},
                                 {"last", ""}};
    // ASSERT rather than EXPECT, because the loop below would index past the end of a shorter
    // list.
    ASSERT_EQ(list.devices.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(list.devices[i].name, expected[i].name) << i;
        EXPECT_EQ(list.devices[i].endpoint, expected[i].endpoint) << i;
    }
    EXPECT_TRUE(list.logLines.empty());
}

// The bad line stands between two good ones, so a reader that stopped at the first error would
// lose "after" and one that let the line through would return three entries.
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
        // The bad line is the second of three, so its log line has to carry the number 2 between
        // colons.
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

// "@" (0x40) and "`" (0x60) differ by 0x20 just as "A" and "a" do, and so do the second bytes of É
// and é (0x89, 0xA9). A comparison that ignored that bit in all bytes would call these pairs
// equal.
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

// Returns the whole file as a string, line ends included, so that a changed or lost CR shows up in
// a comparison.
std::string FileText(const std::string& path) {
    const std::vector<uint8_t> bytes = test::ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

// Positions passed to move and remove count entries, not lines: comments, blank lines and the
// refused "bad = COM3" keep their place in the file but have no position.
TEST(KnownDevicesFile, ChangesKeepTheUsersLinesInPlace) {
    test::ScratchDir dir;
    const std::string path = dir.file("vq_devices");
    std::ofstream(path, std::ios::binary) << "# workshop VQs\n"
                                             "VQ 0042\n"
                                             "\n"
                                             "# the simulator\n"
                                             "sim = tcp:127.0.0.1:5555\n"
                                             "bad = COM3\n"
                                             "VQ 0043\n";
    KnownDevicesFile file(path);
    ASSERT_EQ(file.devices().size(), 3u);

    // The two entry lines change places and the lines between them stay, so "# the simulator" now
    // stands above VQ 0043.
    EXPECT_EQ(file.move(2, -1), DevicesEdit::Ok);  // VQ 0043 before sim
    EXPECT_EQ(FileText(path), "# workshop VQs\nVQ 0042\n\n# the simulator\nVQ 0043\nbad = COM3\nsim = tcp:127.0.0.1:5555\n");
    EXPECT_EQ(file.devices()[1].name, "VQ 0043");
    EXPECT_EQ(file.add({"Stall 3", "/dev/rfcomm0"}), DevicesEdit::Ok);
    // Takes out the VQ 0042 line alone; the comment above it and the blank line below it remain.
    EXPECT_EQ(file.remove(0), DevicesEdit::Ok);
    EXPECT_EQ(FileText(path),
              "# workshop VQs\n\n# the simulator\nVQ 0043\nbad = COM3\nsim = tcp:127.0.0.1:5555\nStall 3 = /dev/rfcomm0\n");
    // What the link reads is what the window shows.
    const KnownDeviceList read = ReadKnownDevices(path);
    ASSERT_EQ(read.devices.size(), file.devices().size());
    for (std::size_t i = 0; i < read.devices.size(); ++i) EXPECT_EQ(read.devices[i].name, file.devices()[i].name);
    // Three entries are left after one add and one remove, so 0 cannot go up, 2 cannot go down and
    // 3 is one past the end.
    EXPECT_EQ(file.move(0, -1), DevicesEdit::NoSuchEntry);
    EXPECT_EQ(file.move(2, 1), DevicesEdit::NoSuchEntry);
    EXPECT_EQ(file.remove(3), DevicesEdit::NoSuchEntry);

    // A missing file is made by the first entry; a file written with CR LF keeps them.
    KnownDevicesFile fresh(dir.file("new"));
    // An entry with an empty endpoint is written as the bare name, without "=".
    EXPECT_EQ(fresh.add({"VQ 0001", ""}), DevicesEdit::Ok);
    EXPECT_EQ(FileText(dir.file("new")), "VQ 0001\n");
    std::ofstream(dir.file("dos"), std::ios::binary) << "# VQs\r\nVQ 1\r\n";
    KnownDevicesFile dos(dir.file("dos"));
    EXPECT_EQ(dos.add({"VQ 2", ""}), DevicesEdit::Ok);
    EXPECT_EQ(FileText(dir.file("dos")), "# VQs\r\nVQ 1\r\nVQ 2\r\n");
}

// The add rules are stricter than the reader's: a trailing blank, which reading cuts off, is
// refused here. A name with "=", a leading "#" or a line break would read back as something else.
TEST(KnownDevicesFile, EntriesThatBreakTheRulesAreRefusedAndNothingIsWritten) {
    test::ScratchDir dir;
    const std::string path = dir.file("vq_devices");
    std::string forty = "# full\n";
    for (int i = 1; i <= 40; ++i) forty += "VQ " + std::to_string(i) + "\n";
    struct Case {
        const char* what;
        std::string before;
        KnownDevice entry;
        DevicesEdit result;
    } cases[] = {
        {"empty name", "", {"  ", ""}, DevicesEdit::EmptyName},
        {"24 characters", "", {"ABCDEFGHIJKLMNOPQRSTUVWX", ""}, DevicesEdit::NameTooLong},
        {"equals sign", "", {"VQ=1", ""}, DevicesEdit::NameNotAllowed},
        {"comment", "", {"#VQ", ""}, DevicesEdit::NameNotAllowed},
        {"line break", "", {"VQ\n1", ""}, DevicesEdit::NameNotAllowed},
        {"blank at the end", "", {"VQ 1 ", ""}, DevicesEdit::NameNotAllowed},
        {"COM port", "", {"VQ", "COM3"}, DevicesEdit::BadEndpoint},
        {"port 0", "", {"VQ", "tcp:host:0"}, DevicesEdit::BadEndpoint},
        {"same name in other letters", "vq 0042\n", {"VQ 0042", ""}, DevicesEdit::AlreadyListed},
        {"41st entry", forty, {"VQ 41", ""}, DevicesEdit::ListFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Truncating removes the previous case's text, and a new KnownDevicesFile is made
        // afterwards so that it starts from this one.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.before;
        KnownDevicesFile file(path);
        EXPECT_EQ(file.add(c.entry), c.result);
        EXPECT_EQ(FileText(path), c.before);
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "";
    KnownDevicesFile file(path);
    EXPECT_EQ(file.add({"ABCDEFGHIJKLMNOPQRSTUVW", "tcp:[::1]:7777"}), DevicesEdit::Ok);  // 23 is allowed
}

// Three obstacles in turn: a read-only file, a read-only folder and a file over the size limit. In
// each, both the bytes on disk and the list in memory must stay as they were.
TEST(KnownDevicesFile, AFileThatCannotBeWrittenOrReadIsLeftAsItWas) {
    test::ScratchDir dir;
    const std::string path = dir.file("vq_devices");
    const std::string text = "# mine\nVQ 0042\nVQ 0043\n";
    std::ofstream(path, std::ios::binary) << text;
    ::chmod(path.c_str(), 0444);
    KnownDevicesFile file(path);
    EXPECT_EQ(file.add({"VQ 1", ""}), DevicesEdit::CannotWrite);
    EXPECT_EQ(file.lastError(), EACCES);
    EXPECT_EQ(file.remove(0), DevicesEdit::CannotWrite);
    EXPECT_EQ(file.move(0, 1), DevicesEdit::CannotWrite);
    EXPECT_EQ(FileText(path), text);
    // The list still holds both entries, so a failed write does not leave the object ahead of the
    // disk.
    EXPECT_EQ(file.devices().size(), 2u);

    // A folder that takes no new file: the replacement cannot be made (the superuser's can).
    ::chmod(path.c_str(), 0644);
    // The file is writable again at this point; mode 0555 takes away just the creation of new
    // names in the folder. The change fails all the same, as it goes through a new file.
    if (::geteuid() != 0) {
        ::chmod(dir.path().c_str(), 0555);
        EXPECT_EQ(file.add({"VQ 1", ""}), DevicesEdit::CannotWrite);
        ::chmod(dir.path().c_str(), 0755);
        EXPECT_EQ(FileText(path), text);
        EXPECT_EQ(file.devices().size(), 2u);
    }

    // Too long to be read: no change may replace what could not be read.
    std::ofstream(path, std::ios::binary | std::ios::app) << std::string(kMaxKnownDevicesFileSize, '#');
    // The added "#" characters form one comment line, so the size alone, 23 bytes over the limit,
    // makes the file unreadable. The empty list must not be mistaken for an empty file.
    KnownDevicesFile big(path);
    EXPECT_TRUE(big.devices().empty());
    EXPECT_EQ(big.add({"VQ 1", ""}), DevicesEdit::CannotRead);
    EXPECT_EQ(test::ReadBytes(path).size(), text.size() + kMaxKnownDevicesFileSize);
}

// A listed name matches in either case and returns the list's spelling; a listed endpoint returns
// its name. An unlisted endpoint is named after its tail, "rfcomm0" for "/dev/rfcomm0", and an
// unlisted name keeps an empty endpoint.
TEST(KnownDevices, ACommandLineArgumentIsAnEndpointOrANameOfTheList) {
    const KnownDeviceList list = ParseKnownDevices("VQ 0042\nsim = tcp:127.0.0.1:5555\n", "vq_devices");
    struct Case {
        const char* argument;
        const char* name;
        const char* endpoint;
    } cases[] = {
        {"vq 0042", "VQ 0042", ""},
        {"SIM", "sim", "tcp:127.0.0.1:5555"},
        {"tcp:127.0.0.1:5555", "sim", "tcp:127.0.0.1:5555"},
        {"tcp:127.0.0.1:7777", "127.0.0.1:7777", "tcp:127.0.0.1:7777"},
        {"/dev/rfcomm0", "rfcomm0", "/dev/rfcomm0"},
        {"VQ 9999", "VQ 9999", ""},
    };
    for (const Case& c : cases) {
        const KnownDevice d = DeviceForArgument(c.argument, list);
        EXPECT_EQ(d.name, c.name) << c.argument;
        EXPECT_EQ(d.endpoint, c.endpoint) << c.argument;
    }
}

}  // namespace
}  // namespace vq
