// The strip's scroll bar, repainting only where its slider moved.
#include "app/strip_scroll_bar.h"

#include <QRegion>
#include <QStyle>
#include <QStyleOptionSlider>

namespace {

// Columns beside the slider's edges repainted with them: its outline and shadow.
constexpr int kEdge = 3;

}  // namespace

StripScrollBar::StripScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

QRect StripScrollBar::sliderRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

void StripScrollBar::sliderChange(SliderChange change) {
    const QRect slider = sliderRect();
    // At either end of the range the style draws the arrow buttons differently.
    const auto atEnd = [this](int v) { return v == minimum() || v == maximum(); };
    const bool movedAlong = change == SliderValueChange && orientation() == Qt::Horizontal && !atEnd(value()) &&
                            !atEnd(shownValue_) &&
                            !shownSlider_.isNull() && slider.size() == shownSlider_.size() &&
                            slider.top() == shownSlider_.top();
    if (movedAlong) {
        // The slider's middle looks the same wherever it is; its two ends moved.
        QRegion changed(slider.united(shownSlider_).adjusted(-kEdge, 0, kEdge, 0));
        changed -= slider.intersected(shownSlider_).adjusted(kEdge, 0, -kEdge, 0);
        update(changed);
    } else {
        QScrollBar::sliderChange(change);
    }
    shownSlider_ = slider;
    shownValue_ = value();
}
