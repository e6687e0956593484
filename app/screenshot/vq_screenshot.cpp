// vq-screenshot: opens the main window in the current folder as vq-service does, lets the start-up
// run to local work, opens a set file and saves a picture of the window. For looking at the
// window without a person at the screen; it checks nothing.
//
//   vq-screenshot OUTPUT.png SET.meas [--rate] [--maximized] [--whole-screen]
//   vq-screenshot OUTPUT.png --dialog settings|download|printer
//
// --rate checks the rating switch before the picture is taken. --maximized maximises the window
// (a window manager must run), --whole-screen pictures the whole screen instead of the window. --dialog waits for the supervisor
// to connect to the VQ of ./vq_devices and open the settings dialog, then pictures that dialog,
// the download window opened from it (while it downloads) or the printer address window.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include "admin/ui/printer_address_dialog.h"
#include "admin/ui/settings_dialog.h"
#include "admin/ui/download_window.h"
#include "ui_common/prompts.h"
#include "app/screenshot/screenshot_support.h"
#include "app/main_window.h"

using vq::screenshot::ScreenshotPrompts;
using vq::screenshot::Settle;
using vq::screenshot::WaitUntil;

namespace {

bool SavePicture(QWidget& widget, const QString& output) {
    if (!widget.grab().save(output, "PNG")) {
        std::fprintf(stderr, "vq-screenshot: cannot write %s\n", output.toLocal8Bit().constData());
        return false;
    }
    std::fprintf(stderr, "vq-screenshot: title \"%s\"\n", widget.windowTitle().toUtf8().constData());
    std::printf("%s\n", output.toLocal8Bit().constData());
    return true;
}

// Pictures one of the administration windows; the modal windows run inside the supervisor's
// tick, so a polling timer does the work and the program ends from inside them.
int DialogPicture(MainWindow& form, const QString& output, const std::string& which) {
    bool clicked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto finish = [&](QWidget& widget) {
            Settle(300);
            std::fflush(stdout);
            std::_Exit(SavePicture(widget, output) ? 0 : 1);
        };
        if (auto* settings = qobject_cast<vq::SettingsDialog*>(modal)) {
            if (settings->Ready != 1 || !settings->devicePanel->isVisible() || clicked) return;
            if (which == "settings") finish(*settings);
            clicked = true;
            if (which == "download") QTimer::singleShot(0, settings, &vq::SettingsDialog::onSendToPc);
            if (which == "printer") QTimer::singleShot(0, settings, &vq::SettingsDialog::onPrinterSettings);
        } else if (auto* download = qobject_cast<vq::DownloadWindow*>(modal)) {
            if (download->progressBar->value() >= 10) finish(*download);
        } else if (auto* printer = qobject_cast<vq::PrinterAddressDialog*>(modal)) {
            finish(*printer);
        }
    });
    poll.start(50);
    WaitUntil([] { return false; }, 30000);
    std::fprintf(stderr, "vq-screenshot: the %s window did not come up\n", which.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: vq-screenshot OUTPUT.png SET.meas [--rate] [--maximized] [--whole-screen]\n"
                             "       vq-screenshot OUTPUT.png --dialog settings|download|printer\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    if (std::string(argv[2]) == "--dialog" && argc > 3) {
        ScreenshotPrompts prompts(QString{});
        auto form = std::make_unique<MainWindow>(prompts);
        form->show();
        if (form->startupResult() != StartupResult::Ready) return 1;
        return DialogPicture(*form, output, argv[3]);
    }
    const QString setPath = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    bool rate = false, maximized = false, wholeScreen = false;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        rate = rate || a == "--rate";
        maximized = maximized || a == "--maximized";
        wholeScreen = wholeScreen || a == "--whole-screen";
    }

    ScreenshotPrompts prompts(setPath);
    auto form = std::make_unique<MainWindow>(prompts);
    if (maximized) form->showMaximized();
    else form->show();
    if (form->startupResult() != StartupResult::Ready) {
        std::fprintf(stderr, "vq-screenshot: the start-up failed\n");
        return 1;
    }

    // Without a vq_devices the first supervisor tick, about three seconds in, ends in local work.
    if (!WaitUntil([&] { return form->pcMenu->menuAction()->isEnabled(); }, 15000)) {
        std::fprintf(stderr, "vq-screenshot: the program did not reach local work\n");
        return 1;
    }
    Settle(200);

    if (rate) form->ratingSwitchBox->setChecked(true);
    form->openSetAction->trigger();
    if (rate) form->onRatingSwitched();
    Settle(500);

    std::fprintf(stderr, "vq-screenshot: window %dx%d, screen %dx%d at scale %.2f\n", form->width(), form->height(),
                 form->screen()->geometry().width(), form->screen()->geometry().height(),
                 form->devicePixelRatioF());
    const QPixmap picture = wholeScreen ? form->screen()->grabWindow(0) : form->grab();
    if (!picture.save(output, "PNG")) {
        std::fprintf(stderr, "vq-screenshot: cannot write %s\n", output.toLocal8Bit().constData());
        return 1;
    }
    std::printf("%s\n", output.toLocal8Bit().constData());
    form->close();
    return 0;
}
