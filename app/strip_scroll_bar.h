// The chart strip's horizontal scroll bar. While the live preview scrolls, the value moves a few
// units at every sample; the bar then repaints only the columns its slider leaves or takes, not
// the whole bar. Every other change (range, page, state, the ends of the range, a new slider
// length) repaints the whole bar as QScrollBar does.
#pragma once

#include <QRect>
#include <QScrollBar>

class StripScrollBar : public QScrollBar {
public:
    explicit StripScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    // The slider's place in the bar's own coordinates, as the style lays it out.
    QRect sliderRect() const;

protected:
    void sliderChange(SliderChange change) override;

private:
    QRect shownSlider_;
    int shownValue_ = 0;
};
