// Long exchange sequences (the connection, download, settings reads, programming, update transfers)
// run the core engine on a worker thread while the calling window's event loop keeps going: it
// repaints, its progress bar moves and its timers tick. The supervisor's link check waits
// meanwhile, so the link still sees one exchange at a time, and every message box is shown by the
// window thread.
#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <string_view>

#include "lang/messages.h"
#include "ui_common/sequence_gate.h"

class QObject;
class QWidget;

namespace vq {

// Runs `sequence` on a worker thread and returns when it has ended; until then the caller's
// thread keeps handling events and serving the worker (its boxes, its progress), also after the
// program was told to quit. `gate` is raised meanwhile: the supervisor's ticks do nothing.
// The sequence's stop token is requested by `cancel` (a window's Cancel, Escape or close) and by
// a quit of the program; engines check it between exchanges, and the link's waits end on it.
// While the sequence runs, the windows take no clicks or keys except those of a box opened
// meanwhile and those MarkAsSequenceCancel lets through, and their close events go on to their
// closeEvent: no handler can start a second exchange.
void RunLinkSequence(SequenceGate& gate, const std::function<void(std::stop_token)>& sequence,
                     std::stop_token cancel = {});
void RunLinkSequence(SequenceGate& gate, const std::function<void()>& sequence);

// Keeps clicks and keys away from the windows for its life, except those of a box opened
// meanwhile and those MarkAsSequenceCancel lets through; `modalWindowToo`: the modal window of the
// moment takes all of its input. Used by SequenceRunner while a sequence of a window runs.
std::unique_ptr<QObject> BlockInputDuringSequence(bool modalWindowToo);

// What stays usable while a sequence runs: a control (a Cancel button) takes its clicks and keys;
// a window takes Escape (its keyPressEvent then requests the stop).
void MarkAsSequenceCancel(QWidget* controlOrWindow);

// As RunLinkSequence with `stop`'s token as its cancel, but the whole calling modal window takes
// its input meanwhile, so that its Cancel (a button, Escape, the title bar's close) can request
// the stop. The window keeps its other controls disabled while it runs.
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
