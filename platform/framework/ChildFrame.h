#pragma once
// The frame of one MDI child window: the view on top, optional bars below it. The main frame puts
// it into a QMdiSubWindow; closing asks the document first.
#include "platform/framework/CommandTarget.h"
#include "platform/framework/WindowLifetime.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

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

    CloseState closeState() const { return m_state; }
    // Why a close is refused now, and what the user is told.
    struct CloseRefusal {
        QString text;
        QString caption;
    };

    // Closes the window as its close box does (its document may refuse): the MDI window when it
    // has one, else the frame. True when it is closed or on its way. A window whose own close is
    // asking its questions is taken by this close: out of sight and out of the lists at once, it
    // goes once its question is answered, whatever the answer (Qt refuses a close inside a close,
    // and whoever closes it here goes on as if it were gone). A window that refuses to close now
    // refuses this close too, taken or not.
    bool closeWindow();
    // The same once the caller's call has returned to the event loop: for a caller that may be
    // going away itself.
    void postClose();

    // One close of several windows together (Close All, Exit): first every refusal, then every
    // question of every window and of every document given (each asked once), and only when
    // none was cancelled does anything go: beforeGoing runs, then the windows go, then the
    // documents. False, with everything kept, when a window refused or a question was cancelled.
    static bool closeTogether(const QList<ChildFrame*>& frames, const QList<Document*>& documents,
                              const std::function<void()>& beforeGoing);

    // Closed (its own close accepted, or its document's), hidden and out of the lists, it waits
    // for the last box holding it to be answered before it goes (platform/framework/WindowLifetime.h).
    bool isClosed() const { return m_state == CloseState::Taken || m_state == CloseState::Going; }
    // Marks it going; hideNow hides it at once, another window active in its place.
    void markClosed(bool hide);
    // In the order windows were born: the boxes that went up before it do not hold it.
    quint64 bornSerial() const { return m_born; }

protected:
    bool event(QEvent* event) override;
    // Runs once the close is agreed: what a window does as it goes, and the last word on it (a
    // camera's playback its user keeps keeps the camera: ignore the event).
    void closeEvent(QCloseEvent* event) override;
    // Another close took this window while its own close asked: ask nothing more.
    bool closeTaken() const { return m_state == CloseState::Taken; }
    // A close now is refused whatever anyone answers (a save or a recording runs): the refusal
    // carries what the user is told, so no window can refuse without saying why.
    virtual std::optional<CloseRefusal> closeRefusal() const { return std::nullopt; }
    bool refusesCloseNow() const { return closeRefusal().has_value(); }
    // The window's own questions before it goes, its document's question apart; false to keep it.
    // Asked once per close; a camera asks whether its recording may be lost.
    virtual bool askBeforeClose() { return true; }

private:
    QVBoxLayout* m_layout;
    // Refusal, then questions; the state tells how they ended.
    bool mayClose();
    bool refuses();
    void reopen();
    void hideNow();

    QPointer<View> m_activeView;
    CloseState m_state = CloseState::Open;
    quint64 m_born;
};

} // namespace fw
