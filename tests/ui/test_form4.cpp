// The update dialog and the programming window against a real FTP server (pyftpdlib on
// 127.0.0.1) and the simulated VQ on TCP loopback, opened as the settings dialog opens them.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "admin/ui/tform13.h"
#include "admin/ui/tform4.h"
#include "admin/ui/update_dialog.h"
#include "tests/support/ftp_server.h"
#include "tests/ui/test_main_window_fixture.h"

namespace vq {
namespace {

namespace fs = std::filesystem;
using test::FtpServer;
using test::ScratchDir;
using namespace test::mw;

// The same constant goes to the server's login and to the window's settings, so the two cannot
// drift apart and make a login fail.
constexpr char kPassword[] = "pw-of-the-test";

// Widgets hand out QString while English() gives UTF-16 text, so expected captions are converted
// before they are compared with titles and labels.
QString Q(std::string_view key) { return ToQString(English(key)); }

// An update server whose directory "firmware" holds the given files.
struct UpdateServer {
    // The files are on disk before the server starts, so the first listing already finds them.
    // `extra` is handed on to FtpServer as further arguments, for example "--cut-after", "20000".
    explicit UpdateServer(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files,
                          const std::vector<std::string>& extra = {}) {
        // The directory is made even when `files` is empty, so that case lists an existing empty
        // directory and not a missing one.
        fs::create_directories(fs::path(root.path()) / "firmware");
        for (const auto& [name, bytes] : files) test::WriteBytes(root.path() + "/firmware/" + name, bytes);
        ftp = std::make_unique<FtpServer>(root.path(), "user", kPassword, extra);
    }
    // Call this before the dialog opens. User name, password and directory have to match what the
    // constructor gave the server and created on disk.
    void useIn(TForm1& form) const {
        ServerSettings settings;
        settings.UpdateServer = ToU16(ftp->server());
        settings.UpdateUserName = u"user";
        settings.UpdatePassword = ToU16(kPassword);
        settings.UpdateDirectory = u"firmware";
        form.setServerSettings(settings);
    }
    // Members are destroyed in reverse order, so declaring the directory first lets the server go
    // before the files it serves.
    ScratchDir root;
    // Held by pointer because the server can be built only at the end of the constructor body,
    // after the files are written.
    std::unique_ptr<FtpServer> ftp;
};

// Calls `step` with the modal window on top every few milliseconds while it runs. A click that
// opens further modal windows goes through Later(): a timer never fires inside its own slot.
class ModalDriver {
public:
    // A modal window blocks the test body in its own event loop, but timers still fire there. The
    // driver must therefore exist before the blocking call and stay in scope during it. `step`
    // runs again on each tick, so it needs its own guard against acting twice.
    explicit ModalDriver(std::function<void(QWidget*)> step) {
        QObject::connect(&timer_, &QTimer::timeout, [step] {
            // Ticks before the first modal window opens, or after the last one closes, find no
            // window and do nothing.
            if (QWidget* top = QApplication::activeModalWidget()) step(top);
        });
        timer_.start(5);
    }

private:
    QTimer timer_;
};

// The click waits until the running step has returned to the event loop. Clicked directly, a
// button that opens a modal window would hold the driver's slot, and no tick would reach that
// window. The button is also the context object, so the click is dropped if the button is
// destroyed first.
void Later(QPushButton* button) { QTimer::singleShot(0, button, [button] { button->click(); }); }

// The listing has ended once the list holds entries or a message was shown.
bool Listed(TForm4* dialog, const test::ScriptedPrompts& prompts) {
    // A null dialog is allowed: the callers pass the result of qobject_cast, which is null while
    // another window is on top.
    return dialog && (dialog->ComboBox1->count() > 0 || !prompts.shown.empty());
}

TEST(Form4, OffersTheServersFilesInItsOrderAndNothingFromAnEmptyDirectory) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
        bool newestFirst;
        std::vector<QString> items;
    };
    // The same two files in both server orders show that the dialog does not sort. The items
    // appear without ".efeed": "4.79.efeed" becomes "4.79".
    const std::vector<Case> cases = {
        {"older first", {"4.79.efeed", "4.80.efeed"}, false, {"4.79", "4.80"}},
        {"newer first", {"4.79.efeed", "4.80.efeed"}, true, {"4.80", "4.79"}},
        {"empty", {}, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
        // The three bytes are only filler, as this test lists the files and never downloads one.
        for (const std::string& name : c.files) files.push_back({name, {1, 2, 3}});
        UpdateServer server(files, c.newestFirst ? std::vector<std::string>{"--newest-first"} : std::vector<std::string>{});
        StartedWindow w;
        w.start();
        TForm1& f = *w.form;
        server.useIn(f);
        f.device.version = "4.73";
        std::vector<QString> items;
        // -2 means "not read yet". -1 cannot serve for that, because it is the index an empty
        // combo box really reports.
        int current = -2;
        // Starts as true so that the empty case passes only if the button was really read as
        // disabled.
        bool enabled = true;
        QString title, version, button;
        QPoint position;
        bool captionsWhole = false;
        ModalDriver driver([&](QWidget* top) {
            auto* dialog = qobject_cast<TForm4*>(top);
            if (!Listed(dialog, w.prompts) || current != -2) return;
            for (int i = 0; i < dialog->ComboBox1->count(); ++i) items.push_back(dialog->ComboBox1->itemText(i));
            current = dialog->ComboBox1->currentIndex();
            enabled = dialog->Button1->isEnabled();
            title = dialog->windowTitle();
            version = dialog->Label3->text();
            button = dialog->Button1->text();
            position = dialog->pos() - f.pos();
            // A caption is whole when its right edge ends before the left edge of the widget
            // beside it.
            captionsWhole = dialog->Label2->geometry().right() < dialog->ComboBox1->x() &&
                            dialog->Label1->geometry().right() < dialog->Label3->x();
            // Pictures are saved only when the variable is set. The name carries the item count,
            // so both two-entry cases write tform4_2.png and the later one stays.
            if (const char* grabs = std::getenv("VQ_GRAB_DIR"))
                dialog->grab().save(QString(grabs) + "/tform4_" + QString::number(items.size()) + ".png");
            // This ends the dialog, which lets OpenUpdateDialog() return so that the checks below
            // can run.
            dialog->Button2->click();
        });
        OpenUpdateDialog(f, false);
        EXPECT_EQ(items, c.items) << c.what;
        EXPECT_EQ(title, Q("Form3_Check_Update_Caption")) << c.what;
        EXPECT_EQ(version, "4.73") << c.what;
        EXPECT_EQ(button, Q("Form4_Download_Install_Caption")) << c.what;
        EXPECT_EQ(position, QPoint(400, 200)) << c.what;
        EXPECT_TRUE(captionsWhole) << c.what;
        if (c.items.empty()) {
            EXPECT_EQ(current, -1) << c.what;
            EXPECT_FALSE(enabled) << c.what;
            ASSERT_EQ(w.prompts.shown.size(), 1u) << c.what;
            EXPECT_EQ(w.prompts.shown[0].text, English("Form4_No_New_Version_Caption"));
            EXPECT_EQ(w.prompts.shown[0].title, English("Form1_Attention_Caption"));
        } else {
            EXPECT_EQ(current, 0) << c.what << ": the server's first entry is preselected";
            EXPECT_TRUE(enabled) << c.what;
            EXPECT_TRUE(w.prompts.shown.empty()) << c.what;
        }
    }
}

// No answer is queued for the question after the download, and the checks expect that to count as
// No: the file stays, nothing is programmed and the firmware name is unchanged.
TEST(Form4, DownloadsTheSelectedEntryAndNoKeepsTheFileWithoutProgramming) {
    const std::vector<uint8_t> newer(3000, 0x41);
    UpdateServer server({{"4.80.efeed", newer}, {"4.81.efeed", {9}}});
    StartedWindow w;
    w.start();
    TForm1& f = *w.form;
    server.useIn(f);
    f.device.FirmwareFileName = "earlier.efeed";
    // A leftover failure value makes it visible that the result is set back to 0 even when the
    // user declines.
    f.device.ProgrammingResult = -1;
    // An older file of the same name is already there, so the check of the bytes also proves that
    // the download replaces it.
    w.dir.write("4.80.efeed", "old");
    f.Timer1->start(600000);  // the supervisor runs (its tick far away)
    bool clicked = false, programmingSeen = false, runningAfterListing = false;
    ModalDriver driver([&](QWidget* top) {
        if (qobject_cast<TForm13*>(top)) programmingSeen = true;
        auto* dialog = qobject_cast<TForm4*>(top);
        // Ticks go on while the download runs and the dialog is still open; `clicked` keeps them
        // from queueing a second click.
        if (!Listed(dialog, w.prompts) || clicked) return;
        clicked = true;
        // Read before the click, so it tells the state after the listing apart from the state
        // after the download.
        runningAfterListing = f.Timer1->isActive();
        // The typed text names another file that the server really has. Finding the 3000 bytes of
        // 4.80 afterwards proves that the selected index decides, not the text.
        dialog->ComboBox1->setEditText("4.81");  // typed, not selected
        Later(dialog->Button1);
    });
    OpenUpdateDialog(f, false);
    EXPECT_TRUE(clicked);
    EXPECT_FALSE(programmingSeen);
    EXPECT_TRUE(runningAfterListing) << "the supervisor's timer is restored after the listing";
    EXPECT_TRUE(f.Timer1->isActive()) << "and after the download";
    EXPECT_EQ(test::ReadBytes(w.dir.file("4.80.efeed")), newer);
    EXPECT_EQ(f.device.FirmwareFileName, "earlier.efeed");
    EXPECT_EQ(f.device.ProgrammingResult, 0);
    ASSERT_EQ(w.prompts.shown.size(), 1u);
    EXPECT_TRUE(w.prompts.shown[0].question);
    EXPECT_EQ(w.prompts.shown[0].text, English("Form4_File_Downloaded_Program_Caption"));
    EXPECT_EQ(w.prompts.shown[0].title, English("Form1_Attention_Caption"));
    EXPECT_EQ(w.prompts.shown[0].icon, MessageIcon::Question);
}

TEST(Form4, AFailedDownloadShowsItsCodeAndClosesTheDialog) {
    // The file has 50000 bytes and the server stops after 20000, so the transfer starts and then
    // breaks in the middle.
    UpdateServer server({{"4.80.efeed", std::vector<uint8_t>(50000, 0x42)}}, {"--cut-after", "20000"});
    StartedWindow w;
    w.start();
    TForm1& f = *w.form;
    server.useIn(f);
    bool clicked = false;
    ModalDriver driver([&](QWidget* top) {
        auto* dialog = qobject_cast<TForm4*>(top);
        if (!Listed(dialog, w.prompts) || clicked) return;
        clicked = true;
        Later(dialog->Button1);
    });
    OpenUpdateDialog(f, false);
    // The size is asserted first because the next line binds a reference to element 0, which must
    // exist.
    ASSERT_EQ(w.prompts.shown.size(), 1u);
    const std::u16string& text = w.prompts.shown[0].text;
    const std::u16string start = English("Form10_No_Download_Caption");
    ASSERT_EQ(text.substr(0, start.size()), start);
    // What follows the caption must be a positive number and a final dot: "7." passes, while "."
    // is too short and "0." is not above zero. atoi() stops at the dot.
    const std::string code = ToUtf8(text.substr(start.size()));
    EXPECT_TRUE(code.size() >= 2 && code.back() == '.' && std::atoi(code.c_str()) > 0) << code;
    // The part received before the cut must not remain under the firmware's name.
    EXPECT_FALSE(fs::exists(w.dir.file("4.80.efeed")));
}

TEST(Form4, DownloadAndYesProgramTheVqAndTheSupervisorReportsItOnceTheVqIsGone) {
    ScratchDir made;
    const std::string firmware = made.file("4.80.efeed");
    // The payload size fixes the block count: 32104 random bytes give the 251 blocks expected
    // below, as 1000 bytes give 8 in the next test. Change them together.
    const std::string command = "/usr/bin/python3 '" + std::string(VQ_SOURCE_DIR) + "/tools/make_firmware.py' --key '" +
                                std::string(VQ_SOURCE_DIR) + "/resources/container.key' --random-bytes 32104 --out '" +
                                firmware + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    UpdateServer server({{"4.80.efeed", test::ReadBytes(firmware)}});

    sim::SimConfig config;
    config.storedCount = 0;
    config.bootPromptIntervalMs = 50;
    TcpSim vq(config);
    sim::Faults slow;  // the blocks take a moment, so the bar is seen moving
    slow.onlyCommand = "block";
    // At 2 ms a block, 251 blocks take about half a second, while the driver looks every 5 ms.
    // That leaves ample room for the three different bar values required below.
    slow.delayMs = 2;
    vq.device.setFaults(slow);
    StartedWindow w;
    w.dir.write("vq_devices", "VQ-DEMO = " + vq.endpoint() + "\n");
    w.start();
    TForm1& f = *w.form;
    server.useIn(f);
    // Connecting can call this hook, as the next test shows. An empty one keeps it from opening a
    // modal window before any driver exists to close it.
    f.openDeviceSettings = [] {};
    f.Timer3Timer();
    f.Timer3Timer();
    // With the timer stopped, the supervisor ticks only where the test calls Timer1Timer(), which
    // makes the order of its messages predictable.
    f.Timer1->stop();
    f.Timer1Timer();
    ASSERT_EQ(f.device.connected, 1);

    // The Yes has to be queued before the dialog opens, because the question comes up while
    // OpenUpdateDialog() is still blocking.
    w.prompts.yesNoAnswers.push_back(true);
    bool clicked = false;
    // A set keeps each bar position once, so its size counts different positions and not ticks.
    std::set<int> values;
    int maximum = 0;
    QString programmingTitle;
    QPoint programmingPosition;
    ModalDriver driver([&](QWidget* top) {
        if (auto* programming = qobject_cast<TForm13*>(top)) {
            values.insert(programming->ProgressBar1->value());
            maximum = programming->ProgressBar1->maximum();
            programmingTitle = programming->windowTitle();
            programmingPosition = programming->pos() - f.pos();
            return;
        }
        auto* dialog = qobject_cast<TForm4*>(top);
        if (!Listed(dialog, w.prompts) || clicked) return;
        clicked = true;
        Later(dialog->Button1);
    });
    OpenUpdateDialog(f, false);
    EXPECT_EQ(f.device.FirmwareFileName, "4.80.efeed");
    EXPECT_EQ(f.device.ProgrammingResult, 1);
    EXPECT_EQ(vq.device.firmwareBlocks(), 251);
    EXPECT_EQ(programmingTitle, Q("Form13_VQ_Programming_Caption"));
    EXPECT_EQ(maximum, 251);
    // Placed from where the settings dialog stands (main window + (100, 200)).
    EXPECT_EQ(programmingPosition, QPoint(600, 520));
    EXPECT_GE(values.size(), 3u) << "the bar moved while the blocks went out";
    ASSERT_EQ(w.prompts.shown.size(), 1u);  // the question only

    // The restarted VQ is gone: the programming message first, then the lost link.
    for (int tick = 0; tick < 3; ++tick) f.Timer1Timer();
    // Element 0 is still the question from the download; the ticks added elements 1 and 2, and
    // their order matters.
    ASSERT_EQ(w.prompts.shown.size(), 3u);
    EXPECT_EQ(w.prompts.shown[1].text, English("Form1_Programming_Complete"));
    EXPECT_EQ(w.prompts.shown[1].title, English("Form1_Info_Caption"));
    EXPECT_EQ(w.prompts.shown[2].text, English("Form1_Break_Connection_Caption"));
    EXPECT_EQ(f.device.connected, 0);
}

TEST(Form4, AVqWaitingInItsBootLoaderIsProgrammedWithoutPg) {
    ScratchDir made;
    const std::string firmware = made.file("4.74.efeed");
    const std::string command = "/usr/bin/python3 '" + std::string(VQ_SOURCE_DIR) + "/tools/make_firmware.py' --key '" +
                                std::string(VQ_SOURCE_DIR) + "/resources/container.key' --random-bytes 1000 --out '" +
                                firmware + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    UpdateServer server({{"4.74.efeed", test::ReadBytes(firmware)}});
    sim::SimConfig config;
    config.startInBootLoader = true;
    config.bootPromptIntervalMs = 50;
    TcpSim vq(config);
    StartedWindow w;
    w.dir.write("vq_devices", "VQ-DEMO = " + vq.endpoint() + "\n");
    w.start();
    TForm1& f = *w.form;
    server.useIn(f);
    // The settings dialog's hand-over: it saw the "?", answered "u" and opens the update dialog.
    f.openDeviceSettings = [&] {
        const uint8_t u = 'u';
        // A failed ASSERT in here leaves only this lambda. The test body goes on and then fails at
        // its own checks.
        ASSERT_EQ(f.link.exchange(&u, 1, nullptr, 0, nullptr, 0, 20), 0);
        w.prompts.yesNoAnswers.push_back(true);
        bool clicked = false;
        // The driver lives inside the hook because it captures the hook's local `clicked` and is
        // needed only while the dialog below is open.
        ModalDriver driver([&](QWidget* top) {
            auto* dialog = qobject_cast<TForm4*>(top);
            if (!Listed(dialog, w.prompts) || clicked) return;
            clicked = true;
            Later(dialog->Button1);
        });
        // The other tests pass false. With true, programming must go on from the answered "u", so
        // the log shows "w" next and no "#PG".
        OpenUpdateDialog(f, true);
    };
    f.Timer3Timer();
    f.Timer3Timer();
    f.Timer1->stop();
    // The hook runs inside these hand-made ticks, dialogs included, so programming has ended when
    // the last call returns.
    f.Timer1Timer();
    EXPECT_EQ(f.device.ProgrammingResult, 1);
    // 2048 / 8 makes 256 bytes of the file for each block.
    EXPECT_EQ(vq.device.firmwareBlocks(), 8);  // 2048 bytes
    const std::vector<std::string> log = vq.device.commandLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "u");
    EXPECT_EQ(log[1], "w");
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string("#PG")), 0);
}

}  // namespace
}  // namespace vq

namespace vq {
namespace {

TEST(Form13, AFirmwareFileThatDoesNotOpenIsReportedAndMarksTheProgrammingFailed) {
    test::mw::StartedWindow w;
    w.start();
    TForm1& f = *w.form;
    // Nothing writes this file into the fresh working folder, so opening it must fail.
    f.device.FirmwareFileName = "missing.efeed";
    TForm13 window(f, false, &f);
    window.exec();  // closes itself on its first tick
    EXPECT_EQ(window.errorCode(), -99);
    EXPECT_EQ(window.size(), QSize(336, 72));
    EXPECT_EQ(window.ProgressBar1->geometry(), QRect(40, 24, 256, 17));
    EXPECT_EQ(f.device.ProgrammingResult, -1);
    ASSERT_EQ(w.prompts.shown.size(), 1u);
    // The number in the message is the same code that errorCode() returns.
    EXPECT_EQ(w.prompts.shown[0].text, test::mw::English("Form1_Comm_Error_Caption") + u" -99");
    EXPECT_EQ(w.prompts.shown[0].title, test::mw::English("Form1_Attention_Caption"));
    EXPECT_EQ(w.prompts.shown[0].icon, MessageIcon::Error);
}

}  // namespace
}  // namespace vq
