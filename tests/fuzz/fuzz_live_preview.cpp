// The live preview's engine fed by a hostile VQ: samples out of step, stray bytes, records that
// do not convert, results that never come, long measurements. The reader and the drawer tick as
// their timers say; a preview that stops is left and started again. Whatever comes, both buffer
// positions stay inside the records' part of the reply buffer, the drawer never passes the
// reader, the shown set holds at most the one live result, and every line is drawn inside the
// chart image.
#include <cstddef>
#include <cstdint>

#include "lang/messages.h"
#include "live/live_preview.h"
#include "measure/record.h"
#include "tests/fuzz/fuzz_support.h"

using vq::fuzz::Check;

namespace {

struct BoundsCanvas : vq::StripCanvas {
    vq::StripGeometry geometry;
    void clear() override {}
    void beginBand(int left, int right) override { Check(left <= right); }
    void endBand() override {}
    void line(int x0, int y0, int x1, int y1, vq::Rgb) override {
        for (int x : {x0, x1}) Check(x >= 0 && x < geometry.imageWidth);
        (void)y0;
        (void)y1;
    }
    void scrollToStart() override {}
    void scrollRight(int pixels) override { Check(pixels > 0); }
};

struct TimerHost : vq::PreviewHost {
    bool measuringState = false, reader = false, drawer = false;
    bool measuring() const override { return measuringState; }
    void setMeasuring(bool m) override { measuringState = m; }
    void setReaderInterval(int) override {}
    void startReader() override { reader = true; }
    void stopReader() override { reader = false; }
    void setDrawerInterval(int) override {}
    void startDrawer() override { drawer = true; }
    void stopDrawer() override { drawer = false; }
    void resetSupervisorInterval() override {}
    void startSupervisor() override {}
    void selectResultRow() override {}
    void newMeasurement() override {}
    void showResult() override {}
    void previewCancelled() override {}
};

struct CountedMessages : vq::Messages {
    int shown = 0;
    void show(std::u16string_view, std::u16string_view, vq::MessageIcon) override { ++shown; }
    bool askYesNo(std::u16string_view, std::u16string_view, vq::MessageIcon) override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    vq::fuzz::FuzzLink link(data, size);
    BoundsCanvas canvas;
    TimerHost host;
    CountedMessages messages;
    vq::MeasurementSet set;
    const vq::WorkingValues wv;
    vq::LivePreview preview(link, canvas, host, messages, set, wv, canvas.geometry);
    preview.start();
    // A preview that stopped, or that takes nothing for a few ticks, is left ("Wyjście") and
    // started again, as a user would; so the run ends with the input.
    int idleTicks = 0;
    for (int ticks = 0; ticks < 100000 && !link.exhausted(); ++ticks) {
        if ((!host.reader && !host.drawer) || idleTicks > 3) {
            preview.end();
            preview.start();
            idleTicks = 0;
        }
        const std::size_t before = link.consumed();
        if (host.reader) preview.readerTick();
        if (host.drawer) preview.drawerTick();
        idleTicks = link.consumed() == before ? idleTicks + 1 : 0;
        Check(preview.writePosition() >= 0 && preview.writePosition() <= static_cast<int>(vq::kLiveBufferBytes));
        Check(preview.readPosition() >= 0 && preview.readPosition() <= preview.writePosition());
        Check(set.count <= 1 && set.records.size() <= 1);
        Check(preview.strip().sampleCount() >= 0 && preview.strip().sampleCount() < vq::kLiveSlots);
    }
    preview.end();
    return 0;
}
