// Drawing the results table's text on its 8-pixel pitch.
#include "app/grid_text.h"

#include <QPainter>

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

void DrawRowItems(QPainter& painter, int left, int top, const std::vector<RowItem>& items) {
    const QColor black(0, 0, 0);
    const QColor red(255, 0, 0);
    for (const RowItem& item : items)
        DrawGridText(painter, left + item.x, top + (item.line == 1 ? 1 : 15), item.text, item.red ? red : black);
}

}  // namespace vq
