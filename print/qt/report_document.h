// The test report on a paged device (printer or PDF writer) and as a PDF/A file: the same
// composed pages, drawn with QtCanvas, the charts as the chart strip draws them.
#pragma once

#include <QFont>
#include <QImage>
#include <QSize>

#include <string>

#include "print/qt/pdfa_file.h"
#include "print/qt/print_document.h"
#include "print/report_composition.h"

class QPagedPaintDevice;
class QPainter;

namespace vq {

// How the charts are drawn: the chart strip's label font and image size. A set without a source
// file (a live result) has no stored curve: its chart is `shownChart`, the image that holds the
// live curve (none when null).
struct ReportChartStyle {
    std::u16string noCaption;
    QFont labelFont;
    QSize size{2000, 260};
    QImage shownChart;
};

// Every page on `device` (its resolution is the caller's), each composed and drawn in turn so
// that one page is held at a time; `progress` is told before each. The page count, -1 when the
// painter could not begin or end, 0 when `progress` gave the run up.
int PrintReport(QPagedPaintDevice& device, const ReportContent& content, const ReportChartStyle& charts,
                const PageProgress& progress = {});

// Draws page `page` of `pages` with `painter`, whose device is a page of `metrics`' size.
void PaintReportPage(QPainter& painter, const std::vector<ReportPage>& pages, int page, const ReportMetrics& metrics,
                     const ReportContent& content, const ReportChartStyle& charts);

// The report as a PDF/A file with its title, author and subject; `pages` gets the page count.
// Written page by page into the temporary file; a run `progress` gives up leaves no file.
PdfAResult WriteReportPdf(const std::string& path, const ReportContent& content, const ReportChartStyle& charts,
                          const std::u16string& creator, int* pages = nullptr, const PageProgress& progress = {});

}  // namespace vq
