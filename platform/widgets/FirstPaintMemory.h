#pragma once
// A top-level window's backing store is made at its first paint, and the paint's own writes fault
// its pages in one by one: for a maximised window some 600 faults, 7 ms of a start on a virtual
// machine. Here the store is sized when the window is first exposed, just before that paint, and
// its pages are made resident in one request (platform/util/Prefault.h).
class QWidget;

namespace fw {

// Call once for a top-level window before it is shown; it acts on the first exposure only. On
// platforms whose store is not an image in this process's memory it does nothing.
void prefaultFirstPaint(QWidget* window);

} // namespace fw
