// Image1, the widget that shows the chart image.
#include "app/record_chart.h"

#include <QPaintEvent>
#include <QPainter>

ChartImage::ChartImage(QImage& image, QWidget* parent) : QWidget(parent), image_(image) {
    setFixedSize(image_.size());
}

void ChartImage::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.drawImage(event->rect(), image_, event->rect());
}
