// The test report's composition on a recording canvas: every result once, its milliseconds and
// verdict, the summary against the rating, text that fits its box; and the key = value file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

#include "print/report_composition.h"
#include "print/report_info.h"
#include "print/report_texts.h"
#include "print/report_values.h"
#include "tests/print/recording_canvas.h"
#include "tests/support/record_fixtures.h"

namespace vq {
namespace {

using test::RecordingCanvas;

// Reads the shipped English file from the source tree. A failed load is an EXPECT because gtest's
// ASSERT macros return without a value and cannot be used in a function that returns one; the
// tests would then go on with the table as it is.
CaptionTable English() {
    CaptionTable table;
    EXPECT_TRUE(LoadLanguageFile(std::string(VQ_SOURCE_DIR) + "/languages/english.lang", table));
    return table;
}

// `n` results; every seventh fails its channel-1 B, every eleventh its rate.
MeasurementSet Results(int n) {
    std::vector<MeasurementRecord> records;
    for (int i = 0; i < n; ++i) {
        MeasurementRecord r = test::GoldenRecord();
        // Three digits for the counts used here, so the table shows them as four characters with a
        // leading blank, " 100". The tests find a result's line by that shape.
        r.number = static_cast<uint16_t>(100 + i);
        r.channel1.vacuum = r.channel2.vacuum = 500;
        // Fails at i = 3, 10, 17 and so on, the rate below at 5, 16, 27; i = 38 fails both.
        // Results 0 to 2 are therefore good, which several tests rely on.
        if (i % 7 == 3) r.channel1.phaseB = 290;
        if (i % 11 == 5) r.rate = 640;
        // One minute apart from 08:00, so the times rise with the index: i = 61 is 09:01. The
        // metadata test reads its first and last time from this.
        r.minute = static_cast<uint8_t>(i % 60);
        r.hour = static_cast<uint8_t>(8 + i / 60);
        records.push_back(r);
    }
    return test::SetOf("/farm/VQ-1 (  2).meas", records);
}

// Composes a report and draws every page on a canvas of its own, so the tests can search the
// result. The set and captions are members because the content is built on them. A test that needs
// other content changes those members, builds a ReportContent and calls compose() again, which
// replaces the pages and drawings of the first run.
struct Report {
    MeasurementSet set;
    CaptionTable captions = English();
    ReportMetrics metrics = ReportPageMetrics(4958, 7017);
    std::vector<ReportPage> pages;
    std::vector<RecordingCanvas> drawn;

    explicit Report(MeasurementSet s, bool charts = false, ReportInfo info = {}) : set(std::move(s)) {
        // The date is fixed, so the output does not depend on the day the tests run.
        ReportContent content{set, false, charts, WorkingValues{}, captions, std::move(info), {2026, 12, 21}};
        compose(content);
    }
    void compose(const ReportContent& content) {
        pages = ComposeReport(content, metrics);
        // One chart image serves every record; static, so it outlives the pointers handed out by
        // the callback.
        static test::FakeChartImage chart;
        // Starts from blank canvases, so that no text of an earlier composition is found after a
        // second one.
        drawn.assign(pages.size(), {});
        for (std::size_t p = 0; p < pages.size(); ++p)
            DrawReportPage(drawn[p], pages[p], metrics, [](int) { return &chart; });
    }
    // Every text of every page.
    std::vector<std::pair<int, test::DrawnText>> texts() const {
        // Returns copies paired with the page index, so a loop can go straight over the returned
        // list.
        std::vector<std::pair<int, test::DrawnText>> out;
        for (std::size_t p = 0; p < drawn.size(); ++p)
            for (const test::DrawnText& t : drawn[p].texts) out.push_back({static_cast<int>(p), t});
        return out;
    }
    // Matches a whole drawn text, not a part of one: a sentence wrapped over two lines is not
    // found.
    bool has(std::u16string_view text) const {
        for (const auto& [p, t] : texts())
            if (t.text == text) return true;
        return false;
    }
    // The texts standing in a table line at the same height as `t`.
    std::vector<test::DrawnText> lineOf(int page, const test::DrawnText& t) const { return drawn[page].at(t.y); }
    // The table column in characters from the left margin. The division drops the remainder, so a
    // text a few dots off still gives the same column; where the exact place matters, the tests
    // compare x as well.
    int column(const test::DrawnText& t) const { return (t.x - metrics.L) / metrics.pitch; }
};

TEST(ReportValues, PhaseMillisecondsFollowTheRate) {
    // Phase is in tenths of a percent and rate in tenths per minute, so the cycle lasts 600000 /
    // rate ms and the phase takes phase x 600 / rate of it, rounded to the nearest. For example
    // 125 x 600 / 900 = 83.3 gives 83, and 150 x 600 / 1200 = 75.
    struct Case {
        int phase, rate;
        std::optional<long long> ms;
    } cases[] = {
        {150, 600, 150},      // 15 % of a 1000 ms cycle
        {480, 600, 480},  {150, 300, 300},  {150, 1200, 75},   {333, 600, 333},
        {1, 601, 1},          // 0.998 rounds to 1
        {125, 900, 83},       // 83.3
        {0, 600, 0},      {-50, 600, -50},  {500, 1, 300000},
        {150, 0, std::nullopt},  // no rate: no milliseconds, no division
        {150, -5, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(PhaseMilliseconds(c.phase, c.rate), c.ms) << c.phase << " at " << c.rate;
}

std::vector<std::u16string> Unbroken(std::vector<std::u16string> texts) {
    for (std::u16string& t : texts) std::replace(t.begin(), t.end(), u' ', kNoBreakSpace);
    return texts;
}

// D is judged in milliseconds too: at least 150 ms beside at least 15 %; the rating of the
// results table is left as it is.
TEST(ReportValues, PhaseDIsJudgedInMillisecondsByTheReportOnly) {
    struct Case {
        int rate, phaseD;
        bool msPass;
    } cases[] = {
        {600, 150, true},    // 150 ms
        {1200, 150, false},  // 75 ms: good in the results table, wrong in the report
        {1200, 300, true},   // 150 ms at 120/min
        {1200, 299, true},   // 149.5 ms is printed and judged as 150
        {1200, 298, false},  // 149 ms
        {900, 200, false},   // 133 ms
        {0, 400, false},     // no rate: no milliseconds that could pass
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " " << c.phaseD);
        MeasurementRecord r = test::GoldenRecord();
        r.rate = static_cast<int16_t>(c.rate);
        r.channel2.phaseD = static_cast<int16_t>(c.phaseD);
        r.channel1.phaseD = 400;
        const WorkingValues wv{r.channel1.vacuum, r.channel1.phaseAB, std::max(c.rate, 600)};
        r.channel2.vacuum = r.channel1.vacuum;
        r.channel2.phaseAB = r.channel1.phaseAB;
        r.limping = 0;
        std::vector<std::u16string> failed;
        for (const FailedLimit& f : ReportFailures(r, wv, u"outside"))
            if (f.rule == VerdictRule::PhaseDMs) failed.push_back(f.text);
        failed.clear();
        for (const FailedLimit& f : ReportFailures(r, wv, u"outside"))
            if (f.rule == VerdictRule::PhaseDMs && f.channel == 2) failed.push_back(f.text);
        EXPECT_EQ(failed, c.msPass ? std::vector<std::u16string>{} : Unbroken({u"D2 < 150 ms"}));
        if (c.rate > 0 && c.phaseD >= 150) {
            EXPECT_TRUE(RateRecord(r, wv));  // the grid's rating knows no milliseconds
            EXPECT_EQ(ReportVerdictGood(r, wv), c.msPass);
        }
    }
    EXPECT_NE(WorkingValuesText(WorkingValues{}).find(Unbroken({u"D \u2265 150 ms"})[0]), std::u16string::npos);
    EXPECT_NE(WorkingValuesText(WorkingValues{}).find(Unbroken({u"B \u2265 30 %"})[0]), std::u16string::npos);
    EXPECT_EQ(WorkingValuesText(WorkingValues{455, 650, 600}, NumberStyle{u','}).substr(0, 6), Unbroken({u"V 45,5"})[0]);
}

TEST(ReportValues, FailedLimitsAreNamedInRatingOrder) {
    MeasurementRecord r = test::GoldenRecord();  // good against 48.0 / 65.0 / 60.0
    const WorkingValues wv = test::GoldenWorkingValues();
    EXPECT_TRUE(FailedLimits(r, wv, u"outside").empty());
    r.channel2.vacuum = 455;
    r.channel1.phaseB = 299;
    r.channel2.phaseD = 149;
    r.channel1.phaseAB = 701;
    r.rate = 634;
    r.limping = 51;
    // Numbers stay with their units: the blanks inside a limit do not break.
    EXPECT_EQ(FailedLimits(r, wv, u"poza", NumberStyle{u','}),
              Unbroken({u"A+B1 poza 65 \u00B1 5 %", u"B1 < 30 %", u"V2 poza 48 \u00B1 2 kPa", u"D2 < 15 %",
                        u"D2 < 150 ms", u"R poza 60 \u00B1 3 1/min", u"L > 5 %"}));
    r.channel2.vacuum = 500;
    const std::vector<std::u16string> comma = FailedLimits(r, WorkingValues{452, 650, 600}, u"outside", NumberStyle{u','});
    EXPECT_NE(std::find(comma.begin(), comma.end(), Unbroken({u"V1 outside 45,2 \u00B1 2 kPa"})[0]), comma.end());
    EXPECT_EQ(WorkingValueText(455), "45.5");
    EXPECT_EQ(WorkingValueText(-5), "-0.5");
}

TEST(ReportValues, WrapKeepsWordsAndCutsWithAnEllipsis) {
    // Width counts characters, the ellipsis included: "abcd…" fills a width of 5. "three four" is
    // 10 long, so at width 9 "four" needs a third line, and with two allowed the ellipsis tells
    // that something was left out. Blank lines at the end vanish without one, since no text is
    // lost.
    struct Case {
        std::u16string text;
        int width, lines;
        std::vector<std::u16string> out;
    } cases[] = {
        {u"parlour 2x8", 20, 2, {u"parlour 2x8"}},
        {u"one two three four", 9, 3, {u"one two", u"three", u"four"}},
        {u"one two three four", 9, 2, {u"one two", u"three\u2026"}},
        {u"abcdefghijkl", 5, 5, {u"abcde", u"fghij", u"kl"}},  // a word longer than the line
        {u"abcdefghijkl", 5, 1, {u"abcd\u2026"}},
        {u"first\nsecond\n\n", 10, 5, {u"first", u"second"}},
        {u"first\n\nthird", 10, 2, {u"first\u2026"}},  // the blank line goes, the cut shows
        {u"", 10, 3, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(WrapText(c.text, c.width, c.lines), c.out) << ToUtf8(c.text);
    EXPECT_EQ(CutText(u"Customer", 5), u"Cust\u2026");
    // A text that fits is returned as it is, without an ellipsis.
    EXPECT_EQ(CutText(u"Cust", 5), u"Cust");
}

TEST(ReportComposition, EveryResultOnceWithItsMillisecondsAndVerdict) {
    Report report(Results(62));
    ASSERT_GE(report.pages.size(), 3u);
    std::map<std::u16string, int> seen;  // number column of the table, channel-1 lines
    for (const auto& [page, t] : report.texts())
        if (report.column(t) == 0 && t.x == report.metrics.L && t.text.size() == 5 && t.text[0] == u' ') ++seen[t.text];
    ASSERT_EQ(seen.size(), 62u);
    for (const auto& [number, count] : seen) EXPECT_EQ(count, 1) << ToUtf8(number);

    // Result 100 (record 0): R 60.2, B 49.8 % on channel 1: 496 ms; verdict good, nothing red.
    int found = 0;
    for (const auto& [page, t] : report.texts()) {
        if (t.text != u"  100" || t.x != report.metrics.L) continue;
        ++found;
        std::map<int, std::u16string> line;
        for (const test::DrawnText& item : report.lineOf(page, t)) {
            line[report.column(item)] = item.text;
            EXPECT_EQ(item.font.colour, kCanvasBlack) << ToUtf8(item.text);
        }
        EXPECT_EQ(line[80], u" 151");  // A 15.2 % at 60.2/min: 152 x 600 / 602 = 151.5 -> 151.49
        EXPECT_EQ(line[85], u" 496");  // 498 x 600 / 602 = 496.3
        EXPECT_EQ(line[31], u" 60.2");
        EXPECT_EQ(line[100], u"Good");
    }
    // Result 103 fails B1: the value, the verdict and the named limit in red, nothing else.
    for (const auto& [page, t] : report.texts()) {
        if (t.text != u"  103" || t.x != report.metrics.L) continue;
        ++found;
        std::set<std::u16string> red;
        for (const test::DrawnText& item : report.lineOf(page, t))
            if (item.font.colour == kCanvasRed) red.insert(item.text);
        EXPECT_EQ(red, (std::set<std::u16string>{u" 29.0", u"Wrong"}));
        const std::vector<test::DrawnText> next = report.drawn[page].at(t.y + 2 * report.metrics.line);
        ASSERT_EQ(next.size(), 1u);
        EXPECT_EQ(next[0].text, Unbroken({u"B1 < 30 %"})[0]);
        EXPECT_EQ(next[0].font.colour, kCanvasRed);
    }
    EXPECT_EQ(found, 2);
    // A rate of 0 gives no milliseconds and no division by zero.
    MeasurementSet still = Results(1);
    still.records[0].rate = 0;
    Report stopped(std::move(still));
    int dashes = 0;
    for (const auto& [page, t] : stopped.texts()) dashes += t.text == u"   -" ? 1 : 0;
    EXPECT_EQ(dashes, 8);  // four phases on two channels
}

TEST(ReportComposition, SummaryCountsEqualTheRating) {
    MeasurementSet set = Results(62);
    MeasurementSet rated = Results(62);
    int good = 0;
    std::u16string wrongNumbers;
    for (const MeasurementRecord& r : rated.records) {
        const bool ok = ReportVerdictGood(r, WorkingValues{});
        good += ok;
        if (!ok) wrongNumbers += (wrongNumbers.empty() ? u"" : u", ") + ToU16(std::to_string(r.number));
    }
    ASSERT_GT(good, 0);
    ASSERT_LT(good, 62);
    Report report(std::move(set));
    EXPECT_TRUE(report.has(u"Results Tested: 62, Good: " + ToU16(std::to_string(good)) + u", Wrong: " +
                           ToU16(std::to_string(62 - good))));
    EXPECT_TRUE(report.has(wrongNumbers));
    EXPECT_TRUE(report.has(ToU16(std::to_string(62 - good)) + u" pulsators outside the working values."));
    EXPECT_FALSE(report.has(u"All pulsators within the working values."));

    MeasurementSet fine = Results(3);  // results 0..2 are all good
    Report allGood(std::move(fine));
    EXPECT_TRUE(allGood.has(u"Results Tested: 3, Good: 3, Wrong: 0"));
    EXPECT_TRUE(allGood.has(u"All pulsators within the working values."));
    // Mean, minimum and maximum of R: 60.2 each.
    int found = 0;
    for (const auto& [page, t] : allGood.texts()) {
        if (t.text != u"R\u00A0[1/min]") continue;
        ++found;
        std::vector<std::u16string> values;
        for (const test::DrawnText& item : allGood.lineOf(page, t)) values.push_back(item.text);
        EXPECT_EQ(values, (std::vector<std::u16string>{u"R\u00A0[1/min]", u" 60.2", u" 60.2", u" 60.2"}));
    }
    EXPECT_EQ(found, 1);
}

TEST(ReportComposition, EveryPageCarriesTitleAndPageOfN) {
    Report report(Results(62), true);
    const int n = static_cast<int>(report.pages.size());
    for (int p = 0; p < n; ++p) {
        EXPECT_TRUE(report.drawn[p].find(u"Pulsation Test Report")) << p;
        const std::u16string label = u"Page " + ToU16(std::to_string(p + 1)) + u" of " + ToU16(std::to_string(n));
        const test::DrawnText* t = report.drawn[p].find(label);
        ASSERT_TRUE(t) << p;
        EXPECT_EQ(t->x + static_cast<int>(label.size()) * report.metrics.pitch, report.metrics.R);
    }
    // Charts: one per result, inside the margins, on the pages after the signatures.
    std::vector<int> charted;
    for (const RecordingCanvas& page : report.drawn)
        for (const test::DrawnCopy& copy : page.copies) {
            EXPECT_EQ(copy.from, (CanvasRect{0, 0, 2000, 260}));
            EXPECT_EQ(copy.to.left, report.metrics.L + 5 * report.metrics.pitch);  // the vacuum figures beside
            EXPECT_EQ(copy.to.right, report.metrics.L + 101 * report.metrics.pitch);
            EXPECT_LE(copy.to.bottom, report.metrics.bottom);
            charted.push_back(copy.to.top);
        }
    EXPECT_EQ(charted.size(), 62u);
    EXPECT_TRUE(report.has(u"Channel 1"));
    // Only marked: the report holds those and no other.
    MeasurementSet set = Results(10);
    set.marked[2] = set.marked[7] = 1;
    Report marked(Results(1));
    marked.set = std::move(set);
    const ReportContent content{marked.set, true, true, WorkingValues{}, marked.captions, {}, {2026, 1, 2}};
    marked.compose(content);
    EXPECT_TRUE(marked.has(u"  102"));
    EXPECT_TRUE(marked.has(u"  107"));
    EXPECT_FALSE(marked.has(u"  103"));
    EXPECT_TRUE(marked.has(u"Results Tested: 2, Good: 2, Wrong: 0"));
    EXPECT_EQ(marked.drawn.back().copies.size(), 2u);
}

// No text leaves the margins or overlaps another, whatever the fields hold.
void ExpectNoOverlap(const Report& report) {
    // Treats each text as a box: characters times pitch wide, and the point size turned into dots
    // at 600 to the inch high, so 9 points make 75 dots. Boxes on different pages are not
    // compared.
    const ReportMetrics& m = report.metrics;
    for (const RecordingCanvas& page : report.drawn) {
        for (std::size_t a = 0; a < page.texts.size(); ++a) {
            const test::DrawnText& t = page.texts[a];
            const int pitch = t.font.pitch, height = t.font.pointSize * 600 / 72;
            const int right = t.x + static_cast<int>(t.text.size()) * pitch;
            EXPECT_GE(t.x, m.L);
            EXPECT_LE(right, m.R) << ToUtf8(t.text);
            // The lowest 300 dots of the sheet must stay free of text.
            EXPECT_LE(t.y + height, m.H - 300) << ToUtf8(t.text);
            // Starts after `a`, so each pair is tested once and no text against itself.
            for (std::size_t b = a + 1; b < page.texts.size(); ++b) {
                const test::DrawnText& u = page.texts[b];
                const int uRight = u.x + static_cast<int>(u.text.size()) * u.font.pitch;
                const int uHeight = u.font.pointSize * 600 / 72;
                // Two boxes are apart if one ends before the other starts, across or down; edges
                // that touch are allowed.
                const bool apart = right <= u.x || uRight <= t.x || t.y + height <= u.y || u.y + uHeight <= t.y;
                EXPECT_TRUE(apart) << ToUtf8(t.text) << " / " << ToUtf8(u.text);
            }
        }
    }
}

// The texts of all pages from column `column` on, joined in page order with no separator.
std::u16string Joined(const Report& report, int column, std::u16string_view startingWith, std::size_t count) {
    std::u16string out;
    bool on = false;
    std::size_t taken = 0;
    for (const auto& [page, t] : report.texts()) {
        if (report.column(t) != column) continue;
        if (!on && t.text.starts_with(startingWith)) on = true;
        if (on && taken < count) {
            out += t.text;
            ++taken;
        }
    }
    return out;
}

TEST(ReportComposition, EveryFieldPrintedWholeAndSignaturesStayWithTheSummary) {
    ReportInfo info;
    const std::u16string customer = u"Gospodarstwo Rolne " + std::u16string(200, u'W');  // 219 characters
    ASSERT_EQ(customer.size(), 219u);
    info.customer = customer;
    info.address = u"Długa 1\nStare Miasto\n00-001 Somewhere\nand a fourth line";
    for (int k = 0; k < 400; ++k) info.remarks += u"remark" + ToU16(std::to_string(k)) + u" ";
    info.technician = u"Zbigniew Żółć-Grzegorzewski " + std::u16string(200, u'x');
    info.instrument = u"VQ-DEMO, firmware 4.80";
    info.calibration = u"03-02-2026";
    info.recommendations = u"Replace the liners of units 3 and 7.";
    Report report(Results(62), true, info);
    ExpectNoOverlap(report);
    // Nothing is cut but the running line under each page's title.
    for (const auto& [page, t] : report.texts())
        if (t.text.ends_with(u"\u2026")) EXPECT_TRUE(t.text.starts_with(u"Report No.:")) << ToUtf8(t.text) << " " << report.column(t) << " " << page << " " << t.y;
    std::u16string spaced = customer;
    std::erase(spaced, u' ');
    std::u16string joined = Joined(report, 24, u"Gospodarstwo", 4);
    std::erase(joined, u' ');
    EXPECT_EQ(joined, spaced);  // broken at its blank
    for (std::u16string_view line : {u"Długa 1", u"Stare Miasto", u"00-001 Somewhere", u"and a fourth line"})
        EXPECT_TRUE(report.has(line)) << ToUtf8(line);
    std::u16string remarks;
    for (const auto& [page, t] : report.texts())
        if (t.text.starts_with(u"remark")) remarks += t.text + u" ";
    EXPECT_EQ(remarks, info.remarks);
    EXPECT_TRUE(report.has(u"VQ-DEMO, firmware 4.80, calibrated 03-02-2026"));
    EXPECT_TRUE(report.has(u"ISO 6690"));  // the method when none is given
    // The summary, the recommendations and both signatures on one page.
    int summary = -1, signature = -1, advice = -1;
    for (const auto& [page, t] : report.texts()) {
        if (t.text == u"Summary") summary = page;
        if (t.text == u"Customer's Signature") signature = page;
        if (t.text == info.recommendations) advice = page;
    }
    EXPECT_GE(summary, 0);
    EXPECT_EQ(signature, summary);
    EXPECT_EQ(advice, summary);

    Report plain(Results(5));  // blank fields, short set
    ExpectNoOverlap(plain);
    EXPECT_EQ(plain.pages.size(), 1u);
}

// The next test's date, however it was typed, is printed as the report's other dates; a text
// that is no date is printed as it is.
TEST(ReportComposition, TheNextTestDateIsPrintedAsTheOtherDates) {
    const struct {
        const char16_t* typed;
        const char16_t* printed;
    } cases[] = {
        {u"2027-07-01", u"01-07-2027"}, {u"01.07.2027", u"01-07-2027"}, {u"1/7/2027", u"1/7/2027"},
        {u"2027-02-29", u"2027-02-29"}, {u"in spring", u"in spring"},
    };
    for (const auto& c : cases) {
        ReportInfo info;
        info.nextTest = c.typed;
        Report report(Results(2), false, info);
        EXPECT_TRUE(report.has(c.printed)) << ToUtf8(c.typed);
    }
}

// A large set: every wrong number listed (no "…"), numbers unsigned, units beside them, the
// summary by fault naming the units.
TEST(ReportComposition, AllWrongNumbersWithTheirUnitsAndTheSummaryByFault) {
    std::vector<MeasurementRecord> records;
    int wrong = 0;
    for (int i = 0; i < 500; ++i) {
        MeasurementRecord r = test::GoldenRecord();
        r.number = static_cast<uint16_t>(65036 + i);  // up to 65535
        r.channel1.vacuum = r.channel2.vacuum = 500;
        r.rate = 1200;
        r.channel1.phaseD = r.channel2.phaseD = 320;  // 160 ms
        const bool bad = (i % 9 < 4 && i != 0) || i == 499;  // about 4 of 9, the last one too
        if (bad) {
            r.channel1.phaseB = 290;
            ++wrong;
        }
        records.push_back(r);
    }
    ASSERT_EQ(wrong, 224);
    // Three more made wrong by D in milliseconds: 120/min, D 15 % (75 ms), R within its limit.
    for (int i : {4, 5, 6}) records[static_cast<std::size_t>(i)].channel2.phaseD = 150;
    wrong += 3;
    ReportInfo info;
    info.units = {{3, u"Stall 3"}, {6, u"Stall 6"}, {500, u"Stall 500"}};
    MeasurementSet set = test::SetOf("/farm/big.meas", records);
    Report report(std::move(set), false, info);
    report.compose(ReportContent{report.set, false, false, WorkingValues{500, 650, 1200}, report.captions, info, {2026, 12, 21}});
    std::u16string listed;
    bool on = false;
    for (const auto& [page, t] : report.texts()) {
        if (t.text == u"Wrong (No.):") on = true;
        else if (on && report.column(t) == 13) listed += (listed.empty() || listed.ends_with(u",") ? u"" : u" ") + t.text;
        else if (on && t.text == u"Faults by Rule:") break;
    }
    std::size_t commas = std::count(listed.begin(), listed.end(), u',');
    EXPECT_EQ(commas + 1, static_cast<std::size_t>(wrong)) << ToUtf8(listed);
    EXPECT_EQ(listed.find(u"\u2026"), std::u16string::npos);
    EXPECT_EQ(listed.find(u'-'), std::u16string::npos);  // 65535 is never -1
    EXPECT_NE(listed.find(u"65535\u00A0(Stall 500)"), std::u16string::npos) << ToUtf8(listed);  // the label may wrap
    EXPECT_NE(listed.find(u"65038\u00A0(Stall 3)"), std::u16string::npos) << ToUtf8(listed);
    EXPECT_TRUE(report.has(u"Stall 6"));  // beside result 6 in the table
    // By fault: D in ms counts the three, naming their units or numbers.
    bool dFault = false;
    for (const auto& [page, t] : report.texts())
        if (t.text.starts_with(u"D\u00A0<\u00A0150\u00A0ms: 3 \u2014 ")) {
            dFault = true;
            EXPECT_EQ(t.text, u"D\u00A0<\u00A0150\u00A0ms: 3 \u2014 No.\u00A065040, Stall 6, No.\u00A065042");
        }
    EXPECT_TRUE(dFault);
    EXPECT_TRUE(report.has(u"Results Tested: 500, Good: 273, Wrong: 227"));
}

TEST(ReportComposition, PolishNumbersDatesAndImpossibleStamps) {
    CaptionTable polish;
    ASSERT_TRUE(LoadLanguageFile(std::string(VQ_SOURCE_DIR) + "/languages/polski.lang", polish));
    MeasurementSet set = Results(3);
    set.records[1].day = 0;
    set.records[1].month = 13;
    set.records[1].hour = 25;
    set.records[1].minute = 61;
    set.records[1].year = 99;
    set.records[2].number = 65535;
    Report report(std::move(set));
    report.captions = polish;
    report.compose(ReportContent{report.set, false, false, WorkingValues{}, report.captions, {}, {2026, 12, 21}});
    EXPECT_TRUE(report.has(u" 60,2"));
    EXPECT_FALSE(report.has(u" 60.2"));
    EXPECT_TRUE(report.has(u"65535"));
    EXPECT_TRUE(report.has(u"Dobre"));  // the data sheet's words
    bool marked = false;
    for (const auto& [page, t] : report.texts())
        if (t.text == u"00-13-2099 25:61") {
            marked = true;
            EXPECT_EQ(t.font.colour, kCanvasRed);
        }
    EXPECT_TRUE(marked);
    EXPECT_TRUE(report.has(u"zapisana data niemożliwa"));
    // One date format: the header's dates are the rows' (the impossible one left out).
    EXPECT_TRUE(report.has(u"05-03-2021 08:00 \u2013 05-03-2021 08:02"));
    EXPECT_TRUE(report.has(u"05-03-2021 08:02"));
}

TEST(ReportComposition, ReportNumberCustomerAndPageOnEveryPage) {
    ReportInfo info;
    info.customer = u"Farm Nowak";
    Report report(Results(62), true, info);
    const std::u16string number = ReportNumber(report.set, {2026, 12, 21});
    EXPECT_EQ(number.substr(0, 9), u"20261221-");
    EXPECT_EQ(number.size(), 15u);
    for (const RecordingCanvas& page : report.drawn)
        EXPECT_TRUE(page.find(u"Report No.: " + number + u"  \u00B7  Farm Nowak"));
    // Another date, another number; another set too.
    EXPECT_NE(ReportNumber(report.set, {2026, 12, 22}).substr(9), u"");
    EXPECT_NE(ReportNumber(report.set, {2026, 12, 22}).substr(0, 9), number.substr(0, 9));
    EXPECT_NE(ReportNumber(Results(61), {2026, 12, 21}), number);
    ReportInfo kept;
    EXPECT_TRUE(EnsureReportNumber(kept, report.set, {2026, 12, 21}));
    EXPECT_FALSE(EnsureReportNumber(kept, report.set, {2026, 12, 21}));
    EXPECT_TRUE(EnsureReportNumber(kept, report.set, {2027, 1, 2}));
}

TEST(ReportComposition, MetadataNamesTitleTechnicianCustomerAndDates) {
    MeasurementSet set = Results(3);
    const CaptionTable captions = English();
    ReportInfo info;
    info.technician = u"Jan Kowalski";
    // The line break must become a blank, since the subject is a single line. The two times come
    // from the first and last of the three results.
    info.customer = u"Farm Nowak\nsecond line";
    const ReportMetadata meta =
        ReportDocumentMetadata(ReportContent{set, false, false, WorkingValues{}, captions, info, {2026, 12, 21}});
    EXPECT_EQ(meta.title, u"Pulsation Test Report \u2013 VQ-1 (  2).meas");
    EXPECT_EQ(meta.author, u"Jan Kowalski");
    EXPECT_EQ(meta.subject, u"Farm Nowak second line, 05-03-2021 08:00 \u2013 05-03-2021 08:02");
}

TEST(ReportTexts, ShippedInBothLanguagesAndEnglishWhereALanguageLacksThem) {
    CaptionTable polish;
    ASSERT_TRUE(LoadLanguageFile(std::string(VQ_SOURCE_DIR) + "/languages/polski.lang", polish));
    const CaptionTable english = English();
    // Ties the built-in texts to the language files: changing an English text in only one place
    // fails here, and so does a new key that the Polish file lacks.
    for (const ReportTextEntry& entry : ReportTexts()) {
        EXPECT_EQ(LookupCaption(english, entry.key), entry.english) << entry.key;  // the built-in text is the shipped one
        EXPECT_FALSE(LookupCaption(polish, entry.key).empty()) << entry.key;
    }
    // A language file of its own without the report's keys: English headings, never blank ones.
    Report report(Results(2));
    // Replaced before the content is built, so the second composition sees only this one key,
    // which is none of those looked up below.
    report.captions.languageText = u"Form1_No_Caption=Nummer\r\n";
    const ReportContent content{report.set, false, false, WorkingValues{}, report.captions, {}, {2026, 1, 2}};
    report.compose(content);
    for (std::u16string_view text : {u"Pulsation Test Report", u"Page 1 of 1", u"Summary", u"Customer / Farm:", u"Good"})
        EXPECT_TRUE(report.has(text)) << ToUtf8(text);
}

TEST(ReportInfoFile, RoundTripAndBadFiles) {
    test::ScratchDir dir;
    ReportInfo info;
    info.customer = u"Gospodarstwo Żółw";
    // A line break and a backslash are the two characters that need escaping: the file keeps one
    // entry a line, so the break is written as \n, and the backslash is doubled so that reading
    // can tell the two apart.
    info.remarks = u"line one\nback\\slash";
    info.technician = u"Jan";
    const std::string path = dir.file("set.meas.report");
    // With ReportFields::Customer the technician is left out, both here and in the reading below.
    ASSERT_TRUE(WriteReportInfo(path, info, ReportFields::Customer));
    const std::vector<uint8_t> bytes = test::ReadBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("customer = Gospodarstwo \xC5\xBB\xC3\xB3\xC5\x82w\n"), std::string::npos) << text;
    EXPECT_NE(text.find("remarks = line one\\nback\\\\slash\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("technician"), std::string::npos);  // kept in the working folder instead

    ReportInfo back;
    // Set beforehand to show that reading the customer's fields leaves this one alone.
    back.technician = u"kept";
    EXPECT_EQ(ReadReportInfo(path, back, ReportFields::Customer), ReportInfoRead::Read);
    EXPECT_EQ(back.customer, info.customer);
    EXPECT_EQ(back.remarks, info.remarks);
    EXPECT_EQ(back.technician, u"kept");

    // A file that is read clears what it does not mention: without a customer line the old
    // "before" becomes empty. A refused file leaves the fields as they were. The byte C3 opens a
    // two-byte UTF-8 character that 28 cannot complete, so that file is not text.
    struct Case {
        std::string bytes;
        ReportInfoRead result;
        std::u16string customer;
    } cases[] = {
        {"customer=A\n", ReportInfoRead::Read, u"A"},
        {"  customer   =  spaced  \r\naddress = x\n", ReportInfoRead::Read, u"spaced"},
        {"address = only\n# customer = comment\nno equals sign\nunknown = 1\n", ReportInfoRead::Read, u""},
        {"\xEF\xBB\xBF" "customer = bom\n", ReportInfoRead::Read, u"bom"},
        {"customer = tab\there\n", ReportInfoRead::Read, u"tab here"},
        {"customer = bad \xC3\x28 utf\n", ReportInfoRead::NotText, u"before"},
        {"customer = " + std::string(kReportInfoLimit, 'x') + "\n", ReportInfoRead::TooLarge, u"before"},
    };
    for (const Case& c : cases) {
        // Every case overwrites the same file, so nothing of the one before is left to be read.
        test::WriteBytes(path, std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()));
        ReportInfo read;
        read.customer = u"before";
        // Only the first 40 bytes go into the message, because the oversized case would flood it.
        EXPECT_EQ(ReadReportInfo(path, read, ReportFields::Customer), c.result) << c.bytes.substr(0, 40);
        EXPECT_EQ(read.customer, c.customer) << c.bytes.substr(0, 40);
    }
    ReportInfo none;
    EXPECT_EQ(ReadReportInfo(dir.file("missing.report"), none), ReportInfoRead::Missing);
    // A path that exists but cannot be read as a file is told apart from a missing one.
    EXPECT_EQ(ReadReportInfo(dir.path(), none), ReportInfoRead::Unreadable);  // a folder
    EXPECT_STREQ(ReportInfoMessageKey(ReportInfoRead::NotText), "Report_Info_Not_Text_Caption");
    // The suffix is added after .meas and does not replace it, so the report file sits beside its
    // set.
    EXPECT_EQ(ReportInfoPath("/a/b.meas"), "/a/b.meas.report");
}

std::string SideText(const std::string& path) {
    const std::vector<uint8_t> bytes = test::ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}
void WriteSide(const std::string& path, const std::string& text) {
    test::WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Written back, a side file keeps what the program does not know; it writes nothing when nothing
// changed, and never replaces a file it could not read.
TEST(ReportInfoFile, CommentsAndUnknownKeysStayAndUnreadableFilesAreNeverReplaced) {
    test::ScratchDir dir;
    const std::string path = dir.file("technician.report");
    WriteSide(path, "# farm phone 555 123\nherd = 120 cows\ntechnician = Jan\n\ncompany = Old\nunit.2 = Stall 2\n");
    ReportInfo info;
    ASSERT_EQ(ReadReportInfo(path, info, ReportFields::All), ReportInfoRead::Read);
    EXPECT_EQ(info.units, (std::map<int, std::u16string>{{2, u"Stall 2"}}));
    EXPECT_EQ(SaveReportInfo(path, info, ReportFields::All), ReportInfoWrite::Unchanged);  // nothing edited
    info.company = u"Serwis";
    info.units[7] = u"Stall 7";
    info.units.erase(2);
    info.calibration = u"03-02-2026";
    ASSERT_EQ(SaveReportInfo(path, info, ReportFields::Workshop), ReportInfoWrite::Written);
    // Only the workshop's keys were written: the unit lines are as they were.
    EXPECT_EQ(SideText(path), "# farm phone 555 123\nherd = 120 cows\ntechnician = Jan\n\ncompany = Serwis\nunit.2 = Stall 2\n"
                          "place = \ncalibration = 03-02-2026\n");
    ASSERT_EQ(SaveReportInfo(path, info, ReportFields::Report), ReportInfoWrite::Written);
    EXPECT_NE(SideText(path).find("herd = 120 cows\n"), std::string::npos);
    EXPECT_EQ(SideText(path).find("unit.2"), std::string::npos);
    EXPECT_NE(SideText(path).find("unit.7 = Stall 7\n"), std::string::npos);
    EXPECT_FALSE(ReportInfoChanged(info, info, ReportFields::All));

    // Files that could not be read stay as they are, byte for byte.
    struct Case {
        std::string bytes;
        ReportInfoWrite result;
    } cases[] = {
        {"customer = cp1250 \xB9\xEA\n", ReportInfoWrite::NotReplaced},
        {"customer = " + std::string(70000, 'x') + "\n", ReportInfoWrite::NotReplaced},
    };
    for (const Case& c : cases) {
        WriteSide(path, c.bytes);
        EXPECT_EQ(SaveReportInfo(path, info, ReportFields::All), c.result);
        EXPECT_FALSE(WriteReportInfo(path, info, ReportFields::All));
        EXPECT_EQ(SideText(path), c.bytes);
    }
    WriteSide(path, "customer = mine\n");
    ::chmod(path.c_str(), 0444);
    if (::geteuid() != 0) {
        EXPECT_EQ(SaveReportInfo(path, info, ReportFields::All), ReportInfoWrite::ReadOnly);
        EXPECT_EQ(SideText(path), "customer = mine\n");
        EXPECT_STREQ(ReportInfoWriteMessageKey(ReportInfoWrite::ReadOnly), "Report_Info_Read_Only_Caption");
    }
}

// A file that starts with a byte order mark keeps it when written back. Only the first mark is
// the file's: a line after a second one is a line the program does not know, and stays so after
// a save (without the first mark written back, it became "unit.4" on the next read).
TEST(ReportInfoFile, AByteOrderMarkIsWrittenBackAndASecondOneStaysTheLinesOwn) {
    test::ScratchDir dir;
    const std::string path = dir.file("technician.report");
    const std::string bom = "\xEF\xBB\xBF";
    const std::string original = bom + bom + "unit.4 = Stall 4\n it.3 =techn" + bom + "technician = Jan\r\nc";
    WriteSide(path, original);
    ReportInfo info;
    ASSERT_EQ(ReadReportInfo(path, info, ReportFields::All), ReportInfoRead::Read);
    EXPECT_TRUE(info.units.empty());
    EXPECT_EQ(info.technician, u"");
    EXPECT_EQ(SaveReportInfo(path, info, ReportFields::All), ReportInfoWrite::Unchanged);
    EXPECT_EQ(SideText(path), original);

    info.technician = u"Anna";
    info.units[3] = u"Stall 3";
    ASSERT_EQ(SaveReportInfo(path, info, ReportFields::All), ReportInfoWrite::Written);
    const std::string saved = SideText(path);
    EXPECT_EQ(saved.substr(0, 2 * bom.size()), bom + bom) << saved;
    EXPECT_NE(saved.find(bom + bom + "unit.4 = Stall 4\n it.3 =techn" + bom + "technician = Jan\r\nc\n"), std::string::npos);
    EXPECT_NE(saved.find("\ntechnician = Anna\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\nunit.3 = Stall 3\n"), std::string::npos) << saved;
    ReportInfo back;
    ASSERT_EQ(ReadReportInfo(path, back, ReportFields::All), ReportInfoRead::Read);
    EXPECT_EQ(back.units, (std::map<int, std::u16string>{{3, u"Stall 3"}}));
    EXPECT_EQ(back.technician, u"Anna");
    EXPECT_EQ(SaveReportInfo(path, back, ReportFields::All), ReportInfoWrite::Unchanged);

    // A file with one mark: still one, and the fields after it are read.
    WriteSide(path, bom + "technician = Jan\r\ncompany = Serwis\r\n");
    ASSERT_EQ(ReadReportInfo(path, back, ReportFields::Technician), ReportInfoRead::Read);
    EXPECT_EQ(back.technician, u"Jan");
    back.company = u"Nowy";
    ASSERT_EQ(SaveReportInfo(path, back, ReportFields::Technician), ReportInfoWrite::Written);
    EXPECT_EQ(SideText(path), bom + "technician = Jan\ncompany = Nowy\nplace = \n");
}

// A side file names its set; one of another set (a name reused) is not used but kept aside.
TEST(ReportInfoFile, ASideFileOfAnotherSetIsSetAside) {
    test::ScratchDir dir;
    const std::string set = dir.file("obora.meas");
    test::WriteBytes(set, std::vector<uint8_t>(2048, 1));
    ReportInfo info;
    info.customer = u"Old Farm Kowalski";
    info.remarks = u"pulsator 3 replaced";
    ASSERT_TRUE(WriteReportInfo(ReportInfoPath(set), info, ReportFields::Customer));  // as the window saves
    EXPECT_EQ(SideText(ReportInfoPath(set)).rfind("set = 2048 " + SetStamp(set)->substr(5), 0), 0u) << SideText(ReportInfoPath(set));
    SetReportFile same = OpenSetReport(set);
    EXPECT_EQ(same.read, ReportInfoRead::Read);
    EXPECT_EQ(same.info.customer, u"Old Farm Kowalski");

    // The set deleted, another downloaded under its name.
    test::WriteBytes(set, std::vector<uint8_t>(4096, 2));
    ReportInfo window;
    EXPECT_EQ(ReadReportInfo(ReportInfoPath(set), window, ReportFields::Customer), ReportInfoRead::OtherSet);
    EXPECT_TRUE(window.customer.empty());
    EXPECT_STREQ(ReportInfoMessageKey(ReportInfoRead::OtherSet), "Report_Info_Other_Set_Caption");
    SetReportFile other = OpenSetReport(set);
    EXPECT_EQ(other.read, ReportInfoRead::OtherSet);
    EXPECT_TRUE(other.info.customer.empty());
    EXPECT_TRUE(other.info.remarks.empty());
    EXPECT_EQ(other.setAsidePath, ReportInfoPath(set) + ".other-set");
    EXPECT_FALSE(std::filesystem::exists(ReportInfoPath(set)));
    EXPECT_NE(SideText(other.setAsidePath).find("customer = Old Farm Kowalski\n"), std::string::npos);
    // The next one set aside takes the next free name; a file without a stamp is the set's own.
    EXPECT_EQ(SetAsidePath(ReportInfoPath(set)), ReportInfoPath(set) + ".other-set.1");
    WriteSide(ReportInfoPath(set), "customer = Written Before Stamps\n");
    EXPECT_EQ(OpenSetReport(set).info.customer, u"Written Before Stamps");
    // Unreadable: kept in place, and not to be replaced.
    WriteSide(ReportInfoPath(set), "customer = \xB9\n");
    const SetReportFile bad = OpenSetReport(set);
    EXPECT_EQ(bad.read, ReportInfoRead::NotText);
    EXPECT_FALSE(bad.replaceable);
}

}  // namespace
}  // namespace vq
