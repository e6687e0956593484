// The rules of the print options and preview windows that need no window: where the preview
// button goes, how big the whole-page view is, and the mouse-wheel flags.
#pragma once

namespace vq {

struct ButtonPlace {
    int left = 0;
    int width = 0;
};

// The print window's preview button after captioning: a short caption (fewer than 11
// characters) stands 33 pixels right of the printer button and is as wide; a longer one 2
// pixels right of it and 62 pixels wider.
ButtonPlace PreviewButtonPlace(int printerLeft, int printerWidth, int captionLength);

struct WholePageSize {
    int width = 0;
    int height = 0;
};

// The whole-page view: screen height - tool bar - 10 - 40 high, 1000:1400 wide.
WholePageSize WholePageViewSize(int screenHeight, int toolBarHeight);

// One flag a wheel direction, both clear at program start and kept between openings of the
// preview: a notification in a direction whose flag is set only clears it, one whose flag is
// clear sets it and acts. So the first, third, fifth ... notification of a direction acts.
struct WheelFlags {
    bool down = false;
    bool up = false;
};
bool WheelActs(WheelFlags& flags, bool down);

}  // namespace vq
