// ChartImage, the widget that shows the chart image.
#include "ui_common/record_chart.h"

#include <QPaintEvent>
#include <QPainter>

ChartImage::ChartImage(QImage& image, QWidget* parent) : QWidget(parent), image_(image) {
    setFixedSize(sizeHint());
    // The image covers the widget: nothing behind it is painted, and a scroll moves its pixels.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ChartImage::paintEvent(QPaintEvent* event) {
    // Source rectangle in the image's device pixels, target in the widget's logical ones.
    QPainter painter(this);
    const QRectF target = event->rect();
    const qreal ratio = image_.devicePixelRatio();
    const QRectF source(target.x() * ratio, target.y() * ratio, target.width() * ratio, target.height() * ratio);
    painter.drawImage(target, image_, source);
}
