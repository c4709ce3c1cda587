#pragma once
// The frame of one MDI child window: the view on top, optional bars below it. The main frame puts
// it into a QMdiSubWindow; closing asks the document first.
#include "platform/framework/CommandTarget.h"

#include <QPointer>
#include <QWidget>

class QMdiSubWindow;
class QVBoxLayout;

namespace fw {

class Document;
class View;

class ChildFrame : public QWidget, public CommandTarget {
    Q_OBJECT
public:
    explicit ChildFrame(QWidget* parent = nullptr);

    // The main view; the frame takes ownership.
    void setView(View* view);
    // A bar under the view (play bar, information bar); the frame takes ownership.
    void addBottomBar(QWidget* bar);

    View* activeView() const;
    void setActiveView(View* view);
    Document* activeDocument() const;

    // The MDI window that holds this frame, or null before it is shown in one.
    QMdiSubWindow* subWindow() const;

    // Sets the window title from the document's title.
    virtual void onUpdateFrameTitle();

    // Closes the window as its close box does (its document may refuse): the MDI window when it
    // has one, else the frame. True when it is closed or on its way. A window whose own close is
    // asking its questions is taken by this close: out of sight and out of the lists at once, it
    // goes once its question is answered, whatever the answer (Qt refuses a close inside a close,
    // and whoever closes it here goes on as if it were gone). A window whose close is saying why
    // it cannot close (a save or a run that must end first) refuses this close too.
    bool closeWindow();

    // Held while a close says why the window cannot close: no other close takes it meanwhile.
    class Refusing {
    public:
        explicit Refusing(ChildFrame* frame) : m_frame(frame), m_was(frame && frame->m_refusing)
        {
            if (m_frame)
                m_frame->m_refusing = true;
        }
        ~Refusing()
        {
            if (m_frame)
                m_frame->m_refusing = m_was;
        }
        Refusing(const Refusing&) = delete;
        Refusing& operator=(const Refusing&) = delete;

    private:
        QPointer<ChildFrame> m_frame;
        bool m_was;
    };
    // The same once the caller's call has returned to the event loop: for a caller that may be
    // going away itself.
    void postClose();

    // Closed (its own close accepted, or its document's), hidden and out of the lists, it waits
    // for the last box to be answered before it goes (platform/framework/WindowLifetime.h).
    bool isClosed() const { return m_closed; }
    // Marks it closed; hideNow hides it at once, another window active in its place.
    void markClosed(bool hideNow);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Another close took this window while its own close asked: ask nothing more.
    bool closeTaken() const { return m_taken; }
    // A close now is refused whatever anyone answers (a save or a recording runs). A close of the
    // program's that comes while the window's own close says so is refused too, not taken.
    virtual bool refusesCloseNow() const { return false; }

private:
    QVBoxLayout* m_layout;
    QPointer<View> m_activeView;
    bool m_closed = false;
    bool m_inClose = false;
    bool m_taken = false;
    bool m_refusing = false;
};

} // namespace fw
