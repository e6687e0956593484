// The page canvas on a QPainter: the printer's, a PDF writer's or the preview's page image.
#pragma once

#include <QFont>
#include <QImage>

#include "print/canvas.h"

class QPainter;

namespace vq {

// A QImage the canvas copies from (the chart image).
class QtCanvasImage : public CanvasImage {
public:
    explicit QtCanvasImage(const QImage& image) : image_(image) {}
    int width() const override { return image_.width(); }
    int height() const override { return image_.height(); }
    const QImage& image() const { return image_; }

private:
    const QImage& image_;
};

// "Lucida Console" is asked for with a typewriter hint, so a machine without it takes its
// monospace font; with a pitch every character advances exactly that far, so the columns of
// the table head stand over the values whatever that font's own advance is.
QFont PageFont(const CanvasFont& font);

class QtCanvas : public Canvas {
public:
    explicit QtCanvas(QPainter& painter) : painter_(painter) {}
    void fillRect(const CanvasRect& rect) override;
    void setFont(const CanvasFont& font) override;
    void drawText(int x, int y, std::u16string_view text) override;
    void drawLine(int x1, int y1, int x2, int y2, bool dotted) override;
    void stretchCopy(const CanvasImage& image, const CanvasRect& from, const CanvasRect& to) override;

private:
    QPainter& painter_;
    CanvasFont current_;
    bool fontSet_ = false;
    // The font's letter spacing and ascent on this painter's device, kept for the plain and
    // the bold face of the last size asked for.
    struct Measured {
        int pointSize = -1;
        int pitch = 0;
        qreal spacing = 0;
        qreal ascent = 0;
    };
    Measured measured_[2];
    qreal ascent_ = 0;
    QColor colour_;
};

}  // namespace vq
