// Every modal window of the program in one table, for the tests of what all of them share: the
// title bar, Enter and Escape, the tab order and the names a screen reader says. The windows are
// made over a main window connected to a simulated VQ with a set open, an update server
// (pyftpdlib on 127.0.0.1) that offers one firmware, and BlueZ of the test's own (dbusmock).
#pragma once

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "admin/ui/printer_address_dialog.h"
#include "admin/ui/programming_window.h"
#include "admin/ui/settings_dialog.h"
#include "admin/ui/update_dialog.h"
#include "admin/ui/update_server_dialog.h"
#include "admin/ui/download_window.h"
#include "lang/ui/language_chooser.h"
#include "lang/ui/about_box.h"
#include "link/ui/devices_window.h"
#include "measure/ui/save_as_dialog.h"
#include "measure/ui/csv_export_dialog.h"
#include "measure/ui/criteria_dialog.h"
#include "print/ui/test_report_window.h"
#include "print/ui/print_options_dialog.h"
#include "print/ui/print_preview.h"
#include "tests/support/fake_bluez.h"
#include "tests/support/ftp_server.h"
#include "tests/support/unpaused_link.h"
#include "tests/ui/test_main_window_fixture.h"

namespace vq::test::mw {

// Connects a started main window's supervisor to `vq` (listed in vq_devices before the start)
// and stops its timer, as the administration windows' tests begin.
inline void ConnectSupervisor(MainWindow& form) {
    RunFirstSupervisorTick(form);
    EXPECT_EQ(form.device.connected, 1);
    form.supervisorTimer->stop();
}

struct DialogCase {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
    // Shows the window and calls `whileShown` once it stands as a user first sees it; returns
    // when that has run (a window whose work runs in its own loop: when the window is gone).
    std::function<void(QDialog&, const std::function<void()>& whileShown)> open;
    QPushButton* (*defaultButton)(QDialog&);
    // Escape closes the window as rejected, unless the window's Cancel keeps it open: then
    // `watchCancel`, called before Escape, gives what tells afterwards that its Cancel ran.
    std::function<std::function<bool()>(QDialog&)> watchCancel;
};

class DialogTable {
public:
    // The windows in `language` (the shipped english unless named); VQ_GRAB_LANGUAGE names it
    // for pictures of the windows in another language (with VQ_GRAB_DIR).
    explicit DialogTable(const char* language = std::getenv("VQ_GRAB_LANGUAGE")) : vq(Config()) {
        namespace fs = std::filesystem;
        fs::create_directories(fs::path(ftpRoot.path()) / "firmware");
        WriteBytes(ftpRoot.file("firmware/4.80.efeed"), Bytes("not a container"));
        ftp = std::make_unique<FtpServer>(ftpRoot.path(), "user", "pw-of-the-test");
        w.dir.write("vq_devices", "VQ SIM = " + vq.endpoint() + "\n");
        if (language) w.dir.write("lang_choosed", std::string(language) + "\r\n");
        w.start();
        ConnectSupervisor(form());
        ServerSettings settings;
        settings.UpdateServer = ToU16(ftp->server());
        settings.UpdateUserName = u"user";
        settings.UpdatePassword = u"pw-of-the-test";
        settings.UpdateDirectory = u"firmware";
        form().setServerSettings(settings);
        fast = std::make_unique<UnpausedLink>(form().link);
        WriteSetFile(w.dir.file("set.meas"), GoodRecords(3));
        w.open("set.meas");
        languageCaptions = form().captions;
        if (bluez.ready()) bluez.mock("AddPairingAdapter", {QStringLiteral("hci0"), true});
        adapter = std::make_unique<BluezAdapter>(bluez.bus.address);
    }
    MainWindow& form() { return *w.form; }
    int sentStartingWith(const std::string& start) {
        const auto log = vq.device.commandLog();
        return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& c) { return c.rfind(start, 0) == 0; }));
    }

    std::vector<DialogCase> cases() {
        MainWindow& f = form();
        const auto shown = [](QDialog& d, const std::function<void()>& whileShown) {
            d.show();
            QApplication::setActiveWindow(&d);
            whileShown();
        };
        std::vector<DialogCase> all = {
            {"csv export", [&f] { return std::make_unique<CsvExportDialog>(f.set, false, f.wv, f.captions, f.prompts(), &f); },
             shown, [](QDialog& d) { return static_cast<CsvExportDialog&>(d).exportButton; }, {}},
            {"save as", [&f] { return std::make_unique<SaveAsDialog>(f.set, f.captions, f.prompts(), &f); }, shown,
             [](QDialog& d) { return static_cast<SaveAsDialog&>(d).saveButton; }, {}},
            {"criteria", [&f] { return std::make_unique<CriteriaDialog>(f.wv, f.set, f.captions, f.prompts(), [] {}, &f); },
             shown, [](QDialog& d) { return static_cast<CriteriaDialog&>(d).okButton; }, {}},
            {"about", [this, &f] { return std::make_unique<AboutBox>(f.captions, w.dir.scratch.path(), &f); }, shown,
             [](QDialog& d) { return static_cast<AboutBox&>(d).okButton; }, {}},
            {"language", [this, &f] { return std::make_unique<LanguageChooser>(languageCaptions, f.prompts(), languageHost, &f); },
             shown, [](QDialog& d) { return static_cast<LanguageChooser&>(d).okButton; }, {}},
            {"print options", [&f] { return std::make_unique<PrintOptionsDialog>(printSources(f), &f); }, shown,
             [](QDialog& d) { return static_cast<PrintOptionsDialog&>(d).printButton; }, {}},
            {"print preview", [&f] { return std::make_unique<PrintPreview>(printSources(f), &f); }, shown,
             [](QDialog& d) { return static_cast<PrintPreview&>(d).printButton; }, {}},
            {"test report",
             [&f] {
                 return std::make_unique<TestReportWindow>(
                     ReportSources{f.set, f.wv, f.captions, f.prompts(), f.print, ".", u"", f.font(), {2000, 260}}, &f);
             },
             shown, [](QDialog& d) { return static_cast<TestReportWindow&>(d).previewButton; }, {}},
            // The settings dialog once it has read the VQ and its first tick showed the panel;
            // Escape is its Cancel, which writes the values it opened with back and stays.
            {"device settings", [this, &f] { return std::make_unique<SettingsDialog>(f.adminContext(), *fast); },
             [shown](QDialog& d, const std::function<void()>& whileShown) {
                 auto& settings = static_cast<SettingsDialog&>(d);
                 settings.openUpdateDialog = [](bool) {};
                 shown(d, [&] {
                     EXPECT_TRUE(WaitUntil([&] { return settings.Ready == 1 || !settings.isVisible(); }));
                     settings.onLinkCheckTick();
                     whileShown();
                 });
             },
             [](QDialog& d) { return static_cast<SettingsDialog&>(d).okButton; },
             [this](QDialog& d) {
                 const int writes = sentStartingWith("#PW");
                 return std::function<bool()>([this, &d, writes] { return d.isVisible() && sentStartingWith("#PW") == writes + 1; });
             }},
            {"printer address", [this] { return std::make_unique<PrinterAddressDialog>(settingsForPrinter(), nullptr); }, shown,
             [](QDialog& d) { return static_cast<PrinterAddressDialog&>(d).setButton; }, {}},
            {"update server", [&f] { return std::make_unique<UpdateServerDialog>(f.adminContext(), ".", &f); }, shown,
             [](QDialog& d) { return static_cast<UpdateServerDialog&>(d).okButton; }, {}},
            // The update dialog once it has listed the server's firmware.
            {"update", [&f] { return std::make_unique<UpdateDialog>(f.adminContext(), false, &f); },
             [shown](QDialog& d, const std::function<void()>& whileShown) {
                 auto& update = static_cast<UpdateDialog&>(d);
                 shown(d, [&] {
                     EXPECT_TRUE(WaitUntil([&] { return update.versionCombo->count() > 0 || !update.isVisible(); }));
                     EXPECT_TRUE(update.versionCombo->isEnabled());
                     whileShown();
                 });
             },
             [](QDialog& d) { return static_cast<UpdateDialog&>(d).downloadInstallButton; }, {}},
            // The programming window before its first tick, when nothing has been sent yet.
            {"programming",
             [&f] {
                 f.device.FirmwareFileName = "missing.efeed";
                 return std::make_unique<ProgrammingWindow>(f.adminContext(), false, &f);
             },
             shown, [](QDialog& d) { return static_cast<ProgrammingWindow&>(d).cancelButton; }, {}},
            // The download window while the results come in: its loop runs until it has closed.
            {"download", [&f] { return std::make_unique<DownloadWindow>(f.adminContext(), f.link); },
             [](QDialog& d, const std::function<void()>& whileShown) {
                 auto& download = static_cast<DownloadWindow&>(d);
                 bool once = false;
                 QObject::connect(download.progressBar, &QProgressBar::valueChanged, &download, [&](int v) {
                     if (v < 1 || once) return;
                     once = true;
                     QApplication::setActiveWindow(&download);
                     whileShown();
                 });
                 download.show();
                 EXPECT_TRUE(WaitUntil([&] { return !download.isVisible(); }, 30000));
                 EXPECT_TRUE(once);
             },
             [](QDialog& d) { return static_cast<DownloadWindow&>(d).cancelButton; }, {}},
        };
        if (bluez.ready())
            all.push_back({"devices",
                           [this, &f] {
                               auto d = std::make_unique<DevicesWindow>(w.dir.file("vq_devices"), f.captions, f.prompts(),
                                                                        *adapter, &f);
                               d->searchSeconds = 1;
                               return d;
                           },
                           // Search waits for BlueZ's first answer, which comes without blocking.
                           [](QDialog& d, const std::function<void()>& whileShown) {
                               d.show();
                               QApplication::setActiveWindow(&d);
                               EXPECT_TRUE(WaitUntil([&] { return static_cast<DevicesWindow&>(d).bluetoothKnown(); }));
                               whileShown();
                           },
                           [](QDialog& d) { return static_cast<DevicesWindow&>(d).searchButton; }, {}});
        return all;
    }

    TcpSim vq;
    ScratchDir ftpRoot;
    std::unique_ptr<FtpServer> ftp;
    FakeBluez bluez;
    std::unique_ptr<BluezAdapter> adapter;
    StartedWindow w;
    std::unique_ptr<UnpausedLink> fast;

private:
    static sim::SimConfig Config() {
        sim::SimConfig c;
        c.storedCount = 30;
        c.autoOffMinutes = 4;
        c.bandwidthBytesPerSecond = 40000;  // a result every 0.1 s: the download runs a while
        return c;
    }
    static PrintSources printSources(MainWindow& f) {
        return PrintSources{f.set, f.wv, false, f.captions, f.prompts(), f.print, f.font(), f.chartImage};
    }
    // The printer address window belongs to a settings dialog, which need not be shown for it.
    SettingsDialog& settingsForPrinter() {
        if (!settings_) settings_ = std::make_unique<SettingsDialog>(form().adminContext(), *fast);
        return *settings_;
    }
    struct NoLanguageHost : LanguageHost {
        void languageApplied() override {}
        void restartSupervisor() override {}
        void languageMissing() override {}
    };

    CaptionTable languageCaptions;
    NoLanguageHost languageHost;
    std::unique_ptr<SettingsDialog> settings_;
};

// The controls Tab stops at, in reading order (row by row from the top, tops within 12 pixels
// making one row, left to right within a row); of a group of exclusive radio buttons only the
// checked one (Tab enters the group once).
inline std::vector<QWidget*> ReadingOrder(QWidget& window) {
    std::vector<QWidget*> stops;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(&window) || !w->isEnabled()) continue;
        if (w->focusProxy()) continue;
        if (auto* radio = qobject_cast<QRadioButton*>(w); radio && radio->autoExclusive() && !radio->isChecked()) continue;
        stops.push_back(w);
    }
    auto at = [&](QWidget* w) { return w->mapTo(&window, QPoint(0, 0)); };
    std::sort(stops.begin(), stops.end(), [&](QWidget* a, QWidget* b) {
        const QPoint pa = at(a), pb = at(b);
        if (std::abs(pa.y() - pb.y()) > 12) return pa.y() < pb.y();
        return pa.x() < pb.x();
    });
    return stops;
}

inline std::string Names(const std::vector<QWidget*>& widgets) {
    std::string out;
    for (QWidget* w : widgets) out += w->objectName().toStdString() + "(" + w->metaObject()->className() + ") ";
    return out;
}

// Tabs from `first` `count` times; the widgets that had the keyboard, in turn.
inline std::vector<QWidget*> TabSequence(QWidget* first, std::size_t count) {
    std::vector<QWidget*> seen;
    first->setFocus(Qt::TabFocusReason);
    for (std::size_t i = 0; i < count; ++i) {
        seen.push_back(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    return seen;
}

// Every control of `window` a user can operate (it takes the keyboard focus and is shown) has an
// accessible name.
inline void ExpectNamedControls(QWidget& window) {
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (control->focusPolicy() == Qt::NoFocus || !control->isVisibleTo(&window)) continue;
        // A scroll area's own bars are part of it; a bar standing alone is a control.
        if (qobject_cast<QScrollBar*>(control) && control->accessibleName().isEmpty() &&
            qobject_cast<QAbstractScrollArea*>(control->parentWidget()->parentWidget()))
            continue;
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(access, nullptr);
        EXPECT_FALSE(access->text(QAccessible::Name).trimmed().isEmpty())
            << window.objectName().toStdString() << ": " << control->metaObject()->className() << " "
            << control->objectName().toStdString();
    }
}

}  // namespace vq::test::mw
