// What every modal window of the program shares: a title bar with no minimise or maximise
// button, and a default button that Enter presses (Escape does what the window's cancel does).
#pragma once

#include <QString>

class QDialog;
class QPushButton;

namespace vq {

// A menu item's or button's caption as a window title: without the trailing "..." (and the
// blank before it) that the command carries.
QString WindowTitle(const QString& caption);

// `defaultButton` may be null for a window without one (its buttons keep Enter to themselves).
void MakeModalWindow(QDialog& window, QPushButton* defaultButton);

}  // namespace vq
