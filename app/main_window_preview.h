// MainWindow's side of the live pulsation preview: the core's preview with the window's timers,
// controls and chart image behind it.
#pragma once

#include <QRect>

#include <array>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "app/live_canvas.h"
#include "live/live_preview.h"
#include "session/device_session.h"

class MainWindow;

// The live preview's view of the link: every read and send goes through the device session, so
// the window thread never touches the link. A reader tick takes what the session's last read
// brought and asks for the next one; what the preview sends ("#ME", "#PV") goes out first in
// the next use of the link. Its own reply buffer holds the preview's records: nothing shares it.
class PreviewLink : public vq::Link {
public:
    explicit PreviewLink(vq::DeviceSession& session) : session_(session) {}

    // A send (nothing to read back) is queued for the worker; reads go through readAvailable.
    int exchange(const uint8_t* request, std::size_t requestLength, uint8_t* reply, std::size_t replyLength,
                 const uint8_t* prefix, std::size_t prefixLength, int timeoutMs) override;
    void pause(int) override {}
    // What was received is dropped, and so is what waits on the link before the next send.
    void discardInput() override;
    // What the session's reads brought since the last call (or the failure one of them met),
    // never waiting; the next read is asked for.
    int readAvailable(uint8_t* into, std::size_t capacity) override;
    uint8_t* replyBuffer() override { return buffer_.data(); }
    // On the worker: the queued drop and sends go out on `link`.
    void flush(vq::Link& link);

private:
    void readOnWorker(vq::Link& link);

    vq::DeviceSession& session_;
    std::mutex mutex_;
    std::vector<uint8_t> received_;
    std::string outgoing_;
    bool discardAsked_ = false;
    int failure_ = 0;  // a read's -2 or -5, handed out once
    std::array<uint8_t, vq::kReplyBufferSize> buffer_{};
};

class LivePreviewSide : public vq::PreviewHost {
public:
    explicit LivePreviewSide(MainWindow& window);

    vq::LivePreview& preview() { return preview_; }
    const vq::LivePreview& preview() const { return preview_; }
    LiveCanvas& canvas() { return canvas_; }
    PreviewLink& link() { return link_; }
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
    PreviewLink link_;
    LiveCanvas canvas_;
    vq::LivePreview preview_;
    std::stop_source stop_;
};
