#pragma once
// The main window: an MDI area of child frames, one QAction per command id with routing at
// trigger time (active view, its document, the document's template, the child frame, this frame,
// the application), update handlers at idle and when a menu opens, status panes, per-template menus.
#include "platform/framework/CommandTarget.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>

class QIcon;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace fw {

class ChildFrame;
class DocTemplate;
class StatusPane;
class Document;
class View;

class MainFrame : public QMainWindow, public CommandTarget {
    Q_OBJECT
public:
    explicit MainFrame(QWidget* parent = nullptr);
    ~MainFrame() override;

    QMdiArea* mdiArea() const { return m_mdi; }
    // Puts a child frame into its own MDI window (deleted on close).
    QMdiSubWindow* addChildFrame(ChildFrame* frame);
    // Moves a window that lies exactly where another shown window lies a title bar down and right,
    // as far as it takes to be seen beside the others; back at the corner where it would leave the
    // workspace.
    static void keepClearOfOthers(QMdiSubWindow& sub);
    // Child frames in z-order, top first. A snapshot: safe to walk while windows open or close.
    QList<ChildFrame*> childFrames() const;
    ChildFrame* activeChildFrame() const;
    View* activeView() const;
    Document* activeDocument() const;
    void activateFrame(ChildFrame* frame);

    // Commands. The action triggers routeCommand(id); update handlers decide its state.
    QAction* addCommand(int id, const QString& text, const QKeySequence& shortcut = {});
    QAction* commandAction(int id) const { return m_actions.value(id); }
    // One more menu item of a command under a name of its own; it runs and updates as the command.
    QAction* commandItem(int id, const QString& text);
    // Runs the first handler along the route; false when nobody handles id.
    bool routeCommand(int id);
    // Runs the first update handler along the route; without one the command is enabled when some
    // target handles it and greyed otherwise (status panes keep their state: disableIfNoHandler off).
    void routeUpdate(CmdUI& ui, bool disableIfNoHandler = true);
    void updateAction(QAction* action);
    void updateMenu(QMenu* menu);
    // Menus whose items are updated when they open.
    void watchMenu(QMenu* menu);
    // A Window menu: each time it opens it lists the shown child windows, "&1 title" to "&9 title",
    // the active one always among them and checked; picking one brings it up. With more than nine,
    // "&More Windows..." picks any of them from a list (selectWindow).
    void listChildWindows(QMenu* menu);
    // "Select Window" over every open child window, the active one chosen; OK brings up the chosen.
    void selectWindow();
    // The child windows the user can see (minimised ones too), in the order they were opened: the
    // ones the Window menu lists.
    QList<QMdiSubWindow*> shownChildWindows() const;
    // Actions outside menus (toolbar buttons) updated at every idle pass.
    void updateAtIdle(QAction* action) { m_idleActions.append(action); }

    // The last link of the route.
    void setApplicationTarget(CommandTarget* target) { m_appTarget = target; }

    // Status panes by indicator id: text and enabled state come from the pane's update handler at
    // idle; a greyed pane shows nothing. Width fits the sizing text.
    StatusPane* addStatusPane(int id, const QString& sizingText, const QIcon& icon);
    StatusPane* statusPane(int id) const { return m_panes.value(id); }

    // Menus shown while a document of the template with this resource id is active (0: no document).
    void setMenusFor(int resourceId, const QList<QMenu*>& menus);
    int currentMenuSet() const { return m_menuSet; }

    // Called at every idle pass after the command states were updated.
    virtual void onIdle() {}

Q_SIGNALS:
    void childFrameActivated(fw::ChildFrame* frame);

protected:
    virtual void onChildActivated(QMdiSubWindow* sub);

private:
    void idlePass();
    void bringUp(QMdiSubWindow* window);
    void switchMenus(int resourceId);
    QList<CommandTarget*> route() const;

    QMdiArea* m_mdi;
    QHash<int, QAction*> m_actions;
    QList<QPointer<QAction>> m_idleActions;
    QHash<int, StatusPane*> m_panes;
    QList<int> m_paneOrder;
    QHash<int, QList<QMenu*>> m_menuSets;
    int m_menuSet = -1;
    // The child whose view was told last that it became active.
    QPointer<ChildFrame> m_activatedChild;
    CommandTarget* m_appTarget = nullptr;
    int m_idleHandler = 0;
};

} // namespace fw
