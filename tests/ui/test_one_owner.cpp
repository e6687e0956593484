// One owner of the link: while the live preview reads the simulated VQ, no menu item, handler or
// window starts another exchange (the VQ hears nothing but the preview's own commands), the
// supervisor's tick checks nothing, and the menus are those of the mode table; after "Exit" the
// VQ answers again. The window thread never waits on the link: a tick and "Switch VQ Off" return
// at once even with a VQ that stops answering.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include <fstream>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <vector>

#include "admin/ui/download_window.h"
#include "admin/ui/settings_dialog.h"
#include "live/live_preview.h"
#include "session/device_mode.h"
#include "tests/ui/test_main_window_fixture.h"

namespace vq::test::mw {
namespace {

// A help viewer that opens nothing.
struct NoHelp : HelpViewer {
    int opened = 0;
    bool open(const QUrl&) override { return ++opened, true; }
};

// Every action of the menu bar, its submenus' included.
void CollectActions(const QList<QAction*>& actions, std::vector<QAction*>& into) {
    for (QAction* action : actions) {
        if (action->isSeparator()) continue;
        into.push_back(action);
        if (action->menu() != nullptr) CollectActions(action->menu()->actions(), into);
    }
}

// Closes every modal window as soon as it is up (a box of the scripted prompts never is one).
class CloseEveryModal {
public:
    CloseEveryModal() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                opened.push_back(dialog->metaObject()->className());
                dialog->reject();
            }
        });
        timer_.start(10);
    }
    std::vector<std::string> opened;

private:
    QTimer timer_;
};

TEST(OneOwner, NothingStartsAnExchangeWhileThePreviewReads) {
    sim::SimConfig config;
    config.storedCount = 5;
    config.liveStartDelayMs = 60000;  // the VQ waits for START the whole test: the preview reads
    TcpSim vq(config);
    StartedWindow w;
    w.dir.write("vq_devices", "VQ-DEMO = " + vq.endpoint() + "\n");
    w.start();
    MainWindow& f = *w.form;
    NoHelp help;
    f.helpViewer = &help;
    RunFirstSupervisorTick(f);
    ASSERT_EQ(f.device.connected, 1);
    f.device.storedCount = 5;
    f.applyEnabledCommands();

    f.livePreviewAction->trigger();
    ASSERT_TRUE(WaitUntil([&] { return vq.device.liveRunning(); }));
    ASSERT_TRUE(f.livePreview()->reading());
    ASSERT_TRUE(Settle(f, 2000) || f.session().mode() == DeviceMode::LivePreview);
    EXPECT_EQ(f.session().mode(), DeviceMode::LivePreview);
    const std::size_t commands = vq.device.commandLog().size();
    const std::size_t boxes = w.prompts.shown.size();

    // The menus are the table's for the live preview.
    const UserCommands on = EnabledCommands(DeviceMode::LivePreview);
    const std::pair<QAction*, UserCommand> items[] = {
        {f.deviceSettingsAction, UserCommand::DeviceSettings}, {f.downloadAction, UserCommand::SendToPc},
        {f.deleteMemoryAction, UserCommand::DeleteMemory},     {f.switchOffAction, UserCommand::SwitchVqOff},
        {f.livePreviewAction, UserCommand::LivePreview},       {f.connectAction, UserCommand::ConnectToVq},
        {f.criteriaAction, UserCommand::Criteria},             {f.languageAction, UserCommand::Language},
        {f.saveDiagnosticLogAction, UserCommand::SaveDiagnosticLog},
        {f.vqResultsMenu->menuAction(), UserCommand::ResultsMenu},
        {f.pcMenu->menuAction(), UserCommand::PcMenu},
    };
    for (const auto& [item, command] : items) EXPECT_EQ(item->isEnabled(), on.has(command)) << item->objectName().toStdString();
    EXPECT_TRUE(f.exitButton->isEnabled());

    // Every menu item the user could reach, and the supervisor's ticks meanwhile.
    std::vector<QAction*> actions;
    CollectActions(f.menuBar()->actions(), actions);
    ASSERT_GE(actions.size(), 15u);
    {
        CloseEveryModal closer;
        for (QAction* action : actions) {
            action->trigger();
            f.onSupervisorTick();
            f.onPreviewReaderTick();
        }
        // And every handler of a command that exchanges, as if its item had been reached anyway.
        const std::vector<std::function<void()>> handlers = {
            [&] { f.onDeviceSettings(); }, [&] { f.onDownload(); },    [&] { f.onDeleteMemory(); },
            [&] { f.onSwitchOff(); },      [&] { f.onLivePreview(); }, [&] { f.onConnect(); },
        };
        for (const auto& handler : handlers) {
            handler();
            f.onSupervisorTick();
            f.onPreviewReaderTick();
        }
        // A window opened from outside the menus finds the link taken: its sequence cannot start.
        SettingsDialog settings(f.adminContext(), f.link, &f);
        settings.openUpdateDialog = [](bool) {};
        settings.show();
        EXPECT_TRUE(WaitUntil([&] { return !settings.isVisible(); }, 5000));
        DownloadWindow download(f.adminContext(), f.link, &f);
        download.show();
        EXPECT_TRUE(WaitUntil([&] { return !download.isVisible(); }, 5000));
        EXPECT_TRUE(WaitUntil([&] { return f.session().waitUntilIdle(0); }, 5000));
        for (const std::string& name : closer.opened)
            EXPECT_TRUE(name == "vq::CriteriaDialog" || name == "vq::LanguageChooser" || name == "vq::AboutBox") << name;
    }

    // The VQ heard nothing while the preview read it, and the preview goes on.
    const std::vector<std::string> log = vq.device.commandLog();
    EXPECT_EQ(log.size(), commands) << (log.empty() ? std::string() : log.back());
    EXPECT_TRUE(f.livePreview()->reading());
    EXPECT_EQ(f.livePreview()->outcome(), LiveOutcome::Running);
    EXPECT_EQ(f.session().mode(), DeviceMode::LivePreview);
    for (std::size_t i = boxes; i < w.prompts.shown.size(); ++i)
        EXPECT_NE(w.prompts.shown[i].title, std::u16string(kLiveErrorTitle)) << "no read error";

    // "Exit": the VQ leaves its live mode, the session is idle and the link check comes back.
    f.exitButton->click();
    ASSERT_TRUE(Settle(f));
    EXPECT_EQ(f.session().mode(), DeviceMode::Idle);
    EXPECT_TRUE(WaitUntil([&] { return !vq.device.liveRunning(); }, 3000));
    EXPECT_TRUE(f.deviceSettingsAction->isEnabled());
    TickSupervisor(f);
    const std::vector<std::string> after = vq.device.commandLog();
    ASSERT_GT(after.size(), commands);
    EXPECT_EQ(after.back(), "?");
    EXPECT_EQ(f.device.connected, 1);
    f.close();
}

// A VQ that stops answering: each supervisor tick returns at once, the three failed checks end
// in local work with the one message.
TEST(OneOwner, TheWindowThreadNeverWaitsOnASilentVq) {
    TcpSim vq;
    StartedWindow w;
    w.dir.write("vq_devices", "VQ-DEMO = " + vq.endpoint() + "\n");
    w.start();
    MainWindow& f = *w.form;
    RunFirstSupervisorTick(f);
    ASSERT_EQ(f.device.connected, 1);
    sim::Faults silent;
    silent.dropReply = true;  // every request taken, none answered
    vq.device.setFaults(silent);
    qint64 longest = 0;
    for (int tick = 0; tick < 3; ++tick) {
        QElapsedTimer clock;
        clock.start();
        f.onSupervisorTick();
        longest = std::max(longest, clock.elapsed());
        ASSERT_TRUE(Settle(f));
    }
    EXPECT_LT(longest, 100) << "the check runs on the session's worker";
    EXPECT_EQ(f.device.connected, 0);
    EXPECT_EQ(f.session().mode(), DeviceMode::LocalWork);
    EXPECT_EQ(w.prompts.count(English("Form1_Break_Connection_Caption")), 1);
    EXPECT_TRUE(f.pcMenu->menuAction()->isEnabled());
    EXPECT_FALSE(f.deviceSettingsAction->isEnabled());
}

// "Save Diagnostic Log...": the session's log in the file the user picks, with the versions, the
// endpoint, the link log and the bytes exchanged, never the update server's password; the item's
// caption in both languages; a file that cannot be written is said.
TEST(OneOwner, TheDiagnosticLogIsSavedWithoutThePassword) {
    TcpSim vq;
    StartedWindow w;
    w.dir.write("vq_devices", "VQ-DEMO = " + vq.endpoint() + "\n");
    w.start();
    MainWindow& f = *w.form;
    ServerSettings settings;
    settings.UpdateServer = u"updates.example.org";
    settings.UpdateUserName = u"user";
    settings.UpdatePassword = u"pw-of-the-farm-42";
    f.setServerSettings(settings);
    RunFirstSupervisorTick(f);
    ASSERT_EQ(f.device.connected, 1);
    TickSupervisor(f);  // a link check: "?" and "!" in the ring
    f.link.log("*INFO* | a line that names pw-of-the-farm-42");
    EXPECT_EQ(f.saveDiagnosticLogAction->text(), Q("Form1_Save_Diagnostic_Log_Caption"));
    EXPECT_TRUE(f.saveDiagnosticLogAction->isEnabled());
    if (const char* grabs = std::getenv("VQ_GRAB_DIR")) {
        f.vqMenu->popup(f.mapToGlobal(QPoint(0, 20)));
        QCoreApplication::processEvents();
        f.vqMenu->grab().save(QString(grabs) + "/vq_menu_english.png");
        f.vqMenu->hide();
    }

    const std::string file = w.dir.file("support.txt");
    w.prompts.fileAnswers.push_back(QString::fromStdString(file));
    f.saveDiagnosticLogAction->trigger();
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string saved = text.str();
    EXPECT_NE(saved.find("VQ-SERVICE"), std::string::npos);
    EXPECT_NE(saved.find(vq.endpoint().substr(4)), std::string::npos) << "the endpoint";
    EXPECT_NE(saved.find("a line that names"), std::string::npos) << "the link log";
    EXPECT_NE(saved.find("3F"), std::string::npos) << "the check's bytes";
    EXPECT_EQ(saved.find("pw-of-the-farm-42"), std::string::npos) << "never the password";
    ASSERT_EQ(w.prompts.shown.size(), 1u);
    EXPECT_EQ(w.prompts.shown[0].icon, MessageIcon::Information);
    EXPECT_NE(ToQString(w.prompts.shown[0].text).indexOf(QString::fromStdString(file)), -1);

    // A folder that does not exist: said, nothing written.
    w.prompts.fileAnswers.push_back(QString::fromStdString(w.dir.file("no such folder/support.txt")));
    f.saveDiagnosticLogAction->trigger();
    ASSERT_EQ(w.prompts.shown.size(), 2u);
    EXPECT_EQ(w.prompts.shown[1].icon, MessageIcon::Error);
    EXPECT_TRUE(ToQString(w.prompts.shown[1].text).startsWith(Q("Form1_Diagnostic_Log_Not_Saved_Caption")));

    // The Polish caption.
    w.dir.write("lang_choosed", "polski\r\n");
    ASSERT_EQ(LoadLanguage(f.captions, w.prompts), LoadLanguageResult::Loaded);
    f.applyCaptions();
    EXPECT_EQ(f.saveDiagnosticLogAction->text(), QStringLiteral("Zapisz &dziennik diagnostyczny ..."));
    if (const char* grabs = std::getenv("VQ_GRAB_DIR")) {
        f.vqMenu->popup(f.mapToGlobal(QPoint(0, 20)));
        QCoreApplication::processEvents();
        f.vqMenu->grab().save(QString(grabs) + "/vq_menu_polski.png");
        f.vqMenu->hide();
    }
}

}  // namespace
}  // namespace vq::test::mw
