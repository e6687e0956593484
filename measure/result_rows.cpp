// The texts of the results table: tenths values, the two lines of a result with their red marks,
// and the criteria row.
#include "measure/result_rows.h"

#include <algorithm>

#include <cstdio>
#include <cstdlib>

#include "lang/caption_table.h"
#include "lang/mnemonic.h"

namespace vq {

namespace {

// The table's own texts are ASCII (and the plus-minus sign), so widening is code unit by byte.
std::u16string widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Text is cut at 127 characters: snprintf returns the length it wanted, so the count is clamped to
// what fits before the terminator.
template <typename... T>
std::string format(const char* fmt, T... values) {
    char buffer[128];
    const int n = std::snprintf(buffer, sizeof buffer, fmt, values...);
    if (n < 0) return {};
    return std::string(buffer, static_cast<std::size_t>(n) < sizeof buffer ? static_cast<std::size_t>(n)
                                                                           : sizeof buffer - 1);
}

}  // namespace

// `width` covers the whole part alone, so 653 at width 3 gives " 65.3".
std::string FormatTenths(int value, int width) {
    if (value >= 0) return format("%*d.%1d", width, value / 10, value % 10);
    // Negative values need their own path because division drops the sign of small ones: -5 / 10
    // is 0 and -5 % 10 is -5, which would print "0.-5". Here -5 at width 3 gives " -0.5". Widening
    // before the negation keeps INT_MIN from overflowing.
    const long long magnitude = -static_cast<long long>(value);
    const std::string text = format("-%lld.%1lld", magnitude / 10, magnitude % 10);
    const std::size_t field = static_cast<std::size_t>(width > 0 ? width : 0) + 2;
    return text.size() < field ? std::string(field - text.size(), ' ') + text : text;
}

RowLayout GridRowLayout() {
    // From the vacuum column on, each column starts where the one before it ends: 160 + (8 + 2) *
    // 8 = 240. Changing a width therefore means shifting the offsets after it.
    return RowLayout{{0, 40, 144, 160, 240, 320, 392, 456, 520, 584, 648, 712, 776}, 8, 8, 7, 6, 8};
}

std::vector<RowItem> ResultRowItems(const MeasurementRecord& r, const WorkingValues& wv, bool ratingSwitch,
                                    std::u16string_view goodWord, std::u16string_view wrongWord) {
    return ResultRowItems(r, wv, ratingSwitch, goodWord, wrongWord, GridRowLayout());
}

std::vector<RowItem> ResultRowItems(const MeasurementRecord& r, const WorkingValues& wv, bool ratingSwitch,
                                    std::u16string_view goodWord, std::u16string_view wrongWord,
                                    const RowLayout& at) {
    std::vector<RowItem> items;
    auto add = [&](int line, int x, const std::string& text, bool failed) {
        items.push_back(RowItem{line, x, widen(text), ratingSwitch && failed});
    };

    // The cast shows the number as signed: a stored 65535 appears as -1.
    add(1, at.x[0], format("%4d", static_cast<int>(static_cast<int16_t>(r.number))), false);
    if (ratingSwitch) {
        // Only exactly 1 counts as good; 0 and other values show the wrong word in red.
        const bool good = r.good == 1;
        // The words are the check boxes' captions, keyboard letter and all: shown without it.
        items.push_back(RowItem{1, at.x[1], FormatWithoutArguments(WithoutMnemonic(good ? goodWord : wrongWord)), !good, true});
    } else {
        // Blanks stand in for the word, so the list has the same items in the same order with the
        // switch on or off.
        add(1, at.x[1], "      ", false);
        items.back().ratingWord = true;
    }

    const ChannelValues* channels[2] = {&r.channel1, &r.channel2};
    for (int line = 1; line <= 2; ++line) {
        const ChannelValues& c = *channels[line - 1];
        add(line, at.x[2], format("%2d", line), false);
        add(line, at.x[3], FormatTenths(c.vacuum, at.vacuumWidth), !VacuumPasses(c.vacuum, wv));
        if (line == 1) {
            add(1, at.x[4], FormatTenths(r.rate, at.rateWidth), !RatePasses(r.rate, wv));
            add(1, at.x[5], FormatTenths(r.limping, at.limpingWidth), !LimpingPasses(r.limping));
        }
        add(line, at.x[6], FormatTenths(c.phaseA, at.phaseWidth), false);
        add(line, at.x[7], FormatTenths(c.phaseB, at.phaseWidth), !PhaseBPasses(c.phaseB));
        add(line, at.x[8], FormatTenths(c.phaseC, at.phaseWidth), false);
        add(line, at.x[9], FormatTenths(c.phaseD, at.phaseWidth), !PhaseDPasses(c.phaseD));
        add(line, at.x[10], FormatTenths(c.phaseAB, at.phaseWidth), !PhaseABPasses(c.phaseAB, wv));
        add(line, at.x[11], FormatTenths(c.phaseCD, at.phaseWidth), false);
        if (line == 1) {
            add(1, at.x[12],
                format("%*d-%02d-%4d %2d:%02d", at.dayWidth, static_cast<int>(r.day), static_cast<int>(r.month),
                       static_cast<int>(r.year) + 2000, static_cast<int>(r.hour), static_cast<int>(r.minute)),
                false);
        }
    }
    return items;
}

namespace {

// Where each value column ends, in pixels of `pitch`: the widest item a column's line holds.
std::vector<int> ColumnEnds(const RowLayout& at, int pitch) {
    // Widths in characters, in the order of RowLayout::x. The 2 added is the point and the tenths
    // digit; the 14 is the time stamp after the day, as in "-03-2024 12:05".
    const int widths[13] = {4, 6, 2, at.vacuumWidth + 2, at.rateWidth + 2, at.limpingWidth + 2,
                            at.phaseWidth + 2, at.phaseWidth + 2, at.phaseWidth + 2, at.phaseWidth + 2,
                            at.phaseWidth + 2, at.phaseWidth + 2, at.dayWidth + 14};
    std::vector<int> ends;
    for (int k = 0; k < 13; ++k) ends.push_back(at.x[k] + widths[k] * pitch);
    return ends;
}

}  // namespace

std::vector<PlacedField> PlaceTableFields(std::u16string_view text, const RowLayout& layout, int pitch) {
    constexpr int kGridPitch = 8;
    const std::vector<int> gridEnds = ColumnEnds(GridRowLayout(), kGridPitch);
    const std::vector<int> ends = ColumnEnds(layout, pitch);
    std::vector<PlacedField> fields;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == u' ') {
            ++at;
            continue;
        }
        const std::size_t start = at;
        while (at < text.size() && text[at] != u' ') ++at;
        const int first = static_cast<int>(start);
        const int end = static_cast<int>(at) * kGridPitch;
        // The column the field belongs to; past the last one it keeps its distance to that one.
        std::size_t k = 0;
        while (k + 1 < gridEnds.size() && gridEnds[k] < end) ++k;
        // A field at characters 25 to 29 ends at grid pixel 240, the end of column 3, so it starts
        // 30 - 25 = 5 characters before that end. With a pitch of 10 and the column ending at 500
        // on the page, it lands at 450. Past the last column the difference can turn negative,
        // which moves the field right of that end.
        const int charsBeforeEnd = gridEnds[k] / kGridPitch - first;
        fields.push_back({ends[k] - charsBeforeEnd * pitch, std::u16string(text.substr(start, at - start))});
    }
    return fields;
}

std::u16string CriteriaRowText(std::u16string_view menuCaption, const WorkingValues& wv) {
    // "%22s%6d ±2%7d ±3     <=5            >=30            >=15%6d ±5", with the menu item's
    // caption without its keyboard letter.
    const std::u16string caption = WithoutMnemonic(menuCaption);
    std::u16string text;
    // Right-aligns the caption in 22 characters; a longer one is not cut and pushes the values
    // right.
    if (caption.size() < 22) text.assign(22 - caption.size(), u' ');
    text += caption;
    const std::u16string plusMinus(1, u'\u00B1');
    // Integer division drops the tenths: a V_work of 505 shows as 50.
    text += widen(format("%6d ", wv.V_work / 10)) + plusMinus + u"2";
    text += widen(format("%7d ", wv.R_work / 10)) + plusMinus + u"3";
    // These limits and the ones after the plus-minus signs are literal text that matches
    // kRatingLimits in whole units (50 tenths is 5, 300 is 30), so both places must change
    // together.
    text += u"     <=5            >=30            >=15";
    text += widen(format("%6d ", wv.AB_work / 10)) + plusMinus + u"5";
    return text;
}

std::u16string SpokenRowText(const std::vector<RowItem>& items) {
    std::u16string out;
    for (int line = 1; line <= 2; ++line) {
        bool lineStarted = false;
        for (const RowItem& item : items) {
            if (item.line != line) continue;
            const std::size_t first = item.text.find_first_not_of(u' ');
            if (first == std::u16string::npos) continue;
            const std::size_t last = item.text.find_last_not_of(u' ');
            if (!out.empty()) out += lineStarted ? u", " : u"; ";
            lineStarted = true;
            out += item.text.substr(first, last - first + 1);
            if (item.red) out += u" !";
        }
    }
    return out;
}

}  // namespace vq
