// Drawing the results table's text on its 8-pixel pitch.
#include "app/grid_text.h"

#include <QPainter>
#include <QPalette>

#include "ui_common/readable_colour.h"

namespace vq {

void DrawGridText(QPainter& painter, int x, int y, std::u16string_view text, const QColor& colour) {
    painter.setPen(colour);
    // The baseline stands where the 13-pixel face puts it, whatever face stands in for it: a
    // taller stand-in set by its own top would push the second line onto the row's grid line.
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char16_t c = text[k];
        if (c == u' ') continue;
        painter.drawText(QPointF(x + static_cast<int>(k) * kGridCharWidth, y + kGridTextAscent), QString(QChar(c)));
    }
}

GridColours GridColoursOf(const QPalette& palette) {
    GridColours c;
    c.normalBackground = palette.color(QPalette::Base);
    c.fixedBackground = palette.color(QPalette::Button);
    c.text = ReadableOn(palette.color(QPalette::Text), c.normalBackground);
    c.headText = ReadableOn(palette.color(QPalette::ButtonText), c.fixedBackground);
    c.criteria = ReadableOn(QColor(128, 0, 128), c.fixedBackground);
    // Pure red reaches only 4 : 1 on white: from there towards black on a light background, and
    // from a light red on a dark one.
    const bool darkBase = RelativeLuminance(c.normalBackground) < 0.18;
    c.failing = ReadableOn(darkBase ? QColor(255, 110, 110) : QColor(255, 0, 0), c.normalBackground);
    c.selectedBackground = QColor(255, 255, 0);
    c.selectedText = QColor(0, 0, 0);
    c.selectedFailing = ReadableOn(QColor(255, 0, 0), c.selectedBackground);
    return c;
}

void DrawRowItems(QPainter& painter, int left, int top, const std::vector<RowItem>& items, const QColor& text,
                  const QColor& failing) {
    for (const RowItem& item : items) {
        const int y = top + (item.line == 1 ? 1 : 15);
        const int x = left + item.x;
        DrawGridText(painter, x, y, item.text, item.red ? failing : text);
        if (!item.red) continue;
        // The underline spans the item's printed characters, one pixel below the baseline.
        std::size_t first = 0;
        while (first < item.text.size() && item.text[first] == u' ') ++first;
        if (first == item.text.size()) continue;
        const int from = x + static_cast<int>(first) * kGridCharWidth;
        const int to = x + static_cast<int>(item.text.size()) * kGridCharWidth - 1;
        painter.fillRect(QRect(from, y + kGridTextAscent + 1, to - from + 1, 1), failing);
    }
}

}  // namespace vq
