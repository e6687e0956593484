// Milliseconds, the report's verdict and failed limits, the summary by fault and text fitting
// of the test report.
#include "print/report_values.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

#include <map>

#include "lang/caption_table.h"
#include "measure/result_rows.h"

namespace vq {

namespace {

// Turns measurement records, whose values are whole tenths, into the verdicts, figures and texts
// of the report. ReportFailures lists the limits a record misses; FailedLimits keeps only the
// texts of that list, and Summarise builds its counts and its faults by rule from it.
// ReportVerdictGood reaches a verdict without building texts. The functions share only constants,
// so they can be called in any order; CutText and WrapText count width in UTF-16 units.
const std::u16string kEllipsis = u"\u2026";


}  // namespace

// A phase of 200 (20.0 %) at a rate of 600 (60.0 a minute) is 200 x 600 / 600 = 200 ms. Without a
// positive rate there is no cycle length, hence no result.
std::optional<long long> PhaseMilliseconds(int phaseTenths, int rateTenths) {
    if (rateTenths <= 0) return std::nullopt;
    // (phase / 10) % x 60 000 / (rate / 10) / 100 = phase x 600 / rate.
    const long long numerator = static_cast<long long>(phaseTenths) * 600;
    const long long half = rateTenths / 2;
    // Adding half the divisor rounds to the nearest millisecond; negative values are mirrored
    // because integer division cuts towards zero.
    return numerator >= 0 ? (numerator + half) / rateTenths : -((-numerator + half) / rateTenths);
}

// Judges the rounded time: a phase of 151 at rate 605 is 149.75 ms and counts as 150. A record
// without a usable rate fails.
bool PhaseDMillisecondsPass(int phaseDTenths, int rateTenths) {
    const std::optional<long long> ms = PhaseMilliseconds(phaseDTenths, rateTenths);
    return ms && *ms >= kPhaseDMinimumMs;
}

// Swaps one character for one, so the text keeps the length FormatTenths gave it.
std::u16string TenthsText(int tenths, int width, const NumberStyle& style) {
    std::u16string text = ToU16(FormatTenths(tenths, width));
    for (char16_t& c : text)
        if (c == u'.') c = style.decimal;
    return text;
}

// Whole values lose their fraction: 500 gives "50", 505 gives "50.5". The sign is written apart,
// since -5 / 10 is 0 and would lose the minus of "-0.5".
std::string WorkingValueText(int tenths) {
    char buffer[32];
    if (tenths % 10 == 0) std::snprintf(buffer, sizeof buffer, "%d", tenths / 10);
    else std::snprintf(buffer, sizeof buffer, "%s%d.%d", tenths < 0 ? "-" : "", std::abs(tenths / 10), std::abs(tenths % 10));
    return buffer;
}

std::u16string WorkingValueText(int tenths, const NumberStyle& style) {
    std::u16string text = ToU16(WorkingValueText(tenths));
    for (char16_t& c : text)
        if (c == u'.') c = style.decimal;
    return text;
}

namespace {

// WrapText breaks only at ordinary blanks, so parts joined with this stay on one line.
const std::u16string kNb(1, kNoBreakSpace);

// "50 ± 2 kPa", unbreakable.
std::u16string Around(int workTenths, const char16_t* tolerance, const char16_t* unit, const NumberStyle& style) {
    return WorkingValueText(workTenths, style) + kNb + u"\u00B1" + kNb + tolerance + kNb + unit;
}

// The tolerances and the 30, 15 and 5 are only words here; the pass functions decide. A changed
// limit must be changed here and in WorkingValuesText too. Example: Vacuum with n "1" and V_work
// 500 gives "V1 outside 50 ± 2 kPa".
std::u16string RuleBody(VerdictRule rule, const std::u16string& n, const WorkingValues& wv, std::u16string_view outside,
                        const NumberStyle& style) {
    const std::u16string out = kNb + std::u16string(outside) + kNb;
    switch (rule) {
    case VerdictRule::Vacuum: return u"V" + n + out + Around(wv.V_work, u"2", u"kPa", style);
    case VerdictRule::PhaseAB: return u"A+B" + n + out + Around(wv.AB_work, u"5", u"%", style);
    case VerdictRule::PhaseB: return u"B" + n + kNb + u"<" + kNb + u"30" + kNb + u"%";
    case VerdictRule::PhaseD: return u"D" + n + kNb + u"<" + kNb + u"15" + kNb + u"%";
    case VerdictRule::PhaseDMs: return u"D" + n + kNb + u"<" + kNb + ToU16(std::to_string(kPhaseDMinimumMs)) + kNb + u"ms";
    case VerdictRule::Rate: return u"R" + out + Around(wv.R_work, u"3", u"1/min", style);
    case VerdictRule::Limping: return u"L" + kNb + u">" + kNb + u"5" + kNb + u"%";
    }
    return {};
}

}  // namespace

std::u16string RuleText(VerdictRule rule, const WorkingValues& wv, std::u16string_view outside, const NumberStyle& style) {
    return RuleBody(rule, u"", wv, outside, style);
}

// Lists channel 1, then channel 2, then rate and limping, which belong to no channel and carry 0.
std::vector<FailedLimit> ReportFailures(const MeasurementRecord& r, const WorkingValues& wv, std::u16string_view outside,
                                        const NumberStyle& style) {
    std::vector<FailedLimit> failed;
    const ChannelValues* channels[2] = {&r.channel1, &r.channel2};
    for (int k = 0; k < 2; ++k) {
        const ChannelValues& c = *channels[k];
        const std::u16string n = k == 0 ? u"1" : u"2";
        auto add = [&](VerdictRule rule) { failed.push_back({rule, k + 1, RuleBody(rule, n, wv, outside, style)}); };
        if (!VacuumPasses(c.vacuum, wv)) add(VerdictRule::Vacuum);
        if (!PhaseABPasses(c.phaseAB, wv)) add(VerdictRule::PhaseAB);
        if (!PhaseBPasses(c.phaseB)) add(VerdictRule::PhaseB);
        if (!PhaseDPasses(c.phaseD)) add(VerdictRule::PhaseD);
        // The d-phase is tested twice and may add two entries: 150 at rate 650 is 15.0 % but only
        // 138 ms.
        if (!PhaseDMillisecondsPass(c.phaseD, r.rate)) add(VerdictRule::PhaseDMs);
    }
    if (!RatePasses(r.rate, wv)) failed.push_back({VerdictRule::Rate, 0, RuleBody(VerdictRule::Rate, u"", wv, outside, style)});
    if (!LimpingPasses(r.limping)) failed.push_back({VerdictRule::Limping, 0, RuleBody(VerdictRule::Limping, u"", wv, outside, style)});
    return failed;
}

std::vector<std::u16string> FailedLimits(const MeasurementRecord& r, const WorkingValues& wv, std::u16string_view outside,
                                         const NumberStyle& style) {
    std::vector<std::u16string> texts;
    for (FailedLimit& f : ReportFailures(r, wv, outside, style)) texts.push_back(std::move(f.text));
    return texts;
}

// Must agree with ReportFailures: good here has to mean an empty list there, as Summarise counts
// by that list.
bool ReportVerdictGood(const MeasurementRecord& r, const WorkingValues& wv) {
    return RateRecord(r, wv) && PhaseDMillisecondsPass(r.channel1.phaseD, r.rate) &&
           PhaseDMillisecondsPass(r.channel2.phaseD, r.rate);
}

// States the limits as conditions to meet, the reverse of RuleBody's "<" and ">". Only the
// separators hold ordinary blanks, so a line can break between two limits but not inside one.
std::u16string WorkingValuesText(const WorkingValues& wv, const NumberStyle& style) {
    const std::u16string sep = u",  ";
    return u"V" + kNb + Around(wv.V_work, u"2", u"kPa", style) + sep + u"R" + kNb + Around(wv.R_work, u"3", u"1/min", style) +
           sep + u"A+B" + kNb + Around(wv.AB_work, u"5", u"%", style) + sep + u"B" + kNb + u"\u2265" + kNb + u"30" + kNb +
           u"%" + sep + u"D" + kNb + u"\u2265" + kNb + u"15" + kNb + u"%" + sep + u"D" + kNb + u"\u2265" + kNb +
           ToU16(std::to_string(kPhaseDMinimumMs)) + kNb + u"ms" + sep + u"L" + kNb + u"\u2264" + kNb + u"5" + kNb + u"%";
}

// The first value sets both ends, whatever `min` and `max` held before.
void Spread::add(int tenths) {
    if (count == 0 || tenths < min) min = tenths;
    if (count == 0 || tenths > max) max = tenths;
    ++count;
    sum += tenths;
}

// Rounds halves away from zero: a sum of 5 over 2 values gives 3, and -5 gives -3. No values give
// 0.
int Spread::mean() const {
    if (count == 0) return 0;
    const long long half = count / 2;
    return static_cast<int>(sum >= 0 ? (sum + half) / count : -((-sum + half) / count));
}

// `included` holds indexes into `records` and each must be in range. Wrong results enter the
// spreads too, and phaseAB takes two values a record.
ReportSummary Summarise(const std::vector<MeasurementRecord>& records, const std::vector<int>& included,
                        const WorkingValues& wv) {
    ReportSummary s;
    std::map<VerdictRule, std::vector<int>> byRule;
    for (int i : included) {
        const MeasurementRecord& r = records[static_cast<std::size_t>(i)];
        ++s.tested;
        // Only the rules are used here, so the word for "outside" can stay empty.
        const std::vector<FailedLimit> failed = ReportFailures(r, wv, u"");
        if (failed.empty()) {
            ++s.good;
        } else {
            s.wrongRecords.push_back(i);
            s.wrongNumbers.push_back(r.number);
            for (const FailedLimit& f : failed) {
                std::vector<int>& list = byRule[f.rule];
                // One record's failures are handled together, so looking at the last entry is
                // enough to catch both channels failing the same rule.
                if (list.empty() || list.back() != i) list.push_back(i);  // a result counts once a rule
            }
        }
        s.rate.add(r.rate);
        s.limping.add(r.limping);
        s.phaseAB.add(r.channel1.phaseAB);
        s.phaseAB.add(r.channel2.phaseAB);
    }
    // Faults follow the order of kVerdictRules; rules that no result failed are left out.
    for (VerdictRule rule : kVerdictRules)
        if (auto it = byRule.find(rule); it != byRule.end()) s.faults.push_back({rule, std::move(it->second)});
    return s;
}

bool PlausibleStamp(const MeasurementRecord& r) {
    static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (r.month < 1 || r.month > 12 || r.day < 1 || r.hour > 23 || r.minute > 59 || r.second > 59) return false;
    const int year = 2000 + r.year;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The table gives February 29 days, so only years that are not leap years need the correction
    // to 28.
    const int days = r.month == 2 && !leap ? 28 : kDays[r.month - 1];
    return r.day <= days;
}

// The ellipsis counts towards the width: "Vacuum" cut to 5 becomes "Vacu…".
std::u16string CutText(std::u16string_view text, int width) {
    if (width <= 0) return {};
    if (static_cast<int>(text.size()) <= width) return std::u16string(text);
    return std::u16string(text.substr(0, static_cast<std::size_t>(width - 1))) + kEllipsis;
}

std::vector<std::u16string> WrapText(std::u16string_view text, int width) {
    return WrapText(text, width, std::numeric_limits<int>::max());
}

std::vector<std::u16string> WrapText(std::u16string_view text, int width, int maxLines) {
    std::vector<std::u16string> lines;
    if (width <= 0 || maxLines <= 0) return lines;
    bool more = false;  // text left over after maxLines
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t nl = text.find(u'\n', at);
        std::u16string_view paragraph = text.substr(at, nl == std::u16string_view::npos ? std::u16string_view::npos : nl - at);
        // Going one past the end stops the outer loop after the last paragraph.
        at = nl == std::u16string_view::npos ? text.size() + 1 : nl + 1;
        // Runs at least once, so an empty paragraph still gives an empty line.
        do {
            if (static_cast<int>(lines.size()) == maxLines) {
                const std::u16string_view rest = text.substr(static_cast<std::size_t>(paragraph.data() - text.data()));
                more = rest.find_first_not_of(u" \n") != std::u16string_view::npos;
                break;
            }
            std::size_t take = paragraph.size();
            if (static_cast<int>(take) > width) {
                // The last blank that still fits; a word longer than the line is split.
                const std::size_t blank = paragraph.substr(0, static_cast<std::size_t>(width) + 1).find_last_of(u' ');
                // The search covers one character more than the width, so "abcde fg" at width 5
                // breaks after "abcde". A blank at 0 would give an empty line, hence the hard
                // split.
                take = blank == std::u16string_view::npos || blank == 0 ? static_cast<std::size_t>(width) : blank;
            }
            std::u16string line(paragraph.substr(0, take));
            while (!line.empty() && line.back() == u' ') line.pop_back();
            lines.push_back(std::move(line));
            paragraph.remove_prefix(take);
            while (!paragraph.empty() && paragraph.front() == u' ') paragraph.remove_prefix(1);
        } while (!paragraph.empty());
        if (static_cast<int>(lines.size()) == maxLines && at <= text.size()) {
            const std::u16string_view rest = text.substr(at);
            more = rest.find_first_not_of(u" \n") != std::u16string_view::npos;
            break;
        }
        if (more) break;
    }
    // Trailing empty lines carry nothing.
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    // A full last line gives up its end so that the ellipsis still fits in `width`.
    if (more && !lines.empty()) {
        std::u16string& last = lines.back();
        if (static_cast<int>(last.size()) >= width) last.resize(static_cast<std::size_t>(width - 1));
        last += kEllipsis;
    }
    return lines;
}

}  // namespace vq
