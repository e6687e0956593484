// Geometry and marks of the results table.
#include "app/grid_rules.h"

#include <algorithm>
#include <cstdio>

namespace vq {

// Works out the table's place and marks from plain numbers and the set, touching no widget. The
// row limit feeds the geometry functions; the change FittedRowChange returns is handed to
// FittedGridGeometry, which starts from the normal geometry and corrects it. The functions that
// write marks first bring the mark list to the set's count.
int VisibleRowLimit(int screenHeight) { return screenHeight < 800 ? 6 : 9; }

GridGeometry NormalGridGeometry(int rowHeight, int count, int limit, int stripTop, int stripHeight) {
    const int n = std::min(count, limit);
    return {stripTop + stripHeight + 10, rowHeight * (kGridFixedRows + n) + 15};
}

GridGeometry ExpandedGridGeometry(int rowHeight, int count, int limit, int stripTop, int stripHeight) {
    const GridGeometry normal = NormalGridGeometry(rowHeight, count, limit, stripTop, stripHeight);
    // With rows of 30, count 20 and limit 9, e is 270: the top rises 280 from its normal place and
    // the height grows from 345 to 625, so the bottom stays.
    const int e = rowHeight * std::min(count - limit, 9);
    return {stripTop + stripHeight - e, normal.height + e + 10};
}

ExpandState InitialExpandState(int count, int limit) {
    return count > limit ? ExpandState::Collapsed : ExpandState::NotExpandable;
}

int FittedRowChange(int count, int limit, int available, int defaultHeight, int bottomAtLimit, int pitch) {
    const int shown = std::clamp(count, 0, limit);
    if (pitch <= 0) return 0;
    if (available < bottomAtLimit) {
        const int giveUp = (bottomAtLimit - available + pitch - 1) / pitch;
        const int kept = std::max(std::min(shown, 2), shown - giveUp);
        return kept - limit;
    }
    if (available <= defaultHeight) return 0;
    // Taller than the default: every whole row pitch below the panel with its full limit of rows,
    // also rows the set has no results for.
    const int bottomAtFullLimit = bottomAtLimit + (limit - shown) * (pitch - 1);
    const int room = available - bottomAtFullLimit;
    return room < pitch ? 0 : room / pitch;
}

GridGeometry FittedGridGeometry(int rowHeight, int count, int limit, int rowChange, bool expanded, int stripTop,
                                int stripHeight) {
    const int fitted = limit + rowChange;
    GridGeometry g;
    if (rowChange > 0) {
        // Gained rows: the table takes them whole, with results or without.
        g = NormalGridGeometry(rowHeight, limit, limit, stripTop, stripHeight);
        g.height += rowChange * (rowHeight + 1);
    } else {
        g = NormalGridGeometry(rowHeight, count, limit, stripTop, stripHeight);
        const int shown = std::min(std::max(count, 0), limit);
        g.height += (std::min(std::max(count, 0), fitted) - shown) * (rowHeight + 1);
    }
    if (expanded) {
        const int e = rowHeight * std::clamp(count - fitted, 0, 9);
        g.top -= e + 10;
        g.height += e + 10;
    }
    return g;
}

namespace {

// New marks start at 0, and a negative count is taken as an empty set.
void FitMarks(MeasurementSet& set) {
    if (set.marked.size() != static_cast<std::size_t>(std::max(set.count, 0)))
        set.marked.resize(static_cast<std::size_t>(std::max(set.count, 0)), 0);
}

}  // namespace

void FlipMarks(MeasurementSet& set, int first, int last) {
    FitMarks(set);
    if (first > last) std::swap(first, last);
    // In an empty set last becomes -1, so the loop does not run.
    first = std::max(first, 0);
    last = std::min(last, set.count - 1);
    for (int i = first; i <= last; ++i) set.marked[static_cast<std::size_t>(i)] ^= 1;
}

void SetAllMarks(MeasurementSet& set, bool marked) {
    FitMarks(set);
    std::fill(set.marked.begin(), set.marked.end(), marked ? 1 : 0);
}

void SetMarksOfRating(MeasurementSet& set, bool good, bool marked) {
    FitMarks(set);
    // Bounds the loop by both lists, as their lengths may differ.
    const std::size_t n = std::min(set.marked.size(), set.records.size());
    for (std::size_t i = 0; i < n; ++i)
        if ((set.records[i].good == 1) == good) set.marked[i] = marked ? 1 : 0;
}

std::string MarkCounterText(const MeasurementSet& set) {
    int marked = 0;
    // The set is const here, so the marks are bounded by the count instead of resized.
    const std::size_t n = std::min(set.marked.size(), static_cast<std::size_t>(std::max(set.count, 0)));
    for (std::size_t i = 0; i < n; ++i) marked += set.marked[i] ? 1 : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%3i/%3i", marked, set.count);
    return text;
}

}  // namespace vq
