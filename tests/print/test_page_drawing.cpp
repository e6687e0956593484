// What a page holds where: title, page label, head, criteria block, record lines and their
// emphasis, the charts-only number line and the chart copy, on a recording canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "print/page_composition.h"
#include "tests/print/recording_canvas.h"
#include "tests/support/record_fixtures.h"

namespace vq {
namespace {

using test::DrawnText;
using test::RecordingCanvas;

CaptionTable Captions() {
    CaptionTable table;
    // The doubled percent sign is how a language file spells a single one, so the head on the page
    // must read "L[%]". The leading blanks matter too, because the tests check the column at which
    // each title starts.
    table.languageText = ToU16(
        "Form8_Page_Caption=Page\r\nForm1_Table_Head_Caption=  No   L[%%]\r\nForm1_Criteria_Caption=criteria\r\n"
        "Form1_Good_Caption=Good\r\nForm1_Wrong_Caption=Wrong\r\n");
    return table;
}

// A good record, and one whose V (channel 2), R and B (channel 1) fail.
MeasurementSet TwoRecords() {
    MeasurementRecord good = test::GoldenRecord();
    MeasurementRecord bad = test::GoldenRecord();
    // Above 32767 on purpose: the page shows the number as signed 16 bits, 40000 - 65536 = -25536,
    // which is also wider than the usual four characters.
    bad.number = 40000;
    bad.channel2.vacuum = 502;  // 48.0 working: 2.2 off
    // In tenths, so -0.5. The whole part is 0, so the sign is lost if the whole part is formatted
    // on its own.
    bad.rate = -5;
    // 29.9, one tenth under the limit of 30.
    bad.channel1.phaseB = 299;
    bad.good = 0;
    return test::SetOf("/home/farm/obora (  3).meas", {good, bad});
}

// Holds what a PageContent needs for as long as the drawing lasts, and the canvas that takes the
// result. Nothing clears `canvas` or `charted`, so a second draw on the same Page adds to the
// first; tests that compare whole lists take a new Page.
struct Page {
    MeasurementSet set = TwoRecords();
    CaptionTable captions = Captions();
    test::FakeChartImage chart;
    // The record indices for which a chart was asked, in the order of asking.
    std::vector<int> charted;
    RecordingCanvas canvas;

    // `page` counts from 0, while the label on the sheet counts from 1.
    void draw(PrintOptions options, bool rating, const PageMetrics& m, int page = 0) {
        PageContent content{set, options, rating, test::GoldenWorkingValues(), captions,
                            [this](int i) -> const CanvasImage* {
                                charted.push_back(i);
                                return &chart;
                            }};
        DrawPage(canvas, content, m, page);
    }
};

// Looks for a text that was drawn as one piece and equals `text` exactly. When there is none, the
// test is marked as failed but goes on with an empty text, so the caller never follows a null
// pointer. ASSERT_TRUE is no choice here, as it needs a function that returns void.
const DrawnText& Find(const RecordingCanvas& canvas, std::u16string_view text) {
    const DrawnText* t = canvas.find(text);
    // Static because a reference to it is returned.
    static const DrawnText none;
    EXPECT_TRUE(t) << ToUtf8(text);
    return t ? *t : none;
}

TEST(PageDrawing, HeaderTitleCentredLabelRightAlignedHeadAndCriteria) {
    for (const PageMetrics& m : {PrintMetrics(4961, 7016), PreviewMetrics()}) {
        Page page;
        page.draw({false, false, true}, true, m);
        ASSERT_FALSE(page.canvas.fills.empty());
        // The background must come first, since a later fill would cover what is already drawn.
        EXPECT_EQ(page.canvas.fills[0], (CanvasRect{0, 0, m.fillRight, m.pageHeight}));

        const DrawnText& title = Find(page.canvas, u"obora (  3).meas");  // after the last separator
        // 16 is the length of "obora (  3).meas", its inner blanks included.
        EXPECT_EQ(title.x, (m.titleWidth - m.charWidth * 16) / 2);
        EXPECT_EQ(title.y, m.titleTop);
        EXPECT_EQ(title.font.face, "Lucida Console");
        EXPECT_EQ(title.font.pointSize, m.pointSize);
        EXPECT_EQ(title.font.pitch, m.charWidth);

        const DrawnText& label = Find(page.canvas, u"Page  1/ 1");
        // The label has 10 characters but its place is reckoned with 11, so it ends one character
        // short of the right edge.
        EXPECT_EQ(label.x, m.rightEdge - m.charWidth * 11);
        EXPECT_EQ(label.y, m.titleTop);

        // The head field by field, each title ending where its values end: "No" over the
        // number (4 characters), "L[%]" ("%%" printed as one) over the rating word's column.
        const DrawnText& number = Find(page.canvas, u"No");
        EXPECT_EQ(number.x, m.leftMargin + 2 * m.charWidth);
        EXPECT_EQ(number.y, m.headTop);
        const DrawnText& head = Find(page.canvas, u"L[%]");
        EXPECT_EQ(head.x, m.leftMargin + m.row.x[1] + 2 * m.charWidth);
        EXPECT_EQ(head.y, m.headTop);

        // The criteria block: rule, line, rule, with the working values' tenths dropped; the
        // caption ends 8 characters before V's values end, "48" where V's whole part ends.
        const DrawnText& criteria = Find(page.canvas, u"criteria");
        EXPECT_EQ(criteria.y, m.headTop + m.ruleGap + m.belowRuleGap);
        // V's values end at vacuumWidth + 2, the 2 being the point and the tenth. From there 8
        // characters are left free, and the other 8 are the length of "criteria" itself.
        EXPECT_EQ(criteria.x, m.leftMargin + m.row.x[3] + (m.row.vacuumWidth + 2 - 8 - 8) * m.charWidth);
        EXPECT_EQ(Find(page.canvas, u"48").x, m.leftMargin + m.row.x[3] + (m.row.vacuumWidth - 2) * m.charWidth);
        ASSERT_GE(page.canvas.lines.size(), 2u);
        EXPECT_EQ(page.canvas.lines[0].y1, m.headTop + m.ruleGap);
        EXPECT_EQ(page.canvas.lines[1].y1, m.firstBlockTop - m.belowRuleGap);
        EXPECT_EQ(page.canvas.lines[1].x2, m.rightEdge);
        EXPECT_FALSE(page.canvas.lines[1].dotted);
    }
    // The preview is the printed page at a fifth: 730 / 5 = 146.
    EXPECT_EQ(PrintMetrics(4961, 7016).firstBlockTop, 730);
    EXPECT_EQ(PreviewMetrics().firstBlockTop, 146);
}

TEST(PageDrawing, LongTitleIsCutTo255AndStaysOnThePage) {
    Page page;
    page.set.sourcePath = "/farm/" + std::string(300, 'x');
    page.draw({false, false, true}, false, PrintMetrics(4961, 7016));
    const DrawnText& title = Find(page.canvas, std::u16string(255, u'x'));
    EXPECT_EQ(title.x, 0);  // centred it would start left of the sheet
    EXPECT_EQ(PageTitle("obora.meas"), u"obora.meas");
    EXPECT_EQ(PageTitle("/a/b/Kowalski (  2).meas"), u"Kowalski (  2).meas");
}

TEST(PageDrawing, CriteriaLineDropsTenthsAndOnlyOnAPageWithARecord) {
    Page page;
    page.set.marked = {0, 0};
    // Vacuum 45.5, A+B 65.9 and rate 60.1. The 65.9 tells dropping from rounding: the line must
    // show 65, not 66.
    WorkingValues wv{455, 659, 601};
    // Only marked records are wanted and none is marked, so the page has no record. The chart
    // source is left empty because charts are off.
    PageContent content{page.set, {true, false, true}, false, wv, page.captions, {}};
    DrawPage(page.canvas, content, PreviewMetrics(), 0);
    EXPECT_TRUE(page.canvas.lines.empty());
    EXPECT_EQ(page.canvas.texts.size(), 4u);  // title, label, the head's two fields

    // `content` is not built again: the second draw has to see this change through it, so the test
    // depends on PageContent referring to the set and not holding a copy.
    page.set.marked = {0, 1};
    DrawPage(page.canvas, content, PreviewMetrics(), 0);
    const std::u16string line = CriteriaRowText(u"criteria", wv);
    EXPECT_NE(line.find(u"    45 \u00B12     60 \u00B13"), std::u16string::npos);
    EXPECT_NE(line.find(u"    65 \u00B15"), std::u16string::npos);
    // Each field is drawn as a text of its own, which is why "45" is found without its tolerance.
    for (const char16_t* field : {u"criteria", u"45", u"60", u"65", u"<=5", u">=30", u">=15"})
        EXPECT_TRUE(page.canvas.find(field)) << ToUtf8(field);
}

TEST(PageDrawing, RecordLinesAtTheirOffsetsWithNegativeTenthsAndTimeStamp) {
    Page page;
    const PageMetrics m = PrintMetrics(4961, 7016);
    page.draw({false, false, true}, false, m);
    const int y1 = m.firstBlockTop + m.firstLineStep + m.lineStep + m.belowRuleStep;  // the second record's line 1
    std::vector<DrawnText> line1 = page.canvas.at(y1);
    std::vector<std::pair<int, std::u16string>> items;
    for (const DrawnText& t : line1) items.push_back({t.x - m.leftMargin, t.text});
    const std::vector<std::pair<int, std::u16string>> expected = {
        {0, u"-25536"}, {350, u"      "}, {630, u" 1"}, {910, u"47.5"}, {1225, u" -0.5"}, {1575, u" 1.2"},
        {1855, u"15.2"}, {2135, u"29.9"}, {2415, u"15.0"}, {2695, u"20.0"}, {3010, u"65.0"}, {3290, u"35.0"},
        {3605, u" 5-03-2021 14:07"}};
    EXPECT_EQ(items, expected);
    std::vector<DrawnText> line2 = page.canvas.at(y1 + m.firstLineStep);
    ASSERT_EQ(line2.size(), 8u);
    EXPECT_EQ(line2[0].x - m.leftMargin, 630);
    EXPECT_EQ(line2[0].text, u" 2");
    EXPECT_EQ(line2[1].text, u"50.2");
    // Rating off: nothing red anywhere; the dotted rule under each record runs L..R.
    for (const DrawnText& t : page.canvas.texts) EXPECT_EQ(t.font.colour, kCanvasBlack) << ToUtf8(t.text);
    const auto dotted = std::count_if(page.canvas.lines.begin(), page.canvas.lines.end(),
                                      [&](const test::DrawnLine& l) { return l.dotted && l.x1 == m.leftMargin && l.x2 == m.rightEdge; });
    EXPECT_EQ(dotted, 2);

    // The preview puts the same items at a fifth of the offsets.
    Page preview;
    const PageMetrics pm = PreviewMetrics();
    preview.draw({false, false, true}, false, pm);
    std::vector<int> xs;
    for (const DrawnText& t : preview.canvas.at(pm.firstBlockTop)) xs.push_back(t.x - pm.leftMargin);
    // For example 350 / 5 = 70 and 3605 / 5 = 721.
    EXPECT_EQ(xs, (std::vector<int>{0, 70, 126, 182, 245, 315, 371, 427, 483, 539, 602, 658, 721}));
}

// Red and underlined in both styles; bold is added in print only, and there not for the rating
// word.
TEST(PageDrawing, EmphasisOnlyWithTheRatingSwitchAndInTheMetricsStyle) {
    struct Case {
        PageMetrics m;
        bool bold;
    };
    for (const Case& c : {Case{PrintMetrics(4961, 7016), true}, Case{PreviewMetrics(), false}}) {
        Page page;
        page.draw({false, false, true}, true, c.m);
        std::vector<std::u16string> emphasised;
        for (const DrawnText& t : page.canvas.texts) {
            if (t.font.colour != kCanvasRed) {
                EXPECT_FALSE(t.font.bold || t.font.underline) << ToUtf8(t.text);
                continue;
            }
            emphasised.push_back(t.text);
            EXPECT_TRUE(t.font.underline);
            EXPECT_EQ(t.font.bold, t.text == u"Wrong" ? false : c.bold) << ToUtf8(t.text);
        }
        // The wrong record: its word, R, B of channel 1 and V of channel 2; the good one none.
        EXPECT_EQ(emphasised, (std::vector<std::u16string>{u"Wrong", u" -0.5", u"29.9", u"50.2"}));
        const DrawnText& good = Find(page.canvas, u"Good");
        EXPECT_EQ(good.font.colour, kCanvasBlack);
        EXPECT_EQ(good.x, c.m.leftMargin + c.m.row.x[1]);
    }
}

TEST(PageDrawing, ChartsOnlyNumberLineRedWhenWrongEvenWithRatingOffAndRuleToXn) {
    for (bool rating : {false, true}) {
        Page page;
        const PageMetrics m = PreviewMetrics();
        page.draw({false, true, false}, rating, m);
        EXPECT_EQ(page.charted, (std::vector<int>{0, 1}));
        ASSERT_EQ(page.canvas.copies.size(), 2u);
        // The image is 2000 wide, so its half ends at 1000.
        EXPECT_EQ(page.canvas.copies[0].from, (CanvasRect{0, 0, 1000, 260}));  // the left half
        EXPECT_EQ(page.canvas.copies[0].to, (CanvasRect{m.leftMargin, m.firstBlockTop, m.rightEdge, m.firstBlockTop + m.chartHeight}));
        // 230 is the height of one record on a charts-only preview page, from one chart's top to
        // the next.
        EXPECT_EQ(page.canvas.copies[1].to.top, m.firstBlockTop + 230);

        const std::vector<DrawnText> first = page.canvas.at(m.firstBlockTop + m.chartHeight);
        const std::vector<DrawnText> second = page.canvas.at(m.firstBlockTop + 230 + m.chartHeight);
        ASSERT_EQ(first.size(), 1u);
        ASSERT_EQ(second.size(), 1u);
        // The number is padded to 4 characters and the word, right-aligned, takes 6 more; with the
        // rating off those 6 are blanks. A number as wide as -25536 is not cut but pushes the word
        // to the right.
        EXPECT_EQ(first[0].text, rating ? u"   7  Good" : u"   7      ");
        EXPECT_EQ(second[0].text, rating ? u"-25536 Wrong" : u"-25536      ");
        EXPECT_EQ(first[0].font.colour, kCanvasBlack);
        EXPECT_EQ(second[0].font.colour, kCanvasRed);
        EXPECT_FALSE(second[0].font.bold || second[0].font.underline);
        for (const test::DrawnLine& l : page.canvas.lines) {
            if (l.dotted) {
                EXPECT_EQ(l.x2, 1000);  // the page's right border in the preview
            }
        }
    }
}

TEST(PageDrawing, ChartsAndResultsStackAndTheSecondPageHasItsOwnLabel) {
    Page page;
    page.set = test::SetOf("plain name.meas", std::vector<MeasurementRecord>(5, test::GoldenRecord()));
    const PageMetrics m = PrintMetrics(4961, 7016);
    page.draw({false, true, true}, true, m, 1);
    // Four records with chart and results fill the first page, so page index 1 holds just the
    // fifth, index 4. Charts of other pages must not be asked for.
    EXPECT_EQ(page.charted, (std::vector<int>{4}));
    ASSERT_EQ(page.canvas.copies.size(), 1u);
    EXPECT_EQ(page.canvas.copies[0].to, (CanvasRect{350, 730, 4611, 1730}));
    EXPECT_EQ(page.canvas.at(1730).size(), 13u);  // line 1 right under the chart
    EXPECT_EQ(page.canvas.at(1830).size(), 8u);
    EXPECT_TRUE(page.canvas.find(u"Page  2/ 2"));
    EXPECT_TRUE(page.canvas.find(u"plain name.meas"));
}

}  // namespace
}  // namespace vq
