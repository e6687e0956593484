// The device search against a fake BlueZ (python3-dbusmock's bluez5 template) on a private bus.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bluetooth/bluetooth.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "link/bluez_directory.h"
#include "link/device_link.h"
#include "tests/support/fake_bluez.h"
#include "tests/support/test_support.h"

namespace vq {
namespace {

using test::kBluezTemplate;
using test::kDbusDaemon;
using test::kPython;
using test::PrivateBus;
using test::Spawn;
using test::Stop;
using test::Exists;

// The two buses and the fake BlueZ are started once and shared by all tests, which only read from
// them. The link, its log and the recorded visibility are new for each test.
class BluezSearch : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // An early return leaves ready false; SetUp then decides between skipping and failing.
        if (!Exists(kDbusDaemon) || !Exists(kPython) || !Exists(kBluezTemplate)) return;
        withBluez = new PrivateBus;
        withoutBluez = new PrivateBus;
        if (!withBluez->start() || !withoutBluez->start()) return;
        // The fake looks for the system bus in this variable, which puts it on the private bus and
        // keeps it off the real one.
        mock = Spawn({kPython, "-m", "dbusmock", "--template", "bluez5"},
                     {"DBUS_SYSTEM_BUS_ADDRESS=" + withBluez->address});
        // The fake BlueZ is ready once its object manager answers.
        BluezDirectory directory(withBluez->address);
        std::vector<BluetoothDirectory::Device> devices;
        std::string error;
        // Up to 1000 tries with 10 ms between them allow at least ten seconds for the start. A
        // failed spawn ends the loop at once, and the question after it decides whether the fake
        // really answers.
        for (int i = 0; i < 1000 && mock > 0 && !directory.knownDevices(devices, error); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!directory.knownDevices(devices, error)) return;
        // Each device is given as ADDRESS=NAME; the third carries a further =alias and is the one
        // known only by its Alias.
        pid_t setup = Spawn({kPython, std::string(VQ_SOURCE_DIR) + "/tests/link/bluez_devices.py",
                             withBluez->address, "00:1B:DC:0F:AA:01=Printer",
                             "00:1B:DC:0F:AA:42=VQ 0042", "00:1B:DC:0F:AA:43=VQ 0043=alias"},
                            {});
        int status = 0;
        // Waiting for the script to end means that all devices exist before the first test runs. A
        // crash or a non-zero exit leaves ready false.
        ready = setup > 0 && ::waitpid(setup, &status, 0) == setup && WIFEXITED(status) &&
                WEXITSTATUS(status) == 0;
    }
    static void TearDownTestSuite() {
        // The fake is a client of the first bus, so it is stopped before that bus goes. Deleting
        // is harmless when the setup returned early, as the pointers are then null.
        Stop(mock);
        delete withBluez;
        delete withoutBluez;
        withBluez = withoutBluez = nullptr;
    }
    void SetUp() override {
        if (!Exists(kDbusDaemon) || !Exists(kBluezTemplate))
            GTEST_SKIP() << "dbus-daemon or python3-dbusmock is not installed";
        ASSERT_TRUE(ready) << "the fake BlueZ did not start";
        // Records every report in order, repeated values included, so tests can compare the full
        // sequence.
        link.onSearchVisible = [this](bool visible) { shown.push_back(visible); };
    }
    void useBus(const PrivateBus* bus) {
        // The link owns the directory from here on; the bus itself stays with the suite.
        link.setDirectory(std::make_unique<BluezDirectory>(bus->address));
    }

    static inline PrivateBus* withBluez = nullptr;
    static inline PrivateBus* withoutBluez = nullptr;
    static inline pid_t mock = -1;
    static inline bool ready = false;

    DeviceLink link;
    std::vector<bool> shown;
    BluetoothAddress address;
};

// These texts are compared byte for byte, line ends included: the waiting line ends in \r\n, the
// other two in \n.
const std::string kFromCache = "*INFO* | Inquiring device from cache...\n";
const std::string kWaiting =
    "*INFO* | Unable to find device.  Waiting for 0 seconds before re-inquiry...\r\n";
const std::string kAgain = "*INFO* | Inquiring device ...\n";

TEST_F(BluezSearch, ListsWhatBluezKnows) {
    BluezDirectory directory(withBluez->address);
    std::vector<BluetoothDirectory::Device> devices;
    std::string error;
    ASSERT_TRUE(directory.knownDevices(devices, error)) << error;
    std::vector<std::string> seen;
    for (const auto& d : devices) seen.push_back(d.name + " " + FormatBluetoothAddress(d.address));
    // Sorted because the order in which the devices are returned is not part of what is tested.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"Printer 00:1B:DC:0F:AA:01",
                                              "VQ 0042 00:1B:DC:0F:AA:42",
                                              "VQ 0043 00:1B:DC:0F:AA:43"}));
}

TEST_F(BluezSearch, NameInAnyLetterCaseIsFoundInTheFirstPass) {
    useBus(withBluez);
    // findDevice returns 0 when the name is found and 1 otherwise, and fills in the address on
    // success.
    EXPECT_EQ(link.findDevice("vq 0042", address), 0);
    EXPECT_EQ(FormatBluetoothAddress(address), "00:1B:DC:0F:AA:42");
    // A single line proves that the first pass was enough: every further pass would add a waiting
    // line and an inquiry line.
    EXPECT_EQ(link.logLines(), std::vector<std::string>{kFromCache});
    EXPECT_EQ(shown, (std::vector<bool>{true, false}));

    EXPECT_EQ(link.findDevice("VQ 0043", address), 0);  // known by its Alias only
    EXPECT_EQ(FormatBluetoothAddress(address), "00:1B:DC:0F:AA:43");
}

TEST_F(BluezSearch, UnknownNameFailsAfterFivePasses) {
    useBus(withBluez);
    EXPECT_EQ(link.findDevice("VQ 9999", address), 1);
    std::vector<std::string> expected{kFromCache};
    // The first pass logs one line and the four after it two each, so nine lines are expected.
    for (int pass = 1; pass < 5; ++pass) {
        expected.push_back(kWaiting);
        expected.push_back(kAgain);
    }
    EXPECT_EQ(link.logLines(), expected);
    EXPECT_EQ(shown.back(), false);
    // open() runs the same search: its failure comes back as NotFound, and searchResult() keeps
    // the plain code.
    EXPECT_EQ(link.open({"VQ 9999", ""}), OpenResult::NotFound);
    EXPECT_EQ(link.searchResult(), 1);
}

TEST_F(BluezSearch, BusWithoutBluezEndsTheSearchInTheSecondPass) {
    useBus(withoutBluez);
    EXPECT_EQ(link.findDevice("VQ 0042", address), 1);
    // The first pass only finds nothing; the error appears in the second and ends the search, so
    // there are four lines instead of nine. ESRCH is the code reported when the bus runs but BlueZ
    // is not on it.
    EXPECT_EQ(link.logLines(),
              (std::vector<std::string>{
                  kFromCache, kWaiting, kAgain,
                  "=CRItiCAL= | WSALookupServiceBegin() failed with error code -1, "
                  "WSAGetLastError = " + std::to_string(ESRCH) + "\n"}));
    EXPECT_EQ(shown, (std::vector<bool>{true, true, true, false}));
}

TEST_F(BluezSearch, NoBusAtAllIsAFailedLookup) {
    // With no bus to connect to, the code is ECONNREFUSED, which keeps this case apart from a bus
    // without BlueZ.
    link.setDirectory(std::make_unique<BluezDirectory>("unix:path=/nonexistent/vq-test-bus"));
    EXPECT_EQ(link.findDevice("VQ 0042", address), 1);
    // Has to stop the test on a wrong count, since the next check reads the fourth line.
    ASSERT_EQ(link.logLines().size(), 4u);
    EXPECT_EQ(link.logLines()[3],
              "=CRItiCAL= | WSALookupServiceBegin() failed with error code -1, "
              "WSAGetLastError = " + std::to_string(ECONNREFUSED) + "\n");
}

// No directory is set on the link here, so open() must find the bus by itself.
TEST_F(BluezSearch, OpenUsesTheSystemBusFromTheEnvironment) {
    const char* before = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    std::string saved = before ? before : "";
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", withBluez->address.c_str(), 1);
    const OpenResult result = link.open({"VQ 0042", ""});
    // Restored before any check so that later tests see the old environment. A variable that was
    // not set is removed, because an empty one would not be the same.
    if (before) ::setenv("DBUS_SYSTEM_BUS_ADDRESS", saved.c_str(), 1);
    else ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");

    // Found; the RFCOMM connection itself cannot succeed against a fake BlueZ. A kernel without
    // Bluetooth refuses the socket itself.
    EXPECT_EQ(link.searchResult(), 0);
    EXPECT_EQ(FormatBluetoothAddress(link.deviceAddress()), "00:1B:DC:0F:AA:42");
    // Opens the same kind of socket to learn what this kernel supports, and so which of the two
    // failures to expect.
    const int probe = ::socket(AF_BLUETOOTH, SOCK_STREAM, BTPROTO_RFCOMM);
    if (probe < 0) {
        EXPECT_EQ(result, OpenResult::NoSocket);
    } else {
        ::close(probe);
        EXPECT_EQ(result, OpenResult::ConnectFailed);
    }
    EXPECT_FALSE(link.isOpen());
}

// vqtool devices in a folder with its own vq_devices; returns the exit code.
int RunVqtoolDevices(const std::string& bus, std::string& out, std::string& err) {
    test::ScratchDir dir;
    test::WriteBytes(dir.file("vq_devices"),
                     {std::begin("vq 0042\nVQ 9999\nsim = tcp:127.0.0.1:5555\nbad = COM3\n"),
                      std::end("vq 0042\nVQ 9999\nsim = tcp:127.0.0.1:5555\nbad = COM3\n") - 1});
    // Output goes to files rather than pipes, so the tool cannot block on a full pipe while the
    // test waits for it to exit.
    int outFd = ::open(dir.file("out").c_str(), O_WRONLY | O_CREAT, 0600);
    int errFd = ::open(dir.file("err").c_str(), O_WRONLY | O_CREAT, 0600);
    pid_t pid;
    {
        // The child inherits the working directory at the moment it is spawned, so the spawn has
        // to happen inside this block.
        test::WorkingDir here(dir.path());
        pid = Spawn({std::string(VQ_BINARY_DIR) + "/tools/vqtool", "devices"},
                    {"DBUS_SYSTEM_BUS_ADDRESS=" + bus}, outFd, errFd);
    }
    ::close(outFd);
    ::close(errFd);
    // If the spawn failed, this value stays and does not count as a normal exit, so the function
    // returns -1, as it does for a tool killed by a signal.
    int status = -1;
    if (pid > 0) ::waitpid(pid, &status, 0);
    auto text = [](const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); };
    out = text(test::ReadBytes(dir.file("out")));
    err = text(test::ReadBytes(dir.file("err")));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(BluezSearch, VqtoolDevicesTellsWhichNamesBluezKnows) {
    std::string out, err;
    ASSERT_EQ(RunVqtoolDevices(withBluez->address, out, err), 0);
    // The name is printed as the list spells it, in lower case, although BlueZ knows the device as
    // VQ 0042.
    EXPECT_NE(out.find("vq 0042                  bluetooth                     not paired 00:1B:DC:0F:AA:42\n"),
              std::string::npos) << out;
    EXPECT_NE(out.find("VQ 9999                  bluetooth                     unknown\n"),
              std::string::npos) << out;
    EXPECT_NE(out.find("sim                      tcp:127.0.0.1:5555            -\n"),
              std::string::npos) << out;
    // The unusable entry is kept out of the table and reported on the error output only, and the
    // exit code is still 0.
    EXPECT_EQ(out.find("COM3"), std::string::npos);
    EXPECT_NE(err.find("bad = COM3"), std::string::npos) << err;

    // Without BlueZ the same name must show a question mark and not "unknown", which would claim
    // that BlueZ had been asked. The TCP entry is listed all the same.
    ASSERT_EQ(RunVqtoolDevices(withoutBluez->address, out, err), 0);
    EXPECT_NE(out.find("BlueZ cannot be asked"), std::string::npos) << out;
    EXPECT_NE(out.find("vq 0042                  bluetooth                     ?\n"), std::string::npos) << out;
    EXPECT_NE(out.find("sim "), std::string::npos) << out;
}

}  // namespace
}  // namespace vq
