// Geometry and marks of the results table.
#include "app/grid_rules.h"

#include <algorithm>
#include <cstdio>

namespace vq {

int VisibleRowLimit(int screenHeight) { return screenHeight < 800 ? 6 : 9; }

GridGeometry NormalGridGeometry(int rowHeight, int count, int limit, int stripTop, int stripHeight) {
    const int n = std::min(count, limit);
    return {stripTop + stripHeight + 10, rowHeight * (kGridFixedRows + n) + 15};
}

GridGeometry ExpandedGridGeometry(int rowHeight, int count, int limit, int stripTop, int stripHeight) {
    const GridGeometry normal = NormalGridGeometry(rowHeight, count, limit, stripTop, stripHeight);
    const int e = rowHeight * std::min(count - limit, 9);
    return {stripTop + stripHeight - e, normal.height + e + 10};
}

ExpandState InitialExpandState(int count, int limit) {
    return count > limit ? ExpandState::Collapsed : ExpandState::NotExpandable;
}

namespace {

void FitMarks(MeasurementSet& set) {
    if (set.marked.size() != static_cast<std::size_t>(std::max(set.count, 0)))
        set.marked.resize(static_cast<std::size_t>(std::max(set.count, 0)), 0);
}

}  // namespace

void FlipMarks(MeasurementSet& set, int first, int last) {
    FitMarks(set);
    if (first > last) std::swap(first, last);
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
    const std::size_t n = std::min(set.marked.size(), set.records.size());
    for (std::size_t i = 0; i < n; ++i)
        if ((set.records[i].good == 1) == good) set.marked[i] = marked ? 1 : 0;
}

std::string MarkCounterText(const MeasurementSet& set) {
    int marked = 0;
    const std::size_t n = std::min(set.marked.size(), static_cast<std::size_t>(std::max(set.count, 0)));
    for (std::size_t i = 0; i < n; ++i) marked += set.marked[i] ? 1 : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%3i/%3i", marked, set.count);
    return text;
}

}  // namespace vq
