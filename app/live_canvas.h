// The live strip's canvas on the main window's chart image: lines with QPainter in the image's own
// coordinates at whatever pixel density the image has, only the changed part repainted, and the
// strip's scroll position moved once a tick.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRect>

#include <optional>

#include "live/strip_canvas.h"

class QScrollBar;
class QWidget;

class LiveCanvas : public vq::StripCanvas {
public:
    // `image` is drawn on; `view` shows it and `bar` scrolls it (either may be null).
    LiveCanvas(QImage& image, QWidget* view, QScrollBar* bar);
    ~LiveCanvas() override;

    void clear() override;
    void beginBand(int left, int right) override;
    void endBand() override;
    void line(int x0, int y0, int x1, int y1, vq::Rgb colour) override;
    void scrollToStart() override;
    void scrollRight(int pixels) override;
    void show() override;

private:
    QPainter& painter();

    // A band's lines are drawn unclipped and the columns beside the band put back afterwards: a
    // clip, or a shifted scratch image, rounds the lines' edges differently from a whole redraw at
    // a fractional pixel density. Columns in the image's own pixels.
    struct Band {
        int left = 0, right = 0;      // the band
        int keptLeft = 0, keptRight = 0;  // the columns kept beside it
    };
    void copyColumns(const QImage& from, int fromColumn, QImage& to, int toColumn, int columns);

    QImage& image_;
    QWidget* view_;
    QScrollBar* bar_;
    QPainter painter_;
    QPen green_;
    QPen blue_;
    QRect dirty_;
    std::optional<Band> band_;
    QImage kept_;  // the columns around the band as they were
    std::optional<int> scroll_;  // the scroll position to show, relative to the bar's when unset
    int scrollBy_ = 0;
};
