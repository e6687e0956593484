// Printing the test report and writing it as a PDF/A file.
#include "print/qt/report_document.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include "print/qt/print_document.h"
#include "print/qt/qt_canvas.h"

namespace vq {

namespace {

// Draws the pages on an open painter; after every page but the last, `nextPage`.
void DrawPages(QPainter& painter, const std::vector<ReportPage>& pages, const ReportMetrics& m,
               const ReportContent& content, const ReportChartStyle& style, const std::function<void()>& nextPage,
               int only = -1) {
    PrintCharts charts = style.shownChart.isNull()
                             ? PrintCharts(content.set, style.noCaption, style.labelFont, style.size)
                             : PrintCharts(content.set, style.noCaption, style.labelFont, style.shownChart);
    QtCanvas canvas(painter);
    for (int p = 0; p < static_cast<int>(pages.size()); ++p) {
        if (only >= 0 && p != only) continue;
        if (only < 0 && p > 0) nextPage();
        DrawReportPage(canvas, pages[static_cast<std::size_t>(p)], m, [&charts](int i) { return charts.draw(i); });
    }
}

}  // namespace

int PrintReport(QPagedPaintDevice& device, const ReportContent& content, const ReportChartStyle& style) {
    const ReportMetrics m = ReportPageMetrics(device.width(), device.height());
    const std::vector<ReportPage> pages = ComposeReport(content, m);
    QPainter painter;
    if (!painter.begin(&device)) return -1;
    // Charts stay sharp: images go in without lossy compression.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    DrawPages(painter, pages, m, content, style, [&device] { device.newPage(); });
    return painter.end() ? static_cast<int>(pages.size()) : -1;
}

void PaintReportPage(QPainter& painter, const std::vector<ReportPage>& pages, int page, const ReportMetrics& metrics,
                     const ReportContent& content, const ReportChartStyle& style) {
    DrawPages(painter, pages, metrics, content, style, {}, page);
}

PdfAResult WriteReportPdf(const std::string& path, const ReportContent& content, const ReportChartStyle& style,
                             const std::u16string& creator, int* pages) {
    const ReportMetadata meta = ReportDocumentMetadata(content);
    PdfDocumentInfo info{meta.title, meta.author, meta.subject, creator, u"Qt " + QString::fromLatin1(qVersion()).toStdU16String(), {}};
    int count = -1;
    const PdfAResult result = WritePdfAFile(path, info, [&](QPdfWriter& writer) {
        count = PrintReport(writer, content, style);
        return count > 0;
    });
    if (pages) *pages = count;
    return result;
}

}  // namespace vq
