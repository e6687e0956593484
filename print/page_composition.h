// The page composition shared by printing and its preview: the distances of both, how the
// included results are split into pages, and what a page holds where, drawn on a Canvas.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "lang/caption_table.h"
#include "measure/record.h"
#include "measure/result_rows.h"
#include "measure/set_file.h"
#include "print/canvas.h"

namespace vq {

// Kept by the main window while the program runs, never saved; all off at start.
struct PrintOptions {
    bool onlyMarked = false;
    bool charts = false;
    bool results = false;
};

// The distances, fonts and styles of a page, in the pixels of the page. The printer page and the
// preview's page image share one layout: the printer's distances are five times the preview's.
struct PageMetrics {
    int pageWidth = 0, pageHeight = 0;
    int leftMargin = 0;
    int rightEdge = 0;          // of rules, charts and the page label
    int fillRight = 0;          // right edge of the background fill
    int pointSize = 0;          // of "Lucida Console"
    int charWidth = 0;          // for centring and right alignment
    int titleWidth = 0;         // over which the title is centred
    int titleTop = 0;           // the title and the page label
    int headTop = 0;            // the table head
    int ruleGap = 0;            // from a line of text down to the rule under it
    int belowRuleGap = 0;       // from a rule of the criteria block down to the text under it
    int firstBlockTop = 0;      // top of a page's first result
    int chartHeight = 0;
    int firstLineStep = 0;      // from a result's first line of values to its second
    int lineStep = 0;           // from its last line (or its number line) to its rule
    int belowRuleStep = 0;      // from a result's rule to the next result
    int chartReservation = 0;   // what a result's chart takes of the page's fit test
    int resultsReservation = 0; // what its lines of values take
    int bottomReserve = 0;      // kept free at the page's foot by the fit test
    int numberRuleRight = 0;    // right end of the dotted rule in the charts-only layout
    bool emphasisBold = false;  // out-of-limit values: red and underlined, and bold on paper
    RowLayout row{};            // column offsets of the record lines
};

// The printer page of width x height device pixels.
PageMetrics PrintMetrics(int width, int height);
// The preview's page image of 1000 x 1400 screen pixels.
PageMetrics PreviewMetrics();

// The smallest printer page that is printed on.
inline constexpr int kMinPageWidth = 4500;
inline constexpr int kMinPageHeight = 6600;

// What the pages show: all of it belongs to the main window.
struct PageContent {
    const MeasurementSet& set;
    PrintOptions options;
    bool ratingSwitch = false;
    WorkingValues wv;
    const CaptionTable& captions;
    // Draws record i's chart into the chart image and gives that image (null: no chart copied).
    std::function<const CanvasImage*(int index)> drawChart;
};

// Whether record i takes part in a run.
bool IsIncluded(const PageContent& content, int index);
int IncludedCount(const PageContent& content);

// The number of pages (at least 1).
int CountPages(const PageContent& content, const PageMetrics& metrics);
// The first included record on page p, or -1 when the page holds none.
int FirstRecordOfPage(const PageContent& content, const PageMetrics& metrics, int page);
// Draws page p (0-based) of CountPages.
void DrawPage(Canvas& canvas, const PageContent& content, const PageMetrics& metrics, int page);

// The print command's checks, in their order: the page size first, then whether anything is chosen.
enum class PrintCheck { Print, PageTooSmall, NothingChosen };
PrintCheck CheckPrint(int pageWidth, int pageHeight, const PageContent& content);
// The caption key of a refusal's message (empty for Print).
const char* PrintCheckMessageKey(PrintCheck check);

// The title: the file name of the set's path, cut to 255 characters.
std::u16string PageTitle(const std::string& sourcePath);

}  // namespace vq
