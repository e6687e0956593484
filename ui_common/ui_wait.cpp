/*
 * A single-shot timer ends a nested event loop, which holds the caller meanwhile.
 */
#include "ui_common/ui_wait.h"

#include <QEventLoop>
#include <QTimer>

namespace vq {

void WaitLettingTimersTick(int milliseconds) {
    if (milliseconds <= 0) return;
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace vq
