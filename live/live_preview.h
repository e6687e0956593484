// The live pulsation preview without its window: the reader takes the VQ's live samples and its
// result record into the link's reply buffer, the drawer takes them from there, draws the curve
// and turns the result into a one-record set. The window gives it its timers, its controls and a
// canvas through PreviewHost and StripCanvas.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lang/messages.h"
#include "link/link.h"
#include "live/live_strip.h"
#include "measure/set_file.h"

namespace vq {

// The blank-filled part of the reply buffer that holds the records of a measurement.
inline constexpr std::size_t kLiveBufferBytes = 11000;
// Reads of one reader tick that may fail with a socket error or a record not starting with "#".
inline constexpr int kLiveSampleReads = 10;
// Reads of the result record after the end of a measurement (200 ms each).
inline constexpr int kLiveResultReads = 5;
inline constexpr int kLiveMeasuringIntervalMs = 10;
inline constexpr int kLiveIdleIntervalMs = 100;

// Sent by "Wyjście" so that the VQ stops streaming: the version query, which changes nothing.
inline constexpr std::string_view kLiveStopCommand = "#PV\r";

inline constexpr std::u16string_view kLiveReadError1 = u"Błąd odczytu 1";
inline constexpr std::u16string_view kLiveReadError2 = u"Błąd odczytu 2";
inline constexpr std::u16string_view kLiveReadError3 = u"Błąd odczytu 3";
inline constexpr std::u16string_view kLiveErrorTitle = u"UWAGA!";

// What the preview asks of its window.
class PreviewHost {
public:
    virtual ~PreviewHost() = default;
    // The link polling state: measuring keeps the supervisor's link check out.
    virtual bool measuring() const = 0;
    virtual void setMeasuring(bool measuring) = 0;
    // The reader's timer (Timer2) and the drawer's (Timer4); starting a running one leaves it be.
    virtual void setReaderInterval(int ms) = 0;
    virtual void startReader() = 0;
    virtual void stopReader() = 0;
    virtual void setDrawerInterval(int ms) = 0;
    virtual void startDrawer() = 0;
    virtual void stopDrawer() = 0;
    // The supervisor's timer (Timer1): back to 1000 ms after a result, started after a result
    // that cannot be read.
    virtual void resetSupervisorInterval() = 0;
    virtual void startSupervisor() = 0;
    // The grid's selection handler for column 1, row 2.
    virtual void selectResultRow() = 0;
    // A new measurement begins: the grid and its buttons go out of the way.
    virtual void newMeasurement() = 0;
    // The measurement has ended: the panel shows the set (one marked row, or none when the
    // result could not be read).
    virtual void showResult() = 0;
};

class LivePreview {
public:
    LivePreview(Link& link, StripCanvas& canvas, PreviewHost& host, Messages& messages, MeasurementSet& set,
                const WorkingValues& wv, StripGeometry geometry = {});

    // The start: the strip cleared, the buffer blanked, both positions 0, the reader started
    // every 100 ms (the drawer set to the same, not started), "#ME\r" sent.
    void start();
    // One tick of the reader (Timer2) and of the drawer (Timer4).
    void readerTick();
    void drawerTick();
    // "Wyjście": the preview is off and the VQ is told to stop streaming (kLiveStopCommand);
    // the polling state stays as it is.
    void end();

    int writePosition() const { return static_cast<int>(write_); }
    int readPosition() const { return static_cast<int>(read_); }
    bool firstRecordSeen() const { return firstRecord_; }
    int lastSampleFlags() const { return lastFlags_; }
    // Samples drawn in the current measurement (the sample count stops at 499).
    long samplesDrawn() const { return samplesDrawn_; }
    const LiveStrip& strip() const { return strip_; }

private:
    enum class State { Off, Running, ResultUnreadable };

    // Makes room for a sample and the result record after it, moving the records not yet
    // drawn to the front of the buffer when needed; false when the drawer is a whole buffer behind.
    bool makeRoom();
    // One live sample into the buffer at the write position: 11 on success, else the last result.
    int readSample(uint8_t* at);
    void takeResult();
    void linkClosed();
    void halt(std::u16string_view message);

    Link& link_;
    StripCanvas& canvas_;
    PreviewHost& host_;
    Messages& messages_;
    MeasurementSet& set_;
    const WorkingValues& wv_;
    LiveStrip strip_;
    uint8_t* buffer_;
    State state_ = State::Off;
    std::size_t write_ = 0;
    std::size_t read_ = 0;
    bool resultStored_ = false;  // the result record waits at the write position
    bool liveMode_ = false;      // "#ME\r" went out and the VQ may still be streaming
    bool firstRecord_ = false;
    int lastFlags_ = 0;
    long samplesDrawn_ = 0;
};

}  // namespace vq
