// The unattended start of --check-start.
#include "app/check_start.h"

#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

#include "app/main_window.h"

namespace vq {
namespace {

// Prints to stderr, which leaves stdout to the one result line of ReportStartAndQuit; CR LF pairs
// in the text become spaces.
void printBox(const char* kind, std::u16string_view text, std::u16string_view title) {
    std::fprintf(stderr, "vq-service: %s \"%s\": %s\n", kind, qPrintable(ToQString(title)),
                 qPrintable(ToQString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
}

}  // namespace

void PrintedPrompts::show(std::u16string_view text, std::u16string_view title, MessageIcon) {
    printBox("message", text, title);
}

// Returns No at once, so a question can't hold up a start that nobody attends.
bool PrintedPrompts::askYesNo(std::u16string_view text, std::u16string_view title, MessageIcon) {
    printBox("question (answered No)", text, title);
    return false;
}

// An empty name is what a cancelled Qt file dialog gives too.
QString PrintedPrompts::openFileName(QWidget*, const QString&, const QString&) { return {}; }
QString PrintedPrompts::saveFileName(QWidget*, const QString&, const QString&) { return {}; }

void ReportStartAndQuit(MainWindow& window, int limitMs) {
    auto* poll = new QTimer(&window);
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(poll, &QTimer::timeout, &window, [&window, poll, clock, limitMs] {
        const bool withVq = window.device.connected == 1;
        const bool cameUp = window.supervisor().firstTickDone() && (withVq || !window.supervisorTimer->isActive());
        if (!cameUp && clock->elapsed() <= limitMs) return;
        if (cameUp) {
            std::printf("%s: %s\n", withVq ? "with the VQ" : "local work", qPrintable(window.windowTitle()));
        } else {
            std::printf("vq-service: did not come up within %d ms\n", limitMs);
        }
        std::fflush(stdout);
        poll->stop();
        delete clock;
        window.close();
        emit window.programEndRequested(cameUp ? 0 : 1);
    });
    poll->start(100);
}

}  // namespace vq
