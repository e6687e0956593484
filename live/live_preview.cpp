// The live preview's reader, drawer and result.
#include "live/live_preview.h"

#include <cstring>

#include "link/encodings.h"

namespace vq {

namespace {

const uint8_t kHash[] = {'#'};

}  // namespace

LivePreview::LivePreview(Link& link, StripCanvas& canvas, PreviewHost& host, Messages& messages,
                         MeasurementSet& set, const WorkingValues& wv, StripGeometry geometry)
    : link_(link), canvas_(canvas), host_(host), messages_(messages), set_(set), wv_(wv), strip_(geometry),
      buffer_(link.replyBuffer()) {}

void LivePreview::start() {
    strip_.resetCount();
    canvas_.clear();
    std::memset(buffer_, ' ', kLiveBufferBytes);
    write_ = 0;
    read_ = 0;
    resultStored_ = false;
    // A measurement left by "Wyjście" must not lend its curve to the next one.
    firstRecord_ = false;
    samplesDrawn_ = 0;
    state_ = State::Running;
    host_.setReaderInterval(kLiveIdleIntervalMs);
    host_.startReader();
    host_.setDrawerInterval(kLiveIdleIntervalMs);
    static const uint8_t kStart[] = {'#', 'M', 'E', '\r'};
    link_.exchange(kStart, sizeof kStart, nullptr, 0, nullptr, 0, 0);
    liveMode_ = true;
    canvas_.show();
}

void LivePreview::end() {
    state_ = State::Off;
    resultStored_ = false;
    if (!liveMode_) return;
    liveMode_ = false;
    // The VQ leaves its live mode on any other command: a query that changes nothing ends it,
    // and its reply, like any sample still on the way, is dropped before the next exchange.
    link_.exchange(reinterpret_cast<const uint8_t*>(kLiveStopCommand.data()), kLiveStopCommand.size(), nullptr, 0,
                   nullptr, 0, 0);
}

bool LivePreview::makeRoom() {
    auto fits = [this] { return write_ + kLiveSampleSize + kResultRecordSize <= kLiveBufferBytes; };
    if (fits()) return true;
    std::memmove(buffer_, buffer_ + read_, write_ - read_);
    write_ -= read_;
    read_ = 0;
    return fits();
}

int LivePreview::readSample(uint8_t* at) {
    int result = kExchangeSocketError;
    for (int read = 0; read < kLiveSampleReads; ++read) {
        result = link_.exchange(nullptr, 0, at, kLiveSampleSize, kHash, 1, 100);
        if (result == static_cast<int>(kLiveSampleSize) || result == kExchangeClosed || result == kExchangeTimeout)
            return result;
        if (result != kExchangeWrongPrefix) continue;
        // A stream out of step with the records (a stray byte, a record cut short): the next
        // "#" among the bytes read starts a record, and its rest is read on.
        const void* hash = std::memchr(at + 1, '#', kLiveSampleSize - 1);
        if (hash == nullptr) continue;
        const std::size_t skip = static_cast<std::size_t>(static_cast<const uint8_t*>(hash) - at);
        std::memmove(at, at + skip, kLiveSampleSize - skip);
        result = link_.exchange(nullptr, 0, at + kLiveSampleSize - skip, skip, nullptr, 0, 100);
        if (result == 0) return static_cast<int>(kLiveSampleSize);
        if (result == kExchangeClosed) return result;
    }
    return result;
}

void LivePreview::readerTick() {
    if (state_ != State::Running) return;
    host_.setReaderInterval(host_.measuring() ? kLiveMeasuringIntervalMs : kLiveIdleIntervalMs);
    // The result record waits in the buffer until the drawer has taken it.
    if (resultStored_) return;
    if (!makeRoom()) return halt(kLiveReadError3);

    uint8_t* at = buffer_ + write_;
    const int result = readSample(at);
    if (result == kExchangeClosed) return linkClosed();
    if (result == kExchangeTimeout) return;
    if (result != static_cast<int>(kLiveSampleSize)) return halt(kLiveReadError3);

    LiveSample sample;
    if (ParseLiveSample(at, kLiveSampleSize, sample) < 3) return halt(kLiveReadError3);
    lastFlags_ = sample.flags;
    write_ += kLiveSampleSize;

    if (sample.flags & 0x01) {
        host_.setMeasuring(true);
        host_.startDrawer();
        return;
    }
    if (!(sample.flags & 0x02)) return;

    // The measurement has ended; its result record follows.
    int read = kExchangeTimeout;
    for (int attempt = 0; attempt < kLiveResultReads && read != static_cast<int>(kResultRecordSize); ++attempt) {
        read = link_.exchange(nullptr, 0, buffer_ + write_, kResultRecordSize, kHash, 1, 200);
        if (read == kExchangeClosed) return linkClosed();
    }
    if (read != static_cast<int>(kResultRecordSize)) return halt(kLiveReadError3);
    resultStored_ = true;
    host_.resetSupervisorInterval();
    host_.selectResultRow();
}

void LivePreview::drawerTick() {
    host_.setDrawerInterval(kLiveMeasuringIntervalMs);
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

void LivePreview::linkClosed() {
    liveMode_ = false;
    host_.stopReader();
    host_.stopDrawer();
    host_.setMeasuring(false);
    state_ = State::Off;
}

void LivePreview::halt(std::u16string_view message) {
    host_.stopDrawer();
    host_.stopReader();
    host_.setMeasuring(false);
    state_ = State::Off;
    messages_.show(message, kLiveErrorTitle, MessageIcon::Error);
}

}  // namespace vq
