#pragma once
// One rule for every window of the program: nothing goes while a box is up. A box runs the event
// loop, where a timer, a camera or the automatic download may close a window, and the code that
// opened the box still holds that window, its document, its data and its camera when the box
// returns. So a close that comes while a box is up hides the window and takes it out of every list
// at once, and destroys it only once the last box is answered; the code after the box then finds
// its window closing (fw::ChildFrame::isClosed, fw::Document::isClosing), never freed.
//
// A box is a modal window (QApplication::activeModalWidget), a box of the prompt service while it
// waits for its answer (test doubles included), or long work that runs the event loop behind a
// window that is not modal and takes a BoxHold for its time (the processing window).
#include <QObject>

#include <functional>

namespace fw {

class BoxHold {
public:
    BoxHold();
    ~BoxHold();
    BoxHold(const BoxHold&) = delete;
    BoxHold& operator=(const BoxHold&) = delete;
};

bool boxIsUp();

// Runs step now when no box is up, else once the last box is answered, in the order asked.
// Dropped when owner goes first.
void whenNoBoxIsUp(QObject* owner, std::function<void()> step);

} // namespace fw
