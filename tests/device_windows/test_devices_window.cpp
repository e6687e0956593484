// The devices window offscreen, against dbusmock's BlueZ on a private bus: the states of
// Bluetooth in words, a search that finds devices while it runs, pairing with the typed PIN, and
// vq_devices edits that keep the user's lines. Last, a new user's road from an empty list to a
// connected VQ.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <functional>

#include "admin/ui/settings_dialog.h"
#include "link/ui/devices_window.h"
#include "tests/support/fake_bluez.h"
#include "tests/ui/test_main_window_fixture.h"

namespace vq::test::mw {
namespace {

QString En(const char* key) { return ToQString(English(key)); }

std::string Text(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

std::vector<std::string> Rows(const QTreeWidget* list) {
    std::vector<std::string> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c) cells << list->topLevelItem(i)->text(c);
        rows.push_back(cells.join(" | ").toStdString());
    }
    return rows;
}

// The window on a scratch folder's vq_devices, with the shipped English texts.
struct Devices {
    explicit Devices(const std::string& busAddress, const std::string& initial = "") : bluez(busAddress) {
        LoadLanguageFile(std::string(VQ_SOURCE_DIR) + "/languages/english.lang", captions);
        if (!initial.empty()) WriteBytes(file(), Bytes(initial));
    }
    std::string file() const { return dir.file("vq_devices"); }
    DevicesWindow& open() {
        window = std::make_unique<DevicesWindow>(file(), captions, prompts, bluez);
        window->searchSeconds = 3;
        window->show();
        return *window;
    }
    ScratchDir dir;
    CaptionTable captions;
    ScriptedPrompts prompts;
    BluezAdapter bluez;
    std::unique_ptr<DevicesWindow> window;
};

class DevicesWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!FakeBluezInstalled()) GTEST_SKIP() << "dbus-daemon or python3-dbusmock is not installed";
        ASSERT_TRUE(fake.ready()) << "the fake BlueZ did not start";
    }
    FakeBluez fake;
};

const QString kAdapter = QStringLiteral("/org/bluez/hci0");

TEST_F(DevicesWindowTest, EachStateOfBluetoothIsSaidWithWhatToDo) {
    PrivateBus withoutBluez;
    ASSERT_TRUE(withoutBluez.start());
    struct Case {
        const char* what;
        std::string bus;
        std::function<void()> prepare;
        const char* key;
        bool searchable;
    } cases[] = {
        {"no system bus", "unix:path=/nonexistent/vq-test-bus", {}, "Devices_State_No_Bus", false},
        {"no Bluetooth service", withoutBluez.address, {}, "Devices_State_No_Service", false},
        {"no adapter", fake.bus.address, {}, "Devices_State_No_Adapter", false},
        {"switched off", fake.bus.address, [&] { fake.mock("AddPairingAdapter", {QStringLiteral("hci0"), false}); },
         "Devices_State_Powered_Off", false},
        {"ready", fake.bus.address, [&] { fake.call(kAdapter, "org.freedesktop.DBus.Properties", "Set",
                                                     {"org.bluez.Adapter1", "Powered", QVariant::fromValue(QDBusVariant(true))}); },
         "Devices_State_Ready", true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.prepare) c.prepare();
        Devices d(c.bus, "# mine\n");
        DevicesWindow& w = d.open();
        EXPECT_EQ(w.stateLabel->text(), En(c.key));
        EXPECT_EQ(w.powerOnButton->isVisible(), std::string(c.key) == "Devices_State_Powered_Off");
        EXPECT_EQ(w.searchButton->isEnabled(), c.searchable);
        EXPECT_EQ(w.pairButton->isEnabled(), c.searchable);
        // A VQ on a serial port or TCP bridge can be added whatever Bluetooth does.
        d.prompts.textAnswers = {QStringLiteral("tcp:127.0.0.1:7777"), QStringLiteral("bench")};
        w.onAddAddress();
        EXPECT_EQ(Text(d.file()), "# mine\nbench = tcp:127.0.0.1:7777\n");
        EXPECT_EQ(Rows(w.knownList), std::vector<std::string>{"bench | tcp:127.0.0.1:7777 | -"});
        EXPECT_TRUE(d.prompts.shown.empty());
    }
}

TEST_F(DevicesWindowTest, SwitchingBluetoothOnAsksFirst) {
    ASSERT_TRUE(fake.mock("AddPairingAdapter", {QStringLiteral("hci0"), false}));
    Devices d(fake.bus.address);
    DevicesWindow& w = d.open();
    d.prompts.yesNoAnswers = {false};
    w.onPowerOn();
    EXPECT_FALSE(fake.property(kAdapter, "org.bluez.Adapter1", "Powered").toBool());
    d.prompts.yesNoAnswers = {true};
    w.onPowerOn();
    EXPECT_TRUE(fake.property(kAdapter, "org.bluez.Adapter1", "Powered").toBool());
    EXPECT_EQ(w.stateLabel->text(), En("Devices_State_Ready"));
    EXPECT_FALSE(w.powerOnButton->isVisible());
    EXPECT_TRUE(w.searchButton->isEnabled());
    ASSERT_EQ(d.prompts.shown.size(), 2u);
    EXPECT_EQ(d.prompts.shown[0].text, English("Devices_Power_On_Question"));
}

TEST_F(DevicesWindowTest, SearchListsWhatItFindsMeanwhileAndEndsWithTheWindow) {
    ASSERT_TRUE(fake.mock("AddPairingAdapter", {QStringLiteral("hci0"), true}));
    ASSERT_TRUE(fake.mock("AddDiscoverable", {"hci0", "00:1B:DC:0F:AA:01", "Headset", "0000"}));
    ASSERT_TRUE(fake.mock("AddDiscoverable", {"hci0", "00:1B:DC:0F:AA:42", "VQ 0042", "1234"}));
    Devices d(fake.bus.address);
    DevicesWindow& w = d.open();
    EXPECT_EQ(w.foundList->topLevelItemCount(), 0);
    w.onSearch();
    EXPECT_TRUE(w.searching());
    EXPECT_FALSE(w.searchButton->isEnabled());
    EXPECT_TRUE(w.stopButton->isEnabled());
    EXPECT_EQ(w.stateLabel->text(), En("Devices_Searching"));
    EXPECT_TRUE(fake.property(kAdapter, "org.bluez.Adapter1", "Discovering").toBool());
    ASSERT_TRUE(WaitUntil([&] { return w.foundList->topLevelItemCount() == 2; }));
    EXPECT_TRUE(w.searching());
    EXPECT_GT(w.searchProgress->value(), 0);
    EXPECT_LT(w.searchProgress->value(), 1000);
    EXPECT_EQ(Rows(w.foundList), (std::vector<std::string>{"VQ 0042 | 00:1B:DC:0F:AA:42 | -79 dBm | no",
                                                           "Headset | 00:1B:DC:0F:AA:01 | -79 dBm | no"}));
    w.reject();  // closed while it searches
    EXPECT_FALSE(w.searching());
    EXPECT_FALSE(fake.property(kAdapter, "org.bluez.Adapter1", "Discovering").toBool());

    // Left alone, the search ends by itself after its time.
    DevicesWindow& again = d.open();
    again.searchSeconds = 1;
    again.onSearch();
    ASSERT_TRUE(WaitUntil([&] { return !again.searching(); }));
    EXPECT_EQ(again.searchProgress->value(), 1000);
    EXPECT_FALSE(fake.property(kAdapter, "org.bluez.Adapter1", "Discovering").toBool());
    EXPECT_TRUE(again.searchButton->isEnabled());
}

TEST_F(DevicesWindowTest, PairingUsesTheTypedPinAndNeverKeepsIt) {
    ASSERT_TRUE(fake.mock("AddPairingAdapter", {QStringLiteral("hci0"), true}));
    ASSERT_TRUE(fake.mock("AddPairingDevice", {"hci0", "00:1B:DC:0F:AA:42", "VQ 0042", "4711"}));
    Devices d(fake.bus.address, "# workshop\nbench = tcp:127.0.0.1:7777\n");
    DevicesWindow& w = d.open();
    ASSERT_EQ(Rows(w.foundList), std::vector<std::string>{"VQ 0042 | 00:1B:DC:0F:AA:42 | -79 dBm | no"});
    struct Step {
        const char* what;
        std::optional<QString> typed;
        const char* message;
    } steps[] = {
        {"cancelled", std::nullopt, "Devices_Pair_Declined"},
        {"wrong PIN", QStringLiteral("1234"), "Devices_Wrong_Pin"},
        {"right PIN", QStringLiteral("4711"), "Devices_Pair_Done"},
    };
    // What the lists show while the message about the outcome is open.
    std::vector<std::string> foundWhileTold;
    d.prompts.whileOpen = [&](const ShownMessage&) { foundWhileTold = Rows(w.foundList); };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        d.prompts.shown.clear();
        d.prompts.textQuestions.clear();
        d.prompts.textAnswers = {step.typed};
        w.onPair();
        ASSERT_EQ(d.prompts.textQuestions.size(), 1u);
        EXPECT_TRUE(d.prompts.textQuestions[0].secret);
        EXPECT_EQ(d.prompts.textQuestions[0].label, En("Devices_Pin_Prompt") + " VQ 0042:");
        ASSERT_EQ(d.prompts.shown.size(), 1u);
        EXPECT_TRUE(d.prompts.shown[0].text.starts_with(English(step.message)));
    }
    EXPECT_EQ(foundWhileTold, std::vector<std::string>{"VQ 0042 | 00:1B:DC:0F:AA:42 | -79 dBm | yes"});
    EXPECT_EQ(Text(d.file()), "# workshop\nbench = tcp:127.0.0.1:7777\nVQ 0042\n");
    EXPECT_EQ(Rows(w.knownList), (std::vector<std::string>{"bench | tcp:127.0.0.1:7777 | -", "VQ 0042 | Bluetooth | yes"}));
    EXPECT_EQ(Rows(w.foundList), std::vector<std::string>{"VQ 0042 | 00:1B:DC:0F:AA:42 | -79 dBm | yes"});
    d.prompts.whileOpen = nullptr;
    const QString device = QStringLiteral("/org/bluez/hci0/dev_00_1B_DC_0F_AA_42");
    EXPECT_TRUE(fake.property(device, "org.bluez.Device1", "Paired").toBool());
    EXPECT_TRUE(fake.property(device, "org.bluez.Device1", "Trusted").toBool());
    // A VQ that shows a passkey: the window asks whether it is the one shown.
    ASSERT_TRUE(fake.mock("AddPairingDevice", {"hci0", "00:1B:DC:0F:AA:45", "VQ 0045", "confirm:012345"}));
    w.onStop();
    w.onSearch();
    ASSERT_TRUE(WaitUntil([&] { return w.foundList->topLevelItemCount() == 2; }));
    w.foundList->setCurrentItem(w.foundList->findItems("VQ 0045", Qt::MatchExactly).value(0));
    d.prompts.shown.clear();
    d.prompts.yesNoAnswers = {true};
    w.onPair();
    ASSERT_EQ(d.prompts.shown.size(), 2u);
    EXPECT_TRUE(d.prompts.shown[0].question);
    EXPECT_EQ(d.prompts.shown[0].text, English("Devices_Confirm_Prompt") + u"\r\nVQ 0045: 012345");
    EXPECT_TRUE(d.prompts.shown[1].text.starts_with(English("Devices_Pair_Done")));
    EXPECT_EQ(w.knownList->topLevelItemCount(), 3);

    // Neither PIN is in any file of the working folder or in any message.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(d.dir.path())) {
        const std::string content = Text(entry.path().string());
        EXPECT_EQ(content.find("4711"), std::string::npos) << entry.path();
        EXPECT_EQ(content.find("1234"), std::string::npos) << entry.path();
    }
}

TEST_F(DevicesWindowTest, EditsKeepTheUsersLinesAndSayWhatIsWrong) {
    const std::string initial = "# tried first\nVQ A\n\n# the bench\nbench = tcp:127.0.0.1:7777\n";
    Devices d(fake.bus.address, initial);
    CaptionTable none;  // a language file without the window's keys: English texts
    DevicesWindow w(d.file(), none, d.prompts, d.bluez);
    w.show();
    EXPECT_EQ(w.searchButton->text(), "Search");
    EXPECT_EQ(w.windowTitle(), "VQ Devices");
    EXPECT_EQ(Rows(w.knownList), (std::vector<std::string>{"VQ A | Bluetooth | ?", "bench | tcp:127.0.0.1:7777 | -"}));

    w.knownList->setCurrentItem(w.knownList->topLevelItem(1));
    w.onMoveUp();
    EXPECT_EQ(Text(d.file()), "# tried first\nbench = tcp:127.0.0.1:7777\n\n# the bench\nVQ A\n");
    EXPECT_EQ(w.knownList->currentItem()->text(0), "bench");
    w.onMoveUp();  // first already: nothing
    w.onMoveDown();
    EXPECT_EQ(Text(d.file()), initial);

    struct Refused {
        std::deque<std::optional<QString>> answers;
        const char* message;
    } refused[] = {
        {{QStringLiteral("COM3")}, "Devices_Edit_Bad_Endpoint"},
        {{QStringLiteral("tcp:127.0.0.1:7778"), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWX")}, "Devices_Edit_Too_Long"},
        {{QStringLiteral("tcp:127.0.0.1:7778"), QStringLiteral("vq a")}, "Devices_Edit_Listed"},
    };
    for (const Refused& r : refused) {
        d.prompts.shown.clear();
        d.prompts.textAnswers = r.answers;
        w.onAddAddress();
        ASSERT_EQ(d.prompts.shown.size(), 1u) << r.message;
        EXPECT_EQ(d.prompts.shown[0].text, English(r.message));
        EXPECT_EQ(d.prompts.shown[0].icon, MessageIcon::Error);
        EXPECT_EQ(Text(d.file()), initial);
    }

    // Add with nothing found: a Bluetooth name typed in.
    d.prompts.textAnswers = {QStringLiteral(" VQ 0099 ")};
    w.onAdd();
    EXPECT_EQ(Text(d.file()), initial + "VQ 0099\n");
    w.knownList->setCurrentItem(w.knownList->topLevelItem(2));
    w.onRemove();
    EXPECT_EQ(Text(d.file()), initial);

    w.knownList->setCurrentItem(w.knownList->topLevelItem(0));
    w.onRemove();
    EXPECT_EQ(Text(d.file()), "# tried first\n\n# the bench\nbench = tcp:127.0.0.1:7777\n");

    // Read-only: a message, and the file and the list stay as they were.
    ::chmod(d.file().c_str(), 0444);
    d.prompts.shown.clear();
    w.onRemove();
    ASSERT_EQ(d.prompts.shown.size(), 1u);
    EXPECT_TRUE(d.prompts.shown[0].text.starts_with(English("Devices_Edit_Cannot_Write")));
    EXPECT_EQ(Text(d.file()), "# tried first\n\n# the bench\nbench = tcp:127.0.0.1:7777\n");
    EXPECT_EQ(Rows(w.knownList), std::vector<std::string>{"bench | tcp:127.0.0.1:7777 | -"});
    ::chmod(d.file().c_str(), 0644);
}

// A new user: no VQ known, the offer of the devices window taken, the simulator added by its
// address, then Connect reaches it.
TEST(DevicesFirstStart, FromAnEmptyListToAConnectedVqWithoutAnEditor) {
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/vq-test-bus");  // no Bluetooth here
    TcpSim vq;
    StartedWindow w;
    w.settingsDialog = true;  // the real settings window, after Connect
    w.start();
    MainWindow& f = *w.form;
    w.prompts.yesNoAnswers = {true};
    bool drove = false;
    // The connection attempt runs on the worker while the window's loop goes on: the driver waits
    // for the devices window.
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* window = QApplication::activeModalWidget() ? qobject_cast<DevicesWindow*>(QApplication::activeModalWidget())
                                                         : nullptr;
        if (window == nullptr || drove) return;
        EXPECT_EQ(window->stateLabel->text(), En("Devices_State_No_Bus"));
        w.prompts.textAnswers = {QString::fromStdString(vq.endpoint()), QStringLiteral("VQ-BENCH")};
        window->onAddAddress();
        drove = true;
        window->closeButton->click();
    });
    driver.start(10);
    PassStartupDelay(f);
    TickSupervisor(f);
    driver.stop();
    qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    ASSERT_TRUE(drove);
    ASSERT_EQ(w.prompts.shown.size(), 2u);
    EXPECT_EQ(w.prompts.shown[1].text, English("Form1_Open_Devices_Question"));
    EXPECT_EQ(Text(w.dir.file("vq_devices")), "VQ-BENCH = " + vq.endpoint() + "\n");

    // Connect: the settings window reads the VQ (its version shows), and is closed by the user.
    QString versionShown;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        auto* settings = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
        if (settings && !settings->versionLabel->text().isEmpty() && settings->setClockButton->isEnabled()) {
            versionShown = settings->versionLabel->text();
            settings->close();
        }
    });
    probe.start(20);
    f.connectAction->trigger();
    Settle(f);
    probe.stop();
    EXPECT_EQ(versionShown, "4.73");
    EXPECT_EQ(f.device.connected, 1);
    EXPECT_EQ(f.windowTitle(), "VQ-SERVICE   " + En("Form1_Comited_to_Caption") + "VQ-BENCH");
}

}  // namespace
}  // namespace vq::test::mw
