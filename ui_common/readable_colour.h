// Colours of text that stays readable on any desktop palette: the contrast of two colours as
// screen readers' guidelines measure it, and a wanted colour moved towards black or white until
// it reaches the contrast asked for against what it is drawn on.
#pragma once

#include <QColor>

namespace vq {

// The least contrast of any text the program draws.
inline constexpr double kReadableContrast = 4.5;

// Relative luminance of an sRGB colour, 0 (black) to 1 (white).
double RelativeLuminance(const QColor& colour);
// (lighter + 0.05) / (darker + 0.05): 1 for equal colours, 21 for black on white.
double ContrastRatio(const QColor& a, const QColor& b);

// `wanted` itself when it reaches `contrast` against `background`; else the nearest colour on its
// way to black or to white (the one that gets further from the background) that does.
QColor ReadableOn(const QColor& wanted, const QColor& background, double contrast = kReadableContrast);

}  // namespace vq
