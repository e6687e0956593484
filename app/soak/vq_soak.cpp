// vq-soak: the main window as vq-service runs it, in the current folder, left connected to a VQ
// for a long time, with nobody at it. The supervisor's link check runs every second; every few
// minutes a round: the memory count written back and the memory downloaded into a new set file,
// then emptied through the window's delete command (its question answered "yes"); the settings
// dialog opened, read, the clock set from the PC, the update server listed from it, and closed;
// a live measurement watched to its result, shown in the print preview and printed to a PDF from
// the print options window, and left with "Wyjście". Every window that opens is answered by a watcher, as a user would, so the
// run never waits on one. It prints the process's memory and open file descriptors after
// connecting, after the first round and at the end. For scripts/soak; it checks nothing a test
// would.
//
//   vq-soak MINUTES [ROUND_MINUTES]
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "admin/download.h"
#include "admin/ui/settings_dialog.h"
#include "admin/ui/update_dialog.h"
#include "print/ui/print_options_dialog.h"
#include "print/ui/print_preview.h"
#include "ui_common/link_sequence.h"
#include "ui_common/prompts.h"
#include "app/screenshot/screenshot_support.h"
#include "app/main_window.h"
#include "link/encodings.h"
#include "link/protocol.h"

namespace {

// Answers every question "yes", notes every message box, opens and saves nothing.
class SoakPrompts : public vq::Prompts {
public:
    int messages = 0;
    void show(std::u16string_view text, std::u16string_view title, vq::MessageIcon) override {
        ++messages;
        std::fprintf(stderr, "vq-soak: message \"%s\" (%s)\n", vq::ToQString(text).toUtf8().constData(),
                     vq::ToQString(title).toUtf8().constData());
    }
    bool askYesNo(std::u16string_view, std::u16string_view, vq::MessageIcon) override { return true; }
    QString openFileName(QWidget*, const QString&, const QString&) override { return {}; }
    // The print run's PDF.
    QString saveFileName(QWidget*, const QString&, const QString&) override { return pdfPath; }
    QString pdfPath;
};

// Answers the modal windows as a user would, one step a tick: the settings dialog once read
// (the clock set from the PC and the update server listed first when `fullSettings`), the update
// dialog once listed, the print options window by its preview (closed) and then by printing. Each click is posted to the window's
// own event loop: a timer's tick that waited inside a window opened by the click would keep the
// timer from ticking again.
class WindowWatcher {
public:
    explicit WindowWatcher(SoakPrompts& prompts) : prompts_(prompts) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start(200);
    }
    bool fullSettings = false;
    int settingsClosed = 0, clockSet = 0, listings = 0, previews = 0, prints = 0, failures = 0;

private:
    void tick() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* update = qobject_cast<vq::UpdateDialog*>(modal)) {
            // Listed when the list is filled or its message was shown.
            if (update->versionCombo->count() > 0 || prompts_.messages > messagesAtUpdate_) {
                if (update->versionCombo->count() > 0) ++listings;
                else ++failures;
                update->reject();
            }
        } else if (auto* settings = qobject_cast<vq::SettingsDialog*>(modal)) {
            if (settings->Ready != 1) return;
            if (settings->ErrorCode != vq::SettingsError::None) {
                ++failures;  // the dialog reports it and closes itself
                return;
            }
            if (fullSettings && step_ == 0) {
                step_ = 1;
                // "Ustaw wg PC", the clock read back.
                QTimer::singleShot(0, settings, [this, settings] {
                    settings->onSetClock();
                    if (settings->ErrorCode == vq::SettingsError::None) ++clockSet;
                });
            } else if (fullSettings && step_ == 1) {
                step_ = 2;
                messagesAtUpdate_ = prompts_.messages;
                // The update dialog, answered above.
                QTimer::singleShot(0, settings, &vq::SettingsDialog::onCheckForUpdate);
            } else {
                step_ = 0;
                ++settingsClosed;
                settings->reject();
            }
        } else if (auto* preview = qobject_cast<vq::PrintPreview*>(modal)) {
            ++previews;
            preview->reject();
        } else if (auto* options = qobject_cast<vq::PrintOptionsDialog*>(modal)) {
            if (printing_) return;
            if (!previewed_) {
                // The preview first, closed above; then the print.
                previewed_ = true;
                QTimer::singleShot(0, options, &vq::PrintOptionsDialog::onPreview);
                return;
            }
            printing_ = true;
            QTimer::singleShot(0, options, [this, options] {
                options->onPrint();  // prints into the PDF and closes
                ++prints;
                printing_ = false;
                previewed_ = false;
                if (options->isVisible()) options->reject();
            });
        }
    }

    SoakPrompts& prompts_;
    QTimer timer_;
    int step_ = 0;
    int messagesAtUpdate_ = 0;
    bool printing_ = false;
    bool previewed_ = false;
};

using vq::screenshot::WaitUntil;

// VmRSS and VmHWM in kB from /proc/self/status.
std::string MemoryFigures() {
    std::ifstream status("/proc/self/status");
    std::string line, out;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0 || line.rfind("VmHWM:", 0) == 0) {
            std::string value = line.substr(6);
            value.erase(0, value.find_first_not_of(" \t"));
            out += (out.empty() ? "" : ", ") + line.substr(0, 5) + " " + value;
        }
    }
    return out;
}

int OpenDescriptors() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] != '.') ++count;
        }
        ::closedir(dir);
        --count;  // the one reading the folder
    }
    return count;
}

// What each open descriptor is, on standard error (to tell a leak from the toolkit's own files).
void ListDescriptors() {
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            char target[512] = {};
            const std::string link = std::string("/proc/self/fd/") + entry->d_name;
            const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
            std::fprintf(stderr, "vq-soak: fd %s -> %s\n", entry->d_name, n > 0 ? target : "?");
        }
        ::closedir(dir);
    }
}

void Report(const char* when, int rounds) {
    std::printf("soak %-12s rounds %3d  %s, open descriptors %d\n", when, rounds, MemoryFigures().c_str(),
                OpenDescriptors());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const double minutes = argc > 1 ? std::atof(argv[1]) : 0;
    const double roundMinutes = argc > 2 ? std::atof(argv[2]) : 3;
    if (minutes <= 0 || roundMinutes <= 0) {
        std::fprintf(stderr, "usage: vq-soak MINUTES [ROUND_MINUTES]\n");
        return 2;
    }

    SoakPrompts prompts;
    prompts.pdfPath = QDir::current().absoluteFilePath(QStringLiteral("soak.pdf"));
    WindowWatcher watcher(prompts);
    auto form = std::make_unique<MainWindow>(prompts);
    form->show();
    if (form->startupResult() != StartupResult::Ready) {
        std::fprintf(stderr, "vq-soak: the start-up failed\n");
        return 1;
    }
    // The supervisor connects and opens the settings dialog, which the watcher closes once read.
    if (!WaitUntil([&] { return watcher.settingsClosed > 0 && form->link.isOpen(); }, 30000)) {
        std::fprintf(stderr, "vq-soak: no VQ connected (is vq_devices naming the simulator?)\n");
        return 1;
    }
    watcher.fullSettings = true;
    form->print.printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    form->print.printer->setOutputFormat(QPrinter::PdfFormat);
    form->print.options.results = true;
    form->print.options.charts = true;
    Report("connected", 0);

    QElapsedTimer clock;
    clock.start();
    const qint64 endMs = static_cast<qint64>(minutes * 60000);
    const qint64 roundMs = static_cast<qint64>(roundMinutes * 60000);
    int rounds = 0, downloads = 0, failures = 0;
    while (clock.elapsed() < endMs && form->link.isOpen()) {
        // The memory count back (the slots stay in the VQ), then the download as the download
        // window runs it, then the window's delete command.
        int restored = 0;
        int storedCount = form->device.storedCount;
        vq::DownloadError downloadError = vq::DownloadError::None;
        std::atomic<bool> ran{false};
        // On the device session's worker, as every use of the link.
        form->session().runSequence([&](vq::Link& link, std::stop_token) {
            restored = vq::WriteDevice(link, vq::ComposeMemoryCountWrite(12));
            link.pause(500);
            const vq::DownloadOutcome out = vq::RunDownload(link, form->link.deviceName(), ".", storedCount);
            downloadError = out.errorCode;
            if (out.errorCode == vq::DownloadError::None && out.lengthOk) ++downloads;
            if (!out.fileName.empty()) std::remove(out.fileName.c_str());
        }, [&] { ran = true; });
        WaitUntil([&] { return ran.load() && form->linkSettled(); }, 600000);
        form->device.storedCount = storedCount;
        form->applyEnabledCommands();
        form->deleteMemoryAction->trigger();
        WaitUntil([&] { return form->linkSettled(); }, 60000);
        ++rounds;
        if (restored != 0 || downloadError != vq::DownloadError::None || form->device.storedCount != 0) {
            ++failures;
            std::fprintf(stderr, "vq-soak: round %d: count write %d, download: %s, count after delete %d\n", rounds,
                         restored, vq::DownloadErrorText(downloadError), form->device.storedCount);
        }

        // The settings dialog from its menu item: read, clock, update server, closed.
        const int closedBefore = watcher.settingsClosed, clockBefore = watcher.clockSet, listedBefore = watcher.listings;
        form->onDeviceSettings();
        const bool settingsRound = watcher.settingsClosed > closedBefore && watcher.clockSet > clockBefore &&
                                   watcher.listings > listedBefore;

        // A live measurement to its result, printed, and left.
        const int printsBefore = watcher.prints, previewsBefore = watcher.previews;
        form->onLivePreview();
        const bool measured = WaitUntil([&] { return form->set.count == 1 && form->set.records[0].number > 1000; }, 30000);
        if (measured) form->onPrint();
        QFile pdf(prompts.pdfPath);
        const bool printed = measured && watcher.previews > previewsBefore && watcher.prints > printsBefore &&
                             pdf.exists() && pdf.size() > 0;
        pdf.remove();
        form->onCloseResults();  // "Wyjście"

        if (!settingsRound || !printed) {
            ++failures;
            std::fprintf(stderr, "vq-soak: round %d: settings %s, live result and PDF %s\n", rounds,
                         settingsRound ? "ok" : "FAILED", printed ? "ok" : "FAILED");
        }
        if (rounds == 1) Report("first round", rounds);
        WaitUntil([&] { return clock.elapsed() >= std::min<qint64>(endMs, rounds * roundMs) || !form->link.isOpen(); },
                  static_cast<int>(roundMs + 1000));
    }
    const bool connected = form->link.isOpen();
    Report("end", rounds);
    if (std::getenv("VQ_SOAK_LIST_FDS")) ListDescriptors();
    std::printf("soak: %d rounds, %d whole downloads, %d clock settings, %d listings, %d previews, %d PDFs, "
                "%d failed rounds, %d failed windows, %d message boxes, link %s after %.1f min\n",
                rounds, downloads, watcher.clockSet, watcher.listings, watcher.previews, watcher.prints, failures,
                watcher.failures, prompts.messages, connected ? "still open" : "LOST", static_cast<double>(clock.elapsed()) / 60000.0);
    form->close();
    return connected && failures == 0 && watcher.failures == 0 ? 0 : 1;
}
