// Composing the test report's pages and drawing them.
#include "print/report_composition.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "lang/caption_table.h"
#include "lang/mnemonic.h"
#include "measure/result_rows.h"
#include "print/page_composition.h"
#include "print/report_texts.h"
#include "print/report_values.h"

namespace vq {

namespace {

// Lays the report out as pages of placed texts, rules and chart boxes, and draws such pages on a
// canvas. Composer moves one cursor, y_, down the current page; room() opens a new page when a
// block would cross the bottom, and continuation_ then repeats a table head or legend. Horizontal
// places are mostly character columns multiplied by the pitch. ComposeReportPages runs the layout
// twice, first to count the pages and then to hand them on singly, so both runs must break pages
// alike. Chart pictures are not part of a composed page: they are fetched when it is drawn.
constexpr int kColumns = 106;  // the table's width in characters
constexpr int kLabelWidth = 24;  // header labels; values start at this column

// Columns of the result table, in characters from L.
enum Column {
    kNumber = 0, kTime = 6, kChannel = 23, kV = 25, kR = 31, kL = 37, kA = 43, kB = 49, kC = 55, kD = 61,
    kAB = 67, kCD = 73, kMsA = 80, kMsB = 85, kMsC = 90, kMsD = 95, kVerdict = 100
};
constexpr int kNumberWidth = 5;  // 65535
// 22 characters, which leaves one blank column before the channel number at 23.
constexpr int kUnitWidth = kChannel - 1;  // a unit label stands in the number and time columns of line 2 on
constexpr int kValueWidth = 5;
constexpr int kMsWidth = 4;
constexpr int kVerdictWidth = kColumns - kVerdict;
// Chart boxes: the vacuum figures left (channel 1) and right (channel 2) of the box.
constexpr int kChartLeft = 5, kChartRight = 101;
// The chart image: 2000 x 260, sample k at x = 4k, a curve value c at y = 260 - c/4 - 40 (channel
// 1) or - 60 (channel 2); the VQ's curves hold 14.4 units a kPa, one sample each 10 ms.
constexpr int kImageWidth = 2000, kImageHeight = 260;
constexpr double kUnitsPerKpa = 14.4;
constexpr int kSampleMs = 10;
// 500 samples at 4 pixels fill the image's 2000 pixels, and at 10 ms each they cover 5000 ms, the
// end of the time scale.
constexpr int kSamples = 500;

std::u16string Number(long long n) { return ToU16(std::to_string(n)); }

// Text already as wide as `width` or wider comes back unchanged, not cut; callers that need a
// limit cut it first.
std::u16string RightAligned(std::u16string text, int width) {
    if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), u' ');
    return text;
}

std::u16string DateText(const MeasurementRecord& r) {
    char buffer[40];
    // The record holds the year counted from 2000: day 5, month 3, year 24 at 7:09 prints as
    // "05-03-2024 07:09".
    std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d %02d:%02d", r.day, r.month, r.year + 2000, r.hour, r.minute);
    return ToU16(buffer);
}

// Ordered from year down to second, so comparing two keys compares the times. The seconds count
// here although DateText does not print them.
auto StampKey(const MeasurementRecord& r) { return std::make_tuple(r.year, r.month, r.day, r.hour, r.minute, r.second); }

// The first and last real time stamps of the records, "first – last" (one when they are the same).
std::u16string TestDates(const MeasurementSet& set, const std::vector<int>& records) {
    const MeasurementRecord* first = nullptr;
    const MeasurementRecord* last = nullptr;
    for (int i : records) {
        const MeasurementRecord& r = set.records[static_cast<std::size_t>(i)];
        // A stamp that cannot be real would stretch the range, so it takes no part in it.
        if (!PlausibleStamp(r)) continue;
        if (!first || StampKey(r) < StampKey(*first)) first = &r;
        if (!last || StampKey(r) > StampKey(*last)) last = &r;
    }
    // No plausible stamp gives an empty text, which field() turns into a dotted line to write on.
    if (!first) return {};
    const std::u16string a = DateText(*first), b = DateText(*last);
    // The printed texts are compared, not the keys: two tests within the same minute show one
    // date.
    return a == b ? a : a + u" \u2013 " + b;
}

std::u16string MsText(int phase, int rate) {
    const std::optional<long long> ms = PhaseMilliseconds(phase, rate);
    if (!ms) return RightAligned(u"-", kMsWidth);
    // The two limit texts are five characters, one more than kMsWidth. The millisecond columns
    // stand five apart, so they use up the blank but do not reach the next column.
    if (*ms > 9999) return u">9999";
    if (*ms < -999) return u"<-999";
    return RightAligned(Number(*ms), kMsWidth);
}

std::u16string DateOnly(const ReportDate& d) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", d.day, d.month, d.year);
    return ToU16(buffer);
}

class Composer {
public:
    // Content and metrics are kept by reference and must outlive the composer.
    Composer(const ReportContent& content, const ReportMetrics& m) : c_(content), m_(m) {
        body_.pointSize = 8;
        body_.pitch = m.pitch;
        bold_ = body_;
        bold_.bold = true;
        red_ = body_;
        red_.colour = kCanvasRed;
        title_ = bold_;
        title_.pointSize = 10;
        // The title's pitch grows with its size, 10 points to 8: at a body pitch of 40 a title
        // character advances 50.
        title_.pitch = m.pitch * 5 / 4;
        records_ = ReportRecords(content);
        const std::u16string decimal = caption("Report_Decimal_Separator");
        // A separator caption of any length but one character is ignored, and a full stop used.
        style_.decimal = decimal.size() == 1 ? decimal[0] : u'.';
        // A number the user entered wins; otherwise one is derived from the set and the report
        // date.
        number_ = c_.info.reportNumber.empty() ? ReportNumber(c_.set, c_.reportDate) : c_.info.reportNumber;
    }

    // Meant for one run per composer, since page list and cursor are not reset. The order of the
    // calls is the order on paper.
    std::vector<ReportPage> compose() {
        newPage();
        headerFields();
        resultTable();
        remarks();
        closingBlock();
        charts();
        // With pages handed on singly, the last one has no following newPage() to pass it on, so
        // it is finished here and the returned list is empty.
        if (finished_) {
            finishPage();
            return {};
        }
        // Without a receiver the pages are all still held, so the total for the labels is known
        // only now.
        pageLabels();
        return std::move(pages_);
    }

    // Hands each page to `finished` once it is complete, labelled as page i of `total`, so that
    // only one page is held at a time.
    void handPages(std::function<void(ReportPage&&)> finished, int total) {
        // Must be called before compose(), because newPage() looks at finished_ to decide whether
        // to pass on the page before.
        finished_ = std::move(finished);
        total_ = total;
    }

private:
    // The report shares captions with controls ("Charts"): printed without their keyboard letters.
    std::u16string caption(const char* key) const { return WithoutMnemonic(ReportCaption(c_.captions, key)); }
    // Device x of a character column counted from the left margin: with L = 350 and a pitch of 40,
    // column 25 is at 1350.
    int x(int column) const { return m_.L + column * m_.pitch; }

    void text(int column, std::u16string s, const CanvasFont& font) {
        // Needs an open page, and does not move y_: the caller advances, which lets several
        // columns share a line. A measuring run adds nothing.
        if (s.empty() || measuring_) return;
        s = CutText(s, kColumns - column);
        pages_.back().texts.push_back({x(column), y_, std::move(s), font});
    }
    // The height is passed in, so a rule can be placed apart from the cursor.
    void rule(int fromColumn, int toColumn, bool dotted, int at) {
        if (measuring_) return;
        pages_.back().rules.push_back({x(fromColumn), at, x(toColumn), at, dotted});
    }

    // A result's number as the VQ stored it (0 to 65535) and its unit label, if it has one.
    std::u16string unitOf(int index) const {
        // Unit labels are keyed from 1, the record list from 0: the label of index 0 is stored
        // under 1.
        const auto it = c_.info.units.find(index + 1);
        return it == c_.info.units.end() ? std::u16string() : it->second;
    }
    std::u16string numberWithUnit(int index) const {
        const std::u16string n = Number(c_.set.records[static_cast<std::size_t>(index)].number);
        const std::u16string unit = unitOf(index);
        return unit.empty() ? n : n + kNoBreakSpace + u"(" + unit + u")";
    }

    void newPage() {
        if (measuring_) {
            y_ = m_.top + m_.line * 4;
            return;
        }
        // The full page goes out before the next is added, so pages_ holds at most one page in
        // this mode.
        if (finished_ && !pages_.empty()) finishPage();
        pages_.emplace_back();
        y_ = m_.top;
        // Cut at 70 because title characters are wider: 70 of them take 87.5 body columns of the
        // 106. The cut in text() counts characters only and would let more through.
        text(0, CutText(caption("Report_Title"), 70), title_);
        y_ = m_.top + m_.line * 3 / 2;
        // Every page says which report it belongs to: its number and the customer.
        std::u16string running = caption("Report_Number") + u" " + number_;
        const std::u16string customer = c_.info.customer;
        if (!customer.empty()) {
            std::u16string oneLine = customer;
            // The customer may be several lines long; the running head has one line.
            for (char16_t& ch : oneLine)
                if (ch == u'\n') ch = u' ';
            running += u"  \u00B7  " + oneLine;
        }
        // The last 20 columns are left free for the page label, which is at most 18 characters and
        // stands on this same line at the right margin.
        text(0, CutText(running, kColumns - 20), body_);
        y_ += m_.line * 5 / 4;
        rule(0, kColumns, false, y_);
        y_ += m_.line;
        // Runs with y_ already below the head rule. A continuation must not call room(), which
        // could start yet another page; tableHead() and legend() place their lines directly.
        if (continuation_) continuation_();
    }
    // Starts a new page unless `height` still fits on this one.
    void room(int height) {
        // No page breaks while measuring, so the height found is that of the unbroken block.
        if (measuring_) return;
        // A block ending exactly at the bottom still fits. One taller than a page gets a new page
        // and still runs past the bottom, so callers cap what they ask for or break it into lines.
        if (y_ + height > m_.bottom) newPage();
    }
    // The height below a fresh page's head: newPage() moves down 3/2, 5/4 and 1 line, 15/4
    // together. With top 300, bottom 5650 and a line of 80 that is 5050. Keep the two in step.
    int pageRoom() const { return m_.bottom - (m_.top + m_.line * 15 / 4); }
    // Counts half lines: gap(2) is one whole line.
    void gap(int lines2) { y_ += m_.line * lines2 / 2; }

    // Wrapped lines from `column`, each line given room of its own.
    void paragraph(int column, const std::vector<std::u16string>& lines, const CanvasFont& font) {
        for (const std::u16string& l : lines) {
            room(m_.line);
            text(column, l, font);
            y_ += m_.line;
        }
    }

    // A label and its value, wrapped whole; a blank value gets a dotted line to write on.
    void field(const char* key, const std::u16string& value) {
        const std::vector<std::u16string> lines = WrapText(value, kColumns - kLabelWidth);
        // Asks for one to three lines, so the label never stands alone at the bottom; a value of
        // five lines asks for three and may run on to the next page.
        room(m_.line * std::min<int>(3, std::max<int>(1, static_cast<int>(lines.size()))));
        text(0, CutText(caption(key), kLabelWidth - 1), bold_);
        if (lines.empty()) {
            rule(kLabelWidth, kLabelWidth + 40, true, y_ + m_.line * 3 / 4);
            y_ += m_.line;
        }
        // text() left y_ where it was, so the first value line stands beside the label. With no
        // lines this does nothing.
        paragraph(kLabelWidth, lines, body_);
    }

    void headerFields() {
        const ReportInfo& i = c_.info;
        field("Report_Number", number_);
        field("Report_Customer", i.customer);
        field("Report_Address", i.address);
        field("Report_Installation", i.installation);
        field("Report_Technician", i.technician);
        field("Report_Company", i.company);
        field("Report_Test_Date", TestDates(c_.set, records_));
        field("Report_Report_Date", DateOnly(c_.reportDate));
        // A blank method is printed as the default test method rather than as a line to fill in.
        field("Report_Method", i.method.empty() ? std::u16string(kDefaultTestMethod) : i.method);
        field("Report_Conditions", i.conditions);
        std::u16string instrument = i.instrument;
        // The calibration is joined to the instrument with a comma, or stands alone when no
        // instrument was named.
        if (!i.calibration.empty())
            instrument += (instrument.empty() ? u"" : u", ") + caption("Report_Calibrated") + u" " + i.calibration;
        field("Report_Instrument", instrument);
        field("Report_Set_File", PageTitle(c_.set.sourcePath));
        field("Report_Working_Values", WorkingValuesText(c_.wv, style_));
        field("Report_Rules_Applied", caption("Report_Rules_Text"));
        gap(2);
    }

    // Draws two lines, names and units, then a rule; it takes 2 1/4 lines. It does not ask for
    // room, since it also runs from newPage() as the continuation.
    void tableHead() {
        // Ends a text at the right edge of its column so that it stands over right-aligned values:
        // "V" in the 5 wide column at 25 goes to 29, "kPa" to 27.
        auto right = [&](int column, int width, const std::u16string& s, const CanvasFont& f) {
            const std::u16string cut = CutText(s, width);
            text(column + width - static_cast<int>(cut.size()), cut, f);
        };
        right(kNumber, kNumberWidth, caption("Report_Head_Number"), bold_);
        text(kTime, CutText(caption("Report_Head_Time"), kChannel - kTime - 1), bold_);
        text(kChannel, CutText(caption("Report_Head_Channel"), kV - kChannel), bold_);
        const std::pair<int, const char16_t*> values[] = {{kV, u"V"}, {kR, u"R"}, {kL, u"L"}, {kA, u"A"}, {kB, u"B"},
                                                          {kC, u"C"}, {kD, u"D"}, {kAB, u"A+B"}, {kCD, u"C+D"}};
        for (const auto& [column, name] : values) right(column, kValueWidth, name, bold_);
        const std::pair<int, const char16_t*> ms[] = {{kMsA, u"A"}, {kMsB, u"B"}, {kMsC, u"C"}, {kMsD, u"D"}};
        for (const auto& [column, name] : ms) right(column, kMsWidth, name, bold_);
        text(kVerdict, CutText(caption("Report_Head_Verdict"), kVerdictWidth), bold_);
        y_ += m_.line;
        const std::pair<int, const char16_t*> units[] = {{kV, u"kPa"}, {kR, u"1/min"}, {kL, u"%"}, {kA, u"%"},
                                                         {kB, u"%"}, {kC, u"%"}, {kD, u"%"}, {kAB, u"%"}, {kCD, u"%"}};
        for (const auto& [column, unit] : units) right(column, kValueWidth, unit, body_);
        for (const auto& [column, name] : ms) right(column, kMsWidth, u"ms", body_);
        y_ += m_.line;
        rule(0, kColumns, false, y_);
        y_ += m_.line / 4;
    }

    // Values come in tenths; the caller decides on the limit, and a failed one is printed red.
    void value(int column, int tenths, int width, bool failed) {
        text(column, RightAligned(TenthsText(tenths, width, style_), kValueWidth), failed ? red_ : body_);
    }

    void resultTable() {
        if (records_.empty()) {
            room(m_.line);
            text(0, caption("Report_No_Results"), body_);
            y_ += m_.line;
            gap(2);
            return;
        }
        // Enough for the head (2 1/4 lines) and a result without extra lines (2 1/2), so such a
        // result does not leave the head alone at the page's end.
        room(m_.line * 6);
        tableHead();
        // Set only after the first head is drawn: set earlier, a page break in the room() call
        // above would print the head twice.
        continuation_ = [this] { tableHead(); };
        const std::u16string outside = caption("Report_Outside");
        const WorkingValues& wv = c_.wv;
        for (int index : records_) {
            const MeasurementRecord& r = c_.set.records[static_cast<std::size_t>(index)];
            const std::vector<FailedLimit> failures = ReportFailures(r, wv, outside, style_);
            // The verdict rests on the limits alone. An impossible date is added to the red text
            // below but does not make a result wrong.
            const bool good = failures.empty();
            const bool plausible = PlausibleStamp(r);
            std::u16string failed;
            for (const FailedLimit& f : failures) failed += (failed.empty() ? u"" : u", ") + f.text;
            if (!plausible) failed += (failed.empty() ? u"" : u", ") + caption("Report_Impossible_Date");
            const std::vector<std::u16string> failedLines = WrapText(failed, kColumns - kChannel);
            const std::vector<std::u16string> unitLines = WrapText(unitOf(index), kUnitWidth, 20);
            // Failure text starts below the two channel lines, the unit label one line higher,
            // beside channel 2. With one failure line and three unit lines that is max(3, 4) = 4
            // lines.
            const int lines = std::max(2 + static_cast<int>(failedLines.size()), 1 + static_cast<int>(unitLines.size()));
            // The whole result is reserved at once, with half a line for the dotted rule, so the
            // jumps of y_ below stay on one page.
            room(m_.line * lines + m_.line / 2);
            // Must be read after room(), which may have moved y_ to a new page.
            const int top = y_;
            text(kNumber, RightAligned(Number(r.number), kNumberWidth), bold_);
            text(kTime, DateText(r), plausible ? body_ : red_);
            const ChannelValues* channels[2] = {&r.channel1, &r.channel2};
            for (int line = 1; line <= 2; ++line) {
                const ChannelValues& ch = *channels[line - 1];
                text(kChannel, Number(line), body_);
                value(kV, ch.vacuum, 2, !VacuumPasses(ch.vacuum, wv));
                // Rate and limping belong to the result, not to a channel, so they stand on the
                // first line only.
                if (line == 1) {
                    value(kR, r.rate, 3, !RatePasses(r.rate, wv));
                    value(kL, r.limping, 2, !LimpingPasses(r.limping));
                }
                // The A, C and C+D percentages are not tested against a limit here and are printed
                // plain.
                value(kA, ch.phaseA, 2, false);
                value(kB, ch.phaseB, 2, !PhaseBPasses(ch.phaseB));
                value(kC, ch.phaseC, 2, false);
                value(kD, ch.phaseD, 2, !PhaseDPasses(ch.phaseD));
                value(kAB, ch.phaseAB, 2, !PhaseABPasses(ch.phaseAB, wv));
                value(kCD, ch.phaseCD, 2, false);
                text(kMsA, MsText(ch.phaseA, r.rate), body_);
                text(kMsB, MsText(ch.phaseB, r.rate), body_);
                text(kMsC, MsText(ch.phaseC, r.rate), body_);
                // Phase D is tested twice, as a share of the cycle and in milliseconds, so either
                // figure can be red without the other.
                text(kMsD, MsText(ch.phaseD, r.rate), PhaseDMillisecondsPass(ch.phaseD, r.rate) ? body_ : red_);
                if (line == 1) text(kVerdict, CutText(caption(good ? "Report_Good" : "Report_Wrong"), kVerdictWidth), good ? body_ : red_);
                y_ += m_.line;
            }
            // Below: the unit label from line 2 on, the failed limits from line 3 on, each wrapped whole.
            const int unitTop = top + m_.line, failedTop = top + 2 * m_.line;
            const int bottom = y_;
            // The unit label and the failures share the same height in different columns, so y_
            // goes back up for each and ends below the lowest. With top 1000 and a line of 80, one
            // failure line ends at 1240 and three unit lines at 1320, where the rule follows.
            y_ = unitTop;
            for (const std::u16string& u : unitLines) {
                text(kNumber, u, bold_);
                y_ += m_.line;
            }
            const int unitBottom = std::max(bottom, y_);
            y_ = failedTop;
            for (const std::u16string& f : failedLines) {
                text(kChannel, f, red_);
                y_ += m_.line;
            }
            y_ = std::max(unitBottom, y_);
            rule(0, kColumns, true, y_ + m_.line / 8);
            y_ += m_.line / 4;
        }
        // Otherwise pages begun by the remarks or the closing block would open with a table head.
        continuation_ = nullptr;
        gap(2);
    }

    void remarks() {
        const std::vector<std::u16string> lines = WrapText(c_.info.remarks, kColumns);
        room(m_.line * (2 + std::min<int>(3, std::max<int>(3, static_cast<int>(lines.size())))));
        text(0, caption("Report_Remarks"), bold_);
        y_ += m_.line * 3 / 2;
        if (lines.empty()) {
            // No remarks: three dotted lines to write on. The paragraph call below then has
            // nothing to print.
            for (int k = 0; k < 3; ++k) {
                rule(0, kColumns, true, y_ + m_.line * 3 / 4);
                y_ += m_.line;
            }
        }
        paragraph(0, lines, body_);
        gap(2);
    }

    // The summary, the faults, the recommendations, the next test and the signatures: one block,
    // moved whole onto the next page when it does not fit on this one, so nobody signs a page
    // that holds nothing of what is signed.
    void closingBlock() {
        // Runs the block once without output to find its height, then puts y_ back and runs it for
        // real. It works only if both runs move y_ alike and whatever adds to a page checks
        // measuring_.
        measuring_ = true;
        const int from = y_;
        summary();
        signatures();
        const int height = y_ - from;
        measuring_ = false;
        y_ = from;
        // A block taller than a whole page would not fit on a new one either, so it starts here
        // and breaks by its own room() calls.
        if (y_ + height > m_.bottom && height <= pageRoom()) newPage();
        summary();
        signatures();
    }

    void summary() {
        const ReportSummary s = Summarise(c_.set.records, records_, c_.wv);
        const int wrong = s.tested - s.good;
        room(m_.line * 4);
        text(0, caption("Report_Summary"), bold_);
        y_ += m_.line * 3 / 2;
        text(0, Substitute(caption("Report_Tested"), {Number(s.tested), Number(s.good), Number(wrong)}), body_);
        y_ += m_.line;
        // The value starts right after its label and wrapped lines hang below it. A label of 10
        // characters gives an indent of 11; one of 30 is cut to 23 at the largest indent, 24.
        auto labelled = [&](const std::u16string& label, const std::u16string& value, const CanvasFont& font) {
            const int indent = std::min<int>(static_cast<int>(label.size()) + 1, kLabelWidth);
            const std::vector<std::u16string> lines = WrapText(value, kColumns - indent);
            room(m_.line);
            text(0, CutText(label, indent - 1), font);
            // An empty value still uses up its line; otherwise the next text would be printed over
            // the label.
            if (lines.empty()) y_ += m_.line;
            paragraph(indent, lines, body_);
        };
        if (!s.wrongRecords.empty()) {
            std::u16string numbers;
            for (int i : s.wrongRecords) numbers += (numbers.empty() ? u"" : u", ") + numberWithUnit(i);
            labelled(caption("Report_Wrong_Numbers"), numbers, body_);
        }
        if (!s.faults.empty()) {
            y_ += m_.line / 2;
            // Keeps the heading together with the first fault line.
            room(m_.line * 2);
            text(0, caption("Report_Faults"), bold_);
            y_ += m_.line;
            const std::u16string outside = caption("Report_Outside");
            for (const RuleFaults& f : s.faults) {
                std::u16string which;
                for (int i : f.records) {
                    const std::u16string unit = unitOf(i);
                    // A result is named by its unit label, or by its number when it has none.
                    which += (which.empty() ? u"" : u", ") +
                             (unit.empty() ? caption("Report_Head_Number") + kNoBreakSpace + Number(c_.set.records[static_cast<std::size_t>(i)].number) : unit);
                }
                const std::u16string line = RuleText(f.rule, c_.wv, outside, style_) + u": " +
                                            Number(static_cast<long long>(f.records.size())) + u" \u2014 " + which;
                // Wrapped for the deeper indent: the first line starts at column 2 and the others
                // at 4, so both stay inside the table's width.
                const std::vector<std::u16string> lines = WrapText(line, kColumns - 4);
                for (std::size_t k = 0; k < lines.size(); ++k) {
                    room(m_.line);
                    text(k == 0 ? 2 : 4, lines[k], body_);
                    y_ += m_.line;
                }
            }
        }
        // With nothing tested there is no mean or extreme to show and no overall judgement to
        // print.
        if (s.tested > 0) {
            constexpr int kMean = 16, kMin = 28, kMax = 40, kWidth = 10;
            auto right = [&](int column, const std::u16string& v, const CanvasFont& f) {
                const std::u16string cut = CutText(v, kWidth);
                // The three columns end at 26, 38 and 50, headings and figures alike.
                text(column + kWidth - static_cast<int>(cut.size()), cut, f);
            };
            y_ += m_.line / 2;
            room(m_.line * 5);
            right(kMean, caption("Report_Mean"), bold_);
            right(kMin, caption("Report_Minimum"), bold_);
            right(kMax, caption("Report_Maximum"), bold_);
            y_ += m_.line;
            const std::u16string nb(1, kNoBreakSpace);
            const std::pair<std::u16string, const Spread*> rows[] = {
                {u"R" + nb + u"[1/min]", &s.rate}, {u"A+B" + nb + u"[%]", &s.phaseAB}, {u"L" + nb + u"[%]", &s.limping}};
            for (const auto& [name, spread] : rows) {
                text(0, name, body_);
                right(kMean, TenthsText(spread->mean(), 3, style_), body_);
                right(kMin, TenthsText(spread->min, 3, style_), body_);
                right(kMax, TenthsText(spread->max, 3, style_), body_);
                y_ += m_.line;
            }
            y_ += m_.line / 2;
            // Three captions, as none, one and several need different wording; only the last has a
            // number put into it.
            std::u16string overall = wrong == 0   ? caption("Report_All_Within")
                                     : wrong == 1 ? caption("Report_One_Outside")
                                                  : Substitute(caption("Report_N_Outside"), {Number(wrong)});
            paragraph(0, WrapText(overall, kColumns), bold_);
        }
        gap(2);
        // What the technician recommends, and when the next test is due.
        room(m_.line * 2);
        text(0, caption("Report_Recommendations"), bold_);
        y_ += m_.line * 3 / 2;
        const std::vector<std::u16string> advice = WrapText(c_.info.recommendations, kColumns);
        if (advice.empty()) {
            // Two dotted lines for advice written by hand.
            for (int k = 0; k < 2; ++k) {
                rule(0, kColumns, true, y_ + m_.line * 3 / 4);
                y_ += m_.line;
            }
        }
        paragraph(0, advice, body_);
        y_ += m_.line / 2;
        // A date the user typed is printed as every other date of the report.
        const std::optional<ReportDate> next = ParseReportDate(ToUtf8(c_.info.nextTest));
        // Text that is not read as a date is printed as typed, and a blank one gets field()'s
        // dotted line.
        field("Report_Next_Test", next ? DateOnly(*next) : c_.info.nextTest);
        gap(2);
    }

    void signatures() {
        // Both signature areas are 46 characters wide: 0 to 46 and 60 to 106.
        constexpr int kHalf = 46, kSecond = 60;
        std::u16string where = c_.info.place;
        where += (where.empty() ? u"" : u", ") + DateOnly(c_.reportDate);
        const std::u16string label = caption("Report_Place_Date");
        const int indent = std::min<int>(static_cast<int>(label.size()) + 1, kLabelWidth);
        const std::vector<std::u16string> whereLines = WrapText(where, kColumns - indent);
        const std::vector<std::u16string> technician = WrapText(c_.info.technician, kHalf);
        const std::vector<std::u16string> customer = WrapText(c_.info.customer, kColumns - kSecond);
        const int names = static_cast<int>(std::max(technician.size(), customer.size()));
        // The date lines, 3 lines to sign in, 1/4 below the rule and 1 for the captions make 4
        // 1/4, rounded up to 5, and then the names.
        const int height = m_.line * (static_cast<int>(whereLines.size()) + 5 + names);
        // Capped at a page's free height: on a fresh page the capped request just fits, where a
        // larger one would leave that page empty and start another.
        room(std::min(height, pageRoom()));
        text(0, CutText(label, indent - 1), bold_);
        paragraph(indent, whereLines, body_);
        y_ += m_.line * 3;
        rule(0, kHalf, false, y_);
        rule(kSecond, kColumns, false, y_);
        y_ += m_.line / 4;
        text(0, CutText(caption("Report_Signature_Technician"), kHalf), body_);
        text(kSecond, CutText(caption("Report_Signature_Customer"), kColumns - kSecond), body_);
        y_ += m_.line;
        for (int k = 0; k < names; ++k) {
            // Names may run on to a further page line by line; both columns share y_, and the
            // shorter list simply stops.
            room(m_.line);
            if (k < static_cast<int>(technician.size())) text(0, technician[static_cast<std::size_t>(k)], body_);
            if (k < static_cast<int>(customer.size())) text(kSecond, customer[static_cast<std::size_t>(k)], body_);
            y_ += m_.line;
        }
    }

    void legend() {
        text(0, caption("Report_Charts"), bold_);
        CanvasFont green = bold_, blue = bold_;
        green.colour = kCanvasGreen;
        blue.colour = kCanvasBlue;
        const std::u16string one = CutText(caption("Report_Channel_1"), 30), two = CutText(caption("Report_Channel_2"), 30);
        constexpr int kFirst = 40;
        // Second entry after the first: three dashes and a blank (4), the caption, and 3 blanks. A
        // caption of 9 characters puts it at 56.
        const int second = kFirst + 4 + static_cast<int>(one.size()) + 3;
        text(kFirst, u"\u2014\u2014\u2014", green);
        text(kFirst + 4, one, body_);
        text(second, u"\u2014\u2014\u2014", blue);
        text(second + 4, two, body_);
        y_ += m_.line;
        for (const std::u16string& l : WrapText(caption("Report_Chart_Scales"), kColumns)) {
            text(0, l, body_);
            y_ += m_.line;
        }
        y_ += m_.line / 2;
    }

    // Where the cycles' phases begin in the stored curve of channel 1, in samples: found from the
    // curve's rise through its middle, then laid out by the result's phases and rate.
    std::vector<std::pair<double, char16_t>> phaseBoundaries(int index) const {
        std::vector<std::pair<double, char16_t>> out;
        const MeasurementRecord& r = c_.set.records[static_cast<std::size_t>(index)];
        PulsationCurve curve;
        uint16_t number = 0;
        // The rate is a divisor below, and the curve must be read from the set's file: a set whose
        // file is not open gets no phase marks.
        if (r.rate <= 0 || !c_.set.sourceFile.isOpen() || !ReadCurve(c_.set, index, curve, number)) return out;
        const auto [lo, hi] = std::minmax_element(curve.channel1.begin(), curve.channel1.end());
        // A swing below 40 units, about 2.8 kPa, is too flat to look for a rise in.
        if (*hi - *lo < 40) return out;
        const int middle = (*lo + *hi) / 2;
        // The first sample at or above the middle whose predecessor is below it. A curve that
        // starts high therefore waits until it has fallen and risen again.
        int rise = -1;
        for (int k = 1; k < kSamples && rise < 0; ++k)
            if (curve.channel1[k - 1] < middle && curve.channel1[k] >= middle) rise = k;
        if (rise < 0) return out;
        // The rate is in tenths a minute: 600 means 60.0, a cycle of 1000 ms or 100 samples.
        const double cycle = 60000.0 / (r.rate / 10.0) / kSampleMs;  // samples a cycle
        if (cycle < 4) return out;
        const ChannelValues& c = r.channel1;
        // Phases are tenths of a percent of the cycle: 150 is 15 %, so 15 samples of 100. Negative
        // values count as 0. Phase d needs no length, as it lasts until the next a.
        const double a = std::max(0, static_cast<int>(c.phaseA)) / 1000.0 * cycle;
        const double b = std::max(0, static_cast<int>(c.phaseB)) / 1000.0 * cycle;
        const double cc = std::max(0, static_cast<int>(c.phaseC)) / 1000.0 * cycle;
        // With the rise at sample 30 and a 15 samples long, a begins at 22.5. Stepping back whole
        // cycles then gives a start at or before 0 (-77.5 for a cycle of 100), so phases of a
        // cycle cut off at the left edge are found too.
        double start = rise - a / 2;  // the rise's middle is half way through a
        while (start > 0) start -= cycle;
        for (; start < kSamples; start += cycle) {
            // With a = 15, b = 45 and c = 12 samples, the cycle from 22.5 has marks at 22.5, 37.5,
            // 82.5 and 94.5; marks outside the stored samples are dropped.
            const std::pair<double, char16_t> marks[] = {{start, u'a'}, {start + a, u'b'}, {start + a + b, u'c'}, {start + a + b + cc, u'd'}};
            for (const auto& mark : marks)
                if (mark.first >= 0 && mark.first < kSamples) out.push_back(mark);
        }
        return out;
    }

    void chartScales(int index, int top, int height) {
        const int left = x(kChartLeft), width = x(kChartRight) - left;
        // Scales a height in the 260 pixel image to the chart's box on the page.
        auto imageY = [&](double y) { return top + static_cast<int>(y * height / kImageHeight); };
        // Vacuum: a figure each 20 kPa up to 40, a tick each 10 up to 60; channel 1's scale left, channel 2's right.
        const int savedY = y_;
        // y_ is borrowed for placing the figures and restored at the end, because charts()
        // advances past the box itself.
        for (int kpa = 0; kpa <= 60; kpa += 10) {
            for (int channel = 1; channel <= 2; ++channel) {
                // At 20 kPa this gives 260 - 72 - 40 = 148 for channel 1 and 128 for channel 2. At
                // 60 kPa channel 1 is at 4 but channel 2 at -16, above the image, and its tick is
                // left out.
                const double yImage = kImageHeight - kpa * kUnitsPerKpa / 4 - (channel == 1 ? 40 : 60);
                if (yImage < 0) continue;
                const int at = imageY(yImage);
                const int edge = channel == 1 ? left : left + width;
                if (!measuring_) pages_.back().rules.push_back({edge - m_.pitch / 2, at, edge, at, false});
                if (kpa % 20 != 0 || kpa > 40) continue;  // 60 would meet the unit above
                // Raises the text by 3/8 of a line so that the figure stands level with its tick.
                y_ = at - m_.line / 2 + m_.line / 8;
                CanvasFont font = body_;
                font.colour = channel == 1 ? kCanvasGreen : kCanvasBlue;
                // Ends one column short of the box: "20" starts at column 2, "0" at 3.
                if (channel == 1) text(kChartLeft - 1 - static_cast<int>(Number(kpa).size()), Number(kpa), font);
                else text(kChartRight + 1, Number(kpa), font);
            }
        }
        y_ = top - m_.line;
        text(0, u"kPa", body_);
        // The phases: dotted lines where each begins, its letter above the box.
        const std::vector<std::pair<double, char16_t>> marks = phaseBoundaries(index);
        for (std::size_t k = 0; k < marks.size(); ++k) {
            // Sample k is at 4k in the 2000 wide image: in a box 3840 wide, sample 22.5 lands 172
            // from the left edge.
            const int at = left + static_cast<int>(marks[k].first * 4 * width / kImageWidth);
            if (!measuring_) pages_.back().rules.push_back({at, top, at, top + height, true});
            // The last phase runs to the end of the stored curve.
            const double next = k + 1 < marks.size() ? marks[k + 1].first : kSamples;
            const int nextAt = left + static_cast<int>(next * 4 * width / kImageWidth);
            // A phase narrower than two characters keeps its line but gets no letter, so letters
            // do not crowd each other.
            if (nextAt - at >= 2 * m_.pitch) {
                const int column = (at + nextAt) / 2 / m_.pitch - m_.L / m_.pitch;
                // Added directly, not through text(), so the measuring check has to be made here.
                if (!measuring_) pages_.back().texts.push_back({m_.L + column * m_.pitch, y_, std::u16string(1, marks[k].second), body_});
            }
        }
        // Time: a figure each 500 ms, from the first sample.
        y_ = top + height + m_.line / 8;
        for (int ms = 0; ms <= kSamples * kSampleMs; ms += 500) {
            // 500 ms is sample 50, image x 200, and 384 in a box 3840 wide.
            const int at = left + static_cast<int>(static_cast<long long>(ms) / kSampleMs * 4 * width / kImageWidth);
            if (!measuring_) pages_.back().rules.push_back({at, top + height, at, top + height + m_.line / 8, false});
            const std::u16string figure = Number(ms);
            // Moves back half the figure's length to centre it on its tick: "1000" starts two
            // columns to the left.
            const int column = (at - m_.L) / m_.pitch - static_cast<int>(figure.size()) / 2;
            if (!measuring_) pages_.back().texts.push_back({m_.L + column * m_.pitch, y_ + m_.line / 8, figure, body_});
        }
        // The last figure, "5000", takes columns 99 to 102, which leaves one blank before the unit
        // at 104.
        if (!measuring_) pages_.back().texts.push_back({x(kColumns - 2), y_ + m_.line / 8, u"ms", body_});
        y_ = savedY;
    }

    void charts() {
        if (!c_.charts || records_.empty()) return;
        // The first page draws its legend by the call below; a continuation set before newPage()
        // would print it twice.
        continuation_ = nullptr;
        newPage();
        legend();
        continuation_ = [this] { legend(); };
        const int width = x(kChartRight) - x(kChartLeft);
        // Keeps the image's proportions: a width of 3840 gives a height of 499.
        const int height = width * kImageHeight / kImageWidth;
        for (int index : records_) {
            const MeasurementRecord& r = c_.set.records[static_cast<std::size_t>(index)];
            // The same amounts y_ moves by below, heading, box and time scale together, so a chart
            // is never split from its heading. Change them together.
            room(m_.line * 9 / 4 + height + m_.line * 3 / 2);
            const bool good = ReportVerdictGood(r, c_.wv);
            const std::u16string heading = caption("Report_Head_Number") + u" " + numberWithUnit(index);
            text(0, CutText(heading, 40), bold_);
            text(42, DateText(r), PlausibleStamp(r) ? body_ : red_);
            text(60, CutText(caption(good ? "Report_Good" : "Report_Wrong"), kColumns - 60), good ? body_ : red_);
            y_ += m_.line * 9 / 4;
            // Only the record's index and the box are kept; DrawReportPage asks for the picture
            // later, so composed pages hold no images.
            if (!measuring_) pages_.back().charts.push_back({index, {x(kChartLeft), y_, x(kChartRight), y_ + height}});
            chartScales(index, y_, height);
            y_ += height + m_.line * 3 / 2;
        }
        continuation_ = nullptr;
    }

    void pageLabel(ReportPage& page, int p, int n) {
        // `p` counts from 0 and is printed from 1. The cut to 18 characters keeps the label clear
        // of the running head.
        const std::u16string label = CutText(Substitute(caption("Report_Page_Of"), {Number(p + 1), Number(n)}), 18);
        page.texts.push_back({m_.R - static_cast<int>(label.size()) * m_.pitch, m_.top + m_.line * 3 / 2, label, body_});
    }
    void pageLabels() {
        const int n = static_cast<int>(pages_.size());
        for (int p = 0; p < n; ++p) pageLabel(pages_[static_cast<std::size_t>(p)], p, n);
    }
    void finishPage() {
        // The label must go on before the page is moved out, and handed_ is raised only
        // afterwards, since it is this page's number.
        pageLabel(pages_.back(), handed_, total_);
        finished_(std::move(pages_.back()));
        // Drops the moved-from page; newPage() adds the next one.
        pages_.clear();
        ++handed_;
    }

    const ReportContent& c_;
    const ReportMetrics& m_;
    CanvasFont body_, bold_, red_, title_;
    NumberStyle style_;
    std::u16string number_;
    std::vector<int> records_;
    std::vector<ReportPage> pages_;
    std::function<void()> continuation_;  // what a page continued from the one before starts with
    bool measuring_ = false;               // only y moves: the height of a block is found
    // Device y of the line being written, on the last page in pages_.
    int y_ = 0;
    std::function<void(ReportPage&&)> finished_;  // set: pages are handed on one by one
    int total_ = 0, handed_ = 0;
};

}  // namespace

ReportMetrics ReportPageMetrics(int P, int H) {
    ReportMetrics m;
    m.P = P;
    m.H = H;
    m.L = 350;
    m.R = P - 350;
    m.top = 300;
    m.bottom = H - 350;
    // The widest pitch at which 106 columns fit between the margins, kept from 1 to 40. A page
    // 4960 wide has 4260 between them, so 40. The lower limit also keeps the divisions by the
    // pitch from dividing by zero.
    m.pitch = std::max(1, std::min(40, (m.R - m.L) / kColumns));
    m.line = 2 * m.pitch;
    m.columns = kColumns;
    return m;
}

std::vector<int> ReportRecords(const ReportContent& content) {
    std::vector<int> out;
    // The stored count may differ from the records held; taking the smaller, and at least 0, makes
    // each returned index valid for `records`, on which the unchecked accesses rely.
    const int n = std::max(0, std::min(content.set.count, static_cast<int32_t>(content.set.records.size())));
    for (int i = 0; i < n; ++i)
        if (!content.onlyMarked || content.set.isMarked(i)) out.push_back(i);
    return out;
}

std::vector<ReportPage> ComposeReport(const ReportContent& content, const ReportMetrics& metrics) {
    return Composer(content, metrics).compose();
}

int ComposeReportPages(const ReportContent& content, const ReportMetrics& metrics,
                       const std::function<bool(int page, int count, ReportPage&& composed)>& take) {
    // The first run only counts the pages, which every page's label names.
    int count = 0;
    {
        Composer counting(content, metrics);
        // The total of 0 only changes the label texts, which take no part in the page breaks, so
        // the count is right all the same.
        counting.handPages([&count](ReportPage&&) { ++count; }, 0);
        counting.compose();
    }
    int page = 0;
    bool wanted = true;
    Composer composer(content, metrics);
    composer.handPages(
        [&](ReportPage&& composed) {
            // After a refusal the layout still runs to its end, but the remaining pages are
            // dropped and `take` is not called again.
            if (wanted) wanted = take(page, count, std::move(composed));
            ++page;
        },
        count);
    composer.compose();
    return wanted ? count : -1;
}

void DrawReportPage(Canvas& canvas, const ReportPage& page, const ReportMetrics& m,
                    const std::function<const CanvasImage*(int index)>& drawChart) {
    // The background comes first, as it would cover whatever was drawn before it.
    canvas.fillRect({0, 0, m.P, m.H});
    for (const ReportText& t : page.texts) {
        canvas.setFont(t.font);
        canvas.drawText(t.x, t.y, t.text);
    }
    for (const ReportRule& r : page.rules) canvas.drawLine(r.x1, r.y1, r.x2, r.y2, r.dotted);
    for (const ReportChart& c : page.charts) {
        // Without a drawing function or an image the box stays empty between its two lines.
        const CanvasImage* image = drawChart ? drawChart(c.record) : nullptr;
        if (image) canvas.stretchCopy(*image, {0, 0, image->width(), image->height()}, c.to);
        // Drawn after the picture, which would otherwise lie over the box's edges.
        canvas.drawLine(c.to.left, c.to.top, c.to.right, c.to.top, false);
        canvas.drawLine(c.to.left, c.to.bottom, c.to.right, c.to.bottom, false);
    }
}

ReportMetadata ReportDocumentMetadata(const ReportContent& content) {
    ReportMetadata meta;
    meta.title = ReportCaption(content.captions, "Report_Title");
    const std::u16string file = PageTitle(content.set.sourcePath);
    if (!file.empty()) meta.title += u" \u2013 " + file;
    meta.author = content.info.technician;
    meta.subject = content.info.customer;
    // Uses the same choice of records as the report, so with marked results only the dates cover
    // just those.
    const std::u16string dates = TestDates(content.set, ReportRecords(content));
    if (!dates.empty()) meta.subject += (meta.subject.empty() ? u"" : u", ") + dates;
    for (std::u16string* s : {&meta.title, &meta.author, &meta.subject})
        for (char16_t& ch : *s)
            if (ch == u'\n') ch = u' ';
    return meta;
}

std::u16string Substitute(std::u16string text, const std::vector<std::u16string>& arguments) {
    // Highest mark first: with ten arguments, replacing %1 first would also hit the start of %10.
    for (std::size_t k = arguments.size(); k-- > 0;) {
        const std::u16string mark = u"%" + Number(static_cast<long long>(k + 1));
        // The search goes on behind the inserted text, so an argument that contains its own mark
        // cannot loop for ever.
        for (std::size_t at = text.find(mark); at != std::u16string::npos; at = text.find(mark, at + arguments[k].size()))
            text.replace(at, mark.size(), arguments[k]);
    }
    return text;
}

}  // namespace vq
