#pragma once
// One rule for every window of the program: nothing goes while a box that holds it is up. A box
// runs the event loop, where a timer, a camera or the automatic download may close a window, and
// the code that opened the box still holds that window, its document, its data and its camera
// when the box returns. So a close that comes while a box holds the window hides it and takes it
// out of every list at once, and destroys it only once the last box holding it is answered; the
// code after the box then finds its window closing (fw::ChildFrame::isClosed,
// fw::Document::isClosing), never freed.
//
// What a box holds: the code behind a box can hold only what existed when the box went up. A box
// of the prompt service while it waits (test doubles included) and a modal window hold every
// window open as they went up, none opened later. Long work that runs the event loop behind a
// window that is not modal (the processing window) holds the windows a call was in progress on
// as it began (CallOn: the window a command runs on, the window whose close runs), or, with none,
// every window open then, as a box does.
#include <QObject>

#include <functional>

namespace fw {

class ChildFrame;

// Where a window's or a document's close stands: one value for every way it closes.
enum class CloseState {
    Open,      // nothing under way
    Refusing,  // its close says why it cannot close now (a save or a recording runs)
    Asking,    // its close asks its questions
    Agreed,    // every question answered to go: its close asks nothing more
    Taken,     // another close took it while it asked: hidden, it goes once the question returns
    Going,     // closed, hidden and out of the lists; destroyed once no box holds it
};

class BoxHold {
public:
    enum class Kind { Box, Work };
    explicit BoxHold(Kind kind = Kind::Box);
    ~BoxHold();
    BoxHold(const BoxHold&) = delete;
    BoxHold& operator=(const BoxHold&) = delete;

private:
    int m_id;
};

// Marks a call in progress on a window for its time: long work begun meanwhile holds the window.
class CallOn {
public:
    explicit CallOn(ChildFrame* frame);
    ~CallOn();
    CallOn(const CallOn&) = delete;
    CallOn& operator=(const CallOn&) = delete;
};

// Any box at all is up.
bool boxIsUp();
// A box that is up holds owner: a child frame, a widget in one, a document (through its
// windows, or, with none left, itself); anything else is held by every box.
bool boxHolds(const QObject* owner);

// Runs step now when no box holds owner, else once the last box holding it is answered; steps
// of the same owner run in the order asked. Dropped when owner goes first.
void whenNoBoxHolds(QObject* owner, std::function<void()> step);

namespace detail {
// The order windows are born in, against the boxes that hold them.
quint64 nextWindowSerial();
} // namespace detail

} // namespace fw
