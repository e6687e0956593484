// Readable text colours against any background.
#include "ui_common/readable_colour.h"

#include <algorithm>
#include <cmath>

namespace vq {

namespace {
double Linear(int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

QColor Mix(const QColor& from, const QColor& to, double share) {
    auto channel = [share](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * share)); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()));
}
}  // namespace

double RelativeLuminance(const QColor& colour) {
    return 0.2126 * Linear(colour.red()) + 0.7152 * Linear(colour.green()) + 0.0722 * Linear(colour.blue());
}

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& wanted, const QColor& background, double contrast) {
    if (ContrastRatio(wanted, background) >= contrast) return wanted;
    // Towards white on a dark background, towards black on a light one; the last step is the
    // pole itself, which reaches 4.5 against any background one way or the other.
    const QColor pole = ContrastRatio(Qt::white, background) > ContrastRatio(Qt::black, background) ? QColor(Qt::white)
                                                                                                     : QColor(Qt::black);
    constexpr int kSteps = 40;
    for (int step = 1; step <= kSteps; ++step) {
        const QColor candidate = Mix(wanted, pole, static_cast<double>(step) / kSteps);
        if (ContrastRatio(candidate, background) >= contrast) return candidate;
    }
    return pole;
}

}  // namespace vq
