// The drawing surface of a printed or previewed page: the few operations the page composition
// uses, so the composition stays plain C++ and a test can record what it draws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vq {

inline constexpr uint32_t kCanvasBlack = 0x000000;
inline constexpr uint32_t kCanvasRed = 0xFF0000;  // red 255, green 0, blue 0

struct CanvasFont {
    std::string face = "Lucida Console";
    int pointSize = 7;
    int pitch = 0;  // every character advances this many pixels (0: the font's own advance)
    uint32_t colour = kCanvasBlack;
    bool bold = false;
    bool underline = false;
    bool operator==(const CanvasFont&) const = default;
};

struct CanvasRect {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom are exclusive
    bool operator==(const CanvasRect&) const = default;
};

// An image a canvas can copy from; the canvas that draws knows its real type.
class CanvasImage {
public:
    virtual ~CanvasImage() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
};

class Canvas {
public:
    virtual ~Canvas() = default;
    // Fills with the background brush (white).
    virtual void fillRect(const CanvasRect& rect) = 0;
    virtual void setFont(const CanvasFont& font) = 0;
    // y is the top of the text.
    virtual void drawText(int x, int y, std::u16string_view text) = 0;
    // A one-pixel black line, solid or dotted.
    virtual void drawLine(int x1, int y1, int x2, int y2, bool dotted) = 0;
    // Copies `from` of the image into `to`, stretched, pixels as they are.
    virtual void stretchCopy(const CanvasImage& image, const CanvasRect& from, const CanvasRect& to) = 0;
};

}  // namespace vq
