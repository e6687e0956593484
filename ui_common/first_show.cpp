// Once at the first show of a window: now, or behind the show event.
#include "ui_common/first_show.h"

#include <QTimer>

namespace vq {

bool FirstShow::take() {
    if (done_) return false;
    done_ = true;
    return true;
}

void FirstShow::run(const std::function<void()>& work) {
    if (take()) work();
}

void FirstShow::runAfterShown(QObject& window, std::function<void()> work) {
    if (take()) QTimer::singleShot(0, &window, std::move(work));
}

}  // namespace vq
