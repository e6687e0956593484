// A result's two stored vacuum curves drawn into a chart image: the picture of the main window's
// chart strip, which printing and its preview copy onto their pages and vqtool pdf draws too.
#pragma once

#include <QFont>
#include <QImage>

#include <cstdint>
#include <string>
#include <string_view>

#include "measure/set_file.h"

namespace vq {

inline constexpr int kChartWidth = 2000;
inline constexpr int kChartHeight = 260;

enum class ChartResult { Drawn, NoSourceFile, Unreadable };

// A white chart image of kChartWidth x kChartHeight logical pixels holding `devicePixelRatio`
// device pixels per logical pixel, so curves drawn into it stay sharp on a scaled screen. Ratio 1
// (printing, tests) gives the plain 2000 x 260 image.
QImage MakeChartImage(qreal devicePixelRatio = 1.0);

// Draws result `index` of `set`: white background, channel 1 green at H - c/4 - 40, channel 2
// blue at H - c/4 - 60, and the label "<noCaption>: %3d" cut to 9 characters at (10, 0). All in
// logical pixels (H is the image's logical height), at whatever device pixel ratio `image` has.
// NoSourceFile leaves the image as it was; Unreadable (the slot is not whole in the file)
// leaves it white.
ChartResult DrawRecordChart(QImage& image, const MeasurementSet& set, int index,
                            std::u16string_view noCaption, const QFont& labelFont);

// "%s: %3d" with the caption and the unsigned record number, cut to 9 characters.
std::u16string ChartLabel(std::u16string_view noCaption, uint16_t number);

}  // namespace vq
