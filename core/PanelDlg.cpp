/*
 * Builds a page on demand. Create clears earlier contents, reparents the page, asks buildPage for
 * the controls and then filters keys on the page and every child before OnInitDialog runs. The
 * filter also covers children added later and turns Enter into a move to the next control.
 * DestroyWindow hides the page and deletes its contents so Create can run again.
 */
#include "core/PanelDlg.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QLayout>

CPanelDlg::CPanelDlg(int templateId, QWidget* parent) : QWidget(parent), m_templateId(templateId) {}

CPanelDlg::~CPanelDlg() = default;

bool CPanelDlg::Create(QWidget* parent) { return Create(m_templateId, parent); }

bool CPanelDlg::Create(int templateId, QWidget* parent)
{
    if (m_created)
        DestroyWindow();
    m_parentWnd = parent;
    m_templateId = templateId;
    if (parent && parentWidget() != parent)
        setParent(parent);
    // A failed build deletes whatever it made, and the page stays not created.
    if (!buildPage(templateId)) {
        clearContents();
        return false;
    }
    m_created = true;
    watchEnterKey(this);
    OnInitDialog();
    return true;
}

void CPanelDlg::DestroyWindow()
{
    hide();
    clearContents();
    m_created = false;
}

void CPanelDlg::clearContents()
{
    delete layout();
    // Qt ownership deletes the grandchildren along with each direct child.
    const QList<QWidget*> children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children)
        delete child;
}

bool CPanelDlg::buildPage(int) { return true; }

void CPanelDlg::watchEnterKey(QWidget* root)
{
    root->installEventFilter(this);
    const QList<QWidget*> children = root->findChildren<QWidget*>();
    for (QWidget* child : children)
        child->installEventFilter(this);
}

bool CPanelDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ChildAdded) {
        // Controls added after creation (a re-filled list, a late editor) follow the same rule.
        if (auto* widget = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            watchEnterKey(widget);
    } else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A drop-down list open over the page is a window of its own: Enter there picks the item.
        const auto* widget = qobject_cast<QWidget*>(watched);
        const bool inPopup = widget && widget->window() != window();
        // The keypad modifier is ignored; with Shift, Ctrl or Alt held, Enter passes on unchanged.
        if (!inPopup && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // Enter moves on like Tab and never presses a default button.
            focusNextChild();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool CPanelDlg::focusNextPrevChild(bool next)
{
    QWidget* from = window()->focusWidget();
    if (!from || !isAncestorOf(from))
        from = this;
    // Walks the focus chain once around from the focused widget, or from the page when focus lies
    // outside it, and answers false when no page widget can take focus.
    for (QWidget* w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w && w != from;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (w != this && isAncestorOf(w) && w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus) &&
            !w->focusProxy()) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

void CPanelDlg::FitToParent(int left, int right, int top, int bottom)
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    const int p = parent->contentsRect().width();
    const int w = width();
    const int h = height();
    // Example: parent 500, page 300, left 10, right -10 gives d = 100, x = 110 and width (500 -
    // 100 - 10) - 110 = 280.
    const int d = (p - w) / 2;  // integer division rounds toward zero
    const int x = left + d;
    const int y = top;
    setGeometry(x, y, (p - d + right) - x, (h + bottom) - y);
    update();
}
