// The figures the archive follows across visits, one per table or trend: B %, D ms, A+B %,
// rate, limping and vacuum; how a result gives its figure and when that figure fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "measure/record.h"

namespace vq {

enum class Figure { B, D, AB, R, L, V };

// What the archive keeps of a result for its figures.
struct ArchivedValues {
    ChannelValues channel1, channel2;
    int rate = 0, limping = 0;
    std::optional<int> d1Ms, d2Ms;  // none when the rate is not above 0
};

// "B", "D", "AB", "R", "L", "V" (also "A+B"), case as given or lower.
std::optional<Figure> ParseFigure(std::string_view letters);
const char* FigureLetters(Figure figure);
// "%", "ms", "1/min", "kPa".
const char* FigureUnit(Figure figure);
// Whether the figure is held in tenths (all but D, in whole milliseconds).
inline bool FigureInTenths(Figure figure) { return figure != Figure::D; }

// The figure of one result: of the two channels the one nearer its limit (the lower B and D,
// the A+B and vacuum farther from their working value). None for D without a rate.
std::optional<int> FigureValue(Figure figure, const ArchivedValues& values, const WorkingValues& wv);
// Whether the figure fails its limit on either channel. D fails below 15 % or below 150 ms,
// as the test report judges it.
bool FigureFails(Figure figure, const ArchivedValues& values, const WorkingValues& wv);

// The limit drawn with a trend, in the figure's units: at least `low`, at most `high`.
struct FigureLimit {
    std::optional<int> low, high;
};
FigureLimit LimitOf(Figure figure, const WorkingValues& wv);

// The least D in milliseconds the report asks for.
inline constexpr int kPhaseDMinMilliseconds = 150;

}  // namespace vq
