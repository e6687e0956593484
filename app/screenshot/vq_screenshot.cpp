// vq-screenshot: opens the main window in the current folder as vq-service does, lets the start-up
// run to local work, opens a set file and saves a picture of the window. For looking at the
// window without a person at the screen; it checks nothing.
//
//   vq-screenshot OUTPUT.png SET.meas [--rate]
//
// --rate checks the rating switch before the picture is taken.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QPixmap>
#include <QThread>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "app/prompts.h"
#include "app/screenshot/screenshot_support.h"
#include "app/tform1.h"

using vq::screenshot::ScreenshotPrompts;
using vq::screenshot::Settle;
using vq::screenshot::WaitUntil;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: vq-screenshot OUTPUT.png SET.meas [--rate]\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    const QString setPath = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    const bool rate = argc > 3 && std::string(argv[3]) == "--rate";

    ScreenshotPrompts prompts(setPath);
    auto form = std::make_unique<TForm1>(prompts);
    form->show();
    if (form->startupResult() != StartupResult::Ready) {
        std::fprintf(stderr, "vq-screenshot: the start-up failed\n");
        return 1;
    }

    // Without a vq_devices the first supervisor tick, about three seconds in, ends in local work.
    if (!WaitUntil([&] { return form->PC->menuAction()->isEnabled(); }, 15000)) {
        std::fprintf(stderr, "vq-screenshot: the program did not reach local work\n");
        return 1;
    }
    Settle(200);

    if (rate) form->CheckBox4->setChecked(true);
    form->wczytaj1->trigger();
    if (rate) form->CheckBox4Click();
    Settle(500);

    const QPixmap picture = form->grab();
    if (!picture.save(output, "PNG")) {
        std::fprintf(stderr, "vq-screenshot: cannot write %s\n", output.toLocal8Bit().constData());
        return 1;
    }
    std::printf("%s\n", output.toLocal8Bit().constData());
    form->close();
    return 0;
}
