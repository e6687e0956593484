// The live pulsation preview without its window: the reader takes the VQ's live samples and its
// result record into the link's reply buffer, the drawer takes them from there, draws the curve
// and turns the result into a one-record set. The window gives it its timers, its controls and a
// canvas through PreviewHost and StripCanvas.
#pragma once

#include <cstddef>
#include <chrono>
#include <cstdint>
#include <stop_token>
#include <string_view>

#include "lang/messages.h"
#include "link/link.h"
#include "live/live_strip.h"
#include "measure/set_file.h"

namespace vq {

// The blank-filled part of the reply buffer that holds the records of a measurement.
inline constexpr std::size_t kLiveBufferBytes = 11000;
// Reader ticks in a row that may fail with a socket error; bytes in a row that start no record.
inline constexpr int kLiveSampleReads = 10;
inline constexpr std::size_t kLiveStrayBytes = kLiveSampleReads * 11;  // ten live samples
// Reads of the result record after the end of a measurement (200 ms each): how long the reader
// waits for it.
inline constexpr int kLiveResultReads = 5;
inline constexpr int kLiveResultWaitMs = kLiveResultReads * 200;
// Bytes taken from the link in one reader tick at most: far more than a VQ sends in one.
inline constexpr std::size_t kLivePendingBytes = 4096;
// Both timers tick every 10 ms, waiting or measuring: a reader tick only takes what has arrived,
// so the first samples of a measurement need not wait for a slower idle tick.
inline constexpr int kLiveTickMs = 10;

// Sent by "Wyjście" so that the VQ stops streaming: the version query, which changes nothing.
inline constexpr std::string_view kLiveStopCommand = "#PV\r";

inline constexpr std::u16string_view kLiveReadError1 = u"Błąd odczytu 1";
inline constexpr std::u16string_view kLiveReadError2 = u"Błąd odczytu 2";
inline constexpr std::u16string_view kLiveReadError3 = u"Błąd odczytu 3";
inline constexpr std::u16string_view kLiveErrorTitle = u"UWAGA!";

// How the preview's last run ended; Running while it takes the VQ's records.
enum class LiveOutcome {
    NotStarted,
    Running,
    Exited,      // "Wyjście"
    Cancelled,   // a stop requested through the start's stop token (Escape, the window closing)
    LinkClosed,  // the VQ closed the link
    ReadError,   // one of the three read errors
};

// What the preview asks of its window.
class PreviewHost {
public:
    virtual ~PreviewHost() = default;
    // The link polling state: measuring keeps the supervisor's link check out.
    virtual bool measuring() const = 0;
    virtual void setMeasuring(bool measuring) = 0;
    // The reader's timer and the drawer's; starting a running one leaves it be.
    virtual void setReaderInterval(int ms) = 0;
    virtual void startReader() = 0;
    virtual void stopReader() = 0;
    virtual void setDrawerInterval(int ms) = 0;
    virtual void startDrawer() = 0;
    virtual void stopDrawer() = 0;
    // The supervisor's timer: back to 1000 ms after a result, started after a result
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
    // The preview ended on a stop requested through its token: the window takes it off the
    // screen as "Wyjście" does.
    virtual void previewCancelled() = 0;
};

class LivePreview {
public:
    LivePreview(Link& link, StripCanvas& canvas, PreviewHost& host, Messages& messages, MeasurementSet& set,
                const WorkingValues& wv, StripGeometry geometry = {});

    // The start: the strip cleared, the buffer blanked, both positions 0, the reader started
    // every 100 ms (the drawer set to the same, not started), "#ME\r" sent.
    // A stop requested through `stop` ends the preview at the reader's next tick, before it
    // reads: the VQ is told to leave its live mode as by "Wyjście" (the polling state stays as
    // it is), the outcome is Cancelled and the host hears previewCancelled().
    void start(std::stop_token stop = {});
    // One tick of the reader: every complete record that has arrived is taken without
    // waiting; a record cut short waits for its rest in the next tick. Records with neither flag
    // bit (the VQ waiting for START) are passed over and take no room in the buffer.
    // One tick of the drawer: every record the reader has stored.
    void readerTick();
    void drawerTick();
    // "Wyjście": the preview is off and the VQ is told to stop streaming (kLiveStopCommand);
    // the polling state stays as it is.
    void end();

    // The reader takes the link's bytes: from the start until "Wyjście", the link closing or a
    // read error.
    bool reading() const { return state_ == State::Running; }
    LiveOutcome outcome() const { return outcome_; }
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
    // Takes the complete records at the front of the bytes received; false when the preview ended.
    bool takeRecords();
    // The result record after the end of a measurement, once all of it has arrived.
    bool takeResultRecord();
    void dropPending(std::size_t bytes);
    void takeResult();
    void linkClosed();
    void halt(std::u16string_view message);
    void cancel();

    Link& link_;
    StripCanvas& canvas_;
    PreviewHost& host_;
    Messages& messages_;
    MeasurementSet& set_;
    const WorkingValues& wv_;
    LiveStrip strip_;
    uint8_t* buffer_;
    State state_ = State::Off;
    LiveOutcome outcome_ = LiveOutcome::NotStarted;
    std::stop_token stop_;
    std::size_t write_ = 0;
    std::size_t read_ = 0;
    bool resultStored_ = false;  // the result record waits at the write position
    bool liveMode_ = false;      // "#ME\r" went out and the VQ may still be streaming
    // Bytes received and not yet taken: a record cut short at the end of a tick waits here.
    uint8_t pending_[kLivePendingBytes];
    std::size_t pendingLength_ = 0;
    std::size_t strayBytes_ = 0;   // bytes in a row that started no record
    int failedReads_ = 0;          // reader ticks in a row whose read failed
    bool awaitingResult_ = false;  // the end of a measurement is stored, its result not yet here
    std::chrono::steady_clock::time_point resultDeadline_;
    bool firstRecord_ = false;
    int lastFlags_ = 0;
    long samplesDrawn_ = 0;
};

}  // namespace vq
