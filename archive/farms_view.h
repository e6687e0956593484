// What the Farms window shows, worked out without Qt: a figure's value as text, the scale of a
// trend chart with its limit, whether a visit's set file is still the one archived, today's date.
#pragma once

#include <optional>
#include <string>

#include "archive/archive.h"

namespace vq {

// A figure's value as shown: tenths with one decimal ("45.0"), D in whole milliseconds ("350");
// "-" for none.
std::string FigureText(Figure figure, std::optional<int> value);

// The value range a trend chart spans: every point and the limit inside, a little room around.
struct TrendScale {
    int low = 0, high = 1;
};
TrendScale ScaleOf(const UnitTrend& trend);

// Where a visit's set file stands against what was archived.
enum class VisitFileState {
    Archived,  // there, with the archived bytes
    Missing,   // no longer where it was archived
    Changed,   // there, but it holds other bytes (another SHA-256)
};
// Reads and hashes the file only when its size could be the archived one's.
VisitFileState StateOfVisitFile(const Archive& archive, const VisitSummary& visit);

// "YYYY-MM-DD" of the local date.
std::string TodayText();

}  // namespace vq
