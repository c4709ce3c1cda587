#pragma once
// The program's commands as the sweeps find them in the live widgets (menus and pages are built
// anew, so a command is found again by its number or its page and button): the main window's menu
// bar, a context menu, and the buttons of the Control Panel's pages.
#include "core/PanelDlg.h"
#include "shell/ControlPanelBar.h"
#include "shell/MainFrm.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>

#include <set>
#include <vector>

namespace livecommands {

struct Command {
    QString path;   // menu path, or page and button
    QString list;   // the submenu it is an entry of
    int id = 0;     // a menu entry's command number
    int page = -1;  // a button's page
    QString button; // its object name
};

// A menu's entries and its submenus', each command number once; a submenu's entries are a list,
// the menu itself is not. A menu bar's menus are brought up to date first and carry their numbers
// as "cmdId"; a context menu's entries carry them as data.
inline void walk(CMainFrame* frame, QMenu* menu, const QString& path, bool bar, bool submenu, std::set<int>& seen,
                 std::vector<Command>& found)
{
    if (bar)
        frame->updateMenu(menu);
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        const QString text = a->text().remove('&').section('\t', 0, 0);
        if (a->menu()) {
            walk(frame, a->menu(), path + text + '/', bar, true, seen, found);
            continue;
        }
        bool ok = false;
        const int id = (bar ? a->property("cmdId") : a->data()).toInt(&ok);
        if (ok && id != 0 && seen.insert(id).second)
            found.push_back({path + text, submenu ? path : QString(), id});
    }
}

// The menu bar's commands as it shows them for the active window; prefix goes before each path.
inline std::vector<Command> menuBarCommands(CMainFrame* frame, const QString& prefix = QString())
{
    std::vector<Command> found;
    std::set<int> seen;
    for (QAction* top : frame->menuBar()->actions())
        if (top->menu())
            walk(frame, top->menu(), prefix + top->text().remove('&') + '/', true, false, seen, found);
    return found;
}

inline std::vector<Command> contextMenuCommands(CMainFrame* frame, QMenu* menu)
{
    std::vector<Command> found;
    std::set<int> seen;
    walk(frame, menu, QString(), false, false, seen, found);
    return found;
}

// The entry of a menu (or its submenus) with that command number, carried as a menu bar's entries
// carry it or as a context menu's do; none when not there.
inline QAction* actionOf(QMenu* menu, int id, bool bar = false)
{
    for (QAction* a : menu->actions()) {
        if (QMenu* sub = a->menu()) {
            if (QAction* inner = actionOf(sub, id, bar))
                return inner;
        } else if (!a->isSeparator() && (bar ? a->property("cmdId") : a->data()).toInt() == id) {
            return a;
        }
    }
    return nullptr;
}

// A context menu's entry run as the user runs it; false when it is greyed or not there now.
inline bool triggerMenuEntry(QMenu* menu, int id)
{
    QAction* a = actionOf(menu, id);
    if (!a || !a->isEnabled())
        return false;
    a->trigger();
    return true;
}

// The entry of an open context menu run as a click runs it; false when it is greyed or not there.
inline bool triggerOpenMenuEntry(const QPointer<QMenu>& menu, int id)
{
    QAction* a = menu ? actionOf(menu, id) : nullptr;
    const bool enabled = a && a->isEnabled();
    // The menu goes before its command runs, as a click on an entry leaves it.
    if (menu)
        menu->hide();
    if (enabled)
        a->trigger();
    if (menu)
        menu->close();
    return enabled;
}

// The page shown and refreshed; none when it has no window.
inline CPanelDlg* showPage(CMainFrame* frame, int index)
{
    frame->controlPanel()->ShowPage(CControlPanelBar::SW_SHOW, index);
    CPanelDlg* page = frame->controlPanel()->page(index);
    if (!page || !page->windowExists())
        return nullptr;
    page->RefreshPage();
    QApplication::processEvents();
    return page;
}

// What a button says to the user: its text, else its tip, else its name.
inline QString buttonLabel(QPushButton* b)
{
    return !b->text().isEmpty() ? b->text().remove('&') : !b->toolTip().isEmpty() ? b->toolTip() : b->objectName();
}

// The named, visible buttons of the pages given, in their order.
template <class Pages>
std::vector<Command> pageButtons(CMainFrame* frame, const Pages& pages)
{
    std::vector<Command> found;
    for (const int index : pages) {
        CPanelDlg* page = index >= 0 ? showPage(frame, index) : nullptr;
        if (!page)
            continue;
        const QString caption = CControlPanelBar::pageCaption(index) + '/';
        for (QPushButton* b : page->findChildren<QPushButton*>())
            if (!b->objectName().isEmpty() && b->isVisibleTo(page))
                found.push_back({caption + buttonLabel(b), QString(), 0, index, b->objectName()});
    }
    return found;
}

// The page's button, clicked as the user does; false when it is greyed or not there now.
inline bool clickPageButton(CMainFrame* frame, int page, const QString& button)
{
    CPanelDlg* shown = showPage(frame, page);
    auto* b = shown ? shown->findChild<QPushButton*>(button) : nullptr;
    if (!b || !b->isVisible() || !b->isEnabled())
        return false;
    b->click();
    return true;
}

inline bool triggerAction(CMainFrame* frame, QAction* a)
{
    if (!a)
        return false;
    frame->updateAction(a);
    if (!a->isEnabled() || !a->isVisible())
        return false;
    a->trigger();
    return true;
}

// The main window's command action run as the user does; false when it is greyed or not there now.
inline bool triggerBarCommand(CMainFrame* frame, int id)
{
    return triggerAction(frame, frame->commandAction(id));
}

// The entry the menu bar shows for the active window run, which may be that window's own rather
// than the main window's command action; false when it is greyed or not there now.
inline bool triggerShownBarEntry(CMainFrame* frame, int id)
{
    QAction* a = nullptr;
    for (QAction* top : frame->menuBar()->actions())
        if (QMenu* menu = top->menu(); menu && !a)
            a = actionOf(menu, id, true);
    return triggerAction(frame, a ? a : frame->commandAction(id));
}

} // namespace livecommands
