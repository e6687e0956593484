// Check boxes and radio buttons act on their change of state, whatever made it: a mouse click,
// Space, a mnemonic, or an assistive tool's toggle action (which sets the state without a click).
// One click changes the state once, so the action runs once. The program's own changes of state
// that must not act (filling a window, putting back what a failure left) go through
// SetCheckedQuietly.
#pragma once

#include <QObject>

#include <functional>

class QAbstractButton;
class QButtonGroup;

namespace vq {

// Runs `action` (in `context`) after every change of `box`'s checked state.
void OnStateChanged(QAbstractButton* box, QObject* context, std::function<void()> action);
// Runs `action` with the id of the button that became checked in `group` (not for the one that
// lost its check meanwhile).
void OnPicked(QButtonGroup* group, QObject* context, std::function<void(int id)> action);
// Shows `box` checked or not without running its action (nor its group's).
void SetCheckedQuietly(QAbstractButton* box, bool checked);

}  // namespace vq
