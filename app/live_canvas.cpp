// The live strip drawn with QPainter on the chart image.
#include "app/live_canvas.h"

#include <QScrollBar>
#include <QWidget>

LiveCanvas::LiveCanvas(QImage& image, QWidget* view, QScrollBar* bar)
    : image_(image), view_(view), bar_(bar), green_(QColor(0, 128, 0), 1), blue_(QColor(0, 0, 255), 1) {}

LiveCanvas::~LiveCanvas() {
    if (painter_.isActive()) painter_.end();
}

QPainter& LiveCanvas::painter() {
    if (!painter_.isActive()) painter_.begin(&image_);
    return painter_;
}

void LiveCanvas::clear() {
    if (painter_.isActive()) painter_.end();
    image_.fill(Qt::white);
    dirty_ = QRect(QPoint(0, 0), image_.deviceIndependentSize().toSize());
}

void LiveCanvas::beginBand(int left, int right) {
    QPainter& p = painter();
    const QRect band(left, 0, right - left, qRound(image_.deviceIndependentSize().height()));
    p.save();
    p.fillRect(band, Qt::white);
    p.setClipRect(band);
    dirty_ |= band;
}

void LiveCanvas::endBand() { painter().restore(); }

void LiveCanvas::line(int x0, int y0, int x1, int y1, vq::Rgb colour) {
    QPainter& p = painter();
    p.setPen(colour == vq::kChannel1Colour   ? green_
             : colour == vq::kChannel2Colour ? blue_
                                             : QPen(QColor(colour.r, colour.g, colour.b), 1));
    p.drawLine(x0, y0, x1, y1);
    dirty_ |= QRect(QPoint(std::min(x0, x1), std::min(y0, y1)), QPoint(std::max(x0, x1), std::max(y0, y1)))
                  .adjusted(-1, -1, 1, 1);
}

void LiveCanvas::scrollToStart() {
    scroll_ = 0;
    scrollBy_ = 0;
}

void LiveCanvas::scrollRight(int pixels) { scrollBy_ += pixels; }

void LiveCanvas::show() {
    if (painter_.isActive()) painter_.end();
    if (view_ && !dirty_.isEmpty()) view_->update(dirty_);
    dirty_ = QRect();
    if (bar_ && (scroll_ || scrollBy_ != 0)) bar_->setValue(scroll_.value_or(bar_->value()) + scrollBy_);
    scroll_.reset();
    scrollBy_ = 0;
}
