// What every window of the program shares: a title bar with no minimise or maximise button for
// the modal ones, and one rule for Enter: it presses the focused push button, and the default
// button only while no other push button has the focus (Escape does what the window's cancel
// does).
#pragma once

#include <QString>

class QDialog;
class QPushButton;
class QWidget;

namespace vq {

// A menu item's or button's caption as a window title: without its keyboard letter's "&" and
// the trailing "..." (and the blank before it) that the command carries.
QString WindowTitle(const QString& caption);

// `defaultButton` may be null for a window without one (its buttons keep Enter to themselves).
// The window keeps to the screen (KeepOnScreen).
void MakeModalWindow(QDialog& window, QPushButton* defaultButton);

// Enter presses whichever push button of `window` has the focus, the buttons it holds now and
// those it holds when it is shown. In a dialog the default button takes Enter from any other
// control (Qt's auto-default rule); MakeModalWindow does this for its window.
void LetEnterPressTheFocusedButton(QWidget& window);

}  // namespace vq
