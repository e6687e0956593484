// The chart strip: a result's two stored vacuum curves drawn into the main window's image, and
// the widget that shows that image.
#pragma once

#include <QImage>
#include <QWidget>

// The drawing itself lives beside the page composition, which copies the same picture.
#include "print/qt/record_chart_image.h"

// The main window's chart: shows the chart image at its own logical size.
class ChartImage : public QWidget {
public:
    ChartImage(QImage& image, QWidget* parent = nullptr);
    QSize sizeHint() const override { return image_.deviceIndependentSize().toSize(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage& image_;
};
