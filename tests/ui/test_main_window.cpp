// The main window's start-up, captions, connection supervisor and VQ menu commands, driven with a
// simulated VQ on TCP loopback.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>

#include "tests/ui/test_main_window_fixture.h"

namespace vq::test::mw {
namespace {


// The directory of known Bluetooth devices, empty; shows whether the log box was up meanwhile.
class EmptyDirectory : public BluetoothDirectory {
public:
    explicit EmptyDirectory(QWidget* memo) : memo_(memo) {}
    bool knownDevices(std::vector<Device>&, std::string&) override {
        ++lookups;
        // The lookups run on the worker of the connection step; the box is asked on the window
        // thread, after the changes the link posted there before.
        bool visible = false;
        QMetaObject::invokeMethod(memo_, [&] { visible = memo_->isVisible(); }, Qt::BlockingQueuedConnection);
        memoVisible = memoVisible && visible;
        return true;
    }
    int lastErrorCode() const override { return 0; }
    int lookups = 0;
    bool memoVisible = true;

private:
    QWidget* memo_;
};

TEST(MainWindowStartup, CaptionsAndLayoutAfterFirstActivation) {
    StartedWindow w;
    w.start();
    MainWindow& f = *w.form;
    ASSERT_EQ(f.startupResult(), StartupResult::Ready);
    EXPECT_EQ(f.windowTitle(), kTitle);
    EXPECT_EQ(f.openSetAction->text(), Q("Form1_Open_Caption"));
    EXPECT_EQ(f.vqResultsMenu->title(), Q("Form1_Results_Caption"));
    EXPECT_EQ(f.connectionLabel->text(), Q("Form1_Connection_Caption"));
    EXPECT_EQ(f.connectionLabel->x(), (f.width() - 10 * static_cast<int>(Q("Form1_Connection_Caption").size())) / 2);
    EXPECT_FALSE(f.languageAction->icon().isNull());  // languages/english.bmp
    EXPECT_EQ(f.firstSpacer->text(), QString(110, u' '));
    // Each check box is 7 pixels a character plus 20 wide, or wider when its text needs more in
    // the font at hand, chained from the left.
    QCheckBox* boxes[] = {f.markAllBox, f.markGoodBox, f.markWrongBox, f.ratingSwitchBox};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(boxes[i]->width(),
                  std::max(7 * static_cast<int>(boxes[i]->text().size()) + 20, boxes[i]->sizeHint().width()));
        if (i > 0) {
            EXPECT_EQ(boxes[i]->x(), boxes[i - 1]->x() + boxes[i - 1]->width());
        }
    }
    EXPECT_EQ(f.linkLogBox->geometry(), QRect(361, 287, 511, 58));
    EXPECT_FALSE(f.linkLogBox->isVisible());
    EXPECT_FALSE(f.resultsPanel->isVisible());
    // Everything is closed while the program starts.
    EXPECT_FALSE(f.vqMenu->menuAction()->isEnabled());
    EXPECT_FALSE(f.pcMenu->menuAction()->isEnabled());
    EXPECT_FALSE(f.criteriaAction->isEnabled());
    EXPECT_FALSE(f.languageAction->isEnabled());
    EXPECT_TRUE(std::filesystem::exists(w.dir.file("kryteria")));
    EXPECT_TRUE(w.prompts.shown.empty());
}

// Local work: the VQ menu holds only what needs no VQ (the devices window and Connect).
void ExpectLocalWorkMenus(MainWindow& f) {
    EXPECT_TRUE(f.pcMenu->menuAction()->isEnabled());
    EXPECT_TRUE(f.pcResultsMenu->menuAction()->isEnabled());
    EXPECT_TRUE(f.farmsAction->isEnabled());
    EXPECT_TRUE(f.vqMenu->menuAction()->isEnabled());
    for (QAction* needsVq : {f.vqResultsMenu->menuAction(), f.deviceSettingsAction, f.switchOffAction, f.livePreviewAction})
        EXPECT_FALSE(needsVq->isEnabled()) << needsVq->objectName().toStdString();
    EXPECT_TRUE(f.devicesAction->isEnabled());
    EXPECT_TRUE(f.connectAction->isEnabled());
}

TEST(MainWindowStartup, MissingFilesEndTheProgram) {
    struct Case {
        const char* name;
        std::function<void(ProgramDir&)> prepare;
        StartupResult result;
    } cases[] = {
        {"language file", [](ProgramDir& d) { d.write("lang_choosed", "klingon\r\n"); }, StartupResult::MissingLanguageFile},
        {"empty choice", [](ProgramDir& d) { d.write("lang_choosed", ""); }, StartupResult::MissingLanguageFile},
        {"settings container",
         [](ProgramDir& d) { std::filesystem::remove(d.file("resources/settings.container")); },
         StartupResult::MissingContainer},
        {"container key", [](ProgramDir& d) { std::filesystem::remove(d.file("resources/container.key")); },
         StartupResult::MissingContainer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartedWindow w;
        c.prepare(w.dir);
        // The start-up delay ticks on while the box is open; it must not start the supervisor.
        w.prompts.whileOpen = [&](const ShownMessage&) {
            for (int i = 0; i < 3; ++i) w.form->onStartupDelayTick();
            EXPECT_FALSE(w.form->supervisorTimer->isActive());
        };
        w.form = std::make_unique<MainWindow>(w.prompts);
        w.form->openDeviceSettings = nullptr;
        int finished = 0;
        QObject::connect(w.form.get(), &MainWindow::startupFinished, [&](StartupResult r) {
            EXPECT_EQ(r, c.result);
            ++finished;
        });
        w.form->show();
        EXPECT_EQ(finished, 1);
        // The window only reports; main ends the program. The event loops of the process run on.
        EXPECT_TRUE(EventLoopRunsItsTime());
        EXPECT_EQ(w.form->startupResult(), c.result);
        EXPECT_FALSE(w.form->startupDelayTimer->isActive());
        EXPECT_FALSE(w.form->supervisorTimer->isActive());
        ASSERT_EQ(w.prompts.shown.size(), 1u);
        EXPECT_EQ(w.prompts.shown[0].icon, MessageIcon::Error);
        if (c.result == StartupResult::MissingLanguageFile) {
            EXPECT_EQ(w.prompts.shown[0].text, u"Brak pliku języka");
            EXPECT_FALSE(std::filesystem::exists(w.dir.file("lang_choosed")));
        }
    }
}

TEST(MainWindowStartup, TheUpdateServerSettingsAreThereWhetherAskedBeforeOrAfterTheFirstPaint) {
    // They are decrypted once the window is on the screen; an ask before that decrypts them then.
    for (const bool eventsFirst : {false, true}) {
        SCOPED_TRACE(eventsFirst ? "after the window's first events" : "at once");
        StartedWindow w;
        w.start();
        if (eventsFirst) QCoreApplication::processEvents();
        const ServerSettings& s = w.form->updateServerSettings();
        EXPECT_EQ(s.UpdateServer, u"127.0.0.1:2121");
        EXPECT_EQ(s.UpdateUserName, u"user");
        EXPECT_EQ(s.UpdateDirectory, u"firmware");
        EXPECT_FALSE(s.UpdatePassword.empty());
        EXPECT_TRUE(w.prompts.shown.empty());
    }
}

TEST(MainWindowSupervisor, WithoutKnownDevicesWorksLocallyWithoutBluetooth) {
    for (const char* list : {"", "# no VQ here\n\n"}) {
        SCOPED_TRACE(list);
        StartedWindow w;
        if (*list) w.dir.write("vq_devices", list);
        w.start();
        MainWindow& f = *w.form;
        PassStartupDelay(f);
        f.supervisorTimer->start();
        TickSupervisor(f);

        // No VQ known: one question, the offer of the devices window, Yes by default (declined
        // here); no failure message before it.
        ASSERT_EQ(w.prompts.shown.size(), 1u);
        EXPECT_TRUE(w.prompts.shown[0].question);
        EXPECT_TRUE(w.prompts.shown[0].yesIsDefault);
        EXPECT_EQ(w.prompts.shown[0].icon, MessageIcon::Question);
        EXPECT_EQ(w.prompts.shown[0].text, u"No VQ is known yet. Open the devices window to find one?");
        EXPECT_EQ(w.prompts.shown[0].title, English("Form1_Attention_Local_Caption"));
        EXPECT_EQ(f.windowTitle(), kTitle + Q("Form1_Not_commited_local_work"));
        ExpectLocalWorkMenus(f);
        EXPECT_TRUE(f.criteriaAction->isEnabled());
        EXPECT_TRUE(f.languageAction->isEnabled());
        EXPECT_TRUE(f.helpMenu->menuAction()->isEnabled());
        EXPECT_FALSE(f.supervisorTimer->isActive());
        EXPECT_TRUE(f.connectionLabel->text().isEmpty());
        EXPECT_TRUE(f.link.logLines().empty());  // no device search at all
        EXPECT_TRUE(f.linkLogBox->toPlainText().isEmpty());
    }
}

TEST(MainWindowSupervisor, TickDuringTheMessageBoxTakesTheLocalPath) {
    StartedWindow w;
    // A VQ known but switched off: the failure message.
    w.dir.write("vq_devices", "VQ-GONE = tcp:127.0.0.1:" + std::to_string(ClosedPort()) + "\n");
    w.start();
    MainWindow& f = *w.form;
    PassStartupDelay(f);
    f.supervisorTimer->start();
    int nested = 0;
    w.prompts.whileOpen = [&](const ShownMessage&) {
        if (nested++ == 0) {
            f.onSupervisorTick();
            EXPECT_FALSE(f.supervisorTimer->isActive());
            EXPECT_TRUE(f.pcMenu->menuAction()->isEnabled());
        }
    };
    TickSupervisor(f);
    // The nested tick did not try to connect again.
    EXPECT_EQ(w.prompts.count(English("Form1_Not_commited_List_Caption")), 1);
    // A VQ is known: no offer of the devices window.
    EXPECT_EQ(w.prompts.count(English("Form1_Open_Devices_Question")), 0);
}

TEST(MainWindowSupervisor, ConnectsToTheSimulatorAndFallsBackWhenItGoes) {
    sim::SimConfig config;
    config.storedCount = 0;
    TcpSim vq(config);
    StartedWindow w;
    w.dir.write("vq_devices", "VQ-DEMO = " + vq.endpoint() + "\n");
    w.start();
    MainWindow& f = *w.form;
    int settingsShown = 0;
    f.openDeviceSettings = [&] {
        ++settingsShown;
        EXPECT_TRUE(f.connectionLabel->text().isEmpty());
    };
    PassStartupDelay(f);
    TickSupervisor(f);

    EXPECT_TRUE(w.prompts.shown.empty());
    EXPECT_EQ(settingsShown, 1);
    EXPECT_EQ(f.windowTitle(), kTitle + Q("Form1_Comited_to_Caption") + "VQ-DEMO");
    EXPECT_EQ(f.device.connected, 1);
    EXPECT_TRUE(f.vqMenu->menuAction()->isEnabled());
    // Stored sets open with the VQ too, and the archive's Farms window.
    EXPECT_TRUE(f.pcMenu->menuAction()->isEnabled());
    EXPECT_TRUE(f.pcResultsMenu->menuAction()->isEnabled());
    EXPECT_TRUE(f.farmsAction->isEnabled());
    EXPECT_TRUE(f.livePreviewAction->isEnabled());
    EXPECT_FALSE(f.connectAction->isEnabled());  // connected: nothing to connect
    // Nothing stored in the VQ: nothing to send or delete.
    EXPECT_FALSE(f.downloadAction->isEnabled());
    EXPECT_FALSE(f.deleteMemoryAction->isEnabled());
    f.device.storedCount = 5;
    TickSupervisor(f);
    EXPECT_TRUE(f.downloadAction->isEnabled());
    EXPECT_TRUE(f.deleteMemoryAction->isEnabled());
    EXPECT_EQ(f.device.connected, 1);

    // The VQ restarts after a programming and does not come back.
    f.device.ProgrammingResult = 1;
    f.restartWaitMs = 1500;
    vq.stop();
    for (int tick = 0; tick < 3; ++tick) TickSupervisor(f);
    ASSERT_EQ(w.prompts.shown.size(), 2u);
    EXPECT_EQ(w.prompts.shown[0].text, English("Form1_Programming_Complete"));
    EXPECT_EQ(w.prompts.shown[0].title, English("Form1_Info_Caption"));
    EXPECT_EQ(w.prompts.shown[0].icon, MessageIcon::Information) << "good news";
    EXPECT_EQ(w.prompts.shown[1].icon, MessageIcon::Error);
    EXPECT_EQ(w.prompts.shown[1].text, English("Form1_Break_Connection_Caption"));
    EXPECT_EQ(w.prompts.shown[1].title, English("Form1_Attention"));
    EXPECT_EQ(f.device.connected, 0);
    EXPECT_EQ(f.device.ProgrammingResult, 0);
    ExpectLocalWorkMenus(f);
    EXPECT_EQ(f.windowTitle(), kTitle + Q("Form1_Not_commited_local_work"));
    EXPECT_FALSE(f.previewHintLabel->isVisible());
    TickSupervisor(f);  // local work for good: no second message
    EXPECT_EQ(w.prompts.count(English("Form1_Break_Connection_Caption")), 1);
}

TEST(MainWindowSupervisor, ConnectReachesAVqSwitchedOnLaterAndAgainAfterALostLink) {
    const int port = ClosedPort();
    StartedWindow w;
    w.dir.write("vq_devices", "# the bench VQ\nVQ-LATE = tcp:127.0.0.1:" + std::to_string(port) + "\n");
    w.start();
    MainWindow& f = *w.form;
    int settingsShown = 0;
    f.openDeviceSettings = [&] { ++settingsShown; };
    PassStartupDelay(f);
    TickSupervisor(f);
    // The VQ is still off: local work, and no offer of the devices window (the list is not empty).
    ASSERT_EQ(w.prompts.shown.size(), 1u);
    EXPECT_EQ(w.prompts.shown[0].text, English("Form1_Not_commited_List_Caption"));
    ExpectLocalWorkMenus(f);
    EXPECT_FALSE(f.supervisorTimer->isActive());

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        sim::SimConfig config;
        config.storedCount = 3;
        TcpSim vq(config, port);
        f.connectAction->trigger();
        Settle(f);
        EXPECT_EQ(settingsShown, round + 1);
        EXPECT_EQ(f.device.connected, 1);
        EXPECT_EQ(f.windowTitle(), kTitle + Q("Form1_Comited_to_Caption") + "VQ-LATE");
        EXPECT_TRUE(f.supervisorTimer->isActive());  // supervised again
        EXPECT_FALSE(f.connectAction->isEnabled());
        EXPECT_TRUE(f.deviceSettingsAction->isEnabled());
        TickSupervisor(f);
        EXPECT_EQ(f.device.connected, 1);

        vq.stop();  // lost again: three failed checks
        for (int tick = 0; tick < 3; ++tick) TickSupervisor(f);
        EXPECT_EQ(f.device.connected, 0);
        EXPECT_EQ(w.prompts.count(English("Form1_Break_Connection_Caption")), round + 1);
        ExpectLocalWorkMenus(f);
    }
    // Connect with the VQ still off says so, as at the start.
    f.connectAction->trigger();
    Settle(f);
    EXPECT_EQ(w.prompts.count(English("Form1_Not_commited_List_Caption")), 2);
    EXPECT_EQ(f.device.connected, 0);
}

TEST(MainWindowSupervisor, TheSecondKnownDeviceConnectsWhenTheFirstDoesNot) {
    TcpSim vq;
    StartedWindow w;
    w.dir.write("vq_devices", "VQ-GONE = tcp:127.0.0.1:" + std::to_string(ClosedPort()) + "\nVQ-DEMO = " +
                                  vq.endpoint() + "\n");
    w.start();
    PassStartupDelay(*w.form);
    TickSupervisor(*w.form);
    EXPECT_TRUE(w.prompts.shown.empty());
    EXPECT_EQ(w.form->windowTitle(), kTitle + Q("Form1_Comited_to_Caption") + "VQ-DEMO");
    EXPECT_EQ(w.form->link.deviceName(), "VQ-DEMO");
}

TEST(MainWindowSupervisor, DeviceSearchShowsTheLinkLogMeanwhile) {
    StartedWindow w;
    w.dir.write("vq_devices", "VQ-NOWHERE\n");
    w.start();
    MainWindow& f = *w.form;
    auto directory = std::make_unique<EmptyDirectory>(f.linkLogBox);
    EmptyDirectory* seen = directory.get();
    f.link.setDirectory(std::move(directory));
    PassStartupDelay(f);
    TickSupervisor(f);
    EXPECT_EQ(seen->lookups, 5);
    EXPECT_TRUE(seen->memoVisible);
    EXPECT_FALSE(f.linkLogBox->isVisible());
    EXPECT_TRUE(f.linkLogBox->toPlainText().startsWith(QStringLiteral("*INFO* | Inquiring device from cache...")));
    ASSERT_EQ(w.prompts.shown.size(), 1u);
    EXPECT_EQ(w.prompts.shown[0].text, English("Form1_Not_commited_List_Caption"));
}

// The connection attempts run off the window thread: the window's timers go on while a VQ that
// is switched off is tried, and the title bar's close stops the attempt (no box of local work)
// and closes the window soon, not after the connect's 5 s wait.
TEST(MainWindowSupervisor, ConnectionAttemptsLeaveTheWindowServingAndACloseStopsThem) {
    SilentTcp absent;
    StartedWindow w;
    w.dir.write("vq_devices", "VQ-OFF = " + absent.endpoint() + "\n");
    w.start();
    MainWindow& f = *w.form;
    PassStartupDelay(f);
    int beats = 0;
    QTimer beat;
    beat.setInterval(20);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        if (++beats == 10) f.close();
    });
    beat.start();
    QElapsedTimer clock;
    clock.start();
    f.onSupervisorTick();
    // The tick returns at once; the attempt goes on the session's worker until the close stops it.
    EXPECT_LT(clock.elapsed(), 100);
    EXPECT_TRUE(WaitUntil([&] { return !f.isVisible(); }, 3000));
    const qint64 took = clock.elapsed();
    EXPECT_GE(beats, 10);
    EXPECT_LT(took, 2000);
    Settle(f);
    EXPECT_EQ(f.device.connected, 0);
    EXPECT_TRUE(w.prompts.shown.empty());
}

TEST(MainWindowCommands, SwitchOffSendsResetAndCloseEndsTheLink) {
    TcpSim vq;
    StartedWindow w;
    w.dir.write("vq_devices", "VQ-DEMO = " + vq.endpoint() + "\n");
    w.start();
    MainWindow& f = *w.form;
    PassStartupDelay(f);
    TickSupervisor(f);
    ASSERT_EQ(f.device.connected, 1);
    QElapsedTimer clock;
    clock.start();
    f.onSwitchOff();
    EXPECT_LT(clock.elapsed(), 100) << "sent on the session's worker";
    EXPECT_TRUE(WaitUntil([&] { return vq.device.poweredOff(); }));
    ASSERT_TRUE(Settle(f));
    EXPECT_TRUE(f.link.isOpen());
    f.close();
    EXPECT_FALSE(f.link.isOpen());
}

TEST(MainWindowCommands, DeleteAsksAndEmptiesTheMemory) {
    TcpSim vq;  // 12 results stored
    StartedWindow w;
    w.dir.write("vq_devices", "VQ-DEMO = " + vq.endpoint() + "\n");
    w.start();
    MainWindow& f = *w.form;
    PassStartupDelay(f);
    TickSupervisor(f);
    f.device.storedCount = 12;
    TickSupervisor(f);
    ASSERT_TRUE(f.deleteMemoryAction->isEnabled());
    w.prompts.yesNoAnswers = {false};
    f.onDeleteMemory();
    Settle(f);
    EXPECT_EQ(vq.device.storedCount(), 12);
    w.prompts.yesNoAnswers = {true};
    f.onDeleteMemory();
    Settle(f);
    EXPECT_EQ(vq.device.storedCount(), 0);
    EXPECT_EQ(f.device.storedCount, 0);
    EXPECT_FALSE(f.deleteMemoryAction->isEnabled());
    EXPECT_FALSE(f.downloadAction->isEnabled());
}

}  // namespace
}  // namespace vq::test::mw

namespace vq::test::mw {
namespace {

CaptionTable LanguageTable(const char* name) {
    CaptionTable table;
    LoadLanguageFile(std::string(VQ_SOURCE_DIR) + "/languages/" + name + ".lang", table);
    return table;
}

TEST(MainWindowLanguage, ReCaptioningKeepsTheChartTitleOfTheSetOrThePreview) {
    StartedWindow w;
    w.start();
    MainWindow& f = *w.form;
    WriteSetFile(w.dir.file("set20.meas"), GoodRecords(2));
    w.open("set20.meas");
    const CaptionTable polish = LanguageTable("polski");
    auto pickLanguage = [&](const char* name) {
        w.dir.write("lang_choosed", std::string(name) + "\r\n");
        ASSERT_EQ(LoadLanguage(f.captions, w.prompts), LoadLanguageResult::Loaded);
        f.applyCaptions();
    };
    EXPECT_EQ(f.chartTitleLabel->text(), ToQString(English("Form1_Opened_Caption")) + " - [set20.meas]");
    pickLanguage("polski");
    EXPECT_EQ(f.chartTitleLabel->text(), ToQString(LookupCaption(polish, "Form1_Opened_Caption")) + " - [set20.meas]");
    EXPECT_TRUE(f.chartTitleLabel->isVisible());

    // The preview's caption only while the preview is on, in the language picked meanwhile.
    int fds[2];
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    f.link.adopt(fds[0], "VQ-TEST");
    f.device.connected = 1;
    UseAdoptedLink(f);
    f.onLivePreview();
    EXPECT_EQ(f.chartTitleLabel->text(), ToQString(WithoutMnemonic(LookupCaption(polish, "Form1_VQ_PREVIEW_Caption"))));
    pickLanguage("english");
    EXPECT_EQ(f.chartTitleLabel->text(), Plain("Form1_VQ_PREVIEW_Caption"));
    f.exitButton->click();
    EXPECT_FALSE(f.chartTitleLabel->isVisible());
    ::close(fds[1]);
}

}  // namespace
}  // namespace vq::test::mw
