// The live preview's reader, drawer and result.
#include "live/live_preview.h"

#include <cstring>

#include "link/encodings.h"
#include "link/protocol.h"

namespace vq {

LivePreview::LivePreview(Link& link, StripCanvas& canvas, PreviewHost& host, Messages& messages,
                         MeasurementSet& set, const WorkingValues& wv, StripGeometry geometry)
    : link_(link), canvas_(canvas), host_(host), messages_(messages), set_(set), wv_(wv), strip_(geometry),
      buffer_(link.replyBuffer()) {}

void LivePreview::start(std::stop_token stop) {
    stop_ = std::move(stop);
    strip_.resetCount();
    canvas_.clear();
    std::memset(buffer_, ' ', kLiveBufferBytes);
    write_ = 0;
    read_ = 0;
    resultStored_ = false;
    pendingLength_ = 0;
    strayBytes_ = 0;
    failedReads_ = 0;
    awaitingResult_ = false;
    // A measurement left by "Wyjście" must not lend its curve to the next one.
    firstRecord_ = false;
    samplesDrawn_ = 0;
    state_ = State::Running;
    outcome_ = LiveOutcome::Running;
    host_.setReaderInterval(kLiveTickMs);
    host_.startReader();
    host_.setDrawerInterval(kLiveTickMs);
    // What a preview left running sent after "Wyjście" belongs to no measurement of this one.
    link_.discardInput();
    SendBytes(link_, "#ME\r", 0);
    liveMode_ = true;
    canvas_.show();
}

void LivePreview::end() {
    if (state_ == State::Running) outcome_ = LiveOutcome::Exited;
    state_ = State::Off;
    resultStored_ = false;
    awaitingResult_ = false;
    pendingLength_ = 0;
    if (!liveMode_) return;
    liveMode_ = false;
    // The VQ leaves its live mode on any other command: a query that changes nothing ends it,
    // and its reply, like any sample still on the way, is dropped before the next exchange.
    SendBytes(link_, kLiveStopCommand, 0);
}

bool LivePreview::makeRoom() {
    auto fits = [this] { return write_ + kLiveSampleSize + kResultRecordSize <= kLiveBufferBytes; };
    if (fits()) return true;
    std::memmove(buffer_, buffer_ + read_, write_ - read_);
    write_ -= read_;
    read_ = 0;
    return fits();
}

void LivePreview::readerTick() {
    if (state_ != State::Running) return;
    if (stop_.stop_requested()) return cancel();
    // The result record waits in the buffer until the drawer has taken it.
    if (resultStored_) return;

    const int got = link_.readAvailable(pending_ + pendingLength_, kLivePendingBytes - pendingLength_);
    if (got == ExchangeFailure::Closed) return linkClosed();
    if (got < 0) {
        if (++failedReads_ >= kLiveSampleReads) halt(kLiveReadError3);
        return;
    }
    failedReads_ = 0;
    pendingLength_ += static_cast<std::size_t>(got);
    takeRecords();
}

void LivePreview::dropPending(std::size_t bytes) {
    std::memmove(pending_, pending_ + bytes, pendingLength_ - bytes);
    pendingLength_ -= bytes;
}

bool LivePreview::takeRecords() {
    std::size_t at = 0;
    bool running = true;
    while (running && !resultStored_) {
        if (awaitingResult_) {
            // The result record: anything before its "#" is not part of it.
            while (at < pendingLength_ && pending_[at] != '#') ++at;
            if (pendingLength_ - at < kResultRecordSize) {
                if (std::chrono::steady_clock::now() >= resultDeadline_) running = false;
                break;
            }
            std::memcpy(buffer_ + write_, pending_ + at, kResultRecordSize);
            at += kResultRecordSize;
            awaitingResult_ = false;
            resultStored_ = true;
            host_.resetSupervisorInterval();
            host_.selectResultRow();
            break;
        }

        // A record starts with "#"; a stray byte before it is stepped over.
        const std::size_t from = at;
        while (at < pendingLength_ && pending_[at] != '#') ++at;
        strayBytes_ += at - from;
        if (strayBytes_ >= kLiveStrayBytes) {
            running = false;
            break;
        }
        if (pendingLength_ - at < kLiveSampleSize) break;  // cut short: its rest comes next tick

        LiveSample sample;
        if (ParseLiveSample(pending_ + at, kLiveSampleSize, sample) < 3) {
            running = false;
            break;
        }
        lastFlags_ = sample.flags;
        strayBytes_ = 0;
        if (!(sample.flags & 0x03)) {
            at += kLiveSampleSize;  // the VQ waiting for START: passed over, never stored
            continue;
        }
        if (!makeRoom()) {
            running = false;
            break;
        }
        std::memcpy(buffer_ + write_, pending_ + at, kLiveSampleSize);
        at += kLiveSampleSize;
        write_ += kLiveSampleSize;
        if (sample.flags & 0x01) {
            host_.setMeasuring(true);
            host_.startDrawer();
            continue;
        }
        // The measurement has ended; its result record follows.
        awaitingResult_ = true;
        resultDeadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLiveResultWaitMs);
    }
    if (!running) {
        halt(kLiveReadError3);
        return false;
    }
    dropPending(at);
    return true;
}

void LivePreview::drawerTick() {
    if (state_ == State::ResultUnreadable) return halt(kLiveReadError1);
    if (state_ != State::Running) return;

    // Every record the reader has stored is taken; one that is not there yet is waited for.
    bool drew = false;
    while (read_ + kLiveSampleSize <= write_) {
        LiveSample sample;
        if (ParseLiveSample(buffer_ + read_, kLiveSampleSize, sample) < 3) {
            if (drew) canvas_.show();
            return halt(kLiveReadError1);
        }
        if (!firstRecord_) {
            host_.newMeasurement();
            strip_.startMeasurement(canvas_);
            firstRecord_ = true;
            samplesDrawn_ = 0;
            drew = true;
        }
        // The reader stores samples and the end of a measurement only; the end waits for its result.
        if (!(sample.flags & 0x01) && !resultStored_) break;
        read_ += kLiveSampleSize;
        if (sample.flags & 0x01) {
            strip_.addSample(canvas_, sample.channel1, sample.channel2);
            ++samplesDrawn_;
            drew = true;
        } else if (sample.flags & 0x02) {
            if (drew) canvas_.show();
            return takeResult();
        }
    }
    if (drew) canvas_.show();
}

void LivePreview::takeResult() {
    MeasurementRecord record;
    const bool read = resultStored_ && read_ == write_ &&
                      ParseResultRecord(buffer_ + read_, kResultRecordSize, record);
    resultStored_ = false;
    set_.release();
    set_ = MeasurementSet{};
    if (!read) {
        // No row for a result that was not read; the drawer's next tick ends the preview.
        host_.showResult();
        host_.startSupervisor();
        host_.stopReader();
        host_.setMeasuring(false);
        state_ = State::ResultUnreadable;
        outcome_ = LiveOutcome::ReadError;
        messages_.show(kLiveReadError2, kLiveErrorTitle, MessageIcon::Error);
        return;
    }
    set_.records.push_back(record);
    set_.count = 1;
    set_.marked.assign(1, 1);
    RateSet(set_, wv_);
    host_.showResult();

    write_ = 0;
    read_ = 0;
    host_.setMeasuring(false);
    host_.stopDrawer();
    host_.startReader();
    firstRecord_ = false;
}

void LivePreview::cancel() {
    // The VQ leaves its live mode as after "Wyjście", so that it answers the next command.
    end();
    host_.stopReader();
    host_.stopDrawer();
    outcome_ = LiveOutcome::Cancelled;
    host_.previewCancelled();
}

void LivePreview::linkClosed() {
    outcome_ = LiveOutcome::LinkClosed;
    liveMode_ = false;
    host_.stopReader();
    host_.stopDrawer();
    host_.setMeasuring(false);
    state_ = State::Off;
}

void LivePreview::halt(std::u16string_view message) {
    outcome_ = LiveOutcome::ReadError;
    host_.stopDrawer();
    host_.stopReader();
    host_.setMeasuring(false);
    state_ = State::Off;
    messages_.show(message, kLiveErrorTitle, MessageIcon::Error);
}

}  // namespace vq
