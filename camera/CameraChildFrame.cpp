#include "camera/CameraChildFrame.h"

#include "camera/CameraView.h"

#include <QCloseEvent>
#include <QEvent>
#include <QMdiSubWindow>
#include <QMenu>

CCameraChildFrame::CCameraChildFrame(QWidget* parent) : CProportionFrame(parent) {}

CCameraChildFrame::~CCameraChildFrame() = default;

CCameraView* CCameraChildFrame::cameraView() const
{
    return qobject_cast<CCameraView*>(activeView());
}

double CCameraChildFrame::DisplayZoom(int clientWidth, int imageWidth)
{
    return imageWidth > 0 ? double(clientWidth) / imageWidth : 1.0;
}

bool CCameraChildFrame::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        attachToSubWindow();
    return CProportionFrame::event(event);
}

void CCameraChildFrame::onAttached(QMdiSubWindow* sub)
{
    sub->setMinimumSize(kMinTrackWidth, kMinTrackHeight);
    QMenu* menu = sub->systemMenu();
    if (!menu || menu->findChild<QAction*>(QStringLiteral("cameraAbout")))
        return;
    // "About <label>": the label may change while the window is open.
    menu->addSeparator();
    QAction* about = menu->addAction(QString());
    about->setObjectName(QStringLiteral("cameraAbout"));
    connect(menu, &QMenu::aboutToShow, about, [this, about] {
        // A "&" of the label is shown, not taken for a shortcut.
        if (CCameraView* view = cameraView())
            about->setText(QStringLiteral("About %1").arg(QString(view->settings().label).replace(u'&', QStringLiteral("&&"))));
    });
    connect(about, &QAction::triggered, this, [this] {
        if (CCameraView* view = cameraView())
            view->OnCameraAbout();
    });
}

bool CCameraChildFrame::pictureShape(double& aspect, QSize& overhead) const
{
    CCameraView* view = cameraView();
    QMdiSubWindow* sub = followedWindow();
    if (!sub || !view || !(view->aspectRatio() > 0))
        return false;
    overhead = sub->size() - view->size();
    aspect = view->aspectRatio();
    return true;
}

void CCameraChildFrame::onStateChanged()
{
    CCameraView* view = cameraView();
    QMdiSubWindow* sub = followedWindow();
    if (!view || !sub)
        return;
    // Maximised: the live picture fits the window; restored: it follows the window again. Each
    // change is made once; minimising changes nothing.
    if (sub->isMaximized())
        view->setMaximized(true);
    else if (!sub->isMinimized())
        view->setMaximized(false);
}

void CCameraChildFrame::resizeEvent(QResizeEvent* event)
{
    CProportionFrame::resizeEvent(event);
    CCameraView* view = cameraView();
    QMdiSubWindow* sub = followedWindow();
    if (!view)
        return;
    view->frameResized(sub && sub->isMinimized() ? QRect() : (sub ? sub->geometry() : QRect()));
}

std::optional<fw::ChildFrame::CloseRefusal> CCameraChildFrame::closeRefusal() const
{
    // A recording, or a playback of its memory being saved, keeps the camera whoever closes it.
    const CCameraView* view = cameraView();
    return view ? view->CameraCloseRefusal() : std::nullopt;
}

bool CCameraChildFrame::askBeforeClose()
{
    CCameraView* view = cameraView();
    return !view || view->AskToCloseCamera();
}

void CCameraChildFrame::closeEvent(QCloseEvent* event)
{
    CCameraView* view = cameraView();
    if (QMdiSubWindow* sub = followedWindow(); view && sub && !sub->isMinimized())
        view->storeFrameRect(sub->geometry());
    if (view && !view->LetPlaybacksGo()) {
        event->ignore();
        return;
    }
    fw::ChildFrame::closeEvent(event);
    // Going: the camera's threads end now, while every window is still whole.
    if (event->isAccepted() && view)
        view->OnDestroy();
}
