// Milliseconds, failed limits, the summary and text fitting of the test report.
#include "print/report_values.h"

#include <cstdio>
#include <cstdlib>

#include "lang/caption_table.h"

namespace vq {

namespace {

// Works out the figures and lines of text a report adds to the measured values. Measurements
// arrive as whole tenths and stay integers, so rounding is done by hand with half the divisor. The
// pass tests and RateRecord come from outside; the code here words and counts their outcome, with
// Summarise feeding a Spread one value at a time. Text widths count UTF-16 units, not pixels, and
// the ellipsis takes one unit, which the cutting relies on.
const std::u16string kEllipsis = u"\u2026";


}  // namespace

std::optional<long long> PhaseMilliseconds(int phaseTenths, int rateTenths) {
    if (rateTenths <= 0) return std::nullopt;
    // (phase / 10) % x 60 000 / (rate / 10) / 100 = phase x 600 / rate.
    const long long numerator = static_cast<long long>(phaseTenths) * 600;
    // Half the divisor turns the truncating division into rounding: 30.0 % at 61.0 1/min is
    // (180000 + 305) / 610 = 295 ms. A negative value is negated first so that it rounds the same
    // way.
    const long long half = rateTenths / 2;
    return numerator >= 0 ? (numerator + half) / rateTenths : -((-numerator + half) / rateTenths);
}

std::string WorkingValueText(int tenths) {
    char buffer[32];
    // The sign is printed separately because -5 / 10 is 0 and would lose it: -5 gives "-0.5".
    if (tenths % 10 == 0) std::snprintf(buffer, sizeof buffer, "%d", tenths / 10);
    else std::snprintf(buffer, sizeof buffer, "%s%d.%d", tenths < 0 ? "-" : "", std::abs(tenths / 10), std::abs(tenths % 10));
    return buffer;
}

// The tolerances in these texts are literals, repeated in WorkingValuesText and separate from the
// pass tests; a changed limit has to be changed in each place.
std::vector<std::u16string> FailedLimits(const MeasurementRecord& r, const WorkingValues& wv, std::u16string_view outside) {
    std::vector<std::u16string> failed;
    const std::u16string out = u" " + std::u16string(outside) + u" ";
    const ChannelValues* channels[2] = {&r.channel1, &r.channel2};
    for (int k = 0; k < 2; ++k) {
        const ChannelValues& c = *channels[k];
        const std::u16string n = k == 0 ? u"1" : u"2";
        if (!VacuumPasses(c.vacuum, wv)) failed.push_back(u"V" + n + out + ToU16(WorkingValueText(wv.V_work)) + u" \u00B1 2 kPa");
        if (!PhaseABPasses(c.phaseAB, wv)) failed.push_back(u"A+B" + n + out + ToU16(WorkingValueText(wv.AB_work)) + u" \u00B1 5 %");
        if (!PhaseBPasses(c.phaseB)) failed.push_back(u"B" + n + u" < 30 %");
        if (!PhaseDPasses(c.phaseD)) failed.push_back(u"D" + n + u" < 15 %");
    }
    if (!RatePasses(r.rate, wv)) failed.push_back(u"R" + out + ToU16(WorkingValueText(wv.R_work)) + u" \u00B1 3 1/min");
    if (!LimpingPasses(r.limping)) failed.push_back(u"L > 5 %");
    return failed;
}

std::u16string WorkingValuesText(const WorkingValues& wv) {
    return u"V " + ToU16(WorkingValueText(wv.V_work)) + u" \u00B1 2 kPa,  R " + ToU16(WorkingValueText(wv.R_work)) +
           u" \u00B1 3 1/min,  A+B " + ToU16(WorkingValueText(wv.AB_work)) +
           u" \u00B1 5 %,  B \u2265 30 %,  D \u2265 15 %,  L \u2264 5 %";
}

void Spread::add(int tenths) {
    // The first value sets both ends; otherwise the initial 0 would remain the minimum of a set of
    // rates around 600.
    if (count == 0 || tenths < min) min = tenths;
    if (count == 0 || tenths > max) max = tenths;
    ++count;
    sum += tenths;
}

int Spread::mean() const {
    // 0 stands for "no values" here, so a caller must look at count to tell it from a real mean of
    // 0.
    if (count == 0) return 0;
    const long long half = count / 2;
    return static_cast<int>(sum >= 0 ? (sum + half) / count : -((-sum + half) / count));
}

ReportSummary Summarise(const std::vector<MeasurementRecord>& records, const std::vector<int>& included,
                        const WorkingValues& wv) {
    ReportSummary s;
    // The indices are used unchecked: each must lie within `records`.
    for (int i : included) {
        const MeasurementRecord& r = records[static_cast<std::size_t>(i)];
        ++s.tested;
        if (RateRecord(r, wv)) ++s.good;
        else s.wrongNumbers.push_back(static_cast<int16_t>(r.number));
        s.rate.add(r.rate);
        s.limping.add(r.limping);
        // Two values a result, so phaseAB.count is twice `tested`.
        s.phaseAB.add(r.channel1.phaseAB);
        s.phaseAB.add(r.channel2.phaseAB);
    }
    return s;
}

std::u16string CutText(std::u16string_view text, int width) {
    if (width <= 0) return {};
    if (static_cast<int>(text.size()) <= width) return std::u16string(text);
    // One place is kept for the ellipsis: "Pulsator" at width 5 becomes "Puls…".
    return std::u16string(text.substr(0, static_cast<std::size_t>(width - 1))) + kEllipsis;
}

std::vector<std::u16string> WrapText(std::u16string_view text, int width, int maxLines) {
    std::vector<std::u16string> lines;
    if (width <= 0 || maxLines <= 0) return lines;
    bool more = false;  // text left over after maxLines
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t nl = text.find(u'\n', at);
        std::u16string_view paragraph = text.substr(at, nl == std::u16string_view::npos ? std::u16string_view::npos : nl - at);
        at = nl == std::u16string_view::npos ? text.size() + 1 : nl + 1;
        // The body runs at least once, so an empty paragraph still gives an empty line and blank
        // lines between paragraphs survive.
        do {
            if (static_cast<int>(lines.size()) == maxLines) {
                const std::u16string_view rest = text.substr(static_cast<std::size_t>(paragraph.data() - text.data()));
                more = rest.find_first_not_of(u" \n") != std::u16string_view::npos;
                break;
            }
            std::size_t take = paragraph.size();
            // One character more than the width is searched, as the blank may stand right behind a
            // word that just fits: "abcde fg" at width 5 breaks after "abcde".
            if (static_cast<int>(take) > width) {
                // The last blank that still fits; a word longer than the line is split.
                const std::size_t blank = paragraph.substr(0, static_cast<std::size_t>(width) + 1).find_last_of(u' ');
                // A blank at 0 is no use as a break, since it would put an empty line before the
                // word.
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
    // Empty lines are gone by now, so the ellipsis follows real text; a full line gives up its
    // last character for it.
    if (more && !lines.empty()) {
        std::u16string& last = lines.back();
        if (static_cast<int>(last.size()) >= width) last.resize(static_cast<std::size_t>(width - 1));
        last += kEllipsis;
    }
    return lines;
}

}  // namespace vq
