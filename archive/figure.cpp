// Figures of archived results.
#include "archive/figure.h"

#include <algorithm>
#include <cstdlib>

namespace vq {

// Gives each figure its letters and unit, picks the one value that stands for both channels of a
// result, and judges it against its limit. FigureValue and FigureFails work from the same archived
// values but separately: the failure is decided on both channels, not on the value picked. LimitOf
// gives the bounds in the units FigureValue uses, so the two can share a chart. Letters are
// matched in either case, so "a+b" and "AB" both give Figure::AB.
std::optional<Figure> ParseFigure(std::string_view letters) {
    std::string upper;
    for (char c : letters) upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    if (upper == "B") return Figure::B;
    if (upper == "D") return Figure::D;
    if (upper == "AB" || upper == "A+B") return Figure::AB;
    if (upper == "R") return Figure::R;
    if (upper == "L") return Figure::L;
    if (upper == "V") return Figure::V;
    return std::nullopt;
}

const char* FigureLetters(Figure figure) {
    switch (figure) {
    case Figure::B: return "B";
    case Figure::D: return "D";
    case Figure::AB: return "AB";
    case Figure::R: return "R";
    case Figure::L: return "L";
    case Figure::V: return "V";
    }
    return "?";
}

const char* FigureUnit(Figure figure) {
    switch (figure) {
    case Figure::B:
    case Figure::AB:
    case Figure::L: return "%";
    case Figure::D: return "ms";
    case Figure::R: return "1/min";
    case Figure::V: return "kPa";
    }
    // Reached only by a value outside the enumerators; with no default in the switch, a compiler
    // can warn when a new figure lacks its case.
    return "";
}

namespace {

// Of two values the one farther from `target` (the first on a tie).
int Farther(int a, int b, int target) { return std::abs(b - target) > std::abs(a - target) ? b : a; }

}  // namespace

std::optional<int> FigureValue(Figure figure, const ArchivedValues& v, const WorkingValues& wv) {
    switch (figure) {
    case Figure::B: return std::min<int>(v.channel1.phaseB, v.channel2.phaseB);
    case Figure::D:
        // One missing channel is enough for no value; with 180 and 140 ms the figure is 140.
        if (!v.d1Ms || !v.d2Ms) return std::nullopt;
        return std::min(*v.d1Ms, *v.d2Ms);
    // With a working value of 650, channels of 640 and 665 lie 10 and 15 away, so 665 is taken;
    // 640 and 660 tie, and channel 1 wins.
    case Figure::AB: return Farther(v.channel1.phaseAB, v.channel2.phaseAB, wv.AB_work);
    case Figure::R: return v.rate;
    case Figure::L: return v.limping;
    case Figure::V: return Farther(v.channel1.vacuum, v.channel2.vacuum, wv.V_work);
    }
    return std::nullopt;
}

bool FigureFails(Figure figure, const ArchivedValues& v, const WorkingValues& wv) {
    switch (figure) {
    case Figure::B: return !PhaseBPasses(v.channel1.phaseB) || !PhaseBPasses(v.channel2.phaseB);
    case Figure::D: {
        const bool percentFails = !PhaseDPasses(v.channel1.phaseD) || !PhaseDPasses(v.channel2.phaseD);
        // A missing time is passed over, so D can still fail on its percentage when FigureValue
        // has none to show. Exactly 150 ms passes, 149 fails.
        const bool msFails = (v.d1Ms && *v.d1Ms < kPhaseDMinMilliseconds) || (v.d2Ms && *v.d2Ms < kPhaseDMinMilliseconds);
        return percentFails || msFails;
    }
    case Figure::AB:
        return !PhaseABPasses(v.channel1.phaseAB, wv) || !PhaseABPasses(v.channel2.phaseAB, wv);
    case Figure::R: return !RatePasses(static_cast<int16_t>(v.rate), wv);
    case Figure::L: return !LimpingPasses(static_cast<int16_t>(v.limping));
    case Figure::V: return !VacuumPasses(v.channel1.vacuum, wv) || !VacuumPasses(v.channel2.vacuum, wv);
    }
    return false;
}

// B and D have only a lower bound and L only an upper one; the others lie around the working
// value, so 650 with a tolerance of 50 would give 600 to 700. For D only the millisecond limit is
// given, not the percentage.
FigureLimit LimitOf(Figure figure, const WorkingValues& wv) {
    const RatingLimits& l = kRatingLimits;
    switch (figure) {
    case Figure::B: return {l.phaseBMin, std::nullopt};
    case Figure::D: return {kPhaseDMinMilliseconds, std::nullopt};
    case Figure::AB: return {wv.AB_work - l.abTolerance, wv.AB_work + l.abTolerance};
    case Figure::R: return {wv.R_work - l.rateTolerance, wv.R_work + l.rateTolerance};
    case Figure::L: return {std::nullopt, l.limpingMax};
    case Figure::V: return {wv.V_work - l.vacuumTolerance, wv.V_work + l.vacuumTolerance};
    }
    return {};
}

}  // namespace vq
