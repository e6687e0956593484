// The rules of the results table that need no window: the visible-row limit, the normal and
// expanded geometry, and the marks with their counter.
#pragma once

#include <string>

#include "measure/set_file.h"

namespace vq {

enum class ExpandState { Collapsed, Expanded, NotExpandable };

inline constexpr int kGridRowHeight = 30;
inline constexpr int kGridFixedRows = 2;

// Result rows shown without scrolling: 6 on a screen less than 800 pixels high, else 9.
int VisibleRowLimit(int screenHeight);

struct GridGeometry {
    int top = 0;
    int height = 0;
};

// The table below the chart strip, with room for min(count, limit) result rows.
GridGeometry NormalGridGeometry(int rowHeight, int count, int limit, int stripTop, int stripHeight);
// The enlarged table: it grows upward over the strip by rowHeight * min(count - limit, 9) + 10
// while its bottom edge stays.
GridGeometry ExpandedGridGeometry(int rowHeight, int count, int limit, int stripTop, int stripHeight);

ExpandState InitialExpandState(int count, int limit);

// Flips the marks of results first..last (both included, in either order, clamped to the set).
void FlipMarks(MeasurementSet& set, int first, int last);
void SetAllMarks(MeasurementSet& set, bool marked);
// Every result whose good flag equals `good` gets `marked`; the others keep theirs.
void SetMarksOfRating(MeasurementSet& set, bool good, bool marked);

// "%3i/%3i" of the marked results and the set's count.
std::string MarkCounterText(const MeasurementSet& set);

}  // namespace vq
