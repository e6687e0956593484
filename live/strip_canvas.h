// The drawing seam of the live chart strip: the window implements it on its chart image, tests
// record what is drawn. Coordinates are the image's own (2000 x 260), whatever its pixel density.
#pragma once

#include <cstdint>

namespace vq {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb kChannel1Colour{0, 128, 0};  // green
inline constexpr Rgb kChannel2Colour{0, 0, 255};  // blue

class StripCanvas {
public:
    virtual ~StripCanvas() = default;
    // The whole image white: the flood fill from (0, 0) up to RGB 255, 251, 240, a colour no
    // curve uses, so every pixel is reached.
    virtual void clear() = 0;
    // White over the columns [left, right); the lines drawn until endBand() are clipped to them.
    virtual void beginBand(int left, int right) = 0;
    virtual void endBand() = 0;
    // A straight line, pen width 1, both ends included.
    virtual void line(int x0, int y0, int x1, int y1, Rgb colour) = 0;
    // The strip's horizontal scroll position: to the left end, or `pixels` further right.
    virtual void scrollToStart() = 0;
    virtual void scrollRight(int pixels) = 0;
    // The drawing of one drawer tick is complete and may be shown.
    virtual void show() {}
};

}  // namespace vq
