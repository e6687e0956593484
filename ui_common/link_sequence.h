// Long exchange sequences (download, settings reads, programming, update transfers) run the core
// engine on a worker thread while the calling window's event loop keeps going: it repaints, its
// progress bar moves and its timers tick. The supervisor's link check waits meanwhile, so the
// link still sees one exchange at a time, and every message box is shown by the window thread.
#pragma once

#include <functional>
#include <stop_token>
#include <string_view>

#include "lang/messages.h"
#include "link/sequence_gate.h"

namespace vq {

// Runs `sequence` on a worker thread and returns when it has ended; until then the caller's
// thread keeps handling events. `gate` is raised meanwhile: the supervisor's ticks do nothing.
void RunLinkSequence(SequenceGate& gate, const std::function<void()>& sequence);

// As RunLinkSequence, but the input of the calling modal window is handled meanwhile, so that its
// Cancel (a button, Escape, the title bar's close) can request a stop through `stop`, whose
// token `sequence` gets. The window keeps its other controls disabled while it runs.
void RunCancellableSequence(SequenceGate& gate, std::stop_source& stop,
                            const std::function<void(std::stop_token)>& sequence);

// Runs `step` on the window thread and waits for it; on the window thread it simply runs.
void OnUiThread(const std::function<void()>& step);

// Messages whose boxes are always shown by the window thread, for engines asking mid-sequence.
class UiThreadMessages : public Messages {
public:
    explicit UiThreadMessages(Messages& boxes) : boxes_(boxes) {}
    void show(std::u16string_view text, std::u16string_view title, MessageIcon icon) override;
    bool askYesNo(std::u16string_view text, std::u16string_view title, MessageIcon icon) override;

private:
    Messages& boxes_;
};

}  // namespace vq
