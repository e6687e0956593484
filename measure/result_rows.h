// The text of the results table, as items at pixel offsets, so it is tested without pixels and
// shared by the grid, the command line and printing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "measure/record.h"

namespace vq {

struct RowItem {
    int line = 1;         // 1: y = T + 1, 2: y = T + 15
    int x = 0;            // offset from the cell's left edge, a multiple of 8
    std::u16string text;
    bool red = false;     // already false when the rating switch is off
};

// A tenths value as "%Nd.%1d"; negative values carry the minus sign inside the N + 2 characters.
std::string FormatTenths(int value, int width);

// The two lines of one result. goodWord and wrongWord are the looked-up captions; they pass
// through the printf formatter with no arguments here.
std::vector<RowItem> ResultRowItems(const MeasurementRecord& record, const WorkingValues& wv,
                                    bool ratingSwitch, std::u16string_view goodWord,
                                    std::u16string_view wrongWord);

// Row 1 of the table: the caption and the working values, aligned with the value columns.
std::u16string CriteriaRowText(std::u16string_view caption, const WorkingValues& wv);

}  // namespace vq
