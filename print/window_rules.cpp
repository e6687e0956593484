// Preview button placement, whole-page size and the wheel flags.
#include "print/window_rules.h"

namespace vq {

// Computes window positions and sizes from plain numbers, and gates wheel notifications through
// flags that the caller keeps.
ButtonPlace PreviewButtonPlace(int printerLeft, int printerWidth, int captionLength) {
    const int printerRight = printerLeft + printerWidth;
    if (captionLength < 11) return {printerRight + 33, printerWidth};
    return {printerRight + 2, printerWidth + 62};
}

// Integer division rounds the width down: screen 1024 and bar 41 give 933 high, 666 wide.
WholePageSize WholePageViewSize(int screenHeight, int toolBarHeight) {
    const int height = screenHeight - toolBarHeight - 10 - 40;
    return {height * 1000 / 1400, height};
}

bool WheelActs(WheelFlags& flags, bool down) {
    bool& flag = down ? flags.down : flags.up;
    flag = !flag;
    return flag;
}

}  // namespace vq
