// Drawing a page with QPainter.
#include "print/qt/qt_canvas.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

namespace vq {

QFont PageFont(const CanvasFont& font) {
    QFont f(QString::fromStdString(font.face));
    f.setStyleHint(QFont::TypeWriter);
    f.setPointSize(font.pointSize);
    f.setBold(font.bold);
    f.setUnderline(font.underline);
    f.setKerning(false);
    return f;
}

void QtCanvas::fillRect(const CanvasRect& r) {
    painter_.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), Qt::white);
}

void QtCanvas::setFont(const CanvasFont& font) {
    if (fontSet_ && font == current_) return;
    current_ = font;
    fontSet_ = true;
    QFont f = PageFont(font);
    Measured& m = measured_[font.bold ? 1 : 0];
    if (m.pointSize != font.pointSize || m.pitch != font.pitch) {
        const QFontMetricsF metrics(f, painter_.device());
        m.pointSize = font.pointSize;
        m.pitch = font.pitch;
        m.spacing = font.pitch > 0 ? font.pitch - metrics.horizontalAdvance(QLatin1Char('0')) : 0;
        m.ascent = metrics.ascent();
    }
    if (font.pitch > 0) f.setLetterSpacing(QFont::AbsoluteSpacing, m.spacing);
    painter_.setFont(f);
    ascent_ = m.ascent;
    colour_ = QColor::fromRgb(font.colour);
}

void QtCanvas::drawText(int x, int y, std::u16string_view text) {
    painter_.setPen(colour_);
    painter_.drawText(QPointF(x, y + ascent_), QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
}

void QtCanvas::drawLine(int x1, int y1, int x2, int y2, bool dotted) {
    painter_.setPen(QPen(Qt::black, 1, dotted ? Qt::DotLine : Qt::SolidLine));
    painter_.drawLine(x1, y1, x2, y2);
}

void QtCanvas::stretchCopy(const CanvasImage& image, const CanvasRect& from, const CanvasRect& to) {
    const auto* qt = dynamic_cast<const QtCanvasImage*>(&image);
    if (!qt) return;
    // Shrinking (the preview's 1000 x 260 into 888 x 200, the report's preview) would drop whole
    // rows of a curve when pixels are picked: the image is scaled down by area first, measured on
    // the device, since a scaled painter shrinks what the page enlarges. Enlarged copies (paper)
    // keep their pixels sharp.
    const QRect target(to.left, to.top, to.right - to.left, to.bottom - to.top);
    const QRect source(from.left, from.top, from.right - from.left, from.bottom - from.top);
    const QSize onDevice = painter_.worldTransform().mapRect(QRectF(target)).size().toSize();
    if (onDevice.width() < source.width() || onDevice.height() < source.height()) {
        painter_.drawImage(target, qt->image().copy(source).scaled(onDevice, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        return;
    }
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter_.drawImage(target, qt->image(), source);
}

}  // namespace vq
