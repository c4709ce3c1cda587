#pragma once
// The commands of the started program as a user finds them in its live widgets: the entries of a
// menu and its submenus, the buttons of a Control Panel page shown as its tab shows it.
#include "core/PanelDlg.h"
#include "shell/ControlPanelBar.h"
#include "shell/MainFrm.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <set>

// Each visible entry of menu and its submenus, once per command number (seen holds the numbers
// met): told its path, the submenu it is an entry of (empty for the menu itself) and its number. A
// menu bar's menus are brought up to date first and carry their numbers as "cmdId"; a context
// menu's entries carry them as data.
inline void WalkCommands(CMainFrame* frame, QMenu* menu, const QString& path, bool bar, std::set<int>& seen,
                         const std::function<void(const QString& path, const QString& list, int id)>& found,
                         bool submenu = false)
{
    if (bar)
        frame->updateMenu(menu);
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        const QString text = a->text().remove('&').section('\t', 0, 0);
        if (a->menu()) {
            WalkCommands(frame, a->menu(), path + text + '/', bar, seen, found, true);
            continue;
        }
        bool ok = false;
        const int id = (bar ? a->property("cmdId") : a->data()).toInt(&ok);
        if (ok && id != 0 && seen.insert(id).second)
            found(path + text, submenu ? path : QString(), id);
    }
}

// The entry of a context menu (or its submenus) with that command number; none when not there.
inline QAction* CommandEntry(QMenu* menu, int id)
{
    for (QAction* a : menu->actions()) {
        if (QMenu* sub = a->menu()) {
            if (QAction* inner = CommandEntry(sub, id))
                return inner;
        } else if (!a->isSeparator() && a->data().toInt() == id) {
            return a;
        }
    }
    return nullptr;
}

// The Control Panel's page index shown and refreshed; none when it has no window.
inline CPanelDlg* ShowPanelPage(CMainFrame* frame, int index)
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
inline QString ButtonLabel(QPushButton* b)
{
    return !b->text().isEmpty() ? b->text().remove('&') : !b->toolTip().isEmpty() ? b->toolTip() : b->objectName();
}

// The entry of menu (or its submenus) carrying that command number as a menu bar's entries do.
inline QAction* MenuBarEntry(QMenu* menu, int id)
{
    for (QAction* a : menu->actions()) {
        if (QMenu* sub = a->menu()) {
            if (QAction* inner = MenuBarEntry(sub, id))
                return inner;
        } else if (!a->isSeparator() && a->property("cmdId").toInt() == id) {
            return a;
        }
    }
    return nullptr;
}

// The command run as the menu bar shows it for the active window (a window's own entries are not
// the main window's command actions); false when it is greyed or not there.
inline bool TriggerMenuBarCommand(CMainFrame* frame, int id)
{
    QAction* a = nullptr;
    for (QAction* top : frame->menuBar()->actions())
        if (QMenu* menu = top->menu(); menu && !a)
            a = MenuBarEntry(menu, id);
    if (!a)
        a = frame->commandAction(id);
    if (!a)
        return false;
    frame->updateAction(a);
    if (!a->isEnabled() || !a->isVisible())
        return false;
    a->trigger();
    return true;
}

// The entry of an open context menu run as a click runs it; false when it is greyed or not there.
inline bool TriggerContextEntry(const QPointer<QMenu>& menu, int id)
{
    QAction* a = menu ? CommandEntry(menu, id) : nullptr;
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

// The button of a Control Panel page clicked; false when it is greyed or not there.
inline bool ClickPageButton(CMainFrame* frame, int page, const QString& name)
{
    CPanelDlg* shown = ShowPanelPage(frame, page);
    auto* b = shown ? shown->findChild<QPushButton*>(name) : nullptr;
    if (!b || !b->isVisible() || !b->isEnabled())
        return false;
    b->click();
    return true;
}
