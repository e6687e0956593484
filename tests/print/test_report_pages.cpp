// The test report written page by page: the pages handed on one at a time are the composed
// pages, a PDF/A file written that way keeps its metadata, and a run given up part way leaves
// no file under the final name (an older file stays as it was).
#include <QFont>
#include <QGuiApplication>
#include <QPageSize>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "print/qt/pdf_file.h"
#include "print/qt/print_document.h"
#include "print/qt/record_chart_image.h"
#include "print/qt/report_document.h"
#include "print/report_composition.h"
#include "tests/print/recording_canvas.h"
#include "tests/support/record_fixtures.h"
#include "tests/support/test_support.h"

namespace vq {
namespace report_pages_test {

// Checks page-by-page report output by counting the callbacks made, comparing what each page
// draws, and looking at the files left on disk. The first test needs no Qt application: it
// composes one report both ways and compares the pages as lists of strings. The second writes real
// PDFs into a scratch directory, reads one back through pdfinfo, then has callbacks refuse a page
// and checks what remains. It has to start the Qt application before it builds any font or writer.
// Both tests draw on the same generated measurement set and the English caption table.
void StartGui() {
    static int argc = 1;
    static char name[] = "test_print";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    (void)app;
}

CaptionTable English() {
    CaptionTable table;
    EXPECT_TRUE(LoadLanguageFile(std::string(VQ_SOURCE_DIR) + "/languages/english.lang", table));
    return table;
}

// Records are numbered from 1. Those with i % 5 == 2 get a different channel 1 phaseB, so the set
// is not uniform: with n = 90 these are numbers 3, 8, 13 and so on up to 88.
MeasurementSet Results(int n) {
    std::vector<MeasurementRecord> records;
    for (int i = 0; i < n; ++i) {
        MeasurementRecord r = test::GoldenRecord();
        r.number = static_cast<uint16_t>(i + 1);
        r.channel1.vacuum = r.channel2.vacuum = 500;
        if (i % 5 == 2) r.channel1.phaseB = 290;
        records.push_back(r);
    }
    return test::SetOf("/farm/VQ-1 (  4).meas", records);
}

// What a page shows, as the recording canvas saw it drawn.
std::vector<std::string> Drawn(const ReportPage& page, const ReportMetrics& m) {
    // Static because the callback below hands out its address; each call shares this one chart.
    static test::FakeChartImage chart;
    test::RecordingCanvas canvas;
    DrawReportPage(canvas, page, m, [](int) { return &chart; });
    std::vector<std::string> out;
    for (const test::DrawnText& t : canvas.texts)
        out.push_back(std::to_string(t.x) + "," + std::to_string(t.y) + " " + ToUtf8(t.text));
    // Rules and charts are read from the page's own lists, not from the canvas, and follow the
    // texts in the result. Two pages compare equal only if their items also come in the same
    // order.
    for (const ReportRule& r : page.rules)
        out.push_back("rule " + std::to_string(r.x1) + "," + std::to_string(r.y1) + (r.dotted ? " dotted" : ""));
    for (const ReportChart& c : page.charts) out.push_back("chart " + std::to_string(c.record) + " at " + std::to_string(c.to.top));
    return out;
}

TEST(ReportPages, HandedOneByOneAsComposedAndStoppedWhenRefused) {
    const MeasurementSet set = Results(90);
    const CaptionTable captions = English();
    const ReportMetrics m = ReportPageMetrics(4958, 7017);
    for (bool charts : {false, true}) {
        SCOPED_TRACE(charts ? "with charts" : "results only");
        const ReportContent content{set, false, charts, WorkingValues{}, captions, {}, {2026, 1, 2}};
        const std::vector<ReportPage> whole = ComposeReport(content, m);
        // More than three pages are needed so that the refusal at the second page below really
        // falls part way through.
        ASSERT_GT(whole.size(), 3u);
        std::vector<int> numbers, counts;
        std::vector<std::vector<std::string>> handed;
        const int count = ComposeReportPages(content, m, [&](int page, int pages, ReportPage&& composed) {
            numbers.push_back(page);
            counts.push_back(pages);
            // The page is turned into strings inside the callback, so nothing of it has to be kept
            // after the callback returns.
            handed.push_back(Drawn(composed, m));
            return true;
        });
        EXPECT_EQ(count, static_cast<int>(whole.size()));
        // Fatal on a mismatch, because the loop indexes handed, numbers and counts by p; the three
        // grow together, one entry per callback.
        ASSERT_EQ(handed.size(), whole.size());
        for (std::size_t p = 0; p < whole.size(); ++p) {
            EXPECT_EQ(numbers[p], static_cast<int>(p));
            EXPECT_EQ(counts[p], count);
            EXPECT_EQ(handed[p], Drawn(whole[p], m)) << "page " << p + 1;
        }

        int calls = 0;
        EXPECT_EQ(ComposeReportPages(content, m, [&](int page, int, ReportPage&&) {
                      ++calls;
                      // Page 0 is accepted and page 1 refused, so the callback runs exactly twice
                      // and the result is -1 instead of a page count.
                      return page < 1;
                  }),
                  -1);
        EXPECT_EQ(calls, 2);
    }
}

// The path is put in single quotes for the shell, so it must not contain one itself.
std::string Info(const std::string& path) { return test::Shell("pdfinfo '" + path + "'").out; }

// Compares the whole listing, so a leftover temporary beside the named file gives false, and so
// does an empty directory.
bool OnlyFile(const test::ScratchDir& dir, const std::string& name) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    return names == std::vector<std::string>{name};
}

TEST(ReportPages, PdfWrittenPageByPageKeepsItsInfoAndAGivenUpRunLeavesNoFile) {
    StartGui();
    const MeasurementSet set = Results(90);
    const CaptionTable captions = English();
    ReportInfo fields;
    fields.technician = u"Jan Kowalski";
    const ReportContent content{set, false, false, WorkingValues{}, captions, fields, {2026, 1, 2}};
    const ReportChartStyle style{u"-", QFont(QStringLiteral("Tahoma")), {2000, 260}};
    test::ScratchDir dir;
    const std::string path = dir.file("report.pdf");

    std::vector<std::pair<int, int>> told;
    int pages = 0;
    ASSERT_EQ(WriteReportPdf(path, content, style, u"VQ-SERVICE test", &pages,
                             [&](int page, int count) {
                                 told.push_back({page, count});
                                 return true;
                             }),
              PdfAResult::Written);
    ASSERT_GT(pages, 3);
    ASSERT_EQ(told.size(), static_cast<std::size_t>(pages));
    // Page numbers start at 0, while the count is already the full total at the first call: for 5
    // pages the pairs run from (0, 5) to (4, 5).
    for (int p = 0; p < pages; ++p) EXPECT_EQ(told[static_cast<std::size_t>(p)], std::make_pair(p, pages));
    const std::string info = Info(path);
    // The closing newline pins the whole number; without it, 12 would also match 120. The spaces
    // follow pdfinfo's column layout.
    EXPECT_NE(info.find("Pages:           " + std::to_string(pages) + "\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           Pulsation Test Report"), std::string::npos) << info;
    EXPECT_NE(info.find("Author:          Jan Kowalski\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Creator:         VQ-SERVICE test"), std::string::npos) << info;
    // Taken as the baseline for the given-up run below, which writes to the same path.
    const std::vector<uint8_t> before = test::ReadBytes(path);

    // Given up at the third page: the older file stays as it was, no temporary is left.
    EXPECT_EQ(WriteReportPdf(path, content, style, u"VQ-SERVICE test", nullptr,
                             [](int page, int) { return page < 2; }),
              PdfAResult::NotDrawn);
    EXPECT_EQ(test::ReadBytes(path), before);
    EXPECT_TRUE(OnlyFile(dir, "report.pdf"));
    // With the older file gone, the next given-up run starts from an empty directory, so anything
    // it leaves under any name shows up.
    std::filesystem::remove(path);
    EXPECT_EQ(WriteReportPdf(path, content, style, u"VQ-SERVICE test", nullptr, [](int page, int) { return page < 2; }),
              PdfAResult::NotDrawn);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    // The data sheet the same way.
    PrintCharts charts(set, u"-", QFont(QStringLiteral("Tahoma")), QSize(kChartWidth, kChartHeight));
    PrintOptions options;
    options.results = true;
    const PageContent sheet{set, options, true, WorkingValues{}, captions, [&charts](int i) { return charts.draw(i); }};
    // Starts as Printed, so the GivenUp expected at the end can only have been set by the drawing
    // callback.
    PrintResult printed = PrintResult::Printed;
    EXPECT_EQ(WritePdfFile(path,
                           [&](QPdfWriter& writer) {
                               writer.setResolution(kPrintDpi);
                               writer.setPageSize(QPageSize(QPageSize::A4));
                               UseWholeSheet(writer);
                               printed = PrintDocument(writer, sheet, nullptr, [](int page, int) { return page < 1; });
                               // False makes WritePdfFile report NotDrawn; the reason itself gets
                               // out through the captured variable.
                               return printed == PrintResult::Printed;
                           }),
              PdfFileResult::NotDrawn);
    EXPECT_EQ(printed, PrintResult::GivenUp);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace report_pages_test
}  // namespace vq
