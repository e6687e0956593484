// Text in the results table is laid out on an 8-pixel character pitch: every character is
// placed at its own x, so the columns line up whatever the monospace font's own advance.
#pragma once

#include <QColor>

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

// The two lines of a result row: line 1 at top + 1, line 2 at top + 15; red items in RGB 255, 0, 0.
void DrawRowItems(QPainter& painter, int left, int top, const std::vector<RowItem>& items);

}  // namespace vq
