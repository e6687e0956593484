// How the included results are split into pages, for the printout and the preview.
#include <gtest/gtest.h>

#include <vector>

#include "print/page_composition.h"
#include "tests/support/record_fixtures.h"

namespace vq {
namespace {

MeasurementSet SetOfCount(int n) {
    std::vector<MeasurementRecord> records(static_cast<std::size_t>(n), test::GoldenRecord());
    // Numbers run from 1 while indices run from 0; the records are otherwise alike, so only their
    // count and marks can move a page break.
    for (int i = 0; i < n; ++i) records[static_cast<std::size_t>(i)].number = static_cast<uint16_t>(i + 1);
    return test::SetOf("/farm/VQ-1 (  1).meas", std::move(records));
}

// Lives as long as the program, so a PageContent returned by Content() may refer to it.
const CaptionTable kNoCaptions;

// The result refers to `set`, as the marks test shows by changing them afterwards, so pass a set
// that outlives it. The three switches go into PrintOptions in the same order.
PageContent Content(const MeasurementSet& set, bool onlyMarked, bool charts, bool results) {
    return PageContent{set, {onlyMarked, charts, results}, true, WorkingValues{}, kNoCaptions, {}};
}

// The first record of every page.
std::vector<int> PageStarts(const PageContent& content, const PageMetrics& m) {
    // A page without a record yields -1, so an empty printout gives {-1} and not an empty list.
    std::vector<int> starts;
    for (int p = 0; p < CountPages(content, m); ++p) starts.push_back(FirstRecordOfPage(content, m, p));
    return starts;
}

TEST(Pagination, TableOfLayouts) {
    struct Case {
        const char* name;
        PageMetrics metrics;
        int records;
        bool charts, results;
        std::vector<int> starts;
    };
    // A page takes another record while its top plus the reserved height stays on the sheet. In
    // the first case 6230 + 550 = 6780 fits on 6814, but 6480 + 550 = 7030 does not: 23 records a
    // page, and 50 records start pages at 0, 23 and 46.
    const Case cases[] = {
        // 730 + 22 * 250 = 6230 is the last top that leaves 250 + 300 below it on 6814.
        {"print, results only, height 6814", PrintMetrics(4792, 6814), 50, false, true, {0, 23, 46}},
        {"preview, results only", PreviewMetrics(), 24, false, true, {0, 23}},
        // Charts only take 1150 but reserve 1000: 730, 1880, 3030, 4180, 5330 (+1300 <= 6851).
        {"print, charts only", PrintMetrics(4792, 6851), 11, true, false, {0, 5, 10}},
        // Both: 1250 a record, 2250 + 300 reserved: 730 + 3 * 1250 = 4480 fits, 5730 does not.
        {"print, charts and results", PrintMetrics(4961, 7016), 9, true, true, {0, 4, 8}},
        {"preview, charts only", PreviewMetrics(), 6, true, false, {0, 5}},
        {"nothing chosen: one page", PrintMetrics(4792, 6851), 100, false, false, {0}},
        {"no record: one page with the header", PrintMetrics(4792, 6851), 0, true, true, {-1}},
    };
    for (const Case& c : cases) {
        // Kept in a named variable because the content only refers to it.
        const MeasurementSet set = SetOfCount(c.records);
        EXPECT_EQ(PageStarts(Content(set, false, c.charts, c.results), c.metrics), c.starts) << c.name;
    }
}

TEST(Pagination, OnlyMarkedSkipsTheOthersWithoutRoom) {
    // The marks leave gaps on purpose: six among the first 23 indices, then 30 to 46 fill the page
    // with 17 more. Counting unmarked records would break the page much earlier.
    MeasurementSet set = SetOfCount(60);
    for (int i : {2, 3, 10, 20, 21, 22, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 59})
        set.marked[static_cast<std::size_t>(i)] = 1;
    const PageContent content = Content(set, true, false, true);
    EXPECT_EQ(IncludedCount(content), 26);
    // 23 marked records fill page 1; the 24th marked (index 47) opens page 2.
    EXPECT_EQ(PageStarts(content, PrintMetrics(4792, 6814)), (std::vector<int>{2, 47}));

    // With no mark left the count is 0, yet one page remains, with no first record.
    set.marked.assign(60, 0);
    EXPECT_EQ(IncludedCount(content), 0);
    EXPECT_EQ(PageStarts(content, PrintMetrics(4792, 6814)), (std::vector<int>{-1}));
}

TEST(Pagination, PrintChecksComeInTheirOrder) {
    MeasurementSet set = SetOfCount(3);
    struct Case {
        int P, H;
        PrintOptions options;
        PrintCheck expected;
    };
    // 4500 x 6600 still passes the size test and reaches the next check, while one dot less either
    // way stops at PageTooSmall. NothingChosen covers both switches being off and a wish for
    // marked records with none marked.
    const Case cases[] = {
        {4499, 7016, {false, false, false}, PrintCheck::PageTooSmall},  // the page test comes first
        {4961, 6599, {true, true, true}, PrintCheck::PageTooSmall},
        {4500, 6600, {false, false, false}, PrintCheck::NothingChosen},
        {4961, 7016, {true, true, false}, PrintCheck::NothingChosen},  // nothing marked
        {4961, 7016, {false, true, false}, PrintCheck::Print},
        {5100, 6600, {false, false, true}, PrintCheck::Print},  // Letter at 600 dpi
    };
    for (const Case& c : cases) {
        const PageContent content{set, c.options, false, WorkingValues{}, kNoCaptions, {}};
        EXPECT_EQ(CheckPrint(c.P, c.H, content), c.expected) << c.P << "x" << c.H;
    }
    // The same options that gave NothingChosen above now print, because one record is marked.
    set.marked[1] = 1;
    EXPECT_EQ(CheckPrint(4961, 7016, PageContent{set, {true, true, false}, false, {}, kNoCaptions, {}}), PrintCheck::Print);
    EXPECT_STREQ(PrintCheckMessageKey(PrintCheck::PageTooSmall), "Form6_Required_Page_Format_Caption");
    EXPECT_STREQ(PrintCheckMessageKey(PrintCheck::NothingChosen), "Form7_Nothing_Marked_Caption");
}

}  // namespace
}  // namespace vq
