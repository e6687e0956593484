// Finding and pairing through BlueZ, against dbusmock's BlueZ on a private bus: the adapter's
// states, a discovery that finds devices while it runs, and pairings through our agent.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtDBus/QDBusArgument>

#include <functional>
#include <memory>

#include "link/bluez_adapter.h"
#include "tests/support/fake_bluez.h"
#include "tests/support/test_support.h"

namespace vq {
namespace {

// Pairing answers from a script; remembers what it was asked.
class ScriptedAgent : public PairingAgent {
public:
    // Left empty, this declines the PIN request; a value is handed back as it is, right or wrong.
    std::optional<std::string> pin;
    bool confirmAnswer = false;
    // Holds one line per callback, in order, so comparing the whole vector also proves that no
    // further question was asked.
    std::vector<std::string> asked;

    std::optional<std::string> pinCode(const std::string& device) override {
        asked.push_back("pin " + device);
        return pin;
    }
    // Declines every passkey request after recording it, so a pairing that asks here unexpectedly
    // shows up in the asked list.
    std::optional<uint32_t> passkey(const std::string& device) override {
        asked.push_back("passkey " + device);
        return std::nullopt;
    }
    // A request without a passkey is recorded as 0. The number is written without leading zeros,
    // unlike the text that display records.
    bool confirm(const std::string& device, std::optional<uint32_t> passkey) override {
        asked.push_back("confirm " + device + " " + std::to_string(passkey.value_or(0)));
        return confirmAnswer;
    }
    // The code arrives as text and is kept unchanged, so padding stays visible: the passkey 4711
    // is recorded as 004711.
    void display(const std::string& device, const std::string& code) override {
        asked.push_back("display " + device + " " + code);
    }
};

// Each test gets its own fake BlueZ, because that member is not static. Adapters, devices and
// pairings made by one test therefore never reach the next; only the application object is shared.
class BluezPairing : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Pairing waits in an event loop, which needs the application object.
        if (!QCoreApplication::instance()) {
            // QCoreApplication keeps referring to argc and argv after its constructor returns, so
            // they are static rather than locals of this function.
            static int argc = 1;
            static char name[] = "test_link";
            static char* argv[] = {name, nullptr};
            app = new QCoreApplication(argc, argv);
        }
    }
    // Missing tools skip the test, but a fake BlueZ that is installed and does not start fails it,
    // so a broken setup cannot pass for an absent one.
    void SetUp() override {
        if (!test::FakeBluezInstalled()) GTEST_SKIP() << "dbus-daemon or python3-dbusmock is not installed";
        ASSERT_TRUE(bluez.ready()) << "the fake BlueZ did not start";
    }
    BluezAdapter adapter() { return BluezAdapter(bluez.bus.address); }
    static inline QCoreApplication* app = nullptr;
    test::FakeBluez bluez;
};

// The path has to match the hci0 given to AddPairingAdapter, since the property checks read the
// adapter at this path.
const QString kAdapter = QStringLiteral("/org/bluez/hci0");

TEST_F(BluezPairing, EachStateOfBluetoothIsToldApart) {
    test::PrivateBus withoutBluez;
    ASSERT_TRUE(withoutBluez.start());
    // Nothing listens at this address, so the connection itself fails. The next adapter reaches a
    // running bus on which nobody owns the BlueZ name, and that must give a different state.
    EXPECT_EQ(BluezAdapter("unix:path=/nonexistent/vq-test-bus").state(), BluezState::NoBus);
    BluezAdapter noService(withoutBluez.address);
    EXPECT_EQ(noService.state(), BluezState::NoService);
    EXPECT_NE(noService.lastError().find("ServiceUnknown"), std::string::npos) << noService.lastError();

    // The same object is kept while the fake changes underneath it, so state() has to give the
    // current answer each time and not the first one it got.
    BluezAdapter bt(bluez.bus.address);
    EXPECT_EQ(bt.state(), BluezState::NoAdapter);
    // The last argument is the initial power state: false gives PoweredOff here, and the discovery
    // and pairing tests pass true.
    ASSERT_TRUE(bluez.mock("AddPairingAdapter", {QStringLiteral("hci0"), false}));
    EXPECT_EQ(bt.state(), BluezState::PoweredOff);
    EXPECT_FALSE(bt.startDiscovery());
    EXPECT_NE(bt.lastError().find("switched off"), std::string::npos) << bt.lastError();
    ScriptedAgent agent;
    // No device with this address was added, yet the answer is NotReady and not NoSuchDevice: the
    // state of the adapter takes precedence over the lookup of the device.
    EXPECT_EQ(bt.pair("00:1B:DC:0F:AA:42", agent), PairOutcome::NotReady);

    // "Switch Bluetooth on" sets Powered.
    EXPECT_TRUE(bt.powerOn());
    // Asks the fake directly rather than bt, which proves that the change reached BlueZ.
    EXPECT_TRUE(bluez.property(kAdapter, "org.bluez.Adapter1", "Powered").toBool());
    EXPECT_EQ(bt.state(), BluezState::Ready);
}

TEST_F(BluezPairing, DiscoveryOfClassicDevicesFindsThemWhileItRuns) {
    ASSERT_TRUE(bluez.mock("AddPairingAdapter", {QStringLiteral("hci0"), true}));
    // Devices added this way stay hidden until a discovery runs, which is why the first devices()
    // call below must come back empty.
    ASSERT_TRUE(bluez.mock("AddDiscoverable", {"hci0", "00:1B:DC:0F:AA:01", "Headset", "0000"}));
    ASSERT_TRUE(bluez.mock("AddDiscoverable", {"hci0", "00:1B:DC:0F:AA:42", "VQ 0042", "1234"}));
    {
        // The inner block destroys bt before the last check of the test, which expects Discovering
        // to be false again.
        BluezAdapter bt(bluez.bus.address);
        std::vector<BluezDevice> found;
        ASSERT_TRUE(bt.devices(found));
        EXPECT_TRUE(found.empty());
        ASSERT_TRUE(bt.startDiscovery()) << bt.lastError();
        EXPECT_TRUE(bluez.property(kAdapter, "org.bluez.Adapter1", "Discovering").toBool());
        // A map nested in a D-Bus variant arrives as a QDBusArgument still to be unpacked, so it
        // needs qdbus_cast before its keys can be read.
        const QVariantMap filter =
            qdbus_cast<QVariantMap>(bluez.property(kAdapter, "org.bluez.Adapter1", "DiscoveryFilter"));
        EXPECT_EQ(filter.value("Transport").toString(), "bredr");

        QElapsedTimer clock;
        clock.start();
        // Devices turn up at their own pace, so the list is polled every 50 ms until both are
        // there, for about ten seconds at the most. Discovery is not stopped between polls.
        while (found.size() < 2 && clock.elapsed() < 10000) {
            QThread::msleep(50);
            ASSERT_TRUE(bt.devices(found));
        }
        // The checks below index both entries, so a wrong count has to end the test here.
        ASSERT_EQ(found.size(), 2u);
        // Sorting removes the dependence on which device was found first: the VQ name goes ahead
        // of Headset.
        SortFoundDevices(found);
        EXPECT_EQ(found[0].name, "VQ 0042");
        EXPECT_EQ(found[0].address, "00:1B:DC:0F:AA:42");
        EXPECT_EQ(found[0].rssi, -79);
        EXPECT_FALSE(found[0].paired);
        EXPECT_EQ(found[1].name, "Headset");
    }
    // The discovery ends with the object that started it.
    EXPECT_FALSE(bluez.property(kAdapter, "org.bluez.Adapter1", "Discovering").toBool());
}

TEST_F(BluezPairing, PairingAnswersBluezThroughOurAgent) {
    ASSERT_TRUE(bluez.mock("AddPairingAdapter", {QStringLiteral("hci0"), true}));
    struct Case {
        const char* what;
        const char* address;
        const char* expects;  // the device's PIN, or confirm:PASSKEY
        // Becomes the agent's pin, so nullopt means that the user gives none. In the passkey cases
        // it is not consulted.
        std::optional<std::string> typed;
        bool confirms;
        PairOutcome outcome;
        // The single question expected of the agent, in the form ScriptedAgent records it.
        const char* asked;
    } cases[] = {
        {"right PIN", "00:1B:DC:0F:AA:42", "1234", "1234", false, PairOutcome::Paired, "pin VQ 0042"},
        {"wrong PIN", "00:1B:DC:0F:AA:43", "1234", "9999", false, PairOutcome::WrongPin, "pin VQ 0043"},
        {"PIN declined", "00:1B:DC:0F:AA:44", "1234", std::nullopt, false, PairOutcome::Declined, "pin VQ 0044"},
        {"passkey confirmed", "00:1B:DC:0F:AA:45", "confirm:123456", std::nullopt, true, PairOutcome::Paired,
         "confirm VQ 0045 123456"},
        {"passkey refused", "00:1B:DC:0F:AA:46", "confirm:654321", std::nullopt, false, PairOutcome::Declined,
         "confirm VQ 0046 654321"},
        {"passkey to type on the VQ", "00:1B:DC:0F:AA:47", "display:4711", std::nullopt, false, PairOutcome::Paired,
         "display VQ 0047 004711"},
    };
    // Each case has an address of its own, so a pairing left behind by one case cannot turn the
    // next into AlreadyPaired.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first 15 characters of the address are dropped, leaving its last two digits:
        // 00:1B:DC:0F:AA:42 gives VQ 0042.
        const std::string name = "VQ 00" + std::string(c.address).substr(15);
        ASSERT_TRUE(bluez.mock("AddPairingDevice", {"hci0", c.address, QString::fromStdString(name), c.expects}));
        BluezAdapter bt(bluez.bus.address);
        ScriptedAgent agent;
        agent.pin = c.typed;
        agent.confirmAnswer = c.confirms;
        EXPECT_EQ(bt.pair(c.address, agent), c.outcome) << bt.lastError();
        // The one-element vector demands exactly one callback, of the right kind and with the
        // device's name instead of its address.
        EXPECT_EQ(agent.asked, std::vector<std::string>{c.asked});
        // BlueZ names a device object after its address with underscores for colons, as in
        // dev_00_1B_DC_0F_AA_42.
        const QString path = "/org/bluez/hci0/dev_" + QString(c.address).replace(':', '_');
        const bool paired = c.outcome == PairOutcome::Paired;
        // The fake's own view has to agree with the outcome: a wrong PIN or a refusal must leave
        // the device unpaired.
        EXPECT_EQ(bluez.property(path, "org.bluez.Device1", "Paired").toBool(), paired);
        if (paired) {
            // Pairing again is reported as its own outcome and not as a second success. Trust is
            // set by a separate call, after the pairing.
            EXPECT_EQ(bt.pair(c.address, agent), PairOutcome::AlreadyPaired);
            EXPECT_TRUE(bt.setTrusted(c.address)) << bt.lastError();
            EXPECT_TRUE(bluez.property(path, "org.bluez.Device1", "Trusted").toBool());
        }
    }
    BluezAdapter bt(bluez.bus.address);
    ScriptedAgent agent;
    // An address BlueZ has not seen ends the attempt before any question reaches the user.
    EXPECT_EQ(bt.pair("00:1B:DC:0F:AA:99", agent), PairOutcome::NoSuchDevice);
    EXPECT_TRUE(agent.asked.empty());
}

// vqtool devices in `dir` against `bus`, the standard input from `input`; out and err merged.
test::CommandRun Vqtool(const test::ScratchDir& dir, const std::string& bus, const std::string& arguments,
                        const std::string& input = "") {
    // The cd makes the tool use the vq_devices of the scratch folder. The input serves as printf's
    // format, so \n in it becomes a newline, and it must hold no quote or percent sign. The
    // arguments are left unquoted for the shell to split. The status is that of vqtool, the last
    // command in the pipe.
    return test::RunCommand("cd '" + dir.path() + "' && printf '" + input + "' | DBUS_SYSTEM_BUS_ADDRESS='" + bus + "' '" +
                            VQ_BINARY_DIR + "/tools/vqtool' devices " + arguments + " 2>&1");
}

TEST_F(BluezPairing, VqtoolDevicesSearchesPairsAndEditsTheList) {
    test::ScratchDir dir;
    // The comment line is there to show that later edits of the list keep what they do not
    // understand as an entry.
    test::WriteBytes(dir.file("vq_devices"), test::Bytes("# our VQs\n"));
    struct Step {
        const char* what;
        std::function<void()> before;
        std::string arguments, input;
        int status;
        std::vector<std::string> says;
    };
    const std::string bus = bluez.bus.address;
    test::PrivateBus withoutBluez;
    ASSERT_TRUE(withoutBluez.start());
    // The steps share one fake BlueZ and one list file, so their order matters. The wrong PIN and
    // the refusal must leave the device unpaired for the right PIN to work, "2 of 40" counts the
    // VQ added just before, and the second removal fails because the first, given as SIM, already
    // took sim out.
    Step steps[] = {
        {"no adapter", {}, "scan --seconds 1", "", 69, {"no Bluetooth adapter"}},
        {"switched off", [&] { bluez.mock("AddPairingAdapter", {QStringLiteral("hci0"), false}); },
         "scan --seconds 1", "", 69, {"switched off", "--power-on"}},
        {"switched on and searched",
         [&] {
             // The adapter these devices belong to was added by the step before, so this cannot
             // run earlier.
             bluez.mock("AddDiscoverable", {"hci0", "00:1B:DC:0F:AA:01", "Headset", "0000"});
             bluez.mock("AddDiscoverable", {"hci0", "00:1B:DC:0F:AA:42", "VQ 0042", "1234"});
         },
         "scan --seconds 2 --power-on", "", 0,
         {"VQ 0042                  00:1B:DC:0F:AA:42  -79 dBm  no\nHeadset ", "vqtool devices pair ADDRESS"}},
        {"wrong PIN", {}, "pair 00:1B:DC:0F:AA:42 --pin -", "9999\\n", 1, {"refused the PIN"}},
        {"declined", {}, "pair 00:1B:DC:0F:AA:42", "", 2, {"declined"}},
        {"right PIN", {}, "pair 00:1B:DC:0F:AA:42 --pin -", "1234\\n", 0, {"VQ 0042 added to vq_devices"}},
        {"by TCP", {}, "add sim = tcp:127.0.0.1:7777", "", 0, {"sim added to vq_devices (2 of 40)"}},
        {"listed", {}, "", "", 0,
         {"VQ 0042                  bluetooth                     paired 00:1B:DC:0F:AA:42\n",
          "sim                      tcp:127.0.0.1:7777            -\n"}},
        {"name too long", {}, "add ABCDEFGHIJKLMNOPQRSTUVWX", "", 65, {"longer than 23 characters"}},
        {"bad endpoint", {}, "add VQ 7 = COM3", "", 65, {"neither /dev/... nor tcp:HOST:PORT"}},
        {"removed", {}, "remove SIM", "", 0, {"sim removed from vq_devices"}},
        {"not listed", {}, "remove sim", "", 64, {"no VQ named 'sim'"}},
        {"bad address", {}, "pair 00:1B", "", 64, {"is no AA:BB:CC:DD:EE:FF"}},
    };
    for (Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Most steps need no preparation, and calling an empty std::function would throw.
        if (step.before) step.before();
        const test::CommandRun run = Vqtool(dir, bus, step.arguments, step.input);
        EXPECT_EQ(run.status, step.status) << run.out;
        for (const std::string& text : step.says) EXPECT_NE(run.out.find(text), std::string::npos) << run.out;
        // Checked after every step, not just the pairings, so no expected output in the table may
        // contain 1234.
        EXPECT_EQ(run.out.find("1234"), std::string::npos) << "the PIN was printed: " << run.out;
    }
    const std::vector<uint8_t> file = test::ReadBytes(dir.file("vq_devices"));
    // The comment survives, the paired VQ is stored by name alone, sim is gone again, and the
    // rejected additions left nothing behind.
    EXPECT_EQ(std::string(file.begin(), file.end()), "# our VQs\nVQ 0042\n");
    // The test itself never sets trust here, so the pair command must have done it.
    EXPECT_TRUE(bluez.property("/org/bluez/hci0/dev_00_1B_DC_0F_AA_42", "org.bluez.Device1", "Trusted").toBool());

    // Without BlueZ, the list still shows every entry, and the search says what to do.
    const test::CommandRun list = Vqtool(dir, withoutBluez.address, "list");
    // Listing succeeds without BlueZ and shows the pairing state as a question mark, while a scan,
    // which cannot do without it, fails.
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("VQ 0042                  bluetooth                     ?\n"), std::string::npos) << list.out;
    const test::CommandRun scan = Vqtool(dir, withoutBluez.address, "scan --seconds 1");
    EXPECT_EQ(scan.status, 69);
    EXPECT_NE(scan.out.find("Bluetooth service is not running"), std::string::npos) << scan.out;
}

TEST(BluezFound, DevicesNamedLikeAVqComeFirstThenTheStrongerSignal) {
    // D and B are the VQ names, in either letter case, and D is stronger at -60 than B at -90. Of
    // the rest A has -40 and E -50, and C without a signal value goes last, which gives DBAEC.
    std::vector<BluezDevice> found = {
        {"Phone", "A", false, false, -40}, {"vq 7", "B", false, false, -90}, {"Printer", "C", false, false, std::nullopt},
        {"VQ 0042", "D", false, false, -60}, {"Headset", "E", false, false, -50}};
    SortFoundDevices(found);
    std::string order;
    for (const BluezDevice& d : found) order += d.address;
    EXPECT_EQ(order, "DBAEC");
}

}  // namespace
}  // namespace vq
