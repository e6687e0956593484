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
    bool ratingWord = false;  // the rating word of line 1 (the printout styles it apart)
};

// Where the items of a result's lines stand and how wide their numbers are: the grid's layout
// in pixels of its 8-pixel pitch, or a page's (printing and its preview) in the page's pixels.
struct RowLayout {
    int x[13];          // number, word, channel, V, R, L, A, B, C, D, A+B, C+D, time stamp
    int vacuumWidth;    // whole-part widths of "%Nd.%1d"
    int rateWidth;
    int limpingWidth;
    int phaseWidth;
    int dayWidth;       // "%Nd-%02d-%4d %2d:%02d"
};

RowLayout GridRowLayout();

// A tenths value as "%Nd.%1d"; negative values carry the minus sign inside the N + 2 characters.
std::string FormatTenths(int value, int width);

// The two lines of one result. goodWord and wrongWord are the looked-up captions; they pass
// through the printf formatter with no arguments here.
std::vector<RowItem> ResultRowItems(const MeasurementRecord& record, const WorkingValues& wv,
                                    bool ratingSwitch, std::u16string_view goodWord,
                                    std::u16string_view wrongWord);
std::vector<RowItem> ResultRowItems(const MeasurementRecord& record, const WorkingValues& wv,
                                    bool ratingSwitch, std::u16string_view goodWord,
                                    std::u16string_view wrongWord, const RowLayout& layout);

// Row 1 of the table: the caption and the working values, aligned with the value columns.
std::u16string CriteriaRowText(std::u16string_view caption, const WorkingValues& wv);

// One field of the table head or the criteria row: a run of characters without a blank.
struct PlacedField {
    int x = 0;  // offset from the row's left edge
    std::u16string text;
};

// The head and the criteria row are written on the grid's character columns: each title ends
// where its values end there. On another layout (a page) each field keeps its distance, in
// characters of `pitch` pixels, to the end of the first value column that ends at or after it,
// so it stands over its values wherever the layout puts them. On the grid's own layout with its
// 8-pixel pitch every field stays at its character's place.
std::vector<PlacedField> PlaceTableFields(std::u16string_view text, const RowLayout& layout, int pitch);

// The items of a row as one text for a screen reader: line 1, then line 2, each item trimmed
// and the items separated by ", " (a value out of its limits followed by " !").
std::u16string SpokenRowText(const std::vector<RowItem>& items);

}  // namespace vq
