// A whole print run on a paged device (a printer or a PDF writer): the device set up as the
// printout wants it, the checks of the print command, and every page drawn.
#pragma once

#include <QFont>
#include <QImage>

#include <functional>
#include <memory>
#include <string>

#include "print/page_composition.h"

class QPagedPaintDevice;

namespace vq {

// Pages are drawn at this resolution on the whole sheet: A4 gives 4958 x 7017 and Letter
// 5100 x 6600 device pixels, both enough for the page test.
inline constexpr int kPrintDpi = 600;

// Takes the whole sheet as the page (the composition keeps its own margins).
void UseWholeSheet(QPagedPaintDevice& device);

// The chart image the pages copy from, and how it is drawn: as the main window's chart strip.
class PrintCharts {
public:
    PrintCharts(const MeasurementSet& set, std::u16string noCaption, QFont labelFont, QSize size);
    // As the main window prints: a set without a source file (a live result) has no stored
    // curve to draw, and its pages copy `shownChart`, the chart image that holds the live curve.
    PrintCharts(const MeasurementSet& set, std::u16string noCaption, QFont labelFont, const QImage& shownChart);
    // Draws record i and gives the image to copy from.
    const CanvasImage* draw(int index);

private:
    const MeasurementSet& set_;
    std::u16string noCaption_;
    QFont labelFont_;
    QImage image_;
    std::unique_ptr<CanvasImage> canvasImage_;
};

// CannotFinish: a page or the end of the run failed on the device (the output is not whole).
// GivenUp: the progress function stopped the run (a Cancel); the output is not whole.
enum class PrintResult { Printed, PageTooSmall, NothingChosen, CannotBegin, CannotFinish, GivenUp };

// Told before each page is drawn: the page (from 0) and the page count. False gives the run up.
using PageProgress = std::function<bool(int page, int count)>;

// The print command on `device`: the page test, the choice test, then every page. The device's
// resolution is the caller's (kPrintDpi).
PrintResult PrintDocument(QPagedPaintDevice& device, const PageContent& content, int* pages = nullptr,
                          const PageProgress& progress = {});

}  // namespace vq
