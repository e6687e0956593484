// vq-soak: the main window as vq-service runs it, in the current folder, left connected to a VQ
// for a long time: the supervisor's link check every second, and every few minutes a download of
// the VQ's memory into a new set file and the emptying of the memory through the window's own
// command (its question answered "yes"). Before each download the memory count is written back,
// so that every download has results to fetch. It prints the process's memory and open file
// descriptors after connecting, after the first round and at the end. For scripts/soak; it checks
// nothing a test would.
//
//   vq-soak MINUTES [ROUND_MINUTES]
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "admin/download.h"
#include "ui_common/link_sequence.h"
#include "ui_common/prompts.h"
#include "app/screenshot/screenshot_support.h"
#include "app/tform1.h"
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
    QString saveFileName(QWidget*, const QString&, const QString&) override { return {}; }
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
    auto form = std::make_unique<TForm1>(prompts);
    form->show();
    if (form->startupResult() != StartupResult::Ready) {
        std::fprintf(stderr, "vq-soak: the start-up failed\n");
        return 1;
    }
    if (!WaitUntil([&] { return form->supervisor().firstTickDone() && form->link.isOpen(); }, 30000)) {
        std::fprintf(stderr, "vq-soak: no VQ connected (is vq_devices naming the simulator?)\n");
        return 1;
    }
    Report("connected", 0);

    QElapsedTimer clock;
    clock.start();
    const qint64 endMs = static_cast<qint64>(minutes * 60000);
    const qint64 roundMs = static_cast<qint64>(roundMinutes * 60000);
    int rounds = 0, downloads = 0, failures = 0;
    while (clock.elapsed() < endMs && form->link.isOpen()) {
        // The memory count back (the slots stay in the VQ), then the download as the download
        // window runs it, then the window's delete command.
        int restored = 0, downloadError = 0;
        vq::RunLinkSequence(form->supervisor(), [&] {
            restored = vq::WriteDevice(form->link, vq::ComposeMemoryCountWrite(12));
            form->link.pause(500);
            const vq::DownloadOutcome out =
                vq::RunDownload(form->link, form->link.deviceName(), ".", form->device.storedCount);
            downloadError = out.errorCode;
            if (out.errorCode == vq::kDownloadOk && out.lengthOk) ++downloads;
            if (!out.fileName.empty()) std::remove(out.fileName.c_str());
        });
        // The menu items that need stored results follow the count, as after the window's download.
        form->skasuj1->setEnabled(form->device.storedCount != 0);
        form->skasuj1->trigger();
        ++rounds;
        if (restored != 0 || downloadError != 0 || form->device.storedCount != 0) {
            ++failures;
            std::fprintf(stderr, "vq-soak: round %d: count write %d, download error %d, count after delete %d\n",
                         rounds, restored, downloadError, form->device.storedCount);
        }
        if (rounds == 1) Report("first round", rounds);
        WaitUntil([&] { return clock.elapsed() >= std::min<qint64>(endMs, rounds * roundMs) || !form->link.isOpen(); },
                  static_cast<int>(roundMs + 1000));
    }
    const bool connected = form->link.isOpen();
    Report("end", rounds);
    std::printf("soak: %d rounds, %d whole downloads, %d failed rounds, %d message boxes, link %s after %.1f min\n",
                rounds, downloads, failures, prompts.messages, connected ? "still open" : "LOST",
                static_cast<double>(clock.elapsed()) / 60000.0);
    form->close();
    return connected && failures == 0 ? 0 : 1;
}
