// Printing every page of a run on a printer or a PDF writer.
#include "print/qt/print_document.h"

#include <QPagedPaintDevice>
#include <QPainter>

#include <memory>

#include "print/qt/qt_canvas.h"
#include "print/qt/record_chart_image.h"

namespace vq {

// Runs a print job on a paged device. PrintDocument checks the request, derives the distances from
// the device's size, and draws page after page through one painter. Callers set up the device
// first, with UseWholeSheet among others, because the page test and the layout both use its width
// and height. PrintCharts supplies the chart pictures from a single image that it reuses for each
// record.
void UseWholeSheet(QPagedPaintDevice& device) {
    QPageLayout layout = device.pageLayout();
    layout.setMode(QPageLayout::FullPageMode);
    layout.setMargins(QMarginsF(0, 0, 0, 0));
    device.setPageLayout(layout);
}

PrintCharts::PrintCharts(const MeasurementSet& set, std::u16string noCaption, QFont labelFont, QSize size)
    : set_(set), noCaption_(std::move(noCaption)), labelFont_(std::move(labelFont)),
      image_(size, QImage::Format_RGB32) {
    // A QImage made from a size alone has undefined pixels.
    image_.fill(Qt::white);
    canvasImage_ = std::make_unique<QtCanvasImage>(image_);
}

PrintCharts::PrintCharts(const MeasurementSet& set, std::u16string noCaption, QFont labelFont, const QImage& shownChart)
    : PrintCharts(set, std::move(noCaption), std::move(labelFont), QSize(kChartWidth, kChartHeight)) {
    // If either condition fails, the blank white image of the delegated constructor stays.
    if (!set.sourceFile.isOpen() && !shownChart.isNull()) {
        image_ = shownChart.convertToFormat(QImage::Format_RGB32);
        canvasImage_ = std::make_unique<QtCanvasImage>(image_);
    }
}

const CanvasImage* PrintCharts::draw(int index) {
    // Each call draws into the same image, so a result must be copied to the page before the next
    // call. The pointer stays owned by this object.
    DrawRecordChart(image_, set_, index, noCaption_, labelFont_);
    return canvasImage_.get();
}

PrintResult PrintDocument(QPagedPaintDevice& device, const PageContent& content, int* pages,
                          const PageProgress& progress) {
    // Checked before the painter begins, so a refused run starts no document on the device.
    switch (CheckPrint(device.width(), device.height(), content)) {
    case PrintCheck::PageTooSmall: return PrintResult::PageTooSmall;
    case PrintCheck::NothingChosen: return PrintResult::NothingChosen;
    case PrintCheck::Print: break;
    }
    const PageMetrics metrics = PrintMetrics(device.width(), device.height());
    const int count = CountPages(content, metrics);
    QPainter painter;
    if (!painter.begin(&device)) return PrintResult::CannotBegin;
    // Charts stay sharp: images go into the PDF without lossy compression.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    QtCanvas canvas(painter);
    bool whole = true;
    for (int p = 0; p < count && whole; ++p) {
        // Asked before newPage, so giving up does not first open another page.
        if (progress && !progress(p, count)) {
            painter.end();
            return PrintResult::GivenUp;
        }
        // Beginning the painter already opened the first page: three pages need two newPage calls.
        if (p > 0) whole = device.newPage();
        if (whole) DrawPage(canvas, content, metrics, p);
    }
    // The end writes the document out: a device that fails there printed nothing usable.
    whole = painter.end() && whole;
    if (!whole) return PrintResult::CannotFinish;
    // Set only on success; after any other result the caller's value is untouched.
    if (pages) *pages = count;
    return PrintResult::Printed;
}

}  // namespace vq
