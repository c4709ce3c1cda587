#pragma once
// Keeps top-level windows (dialogs above all) where the user can reach them: inside the available
// area of their screen, with the whole title readable in the title bar. A window sized for a large
// monitor, or placed beside a main window that reaches past the screen, would otherwise open with
// its title bar, its buttons or its values out of sight.
class QRect;
class QWidget;

namespace fw {

// The width a title bar needs for the window's whole title: the text in the title-bar font, and the
// window icon and the bar's buttons beside it.
int titleBarWidth(const QWidget* window);

// From now on, each time the window is shown it is made at least as wide as its title needs and no
// larger than the screen's available area, and moved inside that area (a window that was never
// placed is centred over its parent first). While it is shown, growing past the area's edge moves
// it back in. Does nothing to a widget that is not a window; calling it again changes nothing.
void keepOnScreen(QWidget* window);

// The available area of the window's screen less the frame the window system puts around it (as
// reported once there is one, else a title bar over thin borders): where its client area may lie
// for the whole window to be seen. Empty without a screen.
QRect clientArea(const QWidget* window);

} // namespace fw
