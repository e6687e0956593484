// What every modal window of the program shares: a title bar with no minimise or maximise
// button, and a default button that Enter presses (Escape does what the window's cancel does).
#pragma once

class QDialog;
class QPushButton;

namespace vq {

// `defaultButton` may be null for a window without one (its buttons keep Enter to themselves).
void MakeModalWindow(QDialog& window, QPushButton* defaultButton);

}  // namespace vq
