#include "platform/framework/MainFrame.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/IdleDispatcher.h"
#include "platform/framework/ListChoiceDialog.h"
#include "platform/framework/StatusPane.h"
#include "platform/framework/View.h"
#include "platform/framework/WindowLifetime.h"
#include "platform/widgets/FirstPaintMemory.h"

#include <QAction>
#include <QChildEvent>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>

#include <algorithm>
#include <cstdlib>

namespace fw {

namespace {

// Closed while no box holds it, it goes as Qt's delete-on-close has it; under a box whose caller
// may still hold it, it leaves the workspace's list at once and goes once that box is answered.
class ChildWindow final : public QMdiSubWindow {
protected:
    void closeEvent(QCloseEvent* event) override
    {
        const bool underABox = boxHolds(this);
        setAttribute(Qt::WA_DeleteOnClose, !underABox);
        QMdiSubWindow::closeEvent(event);
        if (!underABox || !event->isAccepted())
            return;
        if (parentWidget()) {
            QChildEvent removed(QEvent::ChildRemoved, this);
            QCoreApplication::sendEvent(parentWidget(), &removed);
        }
        whenNoBoxHolds(this, [this] { deleteLater(); });
    }
};

} // namespace

MainFrame::MainFrame(QWidget* parent) : QMainWindow(parent), m_mdi(new QMdiArea(this))
{
    setCentralWidget(m_mdi);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &MainFrame::onChildActivated);
    m_idleHandler = IdleDispatcher::instance()->addHandler(0, [this] { idlePass(); });
    prefaultFirstPaint(this);
}

MainFrame::~MainFrame()
{
    IdleDispatcher::instance()->removeHandler(m_idleHandler);
    // The children go while this object is half destroyed: no activation slots from here on.
    disconnect(m_mdi, nullptr, this, nullptr);
}

QMdiSubWindow* MainFrame::addChildFrame(ChildFrame* frame)
{
    // A new window opens a title bar down and right of the one opened last, as on the desktop the
    // program was made for, back at the corner once the cascade is halfway across the workspace;
    // windows that have a place of their own move there afterwards.
    QPoint at(0, 0);
    const QList<QMdiSubWindow*> open = m_mdi->subWindowList(QMdiArea::CreationOrder);
    if (!open.isEmpty() && !open.last()->isMinimized() && !open.last()->isMaximized()) {
        const int step = m_mdi->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, open.last());
        at = open.last()->pos() + QPoint(step, step);
        const QSize room = m_mdi->viewport()->size();
        if (at.x() < 0 || at.y() < 0 || at.x() > room.width() / 2 || at.y() > room.height() / 2)
            at = QPoint(0, 0);
    }
    auto* sub = new ChildWindow;
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWidget(frame);
    m_mdi->addSubWindow(sub);
    sub->move(at);
    return sub;
}

void MainFrame::keepClearOfOthers(QMdiSubWindow& sub)
{
    QMdiArea* area = sub.mdiArea();
    if (!area || sub.isMinimized() || sub.isMaximized())
        return;
    const QList<QMdiSubWindow*> others = area->subWindowList();
    const int step = area->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &sub);
    // A window less than a title bar from another's corner hides that one's title and picture.
    const auto taken = [&](QPoint at) {
        return std::any_of(others.begin(), others.end(), [&](const QMdiSubWindow* w) {
            return w != &sub && w->isVisible() && !w->isMinimized() && std::abs(w->x() - at.x()) < step &&
                   std::abs(w->y() - at.y()) < step;
        });
    };
    const QSize room = area->viewport()->size();
    QPoint at = sub.pos();
    // Each window can take one place at most: as many steps as windows find a free one.
    for (qsizetype tries = 0; taken(at) && tries <= others.size(); ++tries) {
        at += QPoint(step, step);
        if (at.x() + sub.width() > room.width() || at.y() + sub.height() > room.height())
            at = QPoint(0, 0);
    }
    if (at != sub.pos())
        sub.move(at);
}

QList<ChildFrame*> MainFrame::childFrames() const
{
    QList<ChildFrame*> out;
    const auto subs = m_mdi->subWindowList(QMdiArea::StackingOrder);
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (auto* f = qobject_cast<ChildFrame*>((*it)->widget()); f && !f->isClosed())
            out.append(f);
    return out;
}

ChildFrame* MainFrame::activeChildFrame() const
{
    QMdiSubWindow* sub = m_mdi->activeSubWindow();
    auto* frame = sub ? qobject_cast<ChildFrame*>(sub->widget()) : nullptr;
    // A window on its way out takes no more commands, though Qt may still call it active.
    return frame && !frame->isClosed() ? frame : nullptr;
}

View* MainFrame::activeView() const
{
    ChildFrame* f = activeChildFrame();
    return f ? f->activeView() : nullptr;
}

Document* MainFrame::activeDocument() const
{
    View* v = activeView();
    return v ? v->document() : nullptr;
}

void MainFrame::activateFrame(ChildFrame* frame)
{
    if (QMdiSubWindow* sub = frame ? frame->subWindow() : nullptr) {
        if (sub->isMinimized())
            sub->showNormal();
        m_mdi->setActiveSubWindow(sub);
    }
}

QList<CommandTarget*> MainFrame::route() const
{
    QList<CommandTarget*> chain;
    ChildFrame* frame = activeChildFrame();
    if (View* view = frame ? frame->activeView() : nullptr) {
        chain.append(view);
        if (Document* doc = view->document()) {
            chain.append(doc);
            if (DocTemplate* t = doc->docTemplate())
                chain.append(t);
        }
    }
    if (frame)
        chain.append(frame);
    chain.append(const_cast<MainFrame*>(this));
    if (m_appTarget)
        chain.append(m_appTarget);
    return chain;
}

bool MainFrame::routeCommand(int id)
{
    // Long work a command begins holds the window it runs on.
    const CallOn call(activeChildFrame());
    for (CommandTarget* t : route())
        if (t->executeCommand(id))
            return true;
    return false;
}

void MainFrame::routeUpdate(CmdUI& ui, bool disableIfNoHandler)
{
    const QList<CommandTarget*> chain = route();
    for (CommandTarget* t : chain)
        if (t->updateCommand(ui))
            return;
    if (!disableIfNoHandler)
        return;
    const bool handled = std::any_of(chain.begin(), chain.end(),
                                     [&](CommandTarget* t) { return t->handlesCommand(ui.id()); });
    ui.Enable(handled);
}

QAction* MainFrame::addCommand(int id, const QString& text, const QKeySequence& shortcut)
{
    if (QAction* existing = m_actions.value(id))
        return existing;
    // "prompt\ntooltip": the first half is the status-bar help, the second the tooltip.
    const QStringList parts = text.split('\n');
    QAction* action = commandItem(id, parts.value(0));
    if (parts.size() > 1)
        action->setToolTip(parts[1]);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    m_actions.insert(id, action);
    return action;
}

QAction* MainFrame::commandItem(int id, const QString& text)
{
    auto* action = new QAction(text, this);
    action->setProperty("cmdId", id);
    connect(action, &QAction::triggered, this, [this, id] { routeCommand(id); });
    return action;
}

void MainFrame::updateAction(QAction* action)
{
    bool ok = false;
    const int id = action->property("cmdId").toInt(&ok);
    if (!ok)
        return;
    ActionCmdUI ui(id, action);
    routeUpdate(ui);
}

void MainFrame::updateMenu(QMenu* menu)
{
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && !a->menu())
            updateAction(a);
}

void MainFrame::watchMenu(QMenu* menu)
{
    // Menus are shared between document types and handed over again; one update per opening.
    static constexpr char kWatched[] = "tavroWatchedBy";
    if (menu->property(kWatched).value<QObject*>() == this)
        return;
    menu->setProperty(kWatched, QVariant::fromValue<QObject*>(this));
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { updateMenu(menu); });
}

void MainFrame::listChildWindows(QMenu* menu)
{
    static constexpr char kListed[] = "tavroChildWindowItem";
    static constexpr int kMostListed = 9;
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction* old : menu->actions())
            if (old->property(kListed).toBool()) {
                menu->removeAction(old);
                old->deleteLater();
            }
        const QList<QMdiSubWindow*> subs = shownChildWindows();
        if (subs.isEmpty())
            return;
        // The first nine; an active window further down takes the ninth place, so that it is
        // always listed and checked.
        QList<QMdiSubWindow*> listed = subs.mid(0, kMostListed);
        QMdiSubWindow* active = m_mdi->activeSubWindow();
        if (active && !listed.contains(active) && subs.contains(active))
            listed.last() = active;
        menu->addSeparator()->setProperty(kListed, true);
        for (int n = 0; n < int(listed.size()); ++n) {
            QMdiSubWindow* sub = listed[n];
            QString title = sub->windowTitle();
            title.replace(QLatin1Char('&'), QStringLiteral("&&"));
            QAction* item = menu->addAction(QStringLiteral("&%1 %2").arg(n + 1).arg(title));
            item->setProperty(kListed, true);
            item->setCheckable(true);
            item->setChecked(sub == active);
            connect(item, &QAction::triggered, this, [this, window = QPointer<QMdiSubWindow>(sub)] {
                bringUp(window);
            });
        }
        if (subs.size() > kMostListed) {
            QAction* more = menu->addAction(QStringLiteral("&More Windows..."));
            more->setProperty(kListed, true);
            connect(more, &QAction::triggered, this, &MainFrame::selectWindow);
        }
    });
}

void MainFrame::bringUp(QMdiSubWindow* window)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    m_mdi->setActiveSubWindow(window);
}

QList<QMdiSubWindow*> MainFrame::shownChildWindows() const
{
    // A window kept hidden until asked for (the measurements) is not one the user can go to.
    QList<QMdiSubWindow*> shown = m_mdi->subWindowList(QMdiArea::CreationOrder);
    shown.removeIf([](const QMdiSubWindow* sub) { return sub->isHidden(); });
    return shown;
}

void MainFrame::selectWindow()
{
    const QList<QMdiSubWindow*> subs = shownChildWindows();
    QList<QPointer<QMdiSubWindow>> windows;
    QStringList titles;
    for (QMdiSubWindow* sub : subs) {
        windows.append(sub);
        titles.append(sub->windowTitle());
    }
    ListChoiceDialog dialog(QStringLiteral("Select Window"), titles, int(subs.indexOf(m_mdi->activeSubWindow())), this);
    dialog.exec();
    const int row = dialog.chosen();
    // A window that closed while the list was up is passed over.
    if (row >= 0 && row < int(windows.size()))
        bringUp(windows[row]);
}

StatusPane* MainFrame::addStatusPane(int id, const QString& sizingText, const QIcon& icon)
{
    auto* pane = new StatusPane(sizingText, icon, this);
    statusBar()->addPermanentWidget(pane);
    m_panes.insert(id, pane);
    m_paneOrder.append(id);
    return pane;
}

void MainFrame::idlePass()
{
    for (const QPointer<QAction>& a : QList<QPointer<QAction>>(m_idleActions))
        if (a)
            updateAction(a);
    for (int id : m_paneOrder) {
        StateCmdUI ui(id);
        routeUpdate(ui, false);
        if (ui.enableChanged() && !ui.enabled)
            m_panes.value(id)->setText(QString());
        else if (ui.textSet)
            m_panes.value(id)->setText(ui.text);
    }
    onIdle();
}

void MainFrame::setMenusFor(int resourceId, const QList<QMenu*>& menus)
{
    for (QMenu* m : menus) {
        m->setParent(this, m->windowFlags());
        watchMenu(m);
    }
    m_menuSets.insert(resourceId, menus);
    if (m_menuSet == -1 || m_menuSet == resourceId) {
        m_menuSet = -1;
        onChildActivated(m_mdi->activeSubWindow());
    }
}

void MainFrame::switchMenus(int resourceId)
{
    if (!m_menuSets.contains(resourceId))
        resourceId = 0;
    if (resourceId == m_menuSet || !m_menuSets.contains(resourceId))
        return;
    // clear() only removes the menus' actions; the menus stay alive for their next turn.
    menuBar()->clear();
    for (QMenu* m : m_menuSets.value(resourceId))
        menuBar()->addMenu(m);
    m_menuSet = resourceId;
}

void MainFrame::onChildActivated(QMdiSubWindow* sub)
{
    ChildFrame* frame = sub ? qobject_cast<ChildFrame*>(sub->widget()) : nullptr;
    Document* doc = frame ? frame->activeDocument() : nullptr;
    DocTemplate* t = doc ? doc->docTemplate() : nullptr;
    switchMenus(t ? t->resourceId() : 0);
    IdleDispatcher::instance()->markDirty();
    // The focus gone to another top-level window leaves the current child as it was: no view
    // changes hands then.
    if (sub || !m_mdi->currentSubWindow()) {
        // The child that loses the activation tells its view first, then the one that gains it
        // tells its own; a child brought back (the main window active again) re-activates its view.
        ChildFrame* old = m_activatedChild;
        if (old && old != frame)
            if (View* v = old->activeView())
                v->onActivateView(false, v, v);
        m_activatedChild = frame;
        if (View* v = frame ? frame->activeView() : nullptr)
            v->onActivateView(true, v, v);
    }
    Q_EMIT childFrameActivated(frame);
}

} // namespace fw
