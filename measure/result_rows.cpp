// The texts of the results table: tenths values, the two lines of a result with their red marks,
// and the criteria row.
#include "measure/result_rows.h"

#include <cstdio>
#include <cstdlib>

#include "lang/caption_table.h"

namespace vq {

namespace {

// The table's own texts are ASCII (and the plus-minus sign), so widening is code unit by byte.
std::u16string widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

template <typename... T>
std::string format(const char* fmt, T... values) {
    char buffer[128];
    const int n = std::snprintf(buffer, sizeof buffer, fmt, values...);
    if (n < 0) return {};
    return std::string(buffer, static_cast<std::size_t>(n) < sizeof buffer ? static_cast<std::size_t>(n)
                                                                           : sizeof buffer - 1);
}

}  // namespace

std::string FormatTenths(int value, int width) {
    if (value >= 0) return format("%*d.%1d", width, value / 10, value % 10);
    const long long magnitude = -static_cast<long long>(value);
    const std::string text = format("-%lld.%1lld", magnitude / 10, magnitude % 10);
    const std::size_t field = static_cast<std::size_t>(width > 0 ? width : 0) + 2;
    return text.size() < field ? std::string(field - text.size(), ' ') + text : text;
}

std::vector<RowItem> ResultRowItems(const MeasurementRecord& r, const WorkingValues& wv, bool ratingSwitch,
                                    std::u16string_view goodWord, std::u16string_view wrongWord) {
    std::vector<RowItem> items;
    auto add = [&](int line, int x, const std::string& text, bool failed) {
        items.push_back(RowItem{line, x, widen(text), ratingSwitch && failed});
    };

    add(1, 0, format("%4d", static_cast<int>(static_cast<int16_t>(r.number))), false);
    if (ratingSwitch) {
        const bool good = r.good == 1;
        items.push_back(RowItem{1, 40, FormatWithoutArguments(good ? goodWord : wrongWord), !good});
    } else {
        add(1, 40, "      ", false);
    }

    const ChannelValues* channels[2] = {&r.channel1, &r.channel2};
    for (int line = 1; line <= 2; ++line) {
        const ChannelValues& c = *channels[line - 1];
        add(line, 144, format("%2d", line), false);
        add(line, 160, FormatTenths(c.vacuum, 8), !VacuumPasses(c.vacuum, wv));
        if (line == 1) {
            add(1, 240, FormatTenths(r.rate, 8), !RatePasses(r.rate, wv));
            add(1, 320, FormatTenths(r.limping, 7), !LimpingPasses(r.limping));
        }
        add(line, 392, FormatTenths(c.phaseA, 6), false);
        add(line, 456, FormatTenths(c.phaseB, 6), !PhaseBPasses(c.phaseB));
        add(line, 520, FormatTenths(c.phaseC, 6), false);
        add(line, 584, FormatTenths(c.phaseD, 6), !PhaseDPasses(c.phaseD));
        add(line, 648, FormatTenths(c.phaseAB, 6), !PhaseABPasses(c.phaseAB, wv));
        add(line, 712, FormatTenths(c.phaseCD, 6), false);
        if (line == 1) {
            add(1, 776,
                format("%8d-%02d-%4d %2d:%02d", static_cast<int>(r.day), static_cast<int>(r.month),
                       static_cast<int>(r.year) + 2000, static_cast<int>(r.hour), static_cast<int>(r.minute)),
                false);
        }
    }
    return items;
}

std::u16string CriteriaRowText(std::u16string_view caption, const WorkingValues& wv) {
    // "%22s%6d ±2%7d ±3     <=5            >=30            >=15%6d ±5"
    std::u16string text;
    if (caption.size() < 22) text.assign(22 - caption.size(), u' ');
    text += caption;
    const std::u16string plusMinus(1, u'\u00B1');
    text += widen(format("%6d ", wv.V_work / 10)) + plusMinus + u"2";
    text += widen(format("%7d ", wv.R_work / 10)) + plusMinus + u"3";
    text += u"     <=5            >=30            >=15";
    text += widen(format("%6d ", wv.AB_work / 10)) + plusMinus + u"5";
    return text;
}

}  // namespace vq
