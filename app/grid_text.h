// Text in the results table is laid out on an 8-pixel character pitch: every character is
// placed at its own x, so the columns line up whatever the monospace font's own advance.
#pragma once

#include <QColor>

class QPalette;

#include <string_view>
#include <vector>

#include "measure/result_rows.h"

class QPainter;

namespace vq {

inline constexpr int kGridCharWidth = 8;
// From a line's top (y) to its baseline: the ascent of the table's 13-pixel face, so both lines
// of a 30-pixel row, at top + 1 and top + 15, keep their glyphs inside the row.
inline constexpr int kGridTextAscent = 11;

void DrawGridText(QPainter& painter, int x, int y, std::u16string_view text, const QColor& colour);

// The table's text colours, each readable (4.5 : 1) on what it is drawn on, taken from the palette
// where it has them: a dark desktop gets light text. The selected row keeps its yellow with
// black text; failing values are red (dark red on a light background, light red on a dark one).
struct GridColours {
    QColor normalBackground;  // result rows
    QColor fixedBackground;   // the head, the criteria row and the first column
    QColor text;
    QColor headText;
    QColor criteria;  // purple, lightened on a dark background
    QColor failing;
    QColor selectedBackground;
    QColor selectedText;
    QColor selectedFailing;
};
GridColours GridColoursOf(const QPalette& palette);

// The two lines of a result row: line 1 at top + 1, line 2 at top + 15. A failing item is drawn in
// the failing colour and underlined, so it is marked without telling colours apart.
void DrawRowItems(QPainter& painter, int left, int top, const std::vector<RowItem>& items, const QColor& text,
                  const QColor& failing);

}  // namespace vq
