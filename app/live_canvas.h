// The live strip's canvas on the main window's chart image: lines with QPainter in the image's own
// coordinates at whatever pixel density the image has, only the changed part repainted, and the
// strip's scroll position moved at most once a display frame.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRect>
#include <QTimer>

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
    // The image is drawn at once; the strip on the screen follows at most once a display frame.
    // A tick within a frame of the last showing is shown, with every later one, when the frame
    // is over.
    void show() override;
    // Whether drawing waits for the frame to end, and how many milliseconds until it is shown
    // (-1 when nothing waits).
    bool presentPending() const { return presentTimer_.isActive(); }
    int msUntilPresent() const { return presentTimer_.remainingTime(); }
    // What waits is shown at once: the drawing has stopped, and the last of it must not wait.
    void presentNow();

private:
    QPainter& painter();
    // The scroll and the repaint of what was drawn since the last showing.
    void present();
    // One frame of the view's screen, never longer than a frame at 60 Hz.
    int frameIntervalUs() const;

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
    QTimer presentTimer_;
    QElapsedTimer sincePresent_;  // invalid until the first showing
};
