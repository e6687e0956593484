// vq-live-screenshot: runs the main window in the current folder as vq-service does, lets the
// supervisor connect to the VQ named in vq_devices (the simulator), starts "podgląd pulsometru"
// and saves pictures of the window while the curves grow, while they scroll, with the result
// row, and after "Wyjście". For looking at the preview without a person at the screen.
//
//   vq-live-screenshot OUTPUT_PREFIX     (against vq-sim --samples 600, so the strip scrolls)
//
// writes OUTPUT_PREFIX-growing.png, -scrolling.png, -result.png and -exit.png.
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QThread>

#include <cstdio>
#include <functional>
#include <memory>

#include "ui_common/prompts.h"
#include "app/screenshot/screenshot_support.h"
#include "app/main_window.h"
#include "live/live_preview.h"

namespace {

using vq::screenshot::WaitUntil;

bool Save(MainWindow& form, const QString& prefix, const char* name) {
    const QString path = prefix + QStringLiteral("-") + QString::fromLatin1(name) + QStringLiteral(".png");
    if (!form.grab().save(path, "PNG")) {
        std::fprintf(stderr, "vq-live-screenshot: cannot write %s\n", path.toLocal8Bit().constData());
        return false;
    }
    std::printf("%s\n", path.toLocal8Bit().constData());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: vq-live-screenshot OUTPUT_PREFIX\n");
        return 2;
    }
    const QString prefix = QString::fromLocal8Bit(argv[1]);
    vq::screenshot::ScreenshotPrompts prompts{QString()};
    auto form = std::make_unique<MainWindow>(prompts);
    // Nobody is there to close the settings dialog that follows the connection.
    form->openDeviceSettings = nullptr;
    form->show();
    if (form->startupResult() != StartupResult::Ready) return 1;
    if (!WaitUntil([&] { return form->device.connected == 1 && form->livePreviewAction->isEnabled(); }, 15000)) {
        std::fprintf(stderr, "vq-live-screenshot: no VQ connected\n");
        return 1;
    }
    form->livePreviewAction->trigger();
    auto drawn = [&] { return form->livePreview() ? form->livePreview()->samplesDrawn() : 0L; };
    bool ok = WaitUntil([&] { return drawn() >= 150; }, 20000) && Save(*form, prefix, "growing");
    ok = ok && WaitUntil([&] { return drawn() >= 400; }, 40000) && Save(*form, prefix, "scrolling");
    ok = ok && WaitUntil([&] { return form->set.count == 1; }, 60000) && Save(*form, prefix, "result");
    if (ok) {
        form->exitButton->click();
        vq::screenshot::Settle(300);
        ok = Save(*form, prefix, "exit");
    }
    form->close();
    return ok ? 0 : 1;
}
