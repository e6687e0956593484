// Drawing a result's stored curves into the chart image.
#include "print/qt/record_chart_image.h"

#include <QPainter>

#include <cstdio>

#include "lang/caption_table.h"

namespace vq {

// Paints one stored result as two polylines with a short label. MakeChartImage sizes the image in
// device pixels, while DrawRecordChart reads the curve, clears the image and then paints in
// logical pixels, so the same coordinates serve every ratio. ChartLabel builds the text from the
// number that ReadCurve delivers: caption "Nr" and number 7 give "Nr:   7".
std::u16string ChartLabel(std::u16string_view noCaption, uint16_t number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%3d", static_cast<int>(number));
    std::u16string label(noCaption);
    label += u": ";
    label += ToU16(digits);
    if (label.size() > 9) label.resize(9);
    return label;
}

QImage MakeChartImage(qreal devicePixelRatio) {
    // A ratio of zero or less falls back to 1. Ratio 1.5 gives 3000 x 390 device pixels.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    QImage image(qRound(kChartWidth * ratio), qRound(kChartHeight * ratio), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    return image;
}

ChartResult DrawRecordChart(QImage& image, const MeasurementSet& set, int index,
                            std::u16string_view noCaption, const QFont& labelFont) {
    if (!set.sourceFile.isOpen()) return ChartResult::NoSourceFile;
    PulsationCurve curve;
    uint16_t number = 0;
    const bool readable = ReadCurve(set, index, curve, number);
    image.fill(Qt::white);
    if (!readable) return ChartResult::Unreadable;

    // The painter works in logical pixels; the image's ratio maps them onto its device pixels.
    QPainter painter(&image);
    const QSize logical = image.deviceIndependentSize().toSize();
    const int h = logical.height();
    const QPen green(QColor(0, 128, 0), 1);
    const QPen blue(QColor(0, 0, 255), 1);
    // Starts at 1 because each step joins pair k - 1 to pair k, 4 pixels further right. At height
    // 260 a value of 400 lies at y 120 on channel 1 and at y 100 on channel 2.
    for (int k = 1; k < static_cast<int>(kCurvePairs); ++k) {
        painter.setPen(green);
        painter.drawLine((k - 1) * 4, h - curve.channel1[k - 1] / 4 - 40, k * 4, h - curve.channel1[k] / 4 - 40);
        painter.setPen(blue);
        painter.drawLine((k - 1) * 4, h - curve.channel2[k - 1] / 4 - 60, k * 4, h - curve.channel2[k] / 4 - 60);
    }
    painter.setFont(labelFont);
    painter.setPen(Qt::black);
    painter.setBackground(Qt::white);
    // The opaque background keeps the label readable where a curve runs beneath it.
    painter.setBackgroundMode(Qt::OpaqueMode);
    const std::u16string label = ChartLabel(noCaption, number);
    painter.drawText(QRect(10, 0, logical.width() - 10, h), Qt::AlignLeft | Qt::AlignTop,
                     QString::fromUtf16(label.data(), static_cast<qsizetype>(label.size())));
    return ChartResult::Drawn;
}

}  // namespace vq
