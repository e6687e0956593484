// The live curve's samples and the segments drawn for them.
#include "live/live_strip.h"

#include <algorithm>

namespace vq {

void LiveStrip::startMeasurement(StripCanvas& canvas) {
    canvas.clear();
    channel1_.fill(0);
    channel2_.fill(0);
    sampleCount_ = 0;
    drawIndex_ = 0;
    wholeCurveShown_ = false;
}

void LiveStrip::addSample(StripCanvas& canvas, uint16_t channel1, uint16_t channel2) {
    if (sampleCount_ == 0) canvas.scrollToStart();
    const int slot = sampleCount_;
    channel1_[slot] = static_cast<uint16_t>(channel1 & ~7u);
    channel2_[slot] = static_cast<uint16_t>(channel2 & ~7u);
    if (sampleCount_ == 0) {
        sampleCount_ = 1;
        drawIndex_ = 1;
        wholeCurveShown_ = false;
        return;
    }
    if (sampleCount_ < kLiveSlots - 1) ++sampleCount_;

    if (drawIndex_ < g_.stripWidth / kLiveStep) {
        // While the strip grows: the one new segment, channel 1 then channel 2.
        segments(canvas, drawIndex_, drawIndex_);
        ++drawIndex_;
        return;
    }
    canvas.scrollRight(kLiveStep);
    // The whole curve after this sample differs from the one before only around the new slot, so
    // once it has been drawn whole, those columns are all that is drawn again.
    if (wholeCurveShown_) {
        redrawAround(canvas, slot);
    } else {
        redrawAll(canvas);
        wholeCurveShown_ = true;
    }
}

void LiveStrip::segments(StripCanvas& canvas, int firstK, int lastK) const {
    for (int k = firstK; k <= lastK; ++k)
        canvas.line((k - 1) * kLiveStep, y1(k - 1), k * kLiveStep, y1(k), kChannel1Colour);
    for (int k = firstK; k <= lastK; ++k)
        canvas.line((k - 1) * kLiveStep, y2(k - 1), k * kLiveStep, y2(k), kChannel2Colour);
}

void LiveStrip::redrawAll(StripCanvas& canvas) const {
    canvas.clear();
    segments(canvas, 1, lastSegment());
}

void LiveStrip::redrawAround(StripCanvas& canvas, int slot) const {
    // Segments k = slot and slot + 1 end at the new sample; they lie in the columns
    // 4 (slot - 1) .. 4 (slot + 1). One step more on each side takes in whatever a line's ends
    // add at a higher pixel density; every segment reaching into those columns is drawn again,
    // in the order of the whole redraw.
    if (slot > lastSegment()) return;  // a slot that no segment shows
    const int left = std::max(0, (slot - 2) * kLiveStep);
    const int right = std::min(g_.imageWidth, (slot + 2) * kLiveStep);
    canvas.beginBand(left, right);
    segments(canvas, std::max(1, slot - 2), std::min(lastSegment(), slot + 3));
    canvas.endBand();
}

}  // namespace vq
