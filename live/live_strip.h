// The curve of a running measurement as the live preview draws it: the two sample arrays, the
// sample count and the draw index, and the segments drawn on the chart strip for each sample.
#pragma once

#include <array>
#include <cstdint>

#include "live/strip_canvas.h"

namespace vq {

struct StripGeometry {
    int imageWidth = 2000;   // the chart image
    int imageHeight = 260;
    int stripWidth = 1020;   // the chart strip, the visible part
};

inline constexpr int kLiveSlots = 500;
inline constexpr int kLiveStep = 4;  // pixels from one sample to the next

class LiveStrip {
public:
    explicit LiveStrip(StripGeometry geometry = {}) : g_(geometry) {}

    // A new measurement: the image cleared, both curves 0, no sample yet.
    void startMeasurement(StripCanvas& canvas);
    // The sample count alone back to 0 (the start of the preview).
    void resetCount() { sampleCount_ = 0; }

    // One sample of a running measurement: stored with its low 3 bits cleared in slot [sample
    // count] (the last slot takes every sample past 499); the first draws nothing, the next ones
    // a segment each until the strip is full; then the strip scrolls 4 pixels right and the image
    // shows the whole curve, unfilled slots at 0.
    void addSample(StripCanvas& canvas, uint16_t channel1, uint16_t channel2);

    // The whole curve: image cleared, every segment of channel 1, then every one of channel 2.
    void redrawAll(StripCanvas& canvas) const;

    int sampleCount() const { return sampleCount_; }
    int drawIndex() const { return drawIndex_; }
    const std::array<uint16_t, kLiveSlots>& channel1() const { return channel1_; }
    const std::array<uint16_t, kLiveSlots>& channel2() const { return channel2_; }
    const StripGeometry& geometry() const { return g_; }

private:
    // The image after slot `slot` changed, redrawn in the few columns it touches.
    void redrawAround(StripCanvas& canvas, int slot) const;
    void segments(StripCanvas& canvas, int firstK, int lastK) const;
    int lastSegment() const { return g_.imageWidth / kLiveStep - 2; }
    int y1(int slot) const { return g_.imageHeight - channel1_[slot] / 4 - 40; }
    int y2(int slot) const { return g_.imageHeight - channel2_[slot] / 4 - 60; }

    StripGeometry g_;
    std::array<uint16_t, kLiveSlots> channel1_{};
    std::array<uint16_t, kLiveSlots> channel2_{};
    int sampleCount_ = 0;
    int drawIndex_ = 0;
    bool wholeCurveShown_ = false;  // the image is the whole curve of the arrays
};

}  // namespace vq
