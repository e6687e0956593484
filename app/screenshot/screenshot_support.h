// Shared by the picture programs: prompts that answer the open dialog with a set file without
// waiting for anyone, and waiting on the event loop.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <functional>

#include "ui_common/prompts.h"

namespace vq::screenshot {

// Answers the open dialog with the set file and notes the message boxes on standard error.
class ScreenshotPrompts : public Prompts {
public:
    explicit ScreenshotPrompts(QString setPath) : setPath_(std::move(setPath)) {}

    int messages = 0;

    void show(std::u16string_view text, std::u16string_view title, MessageIcon) override {
        ++messages;
        std::fprintf(stderr, "message \"%s\" (%s)\n", ToQString(text).toUtf8().constData(),
                     ToQString(title).toUtf8().constData());
    }
    bool askYesNo(std::u16string_view text, std::u16string_view title, MessageIcon icon) override {
        show(text, title, icon);
        return false;
    }
    QString openFileName(QWidget*, const QString&, const QString&) override { return setPath_; }
    QString saveFileName(QWidget*, const QString&, const QString&) override { return {}; }

private:
    QString setPath_;
};

// Processes events until `done` or `limitMs` passed; returns done().
inline bool WaitUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

inline void Settle(int ms) {
    WaitUntil([] { return false; }, ms);
}

}  // namespace vq::screenshot
