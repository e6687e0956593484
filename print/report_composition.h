// The test report's pages: header fields, one block a result with its verdict (the rating's
// checks and D in milliseconds), remarks, then the summary by fault, recommendations, next test
// and signatures kept together, and on request each result's chart with its scales. Composed once into pages of
// placed items, then drawn on any Canvas (screen, printer, PDF) by the same code.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lang/caption_table.h"
#include "measure/record.h"
#include "measure/set_file.h"
#include "print/canvas.h"
#include "print/report_info.h"

namespace vq {

// What a report shows; the set's records are judged here against `wv` by the report's own
// verdict (ReportVerdictGood). `info.units` labels results by their place in the set (from 1);
// a blank `info.reportNumber` prints ReportNumber(set, reportDate).
struct ReportContent {
    const MeasurementSet& set;
    bool onlyMarked = false;
    bool charts = false;
    WorkingValues wv;
    const CaptionTable& captions;
    ReportInfo info;
    ReportDate reportDate;
};

// A page of P x H device pixels (A4 at 600 dpi: 4958 x 7017).
struct ReportMetrics {
    int P = 0, H = 0;
    int L = 0, R = 0;        // left and right edge of everything drawn
    int top = 0, bottom = 0; // page header's top, lowest y a line may reach
    int pitch = 0;           // every character of the body font advances this far
    int line = 0;            // body line height
    int columns = 0;         // characters between L and R
};
ReportMetrics ReportPageMetrics(int P, int H);

inline constexpr uint32_t kCanvasGreen = 0x008000;  // channel 1, as the chart draws it
inline constexpr uint32_t kCanvasBlue = 0x0000FF;   // channel 2

struct ReportText {
    int x = 0, y = 0;  // y is the top of the text
    std::u16string text;
    CanvasFont font;
};
struct ReportRule {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool dotted = false;
};
struct ReportChart {
    int record = 0;  // index into the set
    CanvasRect to;
};
struct ReportPage {
    std::vector<ReportText> texts;
    std::vector<ReportRule> rules;
    std::vector<ReportChart> charts;
};

// Every page of the report (at least one).
std::vector<ReportPage> ComposeReport(const ReportContent& content, const ReportMetrics& metrics);

// The same pages handed to `take` one at a time, in order, each as soon as it is composed
// (page numbered from 0, of `count`), so that only one is held in memory. `take` returns false
// to stop: the rest are composed but not handed on. The page count, or -1 when stopped.
int ComposeReportPages(const ReportContent& content, const ReportMetrics& metrics,
                       const std::function<bool(int page, int count, ReportPage&& composed)>& take);

// Draws one composed page: the white sheet, its texts, rules and charts. `drawChart` draws
// record i into the chart image and gives it (null: the box stays empty).
void DrawReportPage(Canvas& canvas, const ReportPage& page, const ReportMetrics& metrics,
                    const std::function<const CanvasImage*(int index)>& drawChart);

// The included results, in set order.
std::vector<int> ReportRecords(const ReportContent& content);

// The document's metadata: title (the report's title and the set's file name), author (the
// technician), subject (the customer and the dates of the test).
struct ReportMetadata {
    std::u16string title, author, subject;
};
ReportMetadata ReportDocumentMetadata(const ReportContent& content);

// "%1", "%2", ... of a caption replaced by the arguments.
std::u16string Substitute(std::u16string text, const std::vector<std::u16string>& arguments);

}  // namespace vq
