// Finding and pairing through BlueZ, against dbusmock's BlueZ on a private bus: the adapter's
// states, a discovery that finds devices while it runs, and pairings through our agent.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtDBus/QDBusArgument>

#include <memory>

#include "link/bluez_adapter.h"
#include "tests/support/fake_bluez.h"

namespace vq {
namespace {

// Pairing answers from a script; remembers what it was asked.
class ScriptedAgent : public PairingAgent {
public:
    std::optional<std::string> pin;
    bool confirmAnswer = false;
    std::vector<std::string> asked;

    std::optional<std::string> pinCode(const std::string& device) override {
        asked.push_back("pin " + device);
        return pin;
    }
    std::optional<uint32_t> passkey(const std::string& device) override {
        asked.push_back("passkey " + device);
        return std::nullopt;
    }
    bool confirm(const std::string& device, std::optional<uint32_t> passkey) override {
        asked.push_back("confirm " + device + " " + std::to_string(passkey.value_or(0)));
        return confirmAnswer;
    }
};

class BluezPairing : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Pairing waits in an event loop, which needs the application object.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_link";
            static char* argv[] = {name, nullptr};
            app = new QCoreApplication(argc, argv);
        }
    }
    void SetUp() override {
        if (!test::FakeBluezInstalled()) GTEST_SKIP() << "dbus-daemon or python3-dbusmock is not installed";
        ASSERT_TRUE(bluez.ready()) << "the fake BlueZ did not start";
    }
    BluezAdapter adapter() { return BluezAdapter(bluez.bus.address); }
    static inline QCoreApplication* app = nullptr;
    test::FakeBluez bluez;
};

const QString kAdapter = QStringLiteral("/org/bluez/hci0");

TEST_F(BluezPairing, EachStateOfBluetoothIsToldApart) {
    test::PrivateBus withoutBluez;
    ASSERT_TRUE(withoutBluez.start());
    EXPECT_EQ(BluezAdapter("unix:path=/nonexistent/vq-test-bus").state(), BluezState::NoBus);
    BluezAdapter noService(withoutBluez.address);
    EXPECT_EQ(noService.state(), BluezState::NoService);
    EXPECT_NE(noService.lastError().find("ServiceUnknown"), std::string::npos) << noService.lastError();

    BluezAdapter bt(bluez.bus.address);
    EXPECT_EQ(bt.state(), BluezState::NoAdapter);
    ASSERT_TRUE(bluez.mock("AddPairingAdapter", {QStringLiteral("hci0"), false}));
    EXPECT_EQ(bt.state(), BluezState::PoweredOff);
    EXPECT_FALSE(bt.startDiscovery());
    EXPECT_NE(bt.lastError().find("switched off"), std::string::npos) << bt.lastError();
    ScriptedAgent agent;
    EXPECT_EQ(bt.pair("00:1B:DC:0F:AA:42", agent), PairOutcome::NotReady);

    // "Switch Bluetooth on" sets Powered.
    EXPECT_TRUE(bt.powerOn());
    EXPECT_TRUE(bluez.property(kAdapter, "org.bluez.Adapter1", "Powered").toBool());
    EXPECT_EQ(bt.state(), BluezState::Ready);
}

TEST_F(BluezPairing, DiscoveryOfClassicDevicesFindsThemWhileItRuns) {
    ASSERT_TRUE(bluez.mock("AddPairingAdapter", {QStringLiteral("hci0"), true}));
    ASSERT_TRUE(bluez.mock("AddDiscoverable", {"hci0", "00:1B:DC:0F:AA:01", "Headset", "0000"}));
    ASSERT_TRUE(bluez.mock("AddDiscoverable", {"hci0", "00:1B:DC:0F:AA:42", "VQ 0042", "1234"}));
    {
        BluezAdapter bt(bluez.bus.address);
        std::vector<BluezDevice> found;
        ASSERT_TRUE(bt.devices(found));
        EXPECT_TRUE(found.empty());
        ASSERT_TRUE(bt.startDiscovery()) << bt.lastError();
        EXPECT_TRUE(bluez.property(kAdapter, "org.bluez.Adapter1", "Discovering").toBool());
        const QVariantMap filter =
            qdbus_cast<QVariantMap>(bluez.property(kAdapter, "org.bluez.Adapter1", "DiscoveryFilter"));
        EXPECT_EQ(filter.value("Transport").toString(), "bredr");

        QElapsedTimer clock;
        clock.start();
        while (found.size() < 2 && clock.elapsed() < 10000) {
            QThread::msleep(50);
            ASSERT_TRUE(bt.devices(found));
        }
        ASSERT_EQ(found.size(), 2u);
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
        std::optional<std::string> typed;
        bool confirms;
        PairOutcome outcome;
        const char* asked;
    } cases[] = {
        {"right PIN", "00:1B:DC:0F:AA:42", "1234", "1234", false, PairOutcome::Paired, "pin VQ 0042"},
        {"wrong PIN", "00:1B:DC:0F:AA:43", "1234", "9999", false, PairOutcome::WrongPin, "pin VQ 0043"},
        {"PIN declined", "00:1B:DC:0F:AA:44", "1234", std::nullopt, false, PairOutcome::Declined, "pin VQ 0044"},
        {"passkey confirmed", "00:1B:DC:0F:AA:45", "confirm:123456", std::nullopt, true, PairOutcome::Paired,
         "confirm VQ 0045 123456"},
        {"passkey refused", "00:1B:DC:0F:AA:46", "confirm:654321", std::nullopt, false, PairOutcome::Declined,
         "confirm VQ 0046 654321"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "VQ 00" + std::string(c.address).substr(15);
        ASSERT_TRUE(bluez.mock("AddPairingDevice", {"hci0", c.address, QString::fromStdString(name), c.expects}));
        BluezAdapter bt(bluez.bus.address);
        ScriptedAgent agent;
        agent.pin = c.typed;
        agent.confirmAnswer = c.confirms;
        EXPECT_EQ(bt.pair(c.address, agent), c.outcome) << bt.lastError();
        EXPECT_EQ(agent.asked, std::vector<std::string>{c.asked});
        const QString path = "/org/bluez/hci0/dev_" + QString(c.address).replace(':', '_');
        const bool paired = c.outcome == PairOutcome::Paired;
        EXPECT_EQ(bluez.property(path, "org.bluez.Device1", "Paired").toBool(), paired);
        if (paired) {
            EXPECT_EQ(bt.pair(c.address, agent), PairOutcome::AlreadyPaired);
            EXPECT_TRUE(bt.setTrusted(c.address)) << bt.lastError();
            EXPECT_TRUE(bluez.property(path, "org.bluez.Device1", "Trusted").toBool());
        }
    }
    BluezAdapter bt(bluez.bus.address);
    ScriptedAgent agent;
    EXPECT_EQ(bt.pair("00:1B:DC:0F:AA:99", agent), PairOutcome::NoSuchDevice);
    EXPECT_TRUE(agent.asked.empty());
}

TEST(BluezFound, DevicesNamedLikeAVqComeFirstThenTheStrongerSignal) {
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
