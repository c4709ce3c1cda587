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
// the menu itself is not. The frame's bar menus are brought up to date first.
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

inline std::vector<Command> menuBarCommands(CMainFrame* frame)
{
    std::vector<Command> found;
    std::set<int> seen;
    for (QAction* top : frame->menuBar()->actions())
        if (top->menu())
            walk(frame, top->menu(), top->text().remove('&') + '/', true, false, seen, found);
    return found;
}

inline std::vector<Command> contextMenuCommands(CMainFrame* frame, QMenu* menu)
{
    std::vector<Command> found;
    std::set<int> seen;
    walk(frame, menu, QString(), false, false, seen, found);
    return found;
}

// A context menu's entry by its command number.
inline QAction* actionOf(QMenu* menu, int id)
{
    for (QAction* a : menu->actions()) {
        if (QMenu* sub = a->menu()) {
            if (QAction* inner = actionOf(sub, id))
                return inner;
        } else if (!a->isSeparator() && a->data().toInt() == id) {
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

// The named, visible buttons of the pages that have tabs, in the tabs' order.
template <class Tabs>
std::vector<Command> pageButtons(CMainFrame* frame, const Tabs& tabOrder)
{
    std::vector<Command> found;
    for (const int index : tabOrder) {
        CPanelDlg* page = index >= 0 ? showPage(frame, index) : nullptr;
        if (!page)
            continue;
        const QString caption = CControlPanelBar::pageCaption(index) + '/';
        for (QPushButton* b : page->findChildren<QPushButton*>()) {
            if (b->objectName().isEmpty() || !b->isVisibleTo(page))
                continue;
            const QString label = !b->text().isEmpty()      ? b->text().remove('&')
                                  : !b->toolTip().isEmpty() ? b->toolTip()
                                                            : b->objectName();
            found.push_back({caption + label, QString(), 0, index, b->objectName()});
        }
    }
    return found;
}

// The page's button, clicked as the user does; false when it is greyed or not there now.
inline bool clickPageButton(CMainFrame* frame, const Command& c)
{
    CPanelDlg* page = showPage(frame, c.page);
    auto* b = page ? page->findChild<QPushButton*>(c.button) : nullptr;
    if (!b || !b->isVisible() || !b->isEnabled())
        return false;
    b->click();
    return true;
}

// The menu bar's command, run as the user does; false when it is greyed or not there now.
inline bool triggerBarCommand(CMainFrame* frame, int id)
{
    QAction* a = frame->commandAction(id);
    if (!a)
        return false;
    frame->updateAction(a);
    if (!a->isEnabled() || !a->isVisible())
        return false;
    a->trigger();
    return true;
}

} // namespace livecommands
