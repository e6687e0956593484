// The update dialog and the programming window against a real FTP server (pyftpdlib on
// 127.0.0.1) and the simulated VQ on TCP loopback, opened as the settings dialog opens them.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "admin/ui/programming_window.h"
#include "admin/ui/update_dialog.h"
#include "admin/ui/open_update_dialog.h"
#include "tests/support/ftp_server.h"
#include "tests/ui/test_main_window_fixture.h"

namespace vq {
namespace {

namespace fs = std::filesystem;
using test::FtpServer;
using test::ScratchDir;
using namespace test::mw;

// One password serves both ends: the FTP server is started with it and the settings handed to the
// main window carry it, so the login succeeds.
constexpr char kPassword[] = "pw-of-the-test";

// Writes a firmware file of the installation's key to `path`.
int MakeFirmwareFile(const std::string& path, const std::string& options) {
    // Returns the exit status of the generator; callers expect 0. `options` is passed on as one
    // string, so several options are separated by spaces within it.
    return test::MakeFirmwareFile(std::string(VQ_SOURCE_DIR) + "/resources/container.key", options, path);
}

// A firmware file of the installation's key, `bytes` bytes of firmware (2 x bytes + 48 on disk).
std::vector<uint8_t> Firmware(int bytes, const std::string& seed = "demo") {
    // The scratch directory lives until the end of this function, so the bytes are read back
    // before it goes.
    ScratchDir made;
    const std::string path = made.file("f.efeed");
    // EXPECT, not ASSERT: an ASSERT returns without a value, which a function returning a vector
    // does not compile with.
    EXPECT_EQ(MakeFirmwareFile(path, "--random-bytes " + std::to_string(bytes) + " --seed " + seed), 0);
    return test::ReadBytes(path);
}

// "4.80" with its %1 and %2 filled in.
std::u16string Filled(std::string_view key, const std::string& one, const std::string& two = {}) {
    QString text = Q(key);
    // The replacements run one after the other on the same text, so a "%2" inside `one` would be
    // filled as well. With `two` left empty a "%2" in the text simply vanishes.
    text.replace("%1", QString::fromStdString(one)).replace("%2", QString::fromStdString(two));
    return text.toStdU16String();
}

// An update server whose directory "firmware" holds the given files.
struct UpdateServer {
    explicit UpdateServer(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files,
                          const std::vector<std::string>& extra = {}) {
        // The directory is made and filled before the server is started, so the first listing
        // already finds all files. With no files the directory still exists and lists as empty.
        fs::create_directories(fs::path(root.path()) / "firmware");
        for (const auto& [name, bytes] : files) test::WriteBytes(root.path() + "/firmware/" + name, bytes);
        ftp = std::make_unique<FtpServer>(root.path(), "user", kPassword, extra);
    }
    // Needs the running server, since its address is asked from `ftp`. User name and password have
    // to match what the constructor gave the server.
    void useIn(MainWindow& form) const {
        ServerSettings settings;
        settings.UpdateServer = ToU16(ftp->server());
        settings.UpdateUserName = u"user";
        settings.UpdatePassword = ToU16(kPassword);
        settings.UpdateDirectory = u"firmware";
        form.setServerSettings(settings);
    }
    // Declared before `ftp` on purpose to keep: members are destroyed in reverse order, so the
    // server ends before the directory it serves is removed.
    ScratchDir root;
    std::unique_ptr<FtpServer> ftp;
};

// Calls `step` with the modal window on top every few milliseconds while it runs. A click that
// opens further modal windows goes through Later(): a timer never fires inside its own slot.
class ModalDriver {
public:
    explicit ModalDriver(std::function<void(QWidget*)> step) {
        // The callback is copied into the connection, but what it captured by reference is not.
        // Tests therefore declare the captured locals before the driver, so that the driver and
        // its timer go first.
        QObject::connect(&timer_, &QTimer::timeout, [step] {
            if (QWidget* top = QApplication::activeModalWidget()) step(top);
        });
        // Started here, yet it fires only once an event loop runs, which is the one of the modal
        // window the test opens next.
        timer_.start(5);
    }

private:
    QTimer timer_;
};

// The click runs when control is back in the event loop, after the driver's step has returned. The
// button is the context object, so a button destroyed in the meantime is not clicked.
void Later(QPushButton* button) { QTimer::singleShot(0, button, [button] { button->click(); }); }

// The progress text of `received` out of `total` bytes.
QString WithBytes(long received, std::size_t total) {
    return Q("Form4_Received_Caption").replace("%1", QString::number(received)).replace("%2", QString::number(total));
}

// The listing has ended once the list holds entries or a message was shown.
bool Listed(UpdateDialog* dialog, const test::ScriptedPrompts& prompts) {
    // A null dialog gives false, so a step can pass the result of its cast directly; that is what
    // happens while a programming window is on top.
    return dialog && (dialog->versionCombo->count() > 0 || !prompts.shown.empty());
}

// Runs the listing against three directories and copies what the dialog shows into locals while it
// is open; the checks follow after it has closed, because the widgets are gone by then.
TEST(UpdateDialog, OffersTheServersFilesNewestFirstMarksTheVqsOwnAndNothingFromAnEmptyDirectory) {
    struct Case {
        const char* what;
        std::vector<std::string> files;
        bool newestFirst;
        std::vector<QString> items;
    };
    // The numbers after the point count as whole numbers: 80, 73, 9. A plain text sort would put
    // "4.9" first, as '9' sorts after '8'. The first two cases differ just in the order the server
    // lists in, and both expect the same items.
    const std::vector<Case> cases = {
        {"older first", {"4.73.efeed", "4.9.efeed", "4.80.efeed"}, false, {"4.80", "4.73", "4.9"}},
        {"newer first", {"4.73.efeed", "4.9.efeed", "4.80.efeed"}, true, {"4.80", "4.73", "4.9"}},
        {"empty", {}, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
        // Three bytes are enough, since this test closes the dialog without downloading.
        for (const std::string& name : c.files) files.push_back({name, {1, 2, 3}});
        UpdateServer server(files, c.newestFirst ? std::vector<std::string>{"--newest-first"} : std::vector<std::string>{});
        StartedWindow w;
        w.start();
        MainWindow& f = *w.form;
        server.useIn(f);
        // One of the files offered, so exactly one entry has to carry the mark of the VQ's own
        // version.
        f.device.version = "4.73";
        std::vector<QString> items;
        std::vector<QString> marked;
        // -2 means "not looked at yet". It cannot be -1, because that is the index an empty list
        // reports and the empty case expects.
        int current = -2;
        // Starts as true so that the empty case, which expects false, cannot pass without the
        // button having been read.
        bool enabled = true;
        QString title, version, button;
        QPoint position, expectedPosition;
        bool captionsWhole = false;
        ModalDriver driver([&](QWidget* top) {
            auto* dialog = qobject_cast<UpdateDialog*>(top);
            // The second condition makes the step run once: `current` leaves -2 further down, and
            // later ticks return here.
            if (!Listed(dialog, w.prompts) || current != -2) return;
            for (int i = 0; i < dialog->versionCombo->count(); ++i) {
                items.push_back(dialog->versionCombo->itemText(i));
                if (dialog->versionCombo->itemData(i, UpdateDialog::kOwnVersionRole).toBool())
                    marked.push_back(dialog->versionCombo->itemText(i));
            }
            current = dialog->versionCombo->currentIndex();
            enabled = dialog->downloadInstallButton->isEnabled();
            title = dialog->windowTitle();
            version = dialog->currentVersionLabel->text();
            button = dialog->downloadInstallButton->text();
            position = dialog->pos() - f.pos();
            // Computed while the dialog is open, because OnScreen takes the dialog itself. Both
            // positions are relative to the main window, so the place of that window on the screen
            // drops out.
            expectedPosition = OnScreen(*dialog, f.pos() + QPoint(400, 200)) - f.pos();
            // A caption is whole when its right edge ends before the field next to it begins; an
            // overlap would mean the field covers part of the text.
            captionsWhole = dialog->availableVersionCaption->geometry().right() < dialog->versionCombo->x() &&
                            dialog->currentVersionCaption->geometry().right() < dialog->currentVersionLabel->x();
            // Pictures are saved just when VQ_GRAB_DIR is set. The name carries the number of
            // items, so the two cases with three files write the same update_dialog_3.png and the
            // empty one writes update_dialog_0.png.
            if (const char* grabs = std::getenv("VQ_GRAB_DIR"))
                dialog->grab().save(QString(grabs) + "/update_dialog_" + QString::number(items.size()) + ".png");
            // Ends the dialog's event loop, without which OpenUpdateDialog below would not return.
            dialog->cancelButton->click();
        });
        OpenUpdateDialog(f.adminContext(), false);
        EXPECT_EQ(items, c.items) << c.what;
        EXPECT_EQ(title, Plain("Form3_Check_Update_Caption")) << c.what;
        EXPECT_EQ(version, "4.73") << c.what;
        EXPECT_EQ(button, Q("Form4_Download_Install_Caption")) << c.what;
        EXPECT_EQ(position, expectedPosition) << c.what;  // 400, 200 from the main window, on the screen
        EXPECT_TRUE(captionsWhole) << c.what;
        if (c.items.empty()) {
            EXPECT_EQ(current, -1) << c.what;
            EXPECT_FALSE(enabled) << c.what;
            // ASSERT because the next lines index the first message; with none shown they would
            // read past the end.
            ASSERT_EQ(w.prompts.shown.size(), 1u) << c.what;
            EXPECT_EQ(w.prompts.shown[0].text, English("Form4_No_New_Version_Caption"));
            EXPECT_EQ(w.prompts.shown[0].title, English("Form1_Attention_Caption"));
        } else {
            EXPECT_EQ(marked, std::vector<QString>{"4.73"}) << c.what << ": the VQ's own version";
            EXPECT_EQ(current, 0) << c.what << ": the newest is preselected";
            EXPECT_TRUE(enabled) << c.what;
            EXPECT_TRUE(w.prompts.shown.empty()) << c.what;
        }
    }
}

// The version downloaded is the one the field shows: typed over the selection, it is the typed
// one, and the question names it. An unknown name is no new version.
TEST(UpdateDialog, DownloadsTheVersionShownAndNoKeepsTheFileWithoutProgramming) {
    // Different sizes and seeds make the two files distinguishable: 2 x 1500 + 48 = 3048 bytes
    // against 2 x 900 + 48 = 1848. The content on disk then tells which version was fetched.
    const std::vector<uint8_t> newer = Firmware(1500, "a"), typed = Firmware(900, "b");
    UpdateServer server({{"4.80.efeed", newer}, {"4.81.efeed", typed}});
    for (const char* version : {"4.80", "9.99"}) {
        StartedWindow w;
        w.start();
        MainWindow& f = *w.form;
        server.useIn(f);
        f.device.version = "4.73";
        f.device.FirmwareFileName = "earlier.efeed";
        // A leftover of an earlier failed programming. The test expects 0 afterwards in both
        // rounds, so the dialog has to clear it even if nothing is programmed.
        f.device.ProgrammingResult = -1;
        // An older file of the same name: a good download has to replace it, while the unknown
        // version must leave its three bytes as they are.
        w.dir.write("4.80.efeed", "old");
        // 600000 ms are ten minutes, so no tick comes during the test and isActive() alone shows
        // whether the dialog put the timer back.
        f.supervisorTimer->start(600000);  // the supervisor runs (its tick far away)
        bool clicked = false, programmingSeen = false, runningAfterListing = false;
        int selectedAfterTyping = -2;
        ModalDriver driver([&](QWidget* top) {
            // Checked before the early return below, since with the programming window on top
            // `dialog` is null and the step ends there.
            if (qobject_cast<ProgrammingWindow*>(top)) programmingSeen = true;
            auto* dialog = qobject_cast<UpdateDialog*>(top);
            if (!Listed(dialog, w.prompts) || clicked) return;
            // Set before the typing starts, so that no later tick can type a second time.
            clicked = true;
            runningAfterListing = f.supervisorTimer->isActive();
            // 4.81 is selected (newest first); the technician types over it.
            dialog->versionCombo->lineEdit()->selectAll();
            QTest::keyClicks(dialog->versionCombo->lineEdit(), version);
            selectedAfterTyping = dialog->versionCombo->currentIndex();
            // Enter in the field downloads, as the button does.
            QTimer::singleShot(0, dialog,
                               [dialog] { QTest::keyClick(dialog->versionCombo->lineEdit(), Qt::Key_Return); });
        });
        OpenUpdateDialog(f.adminContext(), false);
        SCOPED_TRACE(version);
        EXPECT_TRUE(clicked);
        // With no entry selected the text of the field is the one source left for the version, so
        // this shows that 4.80 came from the typing and not from the preselected 4.81.
        EXPECT_EQ(selectedAfterTyping, -1) << "typing clears the selection";
        EXPECT_FALSE(programmingSeen);
        EXPECT_TRUE(runningAfterListing) << "the supervisor's timer is restored after the listing";
        EXPECT_TRUE(f.supervisorTimer->isActive()) << "and after the download";
        // The name of the file to program stays as it was, because it is taken over for a
        // programming and none was agreed to.
        EXPECT_EQ(f.device.FirmwareFileName, "earlier.efeed");
        EXPECT_EQ(f.device.ProgrammingResult, 0);
        EXPECT_FALSE(fs::exists(w.dir.file("4.81.efeed")));
        // One message in both rounds: the question for 4.80, a plain notice for 9.99. No answer is
        // scripted for the question, and the checks expect the outcome of a No.
        ASSERT_EQ(w.prompts.shown.size(), 1u);
        EXPECT_EQ(w.prompts.shown[0].title, English("Form1_Attention_Caption"));
        if (std::string(version) == "4.80") {
            EXPECT_EQ(test::ReadBytes(w.dir.file("4.80.efeed")), newer);
            EXPECT_TRUE(w.prompts.shown[0].question);
            EXPECT_EQ(w.prompts.shown[0].text, Filled("Form4_File_Downloaded_Program_Version_Caption", "4.80"));
            EXPECT_EQ(w.prompts.shown[0].icon, MessageIcon::Question);
        } else {
            EXPECT_EQ(test::ReadBytes(w.dir.file("4.80.efeed")), std::vector<uint8_t>({'o', 'l', 'd'}));
            EXPECT_EQ(w.prompts.shown[0].text, English("Form4_No_New_Version_Caption"));
        }
    }
}

// Failures after the login and a damaged download are reported as what they are.
TEST(UpdateDialog, FailuresAfterTheLoginAndADamagedDownloadAreNoNewVersionNeverAndNothingIsKept) {
    struct Case {
        const char* what;
        std::vector<std::string> faults;
        bool atListing;
        // Compared as a prefix, because the message may go on after the caption, for instance with
        // an error code.
        std::u16string shownStart;
    };
    // The two faults strike at different points. A refused data connection already stops the
    // listing, which needs one too. The short file lets the listing pass and spoils the download,
    // where no announced size is there to compare with.
    const std::vector<Case> cases = {
        {"data connection refused", {"--refuse-data"}, true, English("Form10_No_Download_Caption")},
        {"short file without a size", {"--no-size", "--short-after", "1000"}, false,
         English("Form4_Damaged_Download_Caption")},
    };
    for (const Case& c : cases) {
        UpdateServer server({{"4.80.efeed", Firmware(1500)}}, c.faults);
        StartedWindow w;
        w.start();
        MainWindow& f = *w.form;
        server.useIn(f);
        bool clicked = false;
        ModalDriver driver([&](QWidget* top) {
            auto* dialog = qobject_cast<UpdateDialog*>(top);
            if (!Listed(dialog, w.prompts) || clicked) return;
            // Looked at before the click, because Listed() is also true after a failed listing.
            // After a click the line above returns first, so this never closes the dialog for a
            // failed download: the dialog must close by itself, or the test would hang.
            if (!w.prompts.shown.empty()) {
                dialog->cancelButton->click();  // the listing failed: the dialog stays until closed
                return;
            }
            clicked = true;
            Later(dialog->downloadInstallButton);
        });
        OpenUpdateDialog(f.adminContext(), false);
        SCOPED_TRACE(c.what);
        ASSERT_EQ(w.prompts.shown.size(), 1u);
        EXPECT_EQ(w.prompts.shown[0].text.substr(0, c.shownStart.size()), c.shownStart);
        // The button was clicked exactly in the case whose listing succeeded.
        EXPECT_EQ(clicked, !c.atListing);
        EXPECT_FALSE(fs::exists(w.dir.file("4.80.efeed")));
        // Searches for names that contain ".4.80.efeed.", so a partial file under a temporary name
        // is found too, not just one under the final name.
        for (const auto& entry : fs::directory_iterator(w.dir.scratch.path()))
            EXPECT_EQ(entry.path().filename().string().find(".4.80.efeed."), std::string::npos) << entry.path();
    }
}

// A server that trickles: the window shows the bytes received out of the size, and Cancel ends
// the download at once, leaving no file.
TEST(UpdateDialog, TheDownloadShowsItsBytesAndCancelEndsIt) {
    const std::vector<uint8_t> firmware = Firmware(1500);
    // The slow transfer gives the driver time to see a download in the middle; at full speed it
    // could be over between two ticks.
    UpdateServer server({{"4.80.efeed", firmware}}, {"--trickle", "50"});
    StartedWindow w;
    w.start();
    MainWindow& f = *w.form;
    server.useIn(f);
    bool clicked = false, cancelled = false;
    QString progress;
    int barMaximum = 0, barValue = 0;
    QElapsedTimer sinceCancel;
    ModalDriver driver([&](QWidget* top) {
        auto* dialog = qobject_cast<UpdateDialog*>(top);
        if (!Listed(dialog, w.prompts)) return;
        if (!clicked) {
            clicked = true;
            Later(dialog->downloadInstallButton);
            return;
        }
        // Waits for the first bytes, so the values taken below are from a running download and not
        // the zeros of its start.
        if (cancelled || !dialog->progressBar->isVisible() || dialog->progressBar->value() <= 0) return;
        // Label and bar are read in the same step with no event loop in between, so the text can
        // be compared exactly with the bar's value later.
        progress = dialog->receivedLabel->text();
        barMaximum = dialog->progressBar->maximum();
        barValue = dialog->progressBar->value();
        if (const char* grabs = std::getenv("VQ_GRAB_DIR")) dialog->grab().save(QString(grabs) + "/update_dialog_progress.png");
        cancelled = true;
        // Started before the click, so the time the click itself takes counts as well.
        sinceCancel.start();
        dialog->cancelButton->click();
    });
    OpenUpdateDialog(f.adminContext(), false);
    // ASSERT, because a QElapsedTimer that was never started has no defined elapsed time for the
    // next check.
    ASSERT_TRUE(cancelled);
    EXPECT_LT(sinceCancel.elapsed(), 3000) << "the dialog closed soon after Cancel";
    // The bar counts bytes of the file on disk: 2 x 1500 + 48 = 3048, not the 1500 bytes of
    // firmware.
    EXPECT_EQ(barMaximum, static_cast<int>(firmware.size()));
    EXPECT_EQ(progress, WithBytes(barValue, firmware.size()));
    EXPECT_TRUE(w.prompts.shown.empty()) << "a cancel is no failure";
    EXPECT_FALSE(fs::exists(w.dir.file("4.80.efeed")));
    for (const auto& entry : fs::directory_iterator(w.dir.scratch.path()))
        EXPECT_EQ(entry.path().filename().string().find(".4.80.efeed."), std::string::npos) << entry.path();
}

// Cancel works while the listing stalls: the dialog closes at once, without a message.
TEST(UpdateDialog, CancelEndsAStalledListing) {
    UpdateServer server({{"4.80.efeed", {1, 2, 3}}}, {"--stall-listing", "8"});
    StartedWindow w;
    w.start();
    MainWindow& f = *w.form;
    server.useIn(f);
    QElapsedTimer shown;
    bool cancelled = false;
    ModalDriver driver([&](QWidget* top) {
        auto* dialog = qobject_cast<UpdateDialog*>(top);
        // Listed() would be no help here, since the stalled listing yields neither entries nor a
        // message. The dialog being on top is enough.
        if (!dialog || cancelled) return;
        if (!shown.isValid()) shown.start();
        // The clock starts with the first tick that sees the dialog. Waiting 400 ms lets the
        // listing get under way, so Cancel meets it while it stalls.
        if (shown.elapsed() < 400) return;
        cancelled = true;
        dialog->cancelButton->click();
    });
    QElapsedTimer open;
    open.start();
    OpenUpdateDialog(f.adminContext(), false);
    EXPECT_TRUE(cancelled);
    // Measured from before the dialog opens, so the 400 ms of waiting are part of the limit.
    EXPECT_LT(open.elapsed(), 4000);
    EXPECT_TRUE(w.prompts.shown.empty());
}

// A listing from a server that cannot be reached names the server it tried and why, in the box
// and in the link log.
TEST(UpdateDialog, AServerThatCannotBeReachedIsNamedWithWhy) {
    StartedWindow w;
    w.start();
    MainWindow& f = *w.form;
    // No UpdateServer here: the settings are filled by hand with a port on which nobody listens,
    // so the connection is refused instead of timing out.
    const std::string server = "127.0.0.1:" + std::to_string(ClosedPort());
    ServerSettings settings;
    settings.UpdateServer = ToU16(server);
    settings.UpdateUserName = u"user";
    settings.UpdatePassword = ToU16(kPassword);
    settings.UpdateDirectory = u"firmware";
    f.setServerSettings(settings);
    ModalDriver driver([&](QWidget* top) {
        auto* dialog = qobject_cast<UpdateDialog*>(top);
        // The failed listing leaves the dialog open, so the test has to close it, here through the
        // window's close and not through Cancel.
        if (Listed(dialog, w.prompts)) dialog->close();
    });
    OpenUpdateDialog(f.adminContext(), false);
    ASSERT_EQ(w.prompts.shown.size(), 1u);
    EXPECT_EQ(w.prompts.shown[0].text, u"The update server " + ToU16(server) + u" cannot be reached: connection refused.");
    const std::vector<std::string> log = f.link.logLines();
    // Searches within the lines, since a log line may hold more than the message. The text starts
    // with a small "the" and has no full stop, unlike the one in the box.
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
        return line.find("the update server " + server + " cannot be reached: connection refused") != std::string::npos;
    }));
}

// The same or an older version than the VQ's asks once more before programming.
TEST(UpdateDialog, TheSameOrAnOlderVersionAsksOnceMore) {
    // The server offers the very version the VQ has, so the comparison is tested at equality.
    UpdateServer server({{"4.73.efeed", Firmware(500)}});
    StartedWindow w;
    w.start();
    MainWindow& f = *w.form;
    server.useIn(f);
    f.device.version = "4.73";
    // Answers are used in the order of the questions: Yes to programming the downloaded file, No
    // to doing so although it is not newer.
    w.prompts.yesNoAnswers = {true, false};
    bool clicked = false, programmingSeen = false;
    ModalDriver driver([&](QWidget* top) {
        if (qobject_cast<ProgrammingWindow*>(top)) programmingSeen = true;
        auto* dialog = qobject_cast<UpdateDialog*>(top);
        if (!Listed(dialog, w.prompts) || clicked) return;
        clicked = true;
        Later(dialog->downloadInstallButton);
    });
    OpenUpdateDialog(f.adminContext(), false);
    EXPECT_FALSE(programmingSeen);
    ASSERT_EQ(w.prompts.shown.size(), 2u);
    // Both placeholders get 4.73, as the offered version and the VQ's own are the same here.
    EXPECT_EQ(w.prompts.shown[1].text, Filled("Form4_Not_Newer_Qu_Caption", "4.73", "4.73"));
    EXPECT_TRUE(w.prompts.shown[1].question);
}

// The server cuts the transfer at 20000 of 50000 bytes. The driver clicks once and never cancels,
// so OpenUpdateDialog returns only if the dialog closes itself after the message.
TEST(UpdateDialog, AFailedDownloadShowsItsCodeAndClosesTheDialog) {
    UpdateServer server({{"4.80.efeed", std::vector<uint8_t>(50000, 0x42)}}, {"--cut-after", "20000"});
    StartedWindow w;
    w.start();
    MainWindow& f = *w.form;
    server.useIn(f);
    bool clicked = false;
    ModalDriver driver([&](QWidget* top) {
        auto* dialog = qobject_cast<UpdateDialog*>(top);
        if (!Listed(dialog, w.prompts) || clicked) return;
        clicked = true;
        Later(dialog->downloadInstallButton);
    });
    OpenUpdateDialog(f.adminContext(), false);
    ASSERT_EQ(w.prompts.shown.size(), 1u);
    const std::u16string& text = w.prompts.shown[0].text;
    const std::u16string start = English("Form10_No_Download_Caption");
    ASSERT_EQ(text.substr(0, start.size()), start);
    // What follows the caption has to be a positive number and a full stop. For "18." atoi stops
    // at the point and gives 18; text without digits gives 0 and fails.
    const std::string code = ToUtf8(text.substr(start.size()));
    EXPECT_TRUE(code.size() >= 2 && code.back() == '.' && std::atoi(code.c_str()) > 0) << code;
    EXPECT_FALSE(fs::exists(w.dir.file("4.80.efeed")));
}

// The whole path in one run: listing, download, question, warning, programming, and then the
// supervisor's report once the VQ has started again.
TEST(UpdateDialog, DownloadAndYesProgramTheVqAndTheSupervisorReportsItOnceTheVqIsGone) {
    ScratchDir made;
    const std::string firmware = made.file("4.80.efeed");
    ASSERT_EQ(MakeFirmwareFile(firmware, "--random-bytes 32104 --version 4.80"), 0);
    UpdateServer server({{"4.80.efeed", test::ReadBytes(firmware)}});

    sim::SimConfig config;
    config.storedCount = 0;
    config.bootPromptIntervalMs = 50;
    TcpSim vq(config);
    // With 2 ms for each of the 251 blocks the transfer takes at least about 500 ms, many times
    // the driver's 5 ms, so several positions of the bar are caught.
    sim::Faults slow;  // the blocks take a moment, so the bar is seen moving
    slow.onlyCommand = "block";
    slow.delayMs = 2;
    vq.device.setFaults(slow);
    StartedWindow w;
    // Written before start(), so that the supervisor's first tick finds the simulated VQ under
    // this name.
    w.dir.write("vq_devices", "VQ-DEMO = " + vq.endpoint() + "\n");
    w.start();
    MainWindow& f = *w.form;
    server.useIn(f);
    // Nothing is to open when the supervisor calls for the settings dialog; the test opens the
    // update dialog itself below.
    f.openDeviceSettings = [] {};
    RunFirstSupervisorTick(f);
    ASSERT_EQ(f.device.connected, 1);
    f.device.version = "4.73";  // as the settings dialog read it

    // One Yes is enough: 4.80 is newer than 4.73, so the second question does not come, and the
    // warning after it is no question.
    w.prompts.yesNoAnswers.push_back(true);
    bool clicked = false;
    // A set keeps each position once, so its size is the number of different positions seen,
    // however often the driver polls.
    std::set<int> values;
    int maximum = 0;
    QString programmingTitle;
    QPoint programmingPosition, expectedProgrammingPosition;
    ModalDriver driver([&](QWidget* top) {
        // Handled first and left with a return, because the programming window opens while the
        // update dialog is still there and is then the one on top.
        if (auto* programming = qobject_cast<ProgrammingWindow*>(top)) {
            values.insert(programming->progressBar->value());
            maximum = programming->progressBar->maximum();
            programmingTitle = programming->windowTitle();
            programmingPosition = programming->pos() - f.pos();
            expectedProgrammingPosition = OnScreen(*programming, f.pos() + QPoint(600, 520)) - f.pos();
            return;
        }
        auto* dialog = qobject_cast<UpdateDialog*>(top);
        if (!Listed(dialog, w.prompts) || clicked) return;
        clicked = true;
        Later(dialog->downloadInstallButton);
    });
    OpenUpdateDialog(f.adminContext(), false);
    EXPECT_EQ(f.device.FirmwareFileName, "4.80.efeed");
    // 1 means programmed with the report still to come. The supervisor makes that report and sets
    // the value back to 0, which is checked after its tick.
    EXPECT_EQ(f.device.ProgrammingResult, 1);
    // The file has 2 x 32104 + 48 = 64256 bytes, which is exactly 251 blocks of 256.
    EXPECT_EQ(vq.device.firmwareBlocks(), 251);
    EXPECT_EQ(programmingTitle, Q("Form13_VQ_Programming_Caption"));
    EXPECT_EQ(maximum, 251);
    // Placed from where the settings dialog stands (main window + (100, 200)).
    EXPECT_EQ(programmingPosition, expectedProgrammingPosition);  // 600, 520 from the main window, on the screen
    EXPECT_GE(values.size(), 3u) << "the bar moved while the blocks went out";
    // The question, then the warning before anything is sent.
    ASSERT_EQ(w.prompts.shown.size(), 2u);
    EXPECT_EQ(w.prompts.shown[1].text, English("Form4_Keep_Powered_Caption"));
    EXPECT_EQ(w.prompts.shown[1].icon, MessageIcon::Warning);

    // The restarted VQ comes back with the version it was sent: the supervisor connects again.
    TickSupervisor(f);
    ASSERT_EQ(w.prompts.shown.size(), 3u);
    EXPECT_EQ(w.prompts.shown[2].text, Filled("Form1_Programmed_Versions_Caption", "4.73", "4.80"));
    EXPECT_EQ(w.prompts.shown[2].title, English("Form1_Info_Caption"));
    EXPECT_EQ(w.prompts.shown[2].icon, MessageIcon::Information);
    EXPECT_EQ(f.device.connected, 1);
    EXPECT_EQ(f.device.version, "4.80");
    EXPECT_EQ(f.device.ProgrammingResult, 0);
    // With the result back at 0 this tick has nothing to report; the count of messages staying at
    // 3 shows that the report is made once.
    TickSupervisor(f);  // the link check again
    EXPECT_EQ(f.device.connected, 1);
    EXPECT_EQ(w.prompts.shown.size(), 3u);
}

// The VQ is in its boot loader from the start, so no version can be read and "#PG", the command
// for a VQ running its firmware, must not be sent.
TEST(UpdateDialog, AVqWaitingInItsBootLoaderIsProgrammedWithoutPg) {
    ScratchDir made;
    const std::string firmware = made.file("4.74.efeed");
    ASSERT_EQ(MakeFirmwareFile(firmware, "--random-bytes 1000 --version 4.74"), 0);
    UpdateServer server({{"4.74.efeed", test::ReadBytes(firmware)}});
    sim::SimConfig config;
    config.startInBootLoader = true;
    config.bootPromptIntervalMs = 50;
    TcpSim vq(config);
    StartedWindow w;
    w.dir.write("vq_devices", "VQ-DEMO = " + vq.endpoint() + "\n");
    w.start();
    MainWindow& f = *w.form;
    server.useIn(f);
    // The settings dialog's hand-over: it saw the "?", answered "u" and opens the update dialog.
    f.openDeviceSettings = [&] {
        const uint8_t u = 'u';
        // Inside a lambda ASSERT leaves just the lambda: on a failure no update dialog opens and
        // the checks after the tick still run.
        ASSERT_EQ(f.link.exchange(&u, 1, nullptr, 0, nullptr, 0, 20), 0);
        w.prompts.yesNoAnswers.push_back(true);
        bool clicked = false;
        ModalDriver driver([&](QWidget* top) {
            auto* dialog = qobject_cast<UpdateDialog*>(top);
            if (!Listed(dialog, w.prompts) || clicked) return;
            clicked = true;
            Later(dialog->downloadInstallButton);
        });
        // `true` tells the dialog that the VQ already waits in its boot loader; the tests with a
        // VQ in its firmware pass false.
        OpenUpdateDialog(f.adminContext(), true);
    };
    RunFirstSupervisorTick(f);
    // Programmed, and connected again within the same tick; no version was read before.
    EXPECT_EQ(f.device.ProgrammingResult, 0);
    EXPECT_EQ(f.device.connected, 1);
    EXPECT_EQ(f.device.version, "4.74");
    EXPECT_EQ(w.prompts.count(English("Form4_Keep_Powered_Caption")), 1);
    // "?" stands in for the old version, because none was known before the programming.
    EXPECT_EQ(w.prompts.count(Filled("Form1_Programmed_Versions_Caption", "?", "4.74")), 1);
    EXPECT_EQ(vq.device.firmwareBlocks(), 8);  // 2048 bytes
    const std::vector<std::string> log = vq.device.commandLog();
    ASSERT_GE(log.size(), 2u);
    // The "u" is the one sent by hand above. A programming that sent its own again would show here
    // as a second "u" in place of the "w".
    EXPECT_EQ(log[0], "u");
    EXPECT_EQ(log[1], "w");
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string("#PG")), 0);
}

// Escape or the title bar's close before the programming's tick: nothing is programmed, nothing
// reported, and the window goes.
TEST(ProgrammingWindow, EscapeOrCloseBeforeTheTickProgramNothing) {
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "close");
        test::mw::StartedWindow w;
        w.start();
        MainWindow& f = *w.form;
        // A file that does not exist acts as a tripwire: had the programming's tick run, it would
        // have ended in an error and a message, and the checks below expect neither.
        f.device.FirmwareFileName = "missing.efeed";
        ProgrammingWindow window(f.adminContext(), false, &f);
        // Fires within exec() after 100 ms, which has to be earlier than the window's own tick for
        // the test to mean anything.
        QTimer::singleShot(100, &window, [&] {
            if (escape) QTest::keyClick(&window, Qt::Key_Escape);
            else window.close();
        });
        window.exec();
        EXPECT_EQ(window.errorCode(), ProgramResult::Ok);
        EXPECT_EQ(f.device.ProgrammingResult, 0);
        EXPECT_TRUE(w.prompts.shown.empty());
        EXPECT_FALSE(window.isVisible());
    }
}

}  // namespace
}  // namespace vq

namespace vq {
namespace {

// After a programming the supervisor waits for the VQ to start again, connects and reads its
// version: the new one is good news, the old one means the firmware did not take.
TEST(ProgrammingWindow, TheSupervisorConnectsAgainAndComparesTheVersions) {
    struct Case {
        const char* what;
        // Appended directly to "--random-bytes 300", hence the leading space. Empty means the
        // firmware names no version, and the simulated VQ then keeps reporting 4.73.
        const char* versionOption;  // what the firmware tells the simulated VQ
        std::u16string message;
        MessageIcon icon;
    };
    const std::vector<Case> cases = {
        {"new version", " --version 4.80", Filled("Form1_Programmed_Versions_Caption", "4.73", "4.80"),
         MessageIcon::Information},
        {"old version", "", Filled("Form1_Programmed_Old_Version_Caption", "4.73"), MessageIcon::Error},
    };
    for (const Case& c : cases) {
        ScratchDir made;
        // The file is called 4.80 in both cases, so the old-version message can come only from
        // what the VQ reports, not from the file name.
        const std::string firmware = made.file("4.80.efeed");
        ASSERT_EQ(MakeFirmwareFile(firmware, std::string("--random-bytes 300") + c.versionOption), 0);
        sim::SimConfig config;
        config.storedCount = 0;
        config.bootPromptIntervalMs = 50;
        TcpSim vq(config);
        test::mw::StartedWindow w;
        w.dir.write("vq_devices", "VQ-DEMO = " + vq.endpoint() + "\n");
        w.start();
        MainWindow& f = *w.form;
        RunFirstSupervisorTick(f);
        ASSERT_EQ(f.device.connected, 1) << c.what;
        // Set by hand as the version before the programming; the supervisor compares the one it
        // reads afterwards with it.
        f.device.version = "4.73";
        // A full path here, while the update dialog leaves a bare file name; the window has to
        // take both.
        f.device.FirmwareFileName = firmware;
        ProgrammingWindow window(f.adminContext(), false, &f);
        window.exec();
        ASSERT_EQ(window.errorCode(), ProgramResult::Ok) << c.what;
        ASSERT_EQ(f.device.ProgrammingResult, 1) << c.what;
        // The programming has left 1 as its result, and this tick turns it into the message
        // checked below.
        TickSupervisor(f);
        SCOPED_TRACE(c.what);
        // Just the supervisor's message: the window is opened directly here, so the question and
        // the warning that come with the update dialog are absent.
        ASSERT_EQ(w.prompts.shown.size(), 1u);
        EXPECT_EQ(w.prompts.shown[0].text, c.message);
        EXPECT_EQ(w.prompts.shown[0].icon, c.icon);
        EXPECT_EQ(f.device.connected, 1);
        EXPECT_EQ(vq.device.version(), c.versionOption[0] ? "4.80" : "4.73");
    }
}

// A programming that fails before the VQ answered "#OK" leaves it in its firmware: the error is
// shown, nothing is pending for the supervisor, and the VQ stays connected. One that fails in the
// boot loader is a failed programming.
TEST(ProgrammingWindow, AFailureMarksTheProgrammingFailedOnlyOnceTheBootLoaderWasEntered) {
    ScratchDir made;
    const std::string firmware = made.file("4.74.efeed");
    ASSERT_EQ(MakeFirmwareFile(firmware, "--random-bytes 300"), 0);
    struct Case {
        const char* what;
        std::string file;
        sim::Faults fault;
        ProgramResult error;
        // 0 means nothing is pending and the VQ still runs its firmware; -1 means the programming
        // failed after the VQ had left it.
        int programmingResult;
    };
    // The two faults lie on either side of the "#OK": the first VQ ignores "#PG" and so stays in
    // its firmware, the second accepts it and then stays silent where the boot loader's prompt
    // should come.
    sim::Faults unknownPg, noPrompt;
    unknownPg.ignoreCommand = "#PG";  // a VQ that does not take "#PG"
    noPrompt.onlyCommand = "prompt";
    noPrompt.dropReply = true;
    const std::vector<Case> cases = {
        {"no such file", "missing.efeed", {}, ProgramResult::BadFile, 0},
        {"no reply to #PG", firmware, unknownPg, ProgramResult::NoPgReply, 0},
        {"no prompt after #OK", firmware, noPrompt, ProgramResult::NoPrompt, -1},
    };
    for (const Case& c : cases) {
        sim::SimConfig config;
        config.storedCount = 0;
        TcpSim vq(config);
        vq.device.setFaults(c.fault);
        test::mw::StartedWindow w;
        w.dir.write("vq_devices", "VQ-DEMO = " + vq.endpoint() + "\n");
        w.start();
        MainWindow& f = *w.form;
        RunFirstSupervisorTick(f);
        ASSERT_EQ(f.device.connected, 1) << c.what;
        f.device.FirmwareFileName = c.file;
        ProgrammingWindow window(f.adminContext(), false, &f);
        window.exec();  // closes itself on its first tick
        EXPECT_EQ(window.errorCode(), c.error) << c.what;
        // The bar where it always stood, Cancel below it; from the hand-over on (a file that
        // passed its checks) Cancel can stop nothing and is disabled.
        EXPECT_EQ(window.size(), QSize(336, 100));
        EXPECT_EQ(window.progressBar->geometry(), QRect(40, 24, 256, 17));
        // Read after exec() has returned, so this is the state the button was left in. The missing
        // file fails before the hand-over and leaves it enabled.
        EXPECT_EQ(window.cancelButton->isEnabled(), c.error == ProgramResult::BadFile) << c.what;
        EXPECT_EQ(f.device.ProgrammingResult, c.programmingResult) << c.what;
        ASSERT_EQ(w.prompts.shown.size(), 1u) << c.what;
        char code[8];
        // The number is padded to two places after a space: 7 becomes two spaces and "7", 12
        // becomes one space and "12".
        std::snprintf(code, sizeof code, " %2d", CodeNumber(c.error));
        EXPECT_EQ(w.prompts.shown[0].text, test::mw::English("Form1_Comm_Error_Caption") + ToU16(code)) << c.what;
        EXPECT_EQ(w.prompts.shown[0].title, test::mw::English("Form1_Attention_Caption"));
        EXPECT_EQ(w.prompts.shown[0].icon, MessageIcon::Error);
        if (c.programmingResult == 0) {
            // Several ticks, because a link lost or a result left pending might show only at a
            // later check. The case with -1 is left out, as its VQ no longer runs its firmware.
            for (int tick = 0; tick < 3; ++tick) TickSupervisor(f);
            EXPECT_EQ(f.device.connected, 1) << c.what << ": the VQ is still there";
            EXPECT_EQ(w.prompts.shown.size(), 1u) << c.what << ": no programming message";
        }
    }
}

}  // namespace
}  // namespace vq
