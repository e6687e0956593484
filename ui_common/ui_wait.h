// Waiting inside a window's handler while the program's timers keep running.
#pragma once

namespace vq {

// Runs a local event loop for `milliseconds` (nothing for zero or less), so timers tick meanwhile.
void WaitLettingTimersTick(int milliseconds);

}  // namespace vq
