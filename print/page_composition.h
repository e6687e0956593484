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

// The distances, fonts and styles of a page, in the pixels of the page.
struct PageMetrics {
    int P = 0, H = 0;     // page size
    int R = 0;            // right edge of rules, charts and the page label
    int L = 0;            // left margin
    int fillRight = 0;    // right edge of the background fill
    int pointSize = 0;    // of "Lucida Console"
    int c = 0;            // character width, for centring and right alignment
    int Wt = 0;           // width over which the title is centred
    int yT = 0, yH = 0;   // title and page label; table head
    int g1 = 0, g2 = 0;   // gaps of the criteria block
    int Y0 = 0;           // top of a page's first record
    int Hc = 0;           // chart height
    int d1 = 0, d2 = 0, d3 = 0;
    int Bc = 0, Br = 0;   // block reservation for charts, for results
    int bottom = 0;       // bottom reserve of the fit test
    int Xn = 0;           // right end of the dotted rule in the charts-only layout
    bool emphasisBold = false;  // out-of-limit values: red and underlined, and bold on paper
    RowLayout row{};      // column offsets of the record lines
};

// The printer page of P x H device pixels.
PageMetrics PrintMetrics(int P, int H);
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
