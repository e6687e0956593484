// The work a window does once, when it is first shown (its activation): one FirstShow a window
// holds the flag that it ran, and the window's showEvent calls it after its base class's.
#pragma once

#include <functional>

class QObject;

namespace vq {

class FirstShow {
public:
    // Runs `work` now, inside the first show event: before the window's first paint, and before
    // show() returns to its caller. Later show events (after a hide, a restore) do nothing.
    void run(const std::function<void()>& work);
    // Runs `work` once the first show event has been handled, from `window`'s event loop: the
    // window is on the screen and paints while the work (a VQ read, a listing) goes on. Dropped
    // when `window` is gone first.
    void runAfterShown(QObject& window, std::function<void()> work);
    // The first show has come (its work ran or is queued).
    bool done() const { return done_; }

private:
    // True only the first time.
    bool take();

    bool done_ = false;
};

}  // namespace vq
