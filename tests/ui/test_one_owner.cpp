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

#include <functional>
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
        {f.pcMenu->menuAction(), UserCommand::LocalWorkMenu},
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

}  // namespace
}  // namespace vq::test::mw
