// The texts of the results table: tenths values, the two lines of a result and the criteria row.
#include "measure/result_rows.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace vq {
namespace {

// Pins down how one measurement record becomes positioned, coloured texts and how the criteria
// caption row lines up with them. The row tests start from Sample(), whose values pass under the
// default WorkingValues, change a few fields and compare what ResultRowItems returns. RedItems
// reduces that result to the places drawn red, while EndX turns string positions of the criteria
// row into the pixels used for the columns.
TEST(FormatTenths, WholePartPointTenth) {
    const struct {
        int value;
        // Width covers the whole part with its sign; the point and the tenth come on top, so width
        // 6 gives 8 characters. It is a minimum: -99999 at width 3 still gives the uncut
        // "-9999.9".
        int width;
        const char* text;
    } cases[] = {
        {0, 6, "     0.0"},      {9, 6, "     0.9"},     {10, 6, "     1.0"},   {653, 8, "      65.3"},
        {-5, 6, "    -0.5"},     {-152, 6, "   -15.2"},   {-10, 7, "     -1.0"}, {-5, 8, "      -0.5"},
        {-32768, 6, " -3276.8"}, {32767, 6, "  3276.7"},  {-99999, 3, "-9999.9"}, {123456, 2, "12345.6"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatTenths(c.value, c.width), c.text) << c.value << "/" << c.width;
}

// Keeps only line and x, so the order of the items and their texts do not matter to the
// comparison.
std::set<std::pair<int, int>> RedItems(const std::vector<RowItem>& items) {
    std::set<std::pair<int, int>> red;
    for (const RowItem& item : items) {
        if (item.red) red.insert({item.line, item.x});
    }
    return red;
}

MeasurementRecord Sample() {
    MeasurementRecord r;
    // Above the signed 16-bit range on purpose: the table shows it as 40000 - 65536 = -25536.
    r.number = 40000;
    r.day = 3;
    r.month = 7;
    r.year = 24;
    r.hour = 9;
    r.minute = 5;
    // The order is phases A, B, C, D, AB, CD, then vacuum.
    r.channel1 = {123, 456, 78, 200, 650, 350, 505};
    // Values at the edge of passing: 700 is 650 + 50, 480 is 500 - 20, and 301 and 151 lie just
    // above their minimums.
    r.channel2 = {-5, 301, 0, 151, 700, 300, 480};
    r.rate = 612;
    r.limping = 12;
    r.good = 1;
    return r;
}

TEST(ResultRows, ItemsSitAtTheirColumns) {
    const auto items = ResultRowItems(Sample(), WorkingValues{}, true, u"GOOD", u"WRONG");
    const struct {
        int line;
        int x;
        const char16_t* text;
    } expected[] = {
        {1, 0, u"-25536"},     {1, 40, u"GOOD"},      {1, 144, u" 1"},       {1, 160, u"      50.5"},
        {1, 240, u"      61.2"}, {1, 320, u"      1.2"}, {1, 392, u"    12.3"}, {1, 456, u"    45.6"},
        {1, 520, u"     7.8"}, {1, 584, u"    20.0"}, {1, 648, u"    65.0"}, {1, 712, u"    35.0"},
        {1, 776, u"       3-07-2024  9:05"},
        {2, 144, u" 2"},       {2, 160, u"      48.0"}, {2, 392, u"    -0.5"}, {2, 456, u"    30.1"},
        {2, 520, u"     0.0"}, {2, 584, u"    15.1"}, {2, 648, u"    70.0"}, {2, 712, u"    30.0"},
    };
    // Must stop the test on a mismatch, because the loop indexes expected by the size of items.
    ASSERT_EQ(items.size(), std::size(expected));
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].line, expected[i].line) << i;
        EXPECT_EQ(items[i].x, expected[i].x) << i;
        EXPECT_EQ(items[i].text, expected[i].text) << i;
    }
    EXPECT_TRUE(RedItems(items).empty());
}

TEST(ResultRows, RedMarksTheValuesThatFailTheirOwnCheck) {
    MeasurementRecord r = Sample();
    r.channel1.vacuum = 521;  // +21
    r.channel2.phaseB = 299;
    r.channel2.phaseD = 149;
    r.channel1.phaseAB = 599;  // -51
    r.rate = 569;              // -31
    r.limping = 51;
    r.channel1.phaseA = r.channel1.phaseC = r.channel1.phaseCD = -300;  // never red
    r.good = 0;
    const auto items = ResultRowItems(r, WorkingValues{}, true, u"GOOD", u"WRONG");
    const std::set<std::pair<int, int>> expected = {{1, 40},  {1, 160}, {1, 240}, {1, 320},
                                                    {1, 648}, {2, 456}, {2, 584}};
    EXPECT_EQ(RedItems(items), expected);
    EXPECT_EQ(items[1].text, u"WRONG");
}

// The limit itself passes. The good byte stays 1, so the rating cell stays black even at 51: its
// colour follows the stored byte, not the values.
TEST(ResultRows, LimpingOfFiftyIsBlackAndFiftyOneRed) {
    MeasurementRecord r = Sample();
    r.limping = 50;
    EXPECT_TRUE(RedItems(ResultRowItems(r, WorkingValues{}, true, u"G", u"W")).empty());
    r.limping = 51;
    EXPECT_EQ(RedItems(ResultRowItems(r, WorkingValues{}, true, u"G", u"W")),
              (std::set<std::pair<int, int>>{{1, 320}}));
}

TEST(ResultRows, SwitchOffShowsNoRatingAndNothingRed) {
    MeasurementRecord r = Sample();
    r.limping = 400;
    r.channel2.vacuum = -1;
    // Both ratings are tried, since neither word may show when the switch is off.
    for (uint8_t good : {0, 1}) {
        r.good = good;
        const auto items = ResultRowItems(r, WorkingValues{}, false, u"GOOD", u"WRONG");
        EXPECT_TRUE(RedItems(items).empty());
        ASSERT_EQ(items[1].x, 40);
        EXPECT_EQ(items[1].text, u"      ");
    }
}

// A doubled percent sign in a rating word comes out as one, so a literal percent sign must be
// written twice.
TEST(ResultRows, RatingWordsPassThroughTheFormatter) {
    MeasurementRecord r = Sample();
    const auto good = ResultRowItems(r, WorkingValues{}, true, u"100%% ok", u"bad");
    ASSERT_EQ(good[1].x, 40);
    EXPECT_EQ(good[1].text, u"100% ok");
    EXPECT_FALSE(good[1].red);
    r.good = 2;  // only 1 is good
    const auto wrong = ResultRowItems(r, WorkingValues{}, true, u"ok", u"Z\u0142e");
    EXPECT_EQ(wrong[1].text, u"Z\u0142e");
    EXPECT_TRUE(wrong[1].red);
}

// Where a text ends, in pixels of 8-pixel characters, counted from the end of `what` in `text`.
int EndX(const std::u16string& text, const std::u16string& what, std::size_t from = 0) {
    // For "50" at index 26 this gives (26 + 2) * 8 = 224; a text that is not found gives -1.
    const std::size_t at = text.find(what, from);
    return at == std::u16string::npos ? -1 : static_cast<int>((at + what.size()) * 8);
}

TEST(CriteriaRow, NumbersAndLimitsEndUnderTheirColumns) {
    // Tenths are dropped, not rounded: 659 shows as 65. The third value, the rate, is shown
    // second.
    const std::u16string row = CriteriaRowText(u"Kryteria:", WorkingValues{505, 659, 1207});
    EXPECT_EQ(row, u"             Kryteria:    50 \u00B12    120 \u00B13     <=5            >=30            >=15"
                   u"    65 \u00B15");
    // 224 is 160 + 8 * 8, the end of the whole part in the vacuum column, so the criterion stands
    // right above the digits it applies to.
    EXPECT_EQ(EndX(row, u"50"), 224);
    EXPECT_EQ(EndX(row, u"120"), 304);
    EXPECT_EQ(EndX(row, u"<=5"), 392);
    EXPECT_EQ(EndX(row, u">=30"), 520);
    EXPECT_EQ(EndX(row, u">=15"), 648);
    EXPECT_EQ(EndX(row, u"65"), 696);
}

// The caption is padded to 22 UTF-16 units. The Polish one has 19 and gets three spaces; counted
// in UTF-8 bytes it would already be 22 and get none.
TEST(CriteriaRow, CaptionIsRightAlignedInCodeUnitsAndNeverCut) {
    const std::u16string polish = CriteriaRowText(u"Kryteria oceny \u0142\u0105\u0107:", WorkingValues{});
    EXPECT_EQ(polish.substr(0, 22), u"   Kryteria oceny \u0142\u0105\u0107:");
    EXPECT_EQ(EndX(polish, u"50"), 224);
    // These 31 units push the numbers to the right instead of losing their end: 31 + 6 = 37.
    const std::u16string longer = CriteriaRowText(u"A caption of more than 22 units", WorkingValues{});
    EXPECT_EQ(longer.substr(0, 37), u"A caption of more than 22 units    50");
}

}  // namespace
}  // namespace vq
