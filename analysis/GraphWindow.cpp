#include "analysis/GraphWindow.h"

#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"
#include "core/PlaybackLinks.h"

#include <QCloseEvent>
#include <QLayout>
#include <QMdiSubWindow>
#include <QResizeEvent>

#include <algorithm>

namespace {

namespace k = fw::keys::Graphing;

QString key(const char* name) { return QString::fromLatin1(name); }

} // namespace

void CGraphFrame::closeEvent(QCloseEvent* event)
{
    fw::ChildFrame::closeEvent(event);
    if (event->isAccepted())
        if (auto* view = qobject_cast<CGraphView*>(activeView()))
            view->OnDestroy();
}

CGraphView::CGraphView(QWidget* parent) : fw::View(parent) {}

void CGraphView::setHostedDialog(QWidget* dialog)
{
    m_dialog = dialog;
    if (dialog) {
        // Its own size is what the window is made for, before the view's takes its place.
        m_dialogSize = dialog->size().expandedTo(dialog->minimumSizeHint());
        dialog->setParent(this);
        dialog->setGeometry(rect());
        dialog->show();
    }
}

void CGraphView::resizeEvent(QResizeEvent* event)
{
    fw::View::resizeEvent(event);
    if (m_dialog)
        m_dialog->setGeometry(0, 0, event->size().width(), event->size().height());
}

void CGraphView::onActivateView(bool activate, fw::View*, fw::View*)
{
    // The control panel follows the video of the active graph.
    if (PlaybackViewLink* video = m_video; activate && m_dialog && video)
        video->UpdatePlayControls();
}

QRect CGraphView::SavedRect()
{
    const fw::Settings settings = fw::Settings::tavro();
    const QString group = key(k::Group);
    const int left = settings.readInt(group, key(k::XPos), 0);
    const int top = settings.readInt(group, key(k::YPos), 0);
    // Stored as a width and a height, as the data manager keeps the graph's place.
    const int right = left + settings.readInt(group, key(k::Width), 0);
    const int bottom = top + settings.readInt(group, key(k::Height), 0);
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void CGraphView::SaveRect(const QRect& r)
{
    fw::Settings settings = fw::Settings::tavro();
    const QString group = key(k::Group);
    settings.writeInt(group, key(k::XPos), r.left());
    settings.writeInt(group, key(k::YPos), r.top());
    settings.writeInt(group, key(k::Width), r.right() - r.left());
    settings.writeInt(group, key(k::Height), r.bottom() - r.top());
    settings.sync();
}

void CGraphView::RestorePlacement()
{
    fw::ChildFrame* frame = parentFrame();
    QWidget* window = frame && frame->subWindow() ? static_cast<QWidget*>(frame->subWindow()) : frame;
    if (!window)
        return;
    // Kept as left, top, right, bottom: QRect's own right and bottom are one less.
    const QRect saved = SavedRect();
    int left = saved.left(), top = saved.top(), right = saved.right(), bottom = saved.bottom();
    // The window's border and caption: its layout places the view first.
    if (QLayout* l = frame->layout())
        l->activate();
    if (QLayout* l = window->layout())
        l->activate();
    const QSize border = window->size() - size();
    // Never smaller than the graph can be drawn in, never past the workspace.
    const QWidget* workspace = window->parentWidget();
    const QSize room = workspace ? workspace->size() : QSize(1 << 20, 1 << 20);
    const auto fitted = [&](QSize wanted) {
        return wanted.expandedTo(m_dialogSize.boundedTo(QSize(400, 250)) + border).boundedTo(room);
    };
    if (left == right && top == bottom) {
        if (m_dialog) {
            window->resize(fitted(m_dialogSize + border));
            window->move(std::min(window->x(), std::max(0, room.width() - window->width())),
                         std::min(window->y(), std::max(0, room.height() - window->height())));
        }
        return;
    }
    if (left < 0) {
        right -= left;
        left = 0;
    }
    if (top < 0) {
        bottom -= top;
        top = 0;
    }
    const QSize size = fitted(QSize(right - left, bottom - top));
    window->setGeometry(std::min(left, std::max(0, room.width() - size.width())),
                        std::min(top, std::max(0, room.height() - size.height())), size.width(), size.height());
}

void CGraphView::OnDestroy()
{
    fw::ChildFrame* frame = parentFrame();
    QMdiSubWindow* sub = frame ? frame->subWindow() : nullptr;
    if (!sub || sub->isMaximized())
        return;
    // The MDI window's geometry already counts its border and caption, relative to the MDI client.
    const QRect g = sub->geometry();
    SaveRect(QRect(QPoint(g.left(), g.top()), QPoint(g.left() + g.width(), g.top() + g.height())));
}
