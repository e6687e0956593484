// The devices window offscreen, against dbusmock's BlueZ on a private bus: the states of
// Bluetooth in words, a search that finds devices while it runs, pairing with the typed PIN (a
// VQ that gives up, a name that cannot be listed), a BlueZ that hangs, and vq_devices edits that
// keep the user's lines and what was changed from outside. Last, a new user's road from an empty
// list to a connected VQ.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <filesystem>
#include <functional>

#include "admin/ui/settings_dialog.h"
#include "link/ui/devices_window.h"
#include "tests/support/fake_bluez.h"
#include "tests/ui/test_main_window_fixture.h"

namespace vq::test::mw {
namespace {

// The expected text comes from the same English lookup by key as the labels, so a check names a
// key and survives a rewording of the caption.
QString En(const char* key) { return ToQString(English(key)); }

// Returns the file byte for byte, so comparisons also catch a changed line ending, a lost blank
// line or a missing final newline.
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

// With VQ_GRAB_DIR set, a picture of `widget` there (VQ_GRAB_LANGUAGE names the language).
void Grab(QWidget* widget, const char* name) {
    const char* grabs = std::getenv("VQ_GRAB_DIR");
    if (!grabs || !widget) return;
    const char* language = std::getenv("VQ_GRAB_LANGUAGE");
    widget->grab().save(QString(grabs) + "/" + name + "_" + (language ? language : "english") + ".png");
}

// The window on a scratch folder's vq_devices, with the shipped English texts (or, for
// pictures only, those of VQ_GRAB_LANGUAGE).
struct Devices {
    explicit Devices(const std::string& busAddress, const std::string& initial = "") : bluez(busAddress) {
        const char* grabbed = std::getenv("VQ_GRAB_DIR") ? std::getenv("VQ_GRAB_LANGUAGE") : nullptr;
        LoadLanguageFile(std::string(VQ_SOURCE_DIR) + "/languages/" + (grabbed ? grabbed : "english") + ".lang", captions);
        if (!initial.empty()) WriteBytes(file(), Bytes(initial));
    }
    std::string file() const { return dir.file("vq_devices"); }
    // The window, once it has had BlueZ's first answer.
    DevicesWindow& open() {
        window = std::make_unique<DevicesWindow>(file(), captions, prompts, bluez);
        window->searchSeconds = 3;
        window->show();
        EXPECT_TRUE(WaitUntil([&] { return window->bluetoothKnown(); }));
        return *window;
    }
    ScratchDir dir;
    CaptionTable captions;
    ScriptedPrompts prompts;
    BluezAdapter bluez;
    std::unique_ptr<DevicesWindow> window;
};

// GoogleTest makes a new fixture object for each test, so each starts with its own fake BlueZ and
// no adapter. What a test needs it adds with fake.mock, mostly before the window opens.
class DevicesWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip or a fatal failure in SetUp keeps the test body from running, so the bodies can
        // rely on a working fake.
        if (!FakeBluezInstalled()) GTEST_SKIP() << "dbus-daemon or python3-dbusmock is not installed";
        ASSERT_TRUE(fake.ready()) << "the fake BlueZ did not start";
    }
    FakeBluez fake;
};

const QString kAdapter = QStringLiteral("/org/bluez/hci0");
const std::string kVqtool = std::string(VQ_BINARY_DIR) + "/tools/vqtool";

// Answers the question the window shows while it pairs: `typed` into the field and OK, or Cancel
// when there is none. Returns the question's text.
QString AnswerQuestion(DevicesWindow& w, std::optional<QString> typed) {
    if (!WaitUntil([&] { return w.question != nullptr && w.question->isVisible(); })) return {};
    const QString asked = w.question->findChild<QLabel*>()->text();
    Grab(&w, "devices_pairing");
    Grab(w.question, "devices_question");
    if (typed) {
        if (w.questionField->isVisible()) w.questionField->setText(*typed);
        EXPECT_TRUE(w.questionOkButton->isEnabled());
        w.questionOkButton->click();
    } else {
        w.question->reject();
    }
    return asked;
}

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
    ASSERT_TRUE(WaitUntil([&] { return w.stateLabel->text() == En("Devices_State_Ready"); }));
    EXPECT_TRUE(fake.property(kAdapter, "org.bluez.Adapter1", "Powered").toBool());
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
    EXPECT_TRUE(WaitUntil([&] { return fake.property(kAdapter, "org.bluez.Adapter1", "Discovering").toBool(); }));
    ASSERT_TRUE(WaitUntil([&] { return w.foundList->topLevelItemCount() == 2; }));
    Grab(&w, "devices_searching");
    EXPECT_TRUE(w.searching());
    EXPECT_GT(w.searchProgress->value(), 0);
    EXPECT_LT(w.searchProgress->value(), 1000);
    EXPECT_EQ(Rows(w.foundList), (std::vector<std::string>{"VQ 0042 | 00:1B:DC:0F:AA:42 | -79 dBm | no",
                                                           "Headset | 00:1B:DC:0F:AA:01 | -79 dBm | no"}));
    w.reject();  // closed while it searches
    EXPECT_FALSE(w.searching());
    EXPECT_TRUE(WaitUntil([&] { return !fake.property(kAdapter, "org.bluez.Adapter1", "Discovering").toBool(); }));

    // Left alone, the search ends by itself after its time.
    DevicesWindow& again = d.open();
    again.searchSeconds = 1;
    again.onSearch();
    ASSERT_TRUE(WaitUntil([&] { return !again.searching(); }));
    EXPECT_EQ(again.searchProgress->value(), 1000);
    EXPECT_TRUE(WaitUntil([&] { return !fake.property(kAdapter, "org.bluez.Adapter1", "Discovering").toBool(); }));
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
        w.onPair();
        EXPECT_TRUE(w.pairing());
        EXPECT_TRUE(w.stopButton->isEnabled());
        EXPECT_FALSE(w.pairButton->isEnabled());
        EXPECT_EQ(AnswerQuestion(w, step.typed), En("Devices_Pin_Prompt") + " VQ 0042:");
        ASSERT_TRUE(WaitUntil([&] { return d.prompts.shown.size() == 1; }));
        EXPECT_TRUE(d.prompts.shown[0].text.starts_with(English(step.message)));
        EXPECT_FALSE(w.pairing());
    }
    EXPECT_EQ(foundWhileTold, std::vector<std::string>{"VQ 0042 | 00:1B:DC:0F:AA:42 | -79 dBm | yes"});
    EXPECT_EQ(Text(d.file()), "# workshop\nbench = tcp:127.0.0.1:7777\nVQ 0042\n");
    EXPECT_EQ(Rows(w.knownList), (std::vector<std::string>{"bench | tcp:127.0.0.1:7777 | -", "VQ 0042 | Bluetooth | yes"}));
    EXPECT_EQ(Rows(w.foundList), std::vector<std::string>{"VQ 0042 | 00:1B:DC:0F:AA:42 | -79 dBm | yes"});
    d.prompts.whileOpen = nullptr;
    const QString device = QStringLiteral("/org/bluez/hci0/dev_00_1B_DC_0F_AA_42");
    EXPECT_TRUE(fake.property(device, "org.bluez.Device1", "Paired").toBool());
    EXPECT_TRUE(WaitUntil([&] { return fake.property(device, "org.bluez.Device1", "Trusted").toBool(); }));
    // A VQ that shows a passkey: the window asks whether it is the one shown.
    ASSERT_TRUE(fake.mock("AddPairingDevice", {"hci0", "00:1B:DC:0F:AA:45", "VQ 0045", "confirm:012345"}));
    w.onSearch();
    ASSERT_TRUE(WaitUntil([&] { return w.foundList->topLevelItemCount() == 2; }));
    w.foundList->setCurrentItem(w.foundList->findItems("VQ 0045", Qt::MatchExactly).value(0));
    d.prompts.shown.clear();
    w.onPair();
    EXPECT_FALSE(w.searching());  // the search ends first
    EXPECT_EQ(AnswerQuestion(w, QString()), En("Devices_Confirm_Prompt") + "\r\nVQ 0045: 012345");
    ASSERT_TRUE(WaitUntil([&] { return d.prompts.shown.size() == 1; }));
    EXPECT_TRUE(d.prompts.shown[0].text.starts_with(English("Devices_Pair_Done")));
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
    // The cause in words, not the system's.
    EXPECT_NE(ToQString(d.prompts.shown[0].text).indexOf("read-only"), -1) << ToQString(d.prompts.shown[0].text).toStdString();
    EXPECT_EQ(Text(d.file()), "# tried first\n\n# the bench\nbench = tcp:127.0.0.1:7777\n");
    EXPECT_EQ(Rows(w.knownList), std::vector<std::string>{"bench | tcp:127.0.0.1:7777 | -"});
    ::chmod(d.file().c_str(), 0644);
}

// vq_devices changed from outside while the window is open: the window shows it within a second
// or so, and its next edit is made to the file as it is then, so neither change is lost.
TEST_F(DevicesWindowTest, OutsideChangesAreShownAndTheNextEditKeepsThem) {
    Devices d(fake.bus.address, "# bench\nVQ A\nVQ B\nVQ GONE\n");
    DevicesWindow& w = d.open();
    ASSERT_EQ(w.knownList->topLevelItemCount(), 3);
    w.knownList->setCurrentItem(w.knownList->topLevelItem(0));  // VQ A
    const test::CommandRun added =
        test::Shell("'" + kVqtool + "' --workdir '" + d.dir.path() + "' devices add VQ-EXT = tcp:127.0.0.1:7001");
    ASSERT_EQ(added.status, 0) << added.out;
    const test::CommandRun removed = test::Shell("'" + kVqtool + "' --workdir '" + d.dir.path() + "' devices remove 'VQ GONE'");
    ASSERT_EQ(removed.status, 0) << removed.out;
    ASSERT_TRUE(WaitUntil([&] {
        return Rows(w.knownList) == std::vector<std::string>{"VQ A | Bluetooth | ?", "VQ B | Bluetooth | ?", "VQ-EXT | tcp:127.0.0.1:7001 | -"};
    }, 5000)) << testing::PrintToString(Rows(w.knownList));
    EXPECT_EQ(w.knownList->currentItem()->text(0), "VQ A");  // the selection stays on its entry
    w.onMoveDown();
    EXPECT_EQ(Text(d.file()), "# bench\nVQ B\nVQ A\nVQ-EXT = tcp:127.0.0.1:7001\n");
    EXPECT_EQ(w.knownList->currentItem()->text(0), "VQ A");

    // Changed again from outside, and moved at once, before the window looked: the edit is
    // still made to the file as it is now, by the entry's name.
    ASSERT_EQ(test::Shell("'" + kVqtool + "' --workdir '" + d.dir.path() + "' devices remove 'VQ B'").status, 0);
    w.onMoveDown();
    EXPECT_EQ(Text(d.file()), "# bench\nVQ-EXT = tcp:127.0.0.1:7001\nVQ A\n");
    EXPECT_EQ(Rows(w.knownList), (std::vector<std::string>{"VQ-EXT | tcp:127.0.0.1:7001 | -", "VQ A | Bluetooth | ?"}));

    // A cause the window cannot change is said in the user's language.
    ::chmod(d.file().c_str(), 0444);
    d.prompts.shown.clear();
    w.onMoveUp();
    ASSERT_EQ(d.prompts.shown.size(), 1u);
    EXPECT_EQ(d.prompts.shown[0].text, English("Devices_Edit_Cannot_Write") + u"\r\n" + QString::fromStdString(d.file()).toStdU16String() +
                                           u": " + English("File_Problem_Read_Only"));
    ::chmod(d.file().c_str(), 0644);
}

// BlueZ on the bus but answering nothing (its process stopped): the window's loop goes on, its
// timers keep ticking, it says that Bluetooth does not answer, and Stop ends a search and a
// pairing at once.
TEST_F(DevicesWindowTest, AHungBluezNeverStallsTheWindow) {
    ASSERT_TRUE(fake.mock("AddPairingAdapter", {QStringLiteral("hci0"), true}));
    ASSERT_TRUE(fake.mock("AddPairingDevice", {"hci0", "00:1B:DC:0F:AA:42", "VQ 0042", "4711"}));
    Devices d(fake.bus.address, "VQ 0042\n");
    DevicesWindow& w = d.open();
    ASSERT_TRUE(w.searchButton->isEnabled());
    fake.pause();

    // The longest gap between the ticks of a 10 ms timer while `run` goes on.
    auto longestGap = [](int forMs, const std::function<bool()>& until) {
        QElapsedTimer clock, sinceTick;
        clock.start();
        sinceTick.start();
        qint64 longest = 0;
        QTimer ticks;
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTick.restart());
        });
        ticks.start(10);
        while (clock.elapsed() < forMs && !(until && until())) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(1);
        }
        longest = std::max(longest, sinceTick.elapsed());
        return longest;
    };

    w.onSearch();
    EXPECT_TRUE(w.searching());
    // The search lists every second: each of those looks waits for BlueZ, none holds the window.
    EXPECT_LT(longestGap(2500, {}), 100);
    QElapsedTimer stopping;
    stopping.start();
    w.stopButton->click();
    EXPECT_FALSE(w.searching());
    EXPECT_LT(stopping.elapsed(), 1000);
    EXPECT_TRUE(w.searchButton->isEnabled() || w.lookingAtBluetooth());

    // A pairing with no answer: Stop ends it at once, and the buttons are back.
    w.onPair();
    EXPECT_TRUE(w.pairing());
    EXPECT_LT(longestGap(1500, {}), 100);
    stopping.restart();
    w.stopButton->click();
    EXPECT_FALSE(w.pairing());
    EXPECT_LT(stopping.elapsed(), 1000);
    EXPECT_EQ(w.stateLabel->text(), En("Devices_Pair_Stopped"));
    EXPECT_TRUE(w.pairButton->isEnabled() || w.lookingAtBluetooth());

    // Once the looks have timed out, the window says that BlueZ does not answer; nothing stalled.
    EXPECT_LT(longestGap(12000, [&] { return w.stateLabel->text() == En("Devices_State_No_Answer"); }), 100);
    Grab(&w, "devices_no_answer");
    EXPECT_EQ(w.stateLabel->text(), En("Devices_State_No_Answer"));
    EXPECT_FALSE(w.searchButton->isEnabled());
    EXPECT_TRUE(d.prompts.shown.empty());

    // Escape closes the window while it pairs with a BlueZ that hangs: at once, and no box
    // follows later.
    fake.resume();
    DevicesWindow& again = d.open();  // with BlueZ answering again
    fake.pause();
    again.foundList->setCurrentItem(again.foundList->topLevelItem(0));
    again.onPair();
    stopping.restart();
    QTest::keyClick(&again, Qt::Key_Escape);
    EXPECT_FALSE(again.isVisible());
    EXPECT_FALSE(again.pairing());
    EXPECT_LT(stopping.elapsed(), 1000);
    longestGap(500, {});
    EXPECT_TRUE(d.prompts.shown.empty());
    fake.resume();
}

// The VQ gives up while its PIN is asked: the question goes at once and the window says so. The
// PIN field takes 1 to 16 characters.
TEST_F(DevicesWindowTest, TheVqCancellingWithdrawsThePinQuestion) {
    ASSERT_TRUE(fake.mock("AddPairingAdapter", {QStringLiteral("hci0"), true}));
    ASSERT_TRUE(fake.mock("AddPairingDevice", {"hci0", "00:1B:DC:0F:AA:43", "VQ 0043", "cancel"}));
    Devices d(fake.bus.address);
    DevicesWindow& w = d.open();
    w.onPair();
    ASSERT_TRUE(WaitUntil([&] { return w.question != nullptr; }));
    QPointer<QDialog> asked = w.question;
    EXPECT_EQ(w.questionField->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w.questionField->maxLength(), 16);
    struct Typed {
        QString pin;
        bool accepted;
    };
    for (const Typed& t : {Typed{"", false}, Typed{"1", true}, Typed{"1234567890123456", true}, Typed{"12\t4", false}}) {
        w.questionField->setText(t.pin);
        EXPECT_EQ(w.questionOkButton->isEnabled(), t.accepted) << t.pin.toStdString();
    }
    w.questionField->setText(QStringLiteral("12345678901234567"));  // one more than the field takes
    EXPECT_EQ(w.questionField->text().size(), 16);
    // The mock cancels 300 ms after it asked.
    ASSERT_TRUE(WaitUntil([&] { return asked.isNull() || !asked->isVisible(); }, 3000));
    EXPECT_EQ(w.question, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return d.prompts.shown.size() == 1; }));
    EXPECT_EQ(d.prompts.shown[0].text, English("Devices_Pair_Vq_Cancelled"));
    EXPECT_FALSE(w.pairing());
    EXPECT_TRUE(w.pairButton->isEnabled());
    EXPECT_EQ(Text(d.file()), "");
}

// A device paired whose Bluetooth name cannot be a known VQ's: the user is told it was paired and
// is offered a name that fits; the device gets that name as its alias, so the link finds it by it.
TEST_F(DevicesWindowTest, APairedDeviceWhoseNameCannotBeListedIsOfferedAName) {
    ASSERT_TRUE(fake.mock("AddPairingAdapter", {QStringLiteral("hci0"), true}));
    const std::string longName = "VQ 0044 of the north milking parlour";
    ASSERT_TRUE(fake.mock("AddPairingDevice", {"hci0", "00:1B:DC:0F:AA:44", QString::fromStdString(longName), "4711"}));
    Devices d(fake.bus.address, "# farm\n");
    DevicesWindow& w = d.open();
    // First refused again (too long), then a name that fits.
    d.prompts.textAnswers = {QStringLiteral("VQ 0044 of the north milking"), QStringLiteral("VQ 0044 north")};
    w.onPair();
    AnswerQuestion(w, QStringLiteral("4711"));
    ASSERT_TRUE(WaitUntil([&] { return d.prompts.textAnswers.empty() && d.prompts.shown.size() == 2; }));
    ASSERT_EQ(d.prompts.textQuestions.size(), 2u);
    const QString offer = d.prompts.textQuestions[0].label;
    EXPECT_TRUE(offer.startsWith(En("Devices_Paired_Name_Refused").arg("00:1B:DC:0F:AA:44"))) << offer.toStdString();
    EXPECT_TRUE(offer.contains(En("Devices_Edit_Too_Long")));
    EXPECT_TRUE(offer.endsWith(En("Devices_Paired_Name_Offer")));
    EXPECT_EQ(d.prompts.textQuestions[0].shown, "VQ 0044 of the north mi");  // cut to 23 characters
    EXPECT_EQ(d.prompts.shown[0].text, English("Devices_Edit_Too_Long"));
    EXPECT_EQ(d.prompts.shown[1].text, English("Devices_Pair_Done") + u"\r\nVQ 0044 north");
    EXPECT_EQ(Text(d.file()), "# farm\nVQ 0044 north\n");
    const QString device = QStringLiteral("/org/bluez/hci0/dev_00_1B_DC_0F_AA_44");
    EXPECT_TRUE(fake.property(device, "org.bluez.Device1", "Paired").toBool());
    EXPECT_TRUE(WaitUntil([&] { return fake.property(device, "org.bluez.Device1", "Alias").toString() == "VQ 0044 north"; }));

    // Declined: it stays paired, and the user is told it was not added.
    ASSERT_TRUE(fake.mock("AddPairingDevice", {"hci0", "00:1B:DC:0F:AA:46", "", "4711"}));
    w.onSearch();
    ASSERT_TRUE(WaitUntil([&] { return w.foundList->findItems("00:1B:DC:0F:AA:46", Qt::MatchExactly, 1).size() == 1; }));
    w.foundList->setCurrentItem(w.foundList->findItems("00:1B:DC:0F:AA:46", Qt::MatchExactly, 1).value(0));
    d.prompts.shown.clear();
    d.prompts.textQuestions.clear();
    d.prompts.textAnswers = {std::nullopt};
    w.onPair();
    AnswerQuestion(w, QStringLiteral("4711"));
    ASSERT_TRUE(WaitUntil([&] { return d.prompts.shown.size() == 1; }));
    ASSERT_EQ(d.prompts.textQuestions.size(), 1u);
    EXPECT_TRUE(d.prompts.textQuestions[0].label.contains(En("Devices_Edit_Empty_Name")));
    EXPECT_EQ(d.prompts.textQuestions[0].shown, "VQ AA46");
    EXPECT_EQ(d.prompts.shown[0].text, English("Devices_Paired_Not_Added") + u"\r\n00:1B:DC:0F:AA:46");
    EXPECT_EQ(Text(d.file()), "# farm\nVQ 0044 north\n");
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
    ASSERT_EQ(w.prompts.shown.size(), 1u);  // the one question, no failure message before it
    EXPECT_EQ(w.prompts.shown[0].text, English("Form1_Open_Devices_Question"));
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
