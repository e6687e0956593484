// What a test report says about its results besides the table values: the phases in
// milliseconds, the limits a result fails, the summary of a set, and text fitted into a box.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "measure/record.h"

namespace vq {

// A phase of `phaseTenths` tenths of % at a rate of `rateTenths` tenths of 1/min, in whole
// milliseconds (phase % x 60 000 / R / 100, rounded); none when the rate is not above 0.
std::optional<long long> PhaseMilliseconds(int phaseTenths, int rateTenths);

// The limits a result fails, in the rating's order, e.g. "B1 < 30 %", "R outside 60 ± 3 1/min";
// `outside` is the language's word. Empty for a good result.
std::vector<std::u16string> FailedLimits(const MeasurementRecord& r, const WorkingValues& wv, std::u16string_view outside);

// The working values and fixed limits the rating uses, as one line of text.
std::u16string WorkingValuesText(const WorkingValues& wv);

// A working value in tenths without a trailing ".0": 500 gives "50", 455 "45.5".
std::string WorkingValueText(int tenths);

struct Spread {
    int count = 0;
    long long sum = 0;  // tenths
    int min = 0, max = 0;
    void add(int tenths);
    // The mean in tenths, rounded half away from zero.
    int mean() const;
};

struct ReportSummary {
    int tested = 0;
    int good = 0;
    std::vector<int> wrongNumbers;  // the numbers of the wrong results, in set order
    Spread rate, phaseAB, limping;   // A+B over both channels
};

// The summary of the results `included` (indices into `records`), rated against `wv`.
ReportSummary Summarise(const std::vector<MeasurementRecord>& records, const std::vector<int>& included,
                        const WorkingValues& wv);

// `text` broken into lines of at most `width` characters at blanks (a longer word is split),
// its own line breaks kept. More than `maxLines` lines: the last one kept ends with "…".
std::vector<std::u16string> WrapText(std::u16string_view text, int width, int maxLines);
// One line cut to `width` characters, ending with "…" when it was longer.
std::u16string CutText(std::u16string_view text, int width);

}  // namespace vq
