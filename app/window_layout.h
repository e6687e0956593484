// The main window's layout at its default size, in pixels at 100 %: its set-up places the
// controls by it and its fitting to the screen grows and shrinks them from it.
#pragma once

inline constexpr int kWindowWidth = 1120;
inline constexpr int kPanelWidth = 1100;
inline constexpr int kStripWidth = 1020;
