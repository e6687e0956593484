// A canvas that keeps every call, so the tests read what a page holds where and in which style.
#pragma once

#include <string>
#include <vector>

#include "print/canvas.h"

namespace vq::test {

struct DrawnText {
    int x = 0, y = 0;
    std::u16string text;
    CanvasFont font;
};

struct DrawnLine {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool dotted = false;
};

struct DrawnCopy {
    CanvasRect from, to;
};

class RecordingCanvas : public Canvas {
public:
    std::vector<CanvasRect> fills;
    std::vector<DrawnText> texts;
    std::vector<DrawnLine> lines;
    std::vector<DrawnCopy> copies;

    void fillRect(const CanvasRect& rect) override { fills.push_back(rect); }
    void setFont(const CanvasFont& font) override { font_ = font; }
    void drawText(int x, int y, std::u16string_view text) override { texts.push_back({x, y, std::u16string(text), font_}); }
    void drawLine(int x1, int y1, int x2, int y2, bool dotted) override { lines.push_back({x1, y1, x2, y2, dotted}); }
    void stretchCopy(const CanvasImage&, const CanvasRect& from, const CanvasRect& to) override {
        copies.push_back({from, to});
    }

    // The texts drawn at height y, left to right as drawn.
    std::vector<DrawnText> at(int y) const {
        std::vector<DrawnText> out;
        for (const DrawnText& t : texts)
            if (t.y == y) out.push_back(t);
        return out;
    }
    const DrawnText* find(std::u16string_view text) const {
        for (const DrawnText& t : texts)
            if (t.text == text) return &t;
        return nullptr;
    }

private:
    CanvasFont font_;
};

// A chart image of the main window's size; only its size matters to the composition.
class FakeChartImage : public CanvasImage {
public:
    int width() const override { return 2000; }
    int height() const override { return 260; }
};

}  // namespace vq::test
