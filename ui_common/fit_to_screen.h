// Every window within its screen's available area (without the desktop's panels), at any scale:
// a window larger than that is made smaller, and a window whose controls are placed by hand at a
// fixed size gets them inside a scroll area instead, so that it can be made smaller than they
// need and still reaches each of them.
#pragma once

#include <QRect>

class QScrollArea;
class QWidget;

namespace vq {

// The room a window has on the screen it is on (or will be): the available area less the frame
// and title bar the window manager adds (as it has them, or as a usual one has).
QRect WindowRoom(const QWidget& window);

// Makes `window` fit WindowRoom and moves it inside. Its scroll area, when it needed one, is
// returned (null otherwise); a second call reuses it.
QScrollArea* FitToScreen(QWidget& window);

// FitToScreen each time `window` is shown, once its own showing has placed and sized it.
void KeepOnScreen(QWidget& window);

// The opener has placed and sized `window` for an area of its own choosing (the print preview
// over the screen's room): KeepOnScreen leaves it there.
void MarkPlacedForArea(QWidget& window);

}  // namespace vq
