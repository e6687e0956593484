// The settings dialog, the download window and the printer address window against the simulated
// VQ, offscreen, with the message boxes answered by a script.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "admin/device_settings.h"
#include "admin/download.h"
#include "admin/ui/printer_address_dialog.h"
#include "admin/ui/update_dialog.h"
#include "admin/ui/settings_dialog.h"
#include "admin/ui/download_window.h"
#include "admin/ui/update_server_dialog.h"
#include "container/container_writer.h"
#include "app/results_grid.h"
#include "link/encodings.h"
#include "link/protocol.h"
#include "tests/support/unpaused_link.h"
#include "tests/ui/dialog_table.h"

namespace vq::test::mw {
namespace {

// The box of a communication error: the text and the code's number.
template <typename Code>
std::u16string CommError(Code code) {
    char number[8];
    std::snprintf(number, sizeof number, " %2d", CodeNumber(code));
    return English("Form1_Comm_Error_Caption") + ToU16(number);
}

// The box after a whole download, in English: the count, the set file and the working folder.
std::u16string SentSetText(int count, const std::string& fileName) {
    return u"The measurements have been sent from the VQ to the PC.\r\nResults: " + ToU16(std::to_string(count)) +
           u"\r\nSet file: " + ToU16(fileName) + u"\r\nFolder: " +
           ToU16(std::filesystem::current_path().string());
}

// Waits until the dialog's step (and the steps it chains) has ended on the session's worker and
// its result was handed back.
inline bool Finished(SettingsDialog& d) {
    return WaitUntil([&] { return !d.busy(); });
}

// A started main window whose supervisor has connected to a simulated VQ on TCP loopback; the
// administration windows talk through `fast`, which skips the pauses of the exchange patterns.
struct AdminFixture : ::testing::Test {
    explicit AdminFixture(sim::SimConfig config = Config()) : vq(config) {
        w.dir.write("vq_devices", "VQ SIM = " + vq.endpoint() + "\n");
        w.start();
        ConnectSupervisor(form());
        fastLink = std::make_unique<UnpausedLink>(form().link);
    }
    static sim::SimConfig Config() {
        sim::SimConfig c;
        c.storedCount = 62;
        c.autoOffMinutes = 4;
        return c;
    }
    MainWindow& form() { return *w.form; }
    sim::VqDevice& device() { return vq.device; }
    // A settings dialog shown and read; the update dialog replaced by a counter.
    std::unique_ptr<SettingsDialog> openSettings() {
        auto d = std::make_unique<SettingsDialog>(form().adminContext(), fast());
        d->openUpdateDialog = [this](bool bootLoader) { updateOpened.push_back(bootLoader); };
        d->show();
        EXPECT_TRUE(WaitUntil([&] { return d->Ready == 1 || d->ErrorCode != SettingsError::None || !d->isVisible(); }));
        return d;
    }
    int sent(const std::string& command) {
        const auto log = vq.device.commandLog();
        return static_cast<int>(std::count(log.begin(), log.end(), command));
    }

    TcpSim vq;
    StartedWindow w;
    std::unique_ptr<UnpausedLink> fastLink;
    UnpausedLink& fast() { return *fastLink; }
    std::vector<bool> updateOpened;
};

TEST_F(AdminFixture, SettingsDialogShowsTheVqAndChecksTheLinkWhileIdle) {
    device().setClock({0x00, 0x45, 0x09, 0x07, 0x02, 0x03, 0x26});
    form().supervisorTimer->start();
    auto d = openSettings();
    ASSERT_EQ(d->ErrorCode, SettingsError::None);
    EXPECT_FALSE(form().supervisorTimer->isActive());  // the supervisor waits while the dialog is open
    EXPECT_EQ(d->windowTitle(), Plain("Form1_Setup_Caption") + " VQ SIM");
    EXPECT_EQ(d->versionText(), "4.73");
    EXPECT_EQ(d->storedCountLabel->text(), " 62");
    EXPECT_EQ(d->maxCountLabel->text(), "( 62 max.)");
    EXPECT_EQ(d->clockLabel->text(), " 7-03-2026  9:45");
    EXPECT_EQ(d->autoOffCombo->currentText(), "4");
    EXPECT_EQ(d->checkForUpdateButton->text(), Q("Form3_Check_Update_Caption"));
    EXPECT_EQ(d->printerCaption->text(), "Printer:");  // a field label, with its colon
    EXPECT_EQ(d->SavedCount, 62u);
    EXPECT_EQ(d->SavedAutoOff, 4u);
    EXPECT_EQ(d->BootLoaderActive, 0);
    // OK is open from the start, as the button Enter presses.
    for (QPushButton* b : {d->setClockButton, d->sendToPcButton, d->deleteButton, d->okButton, d->checkForUpdateButton,
                           d->printerSettingsButton})
        EXPECT_TRUE(b->isEnabled());
    for (QPushButton* b : {d->applyButton, d->cancelButton}) EXPECT_FALSE(b->isEnabled());
    // Filled: the panel on view, the reading note gone, the keyboard at the first control.
    EXPECT_TRUE(d->devicePanel->isVisible());
    EXPECT_FALSE(d->readingLabel->isVisible());
    EXPECT_EQ(d->focusWidget(), d->checkForUpdateButton);
    EXPECT_NEAR(d->x(), form().x() + 100, 4);  // the platform's frame may shift it a little
    // The first tick shows the panel and checks the link.
    const int checks = sent("?");
    ASSERT_TRUE(WaitUntil([&] { return sent("?") > checks; }, 3000));
    EXPECT_TRUE(d->devicePanel->isVisible());
    EXPECT_EQ(d->ErrorCode, SettingsError::None);
    d->close();
    EXPECT_TRUE(form().supervisorTimer->isActive());
    EXPECT_EQ(form().device.pollingState, kPollingIdle);
    EXPECT_TRUE(w.prompts.shown.empty());
}

// Escape or the title bar's close while the dialog still reads a VQ that answers late: the read
// stops at once, the dialog goes without an error, and the supervisor goes on.
TEST_F(AdminFixture, EscapeOrCloseDuringTheSettingsReadStopItAndCloseTheDialog) {
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "close");
        sim::Faults late;
        late.delayMs = 400;
        device().setFaults(late);
        SettingsDialog d(form().adminContext(), fast());
        d.openUpdateDialog = [this](bool bootLoader) { updateOpened.push_back(bootLoader); };
        QTimer::singleShot(1300, &d, [&] {
            if (escape) QTest::keyClick(&d, Qt::Key_Escape);
            else d.close();
        });
        QElapsedTimer clock;
        clock.start();
        d.show();
        ASSERT_TRUE(WaitUntil([&] { return !d.isVisible(); }, 10000));
        EXPECT_LT(clock.elapsed(), 2500);  // the whole read takes over 4 s
        EXPECT_EQ(d.ErrorCode, SettingsError::None);
        EXPECT_TRUE(w.prompts.shown.empty());
        EXPECT_TRUE(form().supervisorTimer->isActive());
        form().supervisorTimer->stop();
        device().setFaults({});
    }
}

TEST_F(AdminFixture, TextFromTheVqIsShownAsTextNeverAsHtml) {
    device().setVersion("<hr>");
    auto d = openSettings();
    ASSERT_EQ(d->ErrorCode, SettingsError::None);
    EXPECT_EQ(d->versionText(), "<hr>");
    // Drawn as its four characters, not as a rule.
    EXPECT_GE(d->versionLabel->sizeHint().width(),
              d->versionLabel->fontMetrics().horizontalAdvance(QStringLiteral("<hr>")));
    if (const char* grabs = std::getenv("VQ_GRAB_DIR")) {
        d->devicePanel->show();
        d->grab().save(QString(grabs) + "/settings_dialog_markup_version.png");
    }
    // Every label of the dialog and of the main window shows plain text, whatever it is given.
    for (QWidget* window : std::initializer_list<QWidget*>{d.get(), &form()})
        for (QLabel* label : window->findChildren<QLabel*>())
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    d->close();

    // The message boxes too: a file or server name with markup in it stays as it is.
    QtPrompts prompts;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seen = true;
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->text(), "<b>4.80</b>.efeed");
            box->accept();
        }
    });
    prompts.show(u"<b>4.80</b>.efeed", u"UWAGA!", MessageIcon::Error);
    EXPECT_TRUE(seen);
}

TEST_F(AdminFixture, ClockAutoOffAndDeleteAreSetAndUndone) {
    auto d = openSettings();
    ASSERT_EQ(d->ErrorCode, SettingsError::None);
    // The clock from the PC, read back.
    d->onSetClock();
    Finished(*d);
    EXPECT_EQ(d->ErrorCode, SettingsError::None);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[40];
    std::snprintf(date, sizeof date, "%2d-%02d-%4d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
    EXPECT_TRUE(d->clockLabel->text().startsWith(QString::fromLatin1(date))) << d->clockLabel->text().toStdString();
    EXPECT_EQ(d->Ready, 1);

    // Apply a new switch-off time, then Cancel it.
    d->autoOffCombo->setCurrentIndex(6);
    emit d->autoOffCombo->activated(6);
    EXPECT_FALSE(d->okButton->isEnabled());
    EXPECT_TRUE(d->applyButton->isEnabled());
    // While the change waits, Enter presses Apply; then OK again.
    EXPECT_TRUE(d->applyButton->isDefault());
    QTest::keyClick(d->autoOffCombo, Qt::Key_Return);
    Finished(*d);
    EXPECT_TRUE(d->okButton->isDefault());
    EXPECT_EQ(d->ErrorCode, SettingsError::None);
    EXPECT_EQ(device().autoOffMinutes(), 7);
    EXPECT_EQ(form().device.autoOffMinutes, 7);
    EXPECT_TRUE(d->okButton->isEnabled());
    EXPECT_FALSE(d->applyButton->isEnabled());
    d->onCancel();
    Finished(*d);
    EXPECT_EQ(device().autoOffMinutes(), 4);
    EXPECT_EQ(d->autoOffCombo->currentText(), "4");
    EXPECT_TRUE(d->okButton->isEnabled());
    EXPECT_FALSE(d->cancelButton->isEnabled());

    // Delete, then Cancel brings the count back; Escape is Cancel and the dialog stays.
    w.prompts.yesNoAnswers = {true};
    d->onDelete();
    Finished(*d);
    EXPECT_EQ(device().storedCount(), 0);
    EXPECT_EQ(d->storedCountLabel->text(), "  0");
    EXPECT_FALSE(d->sendToPcButton->isEnabled());
    EXPECT_FALSE(d->deleteButton->isEnabled());
    EXPECT_TRUE(d->cancelButton->isEnabled());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(d.get(), &escape);
    Finished(*d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(device().storedCount(), 62);
    EXPECT_EQ(sent("#MW003E"), 1);
    EXPECT_EQ(d->storedCountLabel->text(), " 62");
    EXPECT_TRUE(d->sendToPcButton->isEnabled());
    EXPECT_EQ(d->ErrorCode, SettingsError::None);
    EXPECT_EQ(w.prompts.shown.size(), 1u);  // the delete's question only
}

// A VQ that ignores "#TW": its own clock is shown with a message of its own, and the dialog stays.
TEST_F(AdminFixture, AClockTheVqDidNotTakeIsReportedNotShownAsSet) {
    auto d = openSettings();
    device().setClock({0x00, 0x45, 0x09, 0x07, 0x02, 0x03, 0x22});
    sim::Faults ignore;
    ignore.ignoreCommand = "#TW";
    device().setFaults(ignore);
    d->onSetClock();
    Finished(*d);
    EXPECT_EQ(d->ErrorCode, SettingsError::None);
    EXPECT_EQ(d->clockLabel->text(), " 7-03-2022  9:45");
    ASSERT_EQ(w.prompts.shown.size(), 1u);
    EXPECT_EQ(w.prompts.shown[0].text, English("Form3_Clock_Not_Taken_Caption"));
    EXPECT_EQ(w.prompts.shown[0].icon, MessageIcon::Error);
    EXPECT_EQ(d->Ready, 1);
    EXPECT_TRUE(d->isVisible());
}

// Changes the clock replies so that their fields never convert.
class GarbledClockLink : public UnpausedLink {
public:
    using UnpausedLink::UnpausedLink;
    int exchange(const uint8_t* request, std::size_t requestLength, uint8_t* reply, std::size_t replyLength,
                 const uint8_t* prefix, std::size_t prefixLength, int timeoutMs) override {
        const int r = UnpausedLink::exchange(request, requestLength, reply, replyLength, prefix, prefixLength,
                                             timeoutMs);
        if (r == 15 && std::memcmp(reply, "#", 1) == 0 && !(reply[5] == ':')) std::memcpy(reply + 7, "zz", 2);
        return r;
    }
};

TEST_F(AdminFixture, FaultsAreReportedOnceAndCloseTheDialog) {
    struct Case {
        const char* name;
        std::function<void()> fault;
        SettingsError code;
    } cases[] = {
        {"version", [&] { sim::Faults f; f.onlyCommand = "#PV"; f.corruptFirstByte = true; device().setFaults(f); },
         SettingsError::VersionFailed},
        {"count", [&] { sim::Faults f; f.onlyCommand = "#MQ"; f.dropReply = true; device().setFaults(f); },
         SettingsError::CountFailed},
        {"auto-off", [&] { sim::Faults f; f.onlyCommand = "#PO"; f.corruptFirstByte = true; device().setFaults(f); },
         SettingsError::AutoOffFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.prompts.shown.clear();
        c.fault();
        auto d = openSettings();
        EXPECT_EQ(d->ErrorCode, c.code);
        ASSERT_TRUE(WaitUntil([&] { return !d->isVisible(); }, 3000));
        ASSERT_EQ(w.prompts.shown.size(), 1u);
        EXPECT_EQ(w.prompts.shown[0].text, CommError(c.code));
        EXPECT_EQ(w.prompts.shown[0].title, English("Form1_Attention_Caption"));
        EXPECT_EQ(w.prompts.shown[0].icon, MessageIcon::Error);
        // The link log says it in words, with the number the box shows.
        const std::string logged = std::string("!ERROR! | settings: ") + SettingsErrorText(c.code) +
                                   " (communication error " + std::to_string(CodeNumber(c.code)) + ")\n";
        EXPECT_EQ(std::count(form().link.logLines().begin(), form().link.logLines().end(), logged), 1) << logged;
        EXPECT_TRUE(form().supervisorTimer->isActive());
        device().setFaults({});
    }
}

TEST_F(AdminFixture, AClockThatNeverConvertsIsAskedABoundedNumberOfTimes) {
    GarbledClockLink garbled(form().link);
    SettingsDialog d(form().adminContext(), garbled);
    d.show();
    ASSERT_TRUE(WaitUntil([&] { return !d.isVisible(); }));
    EXPECT_EQ(d.ErrorCode, SettingsError::ClockFailed);
    EXPECT_EQ(sent("#TO"), kSettingsParseTries);
    EXPECT_EQ(w.prompts.count(u"!ERROR in scanf TIME_OUT_CODE_DEF"), kSettingsParseTries);
    EXPECT_EQ(w.prompts.shown.back().text, CommError(SettingsError::ClockFailed));
    EXPECT_EQ(d.versionLabel->text(), "4.73");  // what was read before stays on the labels
}

TEST_F(AdminFixture, AVqThatVanishesIsAnErrorNotASuccess) {
    auto d = openSettings();
    ASSERT_EQ(d->ErrorCode, SettingsError::None);
    d->autoOffCombo->setCurrentIndex(8);
    emit d->autoOffCombo->activated(8);
    vq.stop();
    d->onApply();
    Finished(*d);
    EXPECT_TRUE(d->ErrorCode == SettingsError::ApplyFailed || d->ErrorCode == SettingsError::AutoOffFailed) << CodeNumber(d->ErrorCode);
    ASSERT_TRUE(WaitUntil([&] { return !d->isVisible(); }, 3000));
    EXPECT_EQ(w.prompts.shown.back().text, CommError(d->ErrorCode));
}

// A result left from an earlier programming does not close a new dialog after its update
// dialog closed without programming.
TEST_F(AdminFixture, AnEarlierProgrammingResultIsClearedWhenTheDialogOpens) {
    form().device.ProgrammingResult = -1;
    auto d = openSettings();
    EXPECT_EQ(form().device.ProgrammingResult, 0);
    d->checkForUpdateButton->click();
    EXPECT_EQ(updateOpened.size(), 1u);
    EXPECT_TRUE(d->isVisible());
}

TEST_F(AdminFixture, TheLinkLostWhileIdleIsError10) {
    auto d = openSettings();
    ASSERT_EQ(d->ErrorCode, SettingsError::None);
    vq.stop();
    ASSERT_TRUE(WaitUntil([&] { return !d->isVisible(); }, 15000));
    EXPECT_EQ(d->ErrorCode, SettingsError::LinkLost);
    EXPECT_EQ(w.prompts.count(CommError(SettingsError::LinkLost)), 1);
}

// A switch-off time outside 1 to 9 is shown as an item of its own and kept by Apply and Cancel.
TEST_F(AdminFixture, AnAutoOffOutsideTheListIsShownAsAnItemOfItsOwnAndKept) {
    device().setAutoOffMinutes(10);
    auto d = openSettings();
    EXPECT_EQ(d->autoOffCombo->currentText(), "10");
    EXPECT_EQ(d->autoOffCombo->count(), 10);
    EXPECT_GE(d->minutesCaption->x(), d->autoOffCombo->geometry().right());
    EXPECT_GE(d->autoOffCombo->width(), d->autoOffCombo->fontMetrics().horizontalAdvance("10") + 24)
        << "room for its text";
    emit d->autoOffCombo->activated(d->autoOffCombo->currentIndex());
    d->onApply();
    Finished(*d);
    EXPECT_EQ(sent("#PW000A0000"), 1);
    EXPECT_EQ(device().autoOffMinutes(), 10);
    d->onCancel();
    Finished(*d);
    EXPECT_EQ(sent("#PW000A0000"), 2);
    EXPECT_EQ(device().autoOffMinutes(), 10);
    EXPECT_EQ(d->autoOffCombo->currentText(), "10");
    EXPECT_EQ(d->autoOffCombo->count(), 10) << "one extra item, not one more each read";
    // Another pick replaces it; the extra item goes once the VQ holds a time of the list.
    d->autoOffCombo->setCurrentIndex(2);
    emit d->autoOffCombo->activated(2);
    d->onApply();
    Finished(*d);
    EXPECT_EQ(device().autoOffMinutes(), 3);
    EXPECT_EQ(d->autoOffCombo->currentText(), "3");
    EXPECT_EQ(d->autoOffCombo->count(), 9);
}

// After Apply the list shows what the VQ reads back, not what was written.
TEST_F(AdminFixture, ApplyShowsTheSwitchOffTimeTheVqKept) {
    auto d = openSettings();
    sim::Faults refuse;
    refuse.ignoreCommand = "#PW";
    device().setFaults(refuse);
    d->autoOffCombo->setCurrentIndex(6);
    emit d->autoOffCombo->activated(6);
    d->onApply();
    Finished(*d);
    EXPECT_EQ(d->ErrorCode, SettingsError::None);
    EXPECT_EQ(device().autoOffMinutes(), 4);
    EXPECT_EQ(form().device.autoOffMinutes, 4);
    EXPECT_EQ(d->autoOffCombo->currentText(), "4");
}

TEST_F(AdminFixture, WithNothingStoredTheActionsAreOpenUntilACancelReadsTheCountAgain) {
    device().setStoredCount(0);
    auto d = openSettings();
    EXPECT_EQ(d->storedCountLabel->text(), "  0");
    EXPECT_TRUE(d->sendToPcButton->isEnabled());
    EXPECT_TRUE(d->deleteButton->isEnabled());
    d->onCancel();
    Finished(*d);
    EXPECT_FALSE(d->sendToPcButton->isEnabled());
    EXPECT_FALSE(d->deleteButton->isEnabled());
    EXPECT_EQ(sent("#MW0000"), 0);  // the count did not change: nothing to restore
}

TEST_F(AdminFixture, SendToPcOfTheDialogDownloadsIntoANewSet) {
    auto d = openSettings();
    ASSERT_EQ(d->ErrorCode, SettingsError::None);
    QPoint where, wanted;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (auto* window = qobject_cast<DownloadWindow*>(QApplication::activeModalWidget())) {
            where = window->pos();
            wanted = OnScreen(*window, QPoint(755, 330));  // at (755, 330) where the screen has room
        }
    });
    probe.start(20);
    d->onSendToPc();
    EXPECT_NEAR(where.x(), wanted.x(), 4);
    EXPECT_NEAR(where.y(), wanted.y(), 4);
    EXPECT_EQ(std::filesystem::file_size(w.dir.file("VQ SIM (  1).meas")), 62u * kSlotSize);
    EXPECT_EQ(w.prompts.count(SentSetText(62, "VQ SIM (  1).meas")), 1);
    EXPECT_TRUE(d->isVisible());  // "Close": the dialog stays
    EXPECT_EQ(d->ErrorCode, SettingsError::None);
}

// The main window's close during a delete does not close it under the running sequence: the
// write has gone out, the read-back is stopped (no error box), and the window closes after it.
TEST_F(AdminFixture, TheMainWindowsCloseStopsARunningDeleteAndClosesAfterIt) {
    w.prompts.yesNoAnswers = {true};
    bool closedMeanwhile = true;
    const int before = form().device.storedCount;
    QTimer::singleShot(300, [&] {
        form().close();
        closedMeanwhile = !form().isVisible();
    });
    QElapsedTimer clock;
    clock.start();
    form().onDeleteMemory();
    EXPECT_LT(clock.elapsed(), 100);  // the delete runs on the session's worker
    ASSERT_TRUE(WaitUntil([&] { return !form().session().busy(); }, 3000));
    EXPECT_LT(clock.elapsed(), 1500);  // not the 2 s settle pause
    EXPECT_FALSE(closedMeanwhile);
    EXPECT_EQ(device().storedCount(), 0);
    EXPECT_EQ(form().device.storedCount, before);
    ASSERT_EQ(w.prompts.shown.size(), 1u);  // the question only
    EXPECT_TRUE(WaitUntil([&] { return !form().isVisible(); }, 3000));
    EXPECT_FALSE(form().link.isOpen());
}

// A VQ on a slow link: the settings take a while to read.
struct SlowVqFixture : AdminFixture {
    SlowVqFixture() : AdminFixture(Config()) {}
    static sim::SimConfig Config() {
        sim::SimConfig c = AdminFixture::Config();
        c.bandwidthBytesPerSecond = 400;
        return c;
    }
};

// While it reads, the window says so with its controls on view and disabled; filled, the
// keyboard is at its first control.
TEST_F(SlowVqFixture, SettingsSaysItIsReadingAndThenGivesTheFocusToItsFirstControl) {
    auto d = std::make_unique<SettingsDialog>(form().adminContext(), fast());
    d->openUpdateDialog = [](bool) {};
    // The read runs in the window's own loop: a timer looks at the window meanwhile.
    bool lookedWhileReading = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (lookedWhileReading || d->Ready == 1 || !d->readingLabel->isVisible()) return;
        lookedWhileReading = true;
        EXPECT_EQ(d->readingLabel->text(), Q("Form3_Reading_Caption"));
        EXPECT_TRUE(d->devicePanel->isVisible());
        for (QWidget* control : std::initializer_list<QWidget*>{d->checkForUpdateButton, d->setClockButton,
                                                                d->sendToPcButton, d->deleteButton, d->autoOffCombo,
                                                                d->okButton})
            EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    });
    look.start(20);
    d->show();
    ASSERT_TRUE(WaitUntil([&] { return d->Ready == 1 || d->ErrorCode != SettingsError::None; }, 30000));
    EXPECT_EQ(d->ErrorCode, SettingsError::None);
    EXPECT_TRUE(lookedWhileReading);
    EXPECT_FALSE(d->readingLabel->isVisible());
    EXPECT_TRUE(d->checkForUpdateButton->isEnabled());
    EXPECT_EQ(d->focusWidget(), d->checkForUpdateButton);
    d->close();
}

struct BootLoaderFixture : AdminFixture {
    BootLoaderFixture() : AdminFixture(Config()) {}
    static sim::SimConfig Config() {
        sim::SimConfig c;
        c.startInBootLoader = true;
        return c;
    }
};

TEST_F(BootLoaderFixture, AVqInItsBootLoaderIsHandedToTheUpdateDialog) {
    form().supervisorTimer->start();
    auto d = openSettings();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->BootLoaderActive, 1);
    EXPECT_EQ(updateOpened, std::vector<bool>{true});
    EXPECT_TRUE(form().supervisorTimer->isActive());
    // The simulator logs the "u" on its own thread.
    EXPECT_TRUE(WaitUntil([&] { return device().commandLog() == std::vector<std::string>{"u"}; }, 3000));
    EXPECT_TRUE(w.prompts.shown.empty());
    EXPECT_TRUE(d->versionText().isEmpty());
}

TEST(AdminSupervisor, TheSupervisorOpensTheSettingsDialogAfterTheConnection) {
    sim::SimConfig config;
    config.startInBootLoader = true;
    TcpSim vq(config);
    StartedWindow w;
    w.settingsDialog = true;
    w.dir.write("vq_devices", "VQ-DEMO = " + vq.endpoint() + "\n");
    w.start();
    MainWindow& f = *w.form;
    f.onStartupDelayTick();
    f.onStartupDelayTick();
    f.supervisorTimer->stop();
    // The update dialog that takes the VQ over is closed as soon as it is up.
    bool updateDialogOpened = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (auto* update = qobject_cast<UpdateDialog*>(QApplication::activeModalWidget())) {
            updateDialogOpened = true;
            update->close();
        }
    });
    probe.start(20);
    TickSupervisor(f);  // connects, opens the dialog, which hands the VQ over and closes
    probe.stop();
    EXPECT_TRUE(updateDialogOpened);
    const auto log = vq.device.commandLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], "u");
    EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const std::string& c) { return c[0] == '#'; }));
    EXPECT_EQ(f.device.connected, 1);
    EXPECT_TRUE(f.supervisorTimer->isActive());
}

// "Update Server..." in the settings dialog: the server, user and folder in use, never the
// password; a new container written with the one before kept as a backup, and the result said.
TEST_F(AdminFixture, TheUpdateServerWindowShowsTheServerAndWritesANewContainer) {
    auto d = openSettings();
    EXPECT_EQ(d->updateServerButton->text(), "Update Se&rver...");
    EXPECT_TRUE(d->updateServerButton->isEnabled());
    int opened = 0;
    d->openServerWindow = [&] { ++opened; };
    d->updateServerButton->click();
    EXPECT_EQ(opened, 1);
    d->close();

    const std::vector<uint8_t> before = test::ReadBytes(w.dir.file(kSettingsContainer));
    const std::u16string oldPassword = form().updateServerSettings().UpdatePassword;
    {
        UpdateServerDialog window(form().adminContext());
        window.show();
        EXPECT_EQ(window.windowTitle(), "Update Server");
        EXPECT_EQ(window.serverEdit->text(), "127.0.0.1:2121");
        EXPECT_EQ(window.userEdit->text(), "user");
        EXPECT_EQ(window.folderEdit->text(), "firmware");
        EXPECT_TRUE(window.passwordEdit->text().isEmpty());  // the password in use is never shown
        EXPECT_EQ(window.passwordEdit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(window.serverCaption->buddy(), window.serverEdit);
        if (const char* grabs = std::getenv("VQ_GRAB_DIR")) window.grab().save(QString(grabs) + "/update_server_dialog.png");

        // A port out of range, then an empty user: said, nothing written, the window stays.
        window.serverEdit->setText("192.0.2.7:70000");
        window.okButton->click();
        window.serverEdit->setText("192.0.2.7:2222");
        window.userEdit->clear();
        window.okButton->click();
        ASSERT_EQ(w.prompts.shown.size(), 2u);
        EXPECT_EQ(w.prompts.shown[0].text, English("Form3_Server_Port_Wrong_Caption"));
        EXPECT_EQ(w.prompts.shown[1].text, u"Each of the four settings must be given, on one line and at most 63 bytes long: User");
        for (const auto& box : w.prompts.shown) EXPECT_EQ(box.icon, MessageIcon::Error);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(test::ReadBytes(w.dir.file(kSettingsContainer)), before);

        window.userEdit->setText("site");
        window.folderEdit->setText("fw");
        window.passwordEdit->setText("Zakład-7");
        window.okButton->click();
        EXPECT_FALSE(window.isVisible());
        EXPECT_TRUE(window.passwordEdit->text().isEmpty());
    }
    ASSERT_EQ(w.prompts.shown.size(), 3u);
    EXPECT_EQ(w.prompts.shown[2].text, English("Form3_Server_Written_Caption") + u"\r\n" +
                                           ToU16(std::filesystem::current_path().string()) +
                                           u"/resources/settings.container.bak");
    EXPECT_EQ(w.prompts.shown[2].icon, MessageIcon::Information);
    EXPECT_EQ(test::ReadBytes(w.dir.file(kSettingsContainerBackup)), before);
    ServerSettings read;
    ASSERT_EQ(LoadServerSettings(read, w.prompts, "."), LoadSettingsResult::Loaded);
    EXPECT_EQ(read.UpdateServer, u"192.0.2.7:2222");
    EXPECT_EQ(read.UpdateUserName, u"site");
    EXPECT_EQ(read.UpdateDirectory, u"fw");
    EXPECT_EQ(read.UpdatePassword, u"Zakład-7");
    // The program uses the new server from now on; the password never went to the link log.
    EXPECT_EQ(form().updateServerSettings().UpdateServer, u"192.0.2.7:2222");
    for (const std::string& line : form().link.logLines()) EXPECT_EQ(line.find("Zakład-7"), std::string::npos) << line;

    // The password left empty stays as it is; a container that cannot be written is said.
    {
        UpdateServerDialog window(form().adminContext());
        window.show();
        window.folderEdit->setText("fw2");
        window.okButton->click();
    }
    ASSERT_EQ(LoadServerSettings(read, w.prompts, "."), LoadSettingsResult::Loaded);
    EXPECT_EQ(read.UpdateDirectory, u"fw2");
    EXPECT_EQ(read.UpdatePassword, u"Zakład-7");
    EXPECT_NE(oldPassword, read.UpdatePassword);
    std::filesystem::rename(w.dir.file(kContainerKeyFile), w.dir.file("key.away"));
    const std::vector<uint8_t> current = test::ReadBytes(w.dir.file(kSettingsContainer));
    {
        UpdateServerDialog window(form().adminContext());
        window.show();
        window.folderEdit->setText("fw3");
        w.prompts.shown.clear();
        window.okButton->click();
        EXPECT_TRUE(window.isVisible());
    }
    std::filesystem::rename(w.dir.file("key.away"), w.dir.file(kContainerKeyFile));
    ASSERT_EQ(w.prompts.shown.size(), 1u);
    EXPECT_EQ(w.prompts.shown[0].text.rfind(English("Form3_Server_Not_Written_Caption") + u"\r\n", 0), 0u);
    EXPECT_EQ(w.prompts.shown[0].icon, MessageIcon::Error);
    EXPECT_EQ(test::ReadBytes(w.dir.file(kSettingsContainer)), current);
}

// Opens the download window the way the main menu does, and notes where it stood.
QRect DownloadFromMenu(MainWindow& form) {
    QRect seen;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (auto* window = qobject_cast<DownloadWindow*>(QApplication::activeModalWidget())) seen = QRect(window->pos(), window->size());
    });
    probe.start(20);
    form.onDownload();
    return seen;
}

TEST_F(AdminFixture, TheDownloadWindowWritesTheSetAndReportsIt) {
    const QRect where = DownloadFromMenu(form());
    EXPECT_NEAR(where.top(), 330, 4);
    EXPECT_NEAR(where.left(), form().x() + (form().width() - 249) / 2, 4);
    const std::string file = w.dir.file("VQ SIM (  1).meas");
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::file_size(file), 62u * kSlotSize);
    EXPECT_EQ(form().device.storedCount, 62);
    ASSERT_EQ(w.prompts.shown.size(), 1u);
    EXPECT_EQ(w.prompts.shown[0].text, SentSetText(62, "VQ SIM (  1).meas"));
    EXPECT_EQ(w.prompts.shown[0].title, English("Form5_Info_Caption"));
    EXPECT_EQ(w.prompts.shown[0].icon, MessageIcon::Information);
    // The offer to show the set, declined ("Close"): the grid stays as it was.
    EXPECT_EQ(w.prompts.shown[0].action, u"Show");
    EXPECT_EQ(w.prompts.closeButtons, std::vector<std::u16string>{u"Close"});
    EXPECT_FALSE(form().resultsPanel->isVisible());
    EXPECT_EQ(form().set.count, 0);
}

// After "Send to PC" the technician sees which set was written and takes "Show": the set opens
// in the grid while the VQ stays connected, and stored sets can be opened with it connected.
TEST_F(AdminFixture, AfterADownloadShowOpensTheSetInTheGridWithTheVqStillConnected) {
    w.prompts.actionAnswers = {true};
    DownloadFromMenu(form());
    ASSERT_EQ(w.prompts.shown.size(), 1u);
    EXPECT_EQ(w.prompts.shown[0].text, SentSetText(62, "VQ SIM (  1).meas"));
    EXPECT_EQ(w.prompts.shown[0].action, u"Show");

    MainWindow& f = form();
    EXPECT_TRUE(f.resultsPanel->isVisible());
    EXPECT_EQ(f.set.count, 62);
    EXPECT_EQ(f.set.sourcePath, w.dir.file("VQ SIM (  1).meas"));
    EXPECT_EQ(f.resultsGrid->rowCount(), kGridFixedRows + 62);
    EXPECT_EQ(f.selectedRow(), kGridFixedRows);
    EXPECT_EQ(f.chartTitleLabel->text(), Q("Form1_Opened_Caption") + " - [VQ SIM (  1).meas]");
    EXPECT_TRUE(f.printButton->isVisible());
    if (const char* grabs = std::getenv("VQ_GRAB_DIR")) f.grab().save(QString(grabs) + "/main_window_after_show.png");
    // Still with the VQ: its menu, the link, and a link check that the VQ answers.
    const int checks = sent("?");
    TickSupervisor(f);
    EXPECT_GT(sent("?"), checks);
    EXPECT_EQ(f.device.connected, 1);
    EXPECT_TRUE(f.link.isOpen());
    EXPECT_TRUE(f.vqMenu->menuAction()->isEnabled());
    EXPECT_TRUE(f.deviceSettingsAction->isEnabled());
    EXPECT_EQ(f.windowTitle(), kTitle + Q("Form1_Comited_to_Caption") + "VQ SIM");
    // The PC menu is open with the VQ: another stored set opens the same way.
    EXPECT_TRUE(f.pcMenu->menuAction()->isEnabled());
    WriteSetFile(w.dir.file("other.meas"), GoodRecords(3));
    w.open("other.meas");
    EXPECT_EQ(f.set.count, 3);
    EXPECT_EQ(f.device.connected, 1);
}

// "Show" from the settings dialog's "Send to PC": the dialog closes and leaves the set in view.
TEST_F(AdminFixture, ShowFromTheSettingsDialogLeavesTheSetInView) {
    auto d = openSettings();
    ASSERT_EQ(d->ErrorCode, SettingsError::None);
    w.prompts.actionAnswers = {true};
    d->onSendToPc();
    EXPECT_TRUE(WaitUntil([&] { return !d->isVisible(); }, 3000));
    EXPECT_EQ(form().set.count, 62);
    EXPECT_TRUE(form().resultsPanel->isVisible());
    EXPECT_EQ(form().device.connected, 1);
}

// The box itself: "Show" is its default button (Enter takes it), "Close" its Escape; and the
// first start's question has Yes as its default.
TEST(AdminBoxes, TheOfferOfTheSetHasShowAsItsDefaultAndTheFirstQuestionYes) {
    QtPrompts prompts;
    for (const bool enter : {true, false}) {
        SCOPED_TRACE(enter ? "Enter" : "Escape");
        QString defaultText;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
            EXPECT_EQ(box->icon(), QMessageBox::Information);
            if (const char* grabs = std::getenv("VQ_GRAB_DIR"); grabs && enter)
                box->grab().save(QString(grabs) + "/download_show_box.png");
            QTest::keyClick(box, enter ? Qt::Key_Return : Qt::Key_Escape);
        });
        const bool shown = prompts.offerAction(SentSetText(62, "VQ SIM (  1).meas"), u"Information",
                                               MessageIcon::Information, u"Show", u"Close");
        EXPECT_EQ(defaultText, "Show");
        EXPECT_EQ(shown, enter);
    }
    bool yesIsDefault = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        yesIsDefault = box->defaultButton() != nullptr && box->defaultButton() == box->button(QMessageBox::Yes);
        EXPECT_EQ(box->icon(), QMessageBox::Question);
        if (const char* grabs = std::getenv("VQ_GRAB_DIR")) box->grab().save(QString(grabs) + "/first_start_question.png");
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_TRUE(prompts.askYesNoDefaultYes(English("Form1_Open_Devices_Question"), u"Attention", MessageIcon::Question));
    EXPECT_TRUE(yesIsDefault);
}

TEST_F(AdminFixture, TheDownloadWindowsFailuresAreNeverASuccess) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::u16string message;
        MessageIcon icon;
    } cases[] = {
        {"no measurements", [&] { device().setStoredCount(0); }, English("Form5_No_Measurements_Caption"),
         MessageIcon::Warning},
        {"count", [&] { sim::Faults f; f.onlyCommand = "#MQ"; f.corruptFirstByte = true; device().setFaults(f); },
         CommError(DownloadError::CountFailed), MessageIcon::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.prompts.shown.clear();
        device().setFaults({});
        device().setStoredCount(3);
        c.prepare();
        DownloadWindow window(form().adminContext(), fast());
        window.show();
        ASSERT_TRUE(WaitUntil([&] { return !window.isVisible(); }, 45000));
        ASSERT_EQ(w.prompts.shown.size(), 1u);
        EXPECT_EQ(w.prompts.shown[0].text, c.message);
        EXPECT_EQ(w.prompts.shown[0].icon, c.icon);
    }
    device().setFaults({});
    // The working folder gone: the set file cannot be made, shown as error 3.
    {
        w.prompts.shown.clear();
        ScratchDir gone;
        WorkingDir inside(gone.path());
        std::filesystem::remove_all(gone.path());
        DownloadWindow window(form().adminContext(), fast());
        window.show();
        ASSERT_TRUE(WaitUntil([&] { return !window.isVisible(); }));
        EXPECT_EQ(window.errorCode, DownloadError::FileFailed);
        ASSERT_EQ(w.prompts.shown.size(), 1u);
        EXPECT_EQ(w.prompts.shown[0].text, CommError(DownloadError::FileFailed));
        EXPECT_EQ(w.prompts.shown[0].icon, MessageIcon::Error);
    }
    // The link closes in the second block: error 2, the first block stays in the file.
    {
        w.prompts.shown.clear();
        sim::Faults f;
        f.closeAfterBytes = device().bytesWritten() + 5 + static_cast<long long>(kMemoryBlockSize) + 2000;
        device().setFaults(f);
        DownloadWindow window(form().adminContext(), fast());
        window.show();
        ASSERT_TRUE(WaitUntil([&] { return !window.isVisible(); }));
        ASSERT_EQ(w.prompts.shown.size(), 1u);
        EXPECT_EQ(w.prompts.shown[0].text, CommError(DownloadError::BlockFailed));
        EXPECT_EQ(std::filesystem::file_size(w.dir.file(window.fileName)), kSlotSize);
    }
}

// Counts the paint events of a widget.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

TEST(AdminDownload, TheWindowRepaintsAndItsTimersTickWhileASlowDownloadRuns) {
    sim::SimConfig config;
    config.storedCount = 5;
    config.bandwidthBytesPerSecond = 20000;  // about a second for the five blocks
    sim::InProcessSim sim(config);
    StartedWindow w;
    w.start();
    w.form->startupDelayTimer->stop();  // no supervisor: the window alone with the link
    w.form->link.adopt(sim.takeClientFd(), "VQ SIM");
    UseAdoptedLink(*w.form);
    DownloadWindow window(w.form->adminContext(), w.form->link);
    PaintCounter painted;
    window.progressBar->installEventFilter(&painted);
    std::vector<int> values;
    QObject::connect(window.progressBar, &QProgressBar::valueChanged, [&](int v) { values.push_back(v); });
    int ticks = 0;
    QTimer other;
    QObject::connect(&other, &QTimer::timeout, [&] { ++ticks; });
    other.start(20);
    window.show();
    ASSERT_TRUE(WaitUntil([&] { return window.downloadFinished || window.errorCode != DownloadError::None; }, 20000));
    // While the blocks came in, the progress bar moved through every step and was repainted,
    // and the other timer kept ticking.
    EXPECT_EQ(window.errorCode, DownloadError::None);
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_GE(painted.paints, 3);
    EXPECT_GE(ticks, 20);
    EXPECT_TRUE(WaitUntil([&] { return !window.isVisible(); }));
}

// Cancel, Escape and the title bar's close stop a running download: the window says how many
// results it kept, the set file holds those slots whole, and the window closes.
TEST(AdminDownload, CancelEscapeOrCloseStopTheDownloadKeepingWholeResults) {
    struct Case {
        const char* name;
        std::function<void(DownloadWindow&)> cancel;
    } cases[] = {
        // As the platform delivers a click: to the window, which hands it to the button.
        {"Cancel", [](DownloadWindow& w) {
             QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, w.cancelButton->geometry().center());
         }},
        {"Escape", [](DownloadWindow& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"close", [](DownloadWindow& w) { w.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimConfig config;
        config.storedCount = 30;
        config.bandwidthBytesPerSecond = 40000;  // a block every 0.1 s
        sim::InProcessSim sim(config);
        StartedWindow w;
        w.start();
        w.form->startupDelayTimer->stop();
        w.form->link.adopt(sim.takeClientFd(), "VQ SIM");
        UseAdoptedLink(*w.form);
        DownloadWindow window(w.form->adminContext(), w.form->link);
        QObject::connect(window.progressBar, &QProgressBar::valueChanged, &window, [&](int v) {
            if (v == 3) c.cancel(window);
        });
        window.show();
        ASSERT_TRUE(WaitUntil([&] { return !window.isVisible(); }, 20000));
        ASSERT_EQ(w.prompts.shown.size(), 1u);
        const std::u16string& text = w.prompts.shown[0].text;
        const std::u16string said = English("Form5_Cancelled_Caption");
        ASSERT_EQ(text.substr(0, said.size()), said);
        const int kept = ToQString(text.substr(said.size())).section(u'/', 0, 0).trimmed().toInt();
        EXPECT_GE(kept, 3);
        EXPECT_LT(kept, 30);
        EXPECT_EQ(text.substr(said.size()), u" " + QString::number(kept).toStdU16String() + u" / 30");
        EXPECT_EQ(w.prompts.shown[0].icon, MessageIcon::Information);
        EXPECT_EQ(std::filesystem::file_size(w.dir.file(window.fileName)), static_cast<std::uintmax_t>(kept) * kSlotSize);
        EXPECT_EQ(window.errorCode, DownloadError::None);
        // The rest of the dump was dropped: the VQ answers its link check at once.
        ASSERT_TRUE(Settle(*w.form));
        LinkCheck check;
        EXPECT_TRUE(check.CheckLink(w.form->link));
        EXPECT_EQ(check.failedChecks(), 0);
    }
}

// A download cancelled at the VQ's own rate (1000 bytes a second): the VQ still sends the rest
// of its dump, which nothing can stop. Within half a second the window says so, with the seconds
// it takes, and its bar moves through them; then it reports what was kept, closes, and the next
// use of the link works. In Polish as in English.
TEST(AdminDownload, ACancelAtTheVqsRateShowsTheStoppingStateAndTheLinkWorksAfter) {
    for (const char* language : {"english", "polski"}) {
        SCOPED_TRACE(language);
        sim::SimConfig config;
        config.storedCount = 2;
        config.bandwidthBytesPerSecond = 1000;
        sim::InProcessSim sim(config);
        StartedWindow w;
        w.dir.write("lang_choosed", std::string(language) + "\r\n");
        w.start();
        w.form->startupDelayTimer->stop();
        w.form->link.adopt(sim.takeClientFd(), "VQ SIM");
        UseAdoptedLink(*w.form);
        DownloadWindow window(w.form->adminContext(), w.form->link);
        window.show();
        ASSERT_TRUE(WaitUntil([&] { return window.downloading(); }, 3000));
        QTest::qWait(500);
        QElapsedTimer clock;
        clock.start();
        window.cancelButton->click();
        ASSERT_TRUE(WaitUntil([&] { return window.stoppingLabel->isVisible(); }, 500));
        EXPECT_LE(clock.elapsed(), 500);
        // About 8 s of dump less what came before the cancel.
        const QString said = window.stoppingLabel->text();
        const QString expected = ToQString(LookupCaption(w.form->captions, "Form5_Stopping_Caption"));
        ASSERT_FALSE(expected.isEmpty());
        const QString before = expected.section(u'%', 0, 0);
        ASSERT_TRUE(said.startsWith(before)) << said.toStdString();
        // The number and its unit stay on one line (a no-break space between them).
        const QString number = said.mid(before.size());
        ASSERT_TRUE(number.endsWith(QStringLiteral("\u00a0s"))) << said.toStdString();
        const int seconds = number.chopped(2).toInt();
        EXPECT_GE(seconds, 5) << said.toStdString();
        EXPECT_LE(seconds, 9) << said.toStdString();
        EXPECT_FALSE(window.cancelButton->isVisible());
        if (const char* grabs = std::getenv("VQ_GRAB_DIR"))
            window.grab().save(QString(grabs) + "/download_stopping_" + language + ".png");
        const int barAtStart = window.progressBar->value();
        ASSERT_TRUE(WaitUntil([&] { return window.progressBar->value() > barAtStart; }, 1500)) << "the bar moves";
        EXPECT_TRUE(window.isVisible());
        // The rest of the dump read and dropped: the window reports what was kept (at most the
        // block under way when the cancel came), and goes.
        ASSERT_TRUE(WaitUntil([&] { return !window.isVisible(); }, 30000));
        ASSERT_EQ(w.prompts.shown.size(), 1u);
        const std::u16string& text = w.prompts.shown[0].text;
        EXPECT_TRUE(text == LookupCaption(w.form->captions, "Form5_Cancelled_Nothing_Kept_Caption") ||
                    text == LookupCaption(w.form->captions, "Form5_Cancelled_Caption") + u" 1 / 2")
            << ToQString(text).toStdString();
        // The next use of the link: the VQ answers its check at once, nothing of the dump is left.
        ASSERT_TRUE(Settle(*w.form));
        std::atomic<int> present{-1};
        ASSERT_TRUE(w.form->session().checkLink([&](bool there) { present = there ? 1 : 0; }));
        ASSERT_TRUE(WaitUntil([&] { return present.load() >= 0; }, 5000));
        EXPECT_EQ(present.load(), 1);
        EXPECT_EQ(w.form->session().failedChecks(), 0);
    }
}

// The main window closed during a download started from the settings dialog: the download stops,
// says what it kept, and the download window, the settings dialog and the main window all close.
TEST(AdminDownload, TheMainWindowsCloseDuringADownloadFromTheSettingsDialogClosesAll) {
    sim::SimConfig config;
    config.storedCount = 4;
    config.bandwidthBytesPerSecond = 1000;  // the first block takes 4 s
    TcpSim vq(config);
    StartedWindow w;
    w.dir.write("vq_devices", "VQ SIM = " + vq.endpoint() + "\n");
    w.settingsDialog = true;
    w.start();
    MainWindow& f = *w.form;
    QPointer<SettingsDialog> settings;
    QPointer<DownloadWindow> download;
    bool asked = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget* top = QApplication::activeModalWidget();
        if (auto* d = qobject_cast<SettingsDialog*>(top); d && !settings && d->Ready == 1) {
            settings = d;
            QTimer::singleShot(0, d, [d] { d->sendToPcButton->click(); });
        } else if (auto* dw = qobject_cast<DownloadWindow*>(top); dw && !download && dw->downloading()) {
            download = dw;
            QTimer::singleShot(800, &f, [&] {
                asked = true;
                f.close();
            });
        }
    });
    driver.start(20);
    f.onStartupDelayTick();
    f.onStartupDelayTick();
    f.supervisorTimer->stop();
    f.onSupervisorTick();
    ASSERT_TRUE(WaitUntil([&] { return asked; }, 20000));
    ASSERT_TRUE(WaitUntil([&] { return !f.isVisible(); }, 10000));
    driver.stop();
    EXPECT_TRUE(!download || !download->isVisible());
    EXPECT_TRUE(!settings || !settings->isVisible());
    // What was kept is said (the block under way when the close came may have come whole).
    const int nothing = w.prompts.count(English("Form5_Cancelled_Nothing_Kept_Caption"));
    const int one = w.prompts.count(English("Form5_Cancelled_Caption") + u" 1 / 4");
    EXPECT_EQ(nothing + one, 1);
    EXPECT_EQ(std::filesystem::exists(w.dir.file("VQ SIM (  1).meas")), one == 1);
    EXPECT_FALSE(f.link.isOpen());
}

TEST_F(AdminFixture, ThePrinterAddressIsWrittenReadBackAndShown) {
    auto d = openSettings();
    ASSERT_EQ(d->ErrorCode, SettingsError::None);
    PrinterAddressDialog* shown = nullptr;
    std::string seenBefore;
    d->openPrinterWindow = [&] {
        PrinterAddressDialog window(*d, d.get());
        window.setShowDelay(50);
        shown = &window;
        window.show();
        EXPECT_EQ(window.windowTitle(), Q("Form12_Printer_Settings_Caption"));
        EXPECT_EQ(window.currentAddressLabel->text(), "00126F4A1B2C");
        // Too short: nothing happens; No: nothing is sent.
        window.newAddressEdit->setText("12ab");
        window.onSet();
        window.newAddressEdit->setText("00a0c6112233");
        EXPECT_EQ(window.newAddressEdit->text(), "00A0C6112233");
        w.prompts.yesNoAnswers = {false};
        window.onSet();
        EXPECT_EQ(sent("#PMW00A0C6112233"), 0);
        w.prompts.yesNoAnswers = {true};
        window.onSet();
        EXPECT_TRUE(WaitUntil([&] { return !window.isVisible(); }, 5000));
        EXPECT_EQ(window.currentAddressLabel->text(), "00A0C6112233");
        EXPECT_FALSE(window.setButton->isEnabled());
        shown = nullptr;
    };
    d->onPrinterSettings();
    Finished(*d);
    EXPECT_EQ(sent("#PMW00A0C6112233"), 1);
    EXPECT_EQ(device().printerAddress(), "00A0C6112233");
    EXPECT_EQ(form().device.printerAddress, "00A0C6112233");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(w.prompts.shown.size(), 2u);  // the two questions
}

TEST_F(AdminFixture, AFailedReadBackIsError15ReportedAfterThePrinterWindowClosed) {
    auto d = openSettings();
    ASSERT_EQ(d->ErrorCode, SettingsError::None);
    bool reportedMeanwhile = true;
    d->openPrinterWindow = [&] {
        PrinterAddressDialog window(*d, d.get());
        window.setShowDelay(1500);  // longer than a tick of the dialog's timer
        window.show();
        window.newAddressEdit->setText("00A0C6112233");
        sim::Faults f;
        f.onlyCommand = "#PM";
        f.corruptFirstByte = true;
        device().setFaults(f);
        w.prompts.yesNoAnswers = {true};
        window.onSet();
        Finished(*d);
        EXPECT_EQ(window.currentAddressLabel->text(), "00126F4A1B2C");  // the address as it was
        reportedMeanwhile = w.prompts.count(CommError(SettingsError::PrinterFailed)) > 0;
    };
    d->onPrinterSettings();
    Finished(*d);
    EXPECT_EQ(d->ErrorCode, SettingsError::PrinterFailed);
    EXPECT_FALSE(reportedMeanwhile);
    ASSERT_TRUE(WaitUntil([&] { return !d->isVisible(); }, 3000));
    EXPECT_EQ(w.prompts.count(CommError(SettingsError::PrinterFailed)), 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Only hexadecimal digits are an address, also in the usual form with colons; the field is wide
// enough for that form.
TEST_F(AdminFixture, APrinterAddressIsHexDigitsAlsoWithColons) {
    auto d = openSettings();
    ASSERT_EQ(d->ErrorCode, SettingsError::None);
    bool closed = false;
    d->openPrinterWindow = [&] {
        PrinterAddressDialog window(*d, d.get());
        window.setShowDelay(10);
        window.show();
        const QLineEdit& field = *window.newAddressEdit;
        EXPECT_GE(field.width(), field.fontMetrics().horizontalAdvance("00:1A:7D:DA:71:13") + 8);
        window.newAddressEdit->setText("ghijkl012345");
        window.onSet();  // no address: nothing happens
        window.newAddressEdit->clear();
        QTest::keyClicks(window.newAddressEdit, "zq");
        EXPECT_TRUE(window.newAddressEdit->text().isEmpty()) << "no letter beyond F can be typed";
        QTest::keyClicks(window.newAddressEdit, "00:1a:7d:da:71:13");
        EXPECT_EQ(window.newAddressEdit->text(), "00:1A:7D:DA:71:13");
        w.prompts.yesNoAnswers = {true};
        window.onSet();
        closed = WaitUntil([&] { return !window.isVisible(); }, 5000);
    };
    d->onPrinterSettings();
    Finished(*d);
    EXPECT_EQ(sent("#PMWGHIJKL012345"), 0);
    EXPECT_EQ(sent("#PMW001A7DDA7113"), 1);
    EXPECT_EQ(device().printerAddress(), "001A7DDA7113");
    EXPECT_TRUE(closed);
    EXPECT_EQ(w.prompts.shown.size(), 1u);  // the one question
}

// A link on which "#PMW" never goes out.
class NoPrinterWriteLink : public UnpausedLink {
public:
    using UnpausedLink::UnpausedLink;
    int exchange(const uint8_t* request, std::size_t requestLength, uint8_t* reply, std::size_t replyLength,
                 const uint8_t* prefix, std::size_t prefixLength, int timeoutMs) override {
        if (requestLength >= 4 && std::memcmp(request, "#PMW", 4) == 0) return Failed(ExchangeFailure::Timeout);
        return UnpausedLink::exchange(request, requestLength, reply, replyLength, prefix, prefixLength, timeoutMs);
    }
};

// A write that fails 7 times, or a VQ that keeps its own address, is said; the window stays.
TEST_F(AdminFixture, APrinterAddressNotSentOrNotTakenIsSaidAndTheWindowStays) {
    for (bool sendFails : {true, false}) {
        SCOPED_TRACE(sendFails ? "not sent" : "not taken");
        w.prompts.shown.clear();
        NoPrinterWriteLink failing(form().link);
        std::unique_ptr<SettingsDialog> d;
        if (sendFails) {
            d = std::make_unique<SettingsDialog>(form().adminContext(), failing);
            d->openUpdateDialog = [](bool) {};
            d->show();
            ASSERT_TRUE(WaitUntil([&] { return d->Ready == 1 || d->ErrorCode != SettingsError::None; }));
        } else {
            sim::Faults ignore;
            ignore.ignoreCommand = "#PMW";
            device().setFaults(ignore);
            d = openSettings();
        }
        bool visible = false, enabled = false;
        QString shownAddress;
        d->openPrinterWindow = [&] {
            PrinterAddressDialog window(*d, d.get());
            window.setShowDelay(10);
            window.show();
            window.newAddressEdit->setText("00A0C6112233");
            w.prompts.yesNoAnswers = {true};
            window.onSet();
            Finished(*d);
            visible = window.isVisible();
            enabled = window.setButton->isEnabled();
            shownAddress = window.currentAddressLabel->text();
        };
        d->onPrinterSettings();
        Finished(*d);
        EXPECT_TRUE(visible);
        EXPECT_TRUE(enabled);
        EXPECT_EQ(shownAddress, "00126F4A1B2C");
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        ASSERT_EQ(w.prompts.shown.size(), 2u);
        const std::u16string expected =
            sendFails ? English("Form12_Address_Not_Sent_Caption")
                      : Q("Form12_Address_Not_Taken_Caption").replace("%1", "00126F4A1B2C").toStdU16String();
        EXPECT_EQ(w.prompts.shown[1].text, expected);
        EXPECT_EQ(w.prompts.shown[1].icon, MessageIcon::Error);
        EXPECT_EQ(d->ErrorCode, SettingsError::None);
        d->close();
    }
}

}  // namespace
}  // namespace vq::test::mw

namespace vq::test::mw {
namespace {

TEST_F(AdminFixture, ThePrinterWindowsKeysTitleBarAndNames) {
    auto d = openSettings();
    ASSERT_EQ(d->ErrorCode, SettingsError::None);
    bool checked = false;
    d->openPrinterWindow = [&] {
        PrinterAddressDialog window(*d, d.get());
        window.setShowDelay(50);
        window.show();
        EXPECT_TRUE(window.setButton->isDefault());  // "Set"
        // The address field is named by its label, for a screen reader.
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(window.newAddressEdit);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(QAccessible::Name), window.newAddressCaption->text().remove(u'&'));
        // Enter presses "Set": its question comes, answered No, so nothing is sent.
        window.newAddressEdit->setText("00a0c6112233");
        window.newAddressEdit->setFocus();
        const std::size_t questions = w.prompts.shown.size();
        w.prompts.yesNoAnswers = {false};
        QTest::keyClick(window.newAddressEdit, Qt::Key_Return);
        EXPECT_EQ(w.prompts.shown.size(), questions + 1);
        EXPECT_EQ(sent("#PMW00A0C6112233"), 0);
        // The title bar and the tab order: tests/ui/test_modal_windows.cpp, test_tab_order.cpp.
        QTest::keyClick(&window, Qt::Key_Escape);
        EXPECT_FALSE(window.isVisible());
        checked = true;
    };
    d->onPrinterSettings();
    Finished(*d);
    EXPECT_TRUE(checked);
}

}  // namespace
}  // namespace vq::test::mw
