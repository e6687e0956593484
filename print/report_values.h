// What a test report says about its results besides the table values: the phases in
// milliseconds, the report's own verdict (the rating's checks and D in milliseconds), the limits
// a result fails, the summary of a set by fault, numbers in the language's style, dates that
// cannot be, and text fitted into a box.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "measure/record.h"

namespace vq {

// A phase of `phaseTenths` tenths of % at a rate of `rateTenths` tenths of 1/min, in whole
// milliseconds (phase % x 60 000 / R / 100, rounded); none when the rate is not above 0.
std::optional<long long> PhaseMilliseconds(int phaseTenths, int rateTenths);

// The report judges the d-phase in milliseconds too (ISO 5707: at least 15 % and 150 ms). A
// result without a rate above 0 has no milliseconds and fails this rule.
inline constexpr int kPhaseDMinimumMs = 150;
bool PhaseDMillisecondsPass(int phaseDTenths, int rateTenths);

// How numbers read in the report's language: its decimal separator (Polish ","). Between a
// number and its unit stands a non-breaking space, so a line never breaks there.
struct NumberStyle {
    char16_t decimal = u'.';
};
inline constexpr char16_t kNoBreakSpace = u'\u00A0';
// A tenths value as "%Nd.%1d" (width: characters before the separator), in the style.
std::u16string TenthsText(int tenths, int width, const NumberStyle& style);
// A working value in tenths without a trailing ".0": 500 gives "50", 455 "45.5".
std::string WorkingValueText(int tenths);
std::u16string WorkingValueText(int tenths, const NumberStyle& style);

// The report's rules, in the order a verdict names them.
enum class VerdictRule { Vacuum, PhaseAB, PhaseB, PhaseD, PhaseDMs, Rate, Limping };
inline constexpr VerdictRule kVerdictRules[] = {VerdictRule::Vacuum, VerdictRule::PhaseAB, VerdictRule::PhaseB, VerdictRule::PhaseD,
                                              VerdictRule::PhaseDMs, VerdictRule::Rate, VerdictRule::Limping};

// One limit a result fails: which rule, on which channel (0: the pair's R and L), and its text,
// e.g. "B1 < 30 %", "D2 < 150 ms", "R outside 60 ± 3 1/min".
struct FailedLimit {
    VerdictRule rule;
    int channel = 0;
    std::u16string text;
};
// The limits a result fails, in the rating's order with D in ms after D in %; `outside` is the
// language's word. Empty for a result the report calls good.
std::vector<FailedLimit> ReportFailures(const MeasurementRecord& r, const WorkingValues& wv, std::u16string_view outside,
                                        const NumberStyle& style = {});
// Only the texts of ReportFailures.
std::vector<std::u16string> FailedLimits(const MeasurementRecord& r, const WorkingValues& wv, std::u16string_view outside,
                                         const NumberStyle& style = {});
// The report's verdict: the rating's ten checks and D in ms on both channels.
bool ReportVerdictGood(const MeasurementRecord& r, const WorkingValues& wv);

// A rule without its channel, as the summary by fault names it: "B < 30 %", "V outside 50 ± 2 kPa".
std::u16string RuleText(VerdictRule rule, const WorkingValues& wv, std::u16string_view outside, const NumberStyle& style = {});

// The working values and fixed limits the report applies, as one line of text.
std::u16string WorkingValuesText(const WorkingValues& wv, const NumberStyle& style = {});

struct Spread {
    int count = 0;
    long long sum = 0;  // tenths
    int min = 0, max = 0;
    void add(int tenths);
    // The mean in tenths, rounded half away from zero.
    int mean() const;
};

// The results that failed one rule: their indices into the set, in set order.
struct RuleFaults {
    VerdictRule rule;
    std::vector<int> records;
};

struct ReportSummary {
    int tested = 0;
    int good = 0;
    std::vector<int> wrongRecords;   // indices into the set of the wrong results, in set order
    std::vector<uint16_t> wrongNumbers;  // their numbers, as the VQ stored them (unsigned)
    std::vector<RuleFaults> faults;  // the failed rules in kVerdictRules order, each with its results
    Spread rate, phaseAB, limping;   // A+B over both channels
};

// The summary of the results `included` (indices into `records`), judged by the report's verdict.
ReportSummary Summarise(const std::vector<MeasurementRecord>& records, const std::vector<int>& included,
                        const WorkingValues& wv);

// Whether the stored time stamp names a real moment (month 1..12, a day of that month, 0..23 h,
// 0..59 min and s).
bool PlausibleStamp(const MeasurementRecord& r);

// `text` broken into lines of at most `width` characters at blanks (a longer word is split),
// its own line breaks kept. More than `maxLines` lines: the last one kept ends with "…".
std::vector<std::u16string> WrapText(std::u16string_view text, int width, int maxLines);
// Every line, however many.
std::vector<std::u16string> WrapText(std::u16string_view text, int width);
// One line cut to `width` characters, ending with "…" when it was longer.
std::u16string CutText(std::u16string_view text, int width);

}  // namespace vq
