// Printing the test report and writing it as a PDF/A file.
#include "print/qt/report_document.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include "print/qt/print_document.h"
#include "print/qt/qt_canvas.h"

namespace vq {

namespace {

// The charts of the report: each result's own, or the image that holds a live result's curve.
PrintCharts ReportCharts(const ReportContent& content, const ReportChartStyle& style) {
    // A null shownChart selects the curves stored with the set, drawn at style.size; otherwise the
    // one given image serves as the chart source.
    return style.shownChart.isNull() ? PrintCharts(content.set, style.noCaption, style.labelFont, style.size)
                                     : PrintCharts(content.set, style.noCaption, style.labelFont, style.shownChart);
}

}  // namespace

int PrintReport(QPagedPaintDevice& device, const ReportContent& content, const ReportChartStyle& style,
                const PageProgress& progress) {
    // Taken from the device's own pixel size, so the layout follows whatever resolution the caller
    // set before this call.
    const ReportMetrics m = ReportPageMetrics(device.width(), device.height());
    QPainter painter;
    if (!painter.begin(&device)) return -1;
    // Charts stay sharp: images go in without lossy compression.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    PrintCharts charts = ReportCharts(content, style);
    QtCanvas canvas(painter);
    bool whole = true;
    const int count = ComposeReportPages(content, m, [&](int page, int pages, ReportPage&& composed) {
        // A refusal ends the drawing: the composer makes no further calls here and reports -1,
        // which becomes 0 below.
        if (progress && !progress(page, pages)) return false;
        // The painter begins on the device's first page, so a new one is asked for from the second
        // page on. newPage() stands before && so that it still runs after an earlier failure.
        if (page > 0) whole = device.newPage() && whole;
        DrawReportPage(canvas, composed, m, [&charts](int i) { return charts.draw(i); });
        return true;
    });
    const bool ended = painter.end();
    if (count < 0) return 0;
    // A page change that failed counts like a painter that could not end: the pages are not all
    // there, so -1.
    return ended && whole ? count : -1;
}

void PaintReportPage(QPainter& painter, const std::vector<ReportPage>& pages, int page, const ReportMetrics& metrics,
                     const ReportContent& content, const ReportChartStyle& style) {
    // A page number outside the composed list paints nothing.
    if (page < 0 || page >= static_cast<int>(pages.size())) return;
    PrintCharts charts = ReportCharts(content, style);
    QtCanvas canvas(painter);
    DrawReportPage(canvas, pages[static_cast<std::size_t>(page)], metrics, [&charts](int i) { return charts.draw(i); });
}

PdfAResult WriteReportPdf(const std::string& path, const ReportContent& content, const ReportChartStyle& style,
                          const std::u16string& creator, int* pages, const PageProgress& progress) {
    const ReportMetadata meta = ReportDocumentMetadata(content);
    PdfDocumentInfo info{meta.title, meta.author, meta.subject, creator, u"Qt " + QString::fromLatin1(qVersion()).toStdU16String(), {}};
    // Stays -1 if the writer callback is never run, so the caller's page count then shows a
    // failure.
    int count = -1;
    const PdfAResult result = WritePdfAFile(path, info, [&](QPdfWriter& writer) {
        count = PrintReport(writer, content, style, progress);
        // Both 0 (given up) and -1 (failed) tell the PDF writer that the document is not complete.
        return count > 0;
    });
    if (pages) *pages = count;
    return result;
}

}  // namespace vq
