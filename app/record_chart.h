// The chart strip: a result's two stored vacuum curves drawn into the main window's image, and
// the widget that shows that image.
#pragma once

#include <QImage>
#include <QWidget>

#include <string_view>

#include "measure/set_file.h"

namespace vq {

inline constexpr int kChartWidth = 2000;
inline constexpr int kChartHeight = 260;

enum class ChartResult { Drawn, NoSourceFile, Unreadable };

// Draws result `index` of `set`: white background, channel 1 green at H - c/4 - 40, channel 2
// blue at H - c/4 - 60, and the label "<noCaption>: %3d" cut to 9 characters at (10, 0).
// NoSourceFile leaves the image as it was; Unreadable (the slot is not whole in the file)
// leaves it white.
ChartResult DrawRecordChart(QImage& image, const MeasurementSet& set, int index,
                            std::u16string_view noCaption, const QFont& labelFont);

// "%s: %3d" with the caption and the unsigned record number, cut to 9 characters.
std::u16string ChartLabel(std::u16string_view noCaption, uint16_t number);

}  // namespace vq

// Image1: shows the chart image at its own size.
class ChartImage : public QWidget {
public:
    ChartImage(QImage& image, QWidget* parent = nullptr);
    QSize sizeHint() const override { return image_.deviceIndependentSize().toSize(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage& image_;
};
