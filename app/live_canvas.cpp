// The live strip drawn with QPainter on the chart image.
#include "app/live_canvas.h"

#include <QScreen>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <cstring>

namespace {

// Columns kept beside a band: more than the lines drawn again for it reach past its edges.
constexpr int kBandMargin = 8;

}  // namespace

LiveCanvas::LiveCanvas(QImage& image, QWidget* view, QScrollBar* bar)
    : image_(image), view_(view), bar_(bar), green_(QColor(0, 128, 0), 1), blue_(QColor(0, 0, 255), 1) {
    presentTimer_.setSingleShot(true);
    presentTimer_.setTimerType(Qt::PreciseTimer);
    presentTimer_.callOnTimeout([this] { present(); });
}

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

void LiveCanvas::copyColumns(const QImage& from, int fromColumn, QImage& to, int toColumn, int columns) {
    // Both 32 bits a pixel: the chart image is RGB32 and the kept columns are a copy of it.
    if (columns <= 0 || from.depth() != 32 || to.depth() != 32) return;
    const int rows = std::min(from.height(), to.height());
    for (int y = 0; y < rows; ++y)
        std::memcpy(to.scanLine(y) + toColumn * 4, from.constScanLine(y) + fromColumn * 4,
                    static_cast<std::size_t>(columns) * 4);
}

void LiveCanvas::beginBand(int left, int right) {
    if (painter_.isActive()) painter_.end();
    const qreal density = image_.devicePixelRatio();
    Band band;
    band.left = std::clamp(qRound(left * density), 0, image_.width());
    band.right = std::clamp(qRound(right * density), band.left, image_.width());
    band.keptLeft = std::max(0, qRound((left - kBandMargin) * density));
    band.keptRight = std::min(image_.width(), qRound((right + kBandMargin) * density));
    kept_ = image_.copy(band.keptLeft, 0, band.keptRight - band.keptLeft, image_.height());
    const QRgb white = qRgb(255, 255, 255);
    for (int y = 0; y < image_.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
        std::fill(row + band.left, row + band.right, white);
    }
    band_ = band;
    dirty_ |= QRect(left, 0, right - left, qRound(image_.deviceIndependentSize().height()));
}

void LiveCanvas::endBand() {
    if (!band_) return;
    if (painter_.isActive()) painter_.end();
    copyColumns(kept_, 0, image_, band_->keptLeft, band_->left - band_->keptLeft);
    copyColumns(kept_, band_->right - band_->keptLeft, image_, band_->right, band_->keptRight - band_->right);
    band_.reset();
}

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

int LiveCanvas::frameIntervalUs() const {
    // A rate the screen does not know, or none a display has, counts as 60 Hz; a slower screen
    // still gets 60 a second, so that a sample shows well within the time it may take.
    constexpr qreal kSlowest = 60;
    const QScreen* screen = view_ ? view_->screen() : nullptr;
    const qreal rate = screen ? screen->refreshRate() : 0;
    return qRound(1e6 / (rate > 0 && rate <= 1000 ? std::max(rate, kSlowest) : kSlowest));
}

void LiveCanvas::show() {
    if (painter_.isActive()) painter_.end();
    // A present that waits takes this tick's scroll and drawing along.
    if (presentTimer_.isActive()) return;
    const qint64 waitUs = sincePresent_.isValid() ? frameIntervalUs() - sincePresent_.nsecsElapsed() / 1000 : 0;
    if (waitUs <= 0 || (!view_ && !bar_)) return present();  // without a view nothing waits
    presentTimer_.start(static_cast<int>((waitUs + 999) / 1000));
}

void LiveCanvas::presentNow() {
    if (presentTimer_.isActive()) present();
}

void LiveCanvas::present() {
    presentTimer_.stop();
    if (painter_.isActive()) painter_.end();
    // The scroll first: it moves the pixels already shown, and only the columns it uncovers and
    // the drawn band are painted afterwards. A repaint still pending where the strip scrolls
    // would make it paint the whole strip instead.
    if (bar_ && (scroll_ || scrollBy_ != 0)) bar_->setValue(scroll_.value_or(bar_->value()) + scrollBy_);
    scroll_.reset();
    scrollBy_ = 0;
    if (view_ && !dirty_.isEmpty()) view_->update(dirty_);
    dirty_ = QRect();
    sincePresent_.start();
}
