// MainWindow's side of the live pulsation preview: the core's preview with the window's timers,
// controls and chart image behind it.
#pragma once

#include <QRect>

#include <memory>
#include <stop_token>

#include "app/live_canvas.h"
#include "live/live_preview.h"

class MainWindow;

class LivePreviewSide : public vq::PreviewHost {
public:
    explicit LivePreviewSide(MainWindow& window);

    vq::LivePreview& preview() { return preview_; }
    const vq::LivePreview& preview() const { return preview_; }
    LiveCanvas& canvas() { return canvas_; }
    // From "podgląd pulsometru" to "Wyjście", whatever state the preview is in.
    bool onScreen = false;

    // The preview started with a stop of its own; Escape and the window's close request it, and
    // the reader's next tick ends the preview (cancelled).
    void start();
    void requestStop() { stop_.request_stop(); }

    bool measuring() const override;
    void setMeasuring(bool measuring) override;
    void setReaderInterval(int ms) override;
    void startReader() override;
    void stopReader() override;
    void setDrawerInterval(int ms) override;
    void startDrawer() override;
    void stopDrawer() override;
    void resetSupervisorInterval() override;
    void startSupervisor() override;
    void selectResultRow() override;
    void newMeasurement() override;
    void showResult() override;
    void previewCancelled() override;

private:
    MainWindow& window_;
    LiveCanvas canvas_;
    vq::LivePreview preview_;
    std::stop_source stop_;
};
