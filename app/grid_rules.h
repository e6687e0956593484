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

// A window of another size than its default gives the table more or fewer rows than its limit.
// `available` is the client height, `defaultHeight` the client height at the window's default
// size, `bottomAtLimit` the bottom of the results panel with min(count, limit) rows shown, `pitch`
// a row and its line. Taller than the default, the table takes the spare height: it gains a row
// for every whole row pitch between the bottom of the panel with all `limit` rows and the client
// area's bottom, whether or not the set has results for them (the panel's buttons then stand
// near the bottom, not below a blank); shorter than the panel, it gives up rows until the panel
// fits, keeping two. Returns the change of the limit (0 at the default size).
int FittedRowChange(int count, int limit, int available, int defaultHeight, int bottomAtLimit, int pitch);

// The table with its limit changed by `rowChange` (FittedRowChange): each row gained or given up
// is one row pitch (a row and its line), a table that gained rows has all its limit's and the
// gained ones (empty where the set has no result), the top stays below the strip, and an expanded table
// grows upward over the strip by the rows the changed limit leaves unshown (at most 9), its
// bottom staying where it is. With a change of 0 it is NormalGridGeometry or
// ExpandedGridGeometry.
GridGeometry FittedGridGeometry(int rowHeight, int count, int limit, int rowChange, bool expanded, int stripTop,
                                int stripHeight);

// Flips the marks of results first..last (both included, in either order, clamped to the set).
void FlipMarks(MeasurementSet& set, int first, int last);
void SetAllMarks(MeasurementSet& set, bool marked);
// Every result whose good flag equals `good` gets `marked`; the others keep theirs.
void SetMarksOfRating(MeasurementSet& set, bool good, bool marked);

// "%3i/%3i" of the marked results and the set's count.
std::string MarkCounterText(const MeasurementSet& set);

}  // namespace vq
