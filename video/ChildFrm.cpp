#include "video/ChildFrm.h"

#include "platform/framework/Prompt.h"
#include "core/CloseGuard.h"
#include "core/FrameLink.h"
#include "core/InfoTextBar.h"
#include "video/AVIView.h"
#include "video/PlayDialogBar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QMdiSubWindow>
#include <QTimer>
#include <cmath>

namespace {

// A snapped side larger than any window could be: keeps the conversion to int defined.
int snappedSide(double value)
{
    if (!(value > 0))
        return 0;
    return int(std::min(value, double(CChildFrame::kMaxTrackSize)));
}

} // namespace

CChildFrame::CChildFrame(QWidget* parent)
    : CProportionFrame(parent), m_playBar(new CPlayDialogBar(this)), m_infoBar(new CInfoTextBar(this))
{
    addBottomBar(m_playBar);
    addBottomBar(m_infoBar);
    // Hidden until the video shows a text line.
    m_infoBar->hide();
    // The bar's menu belongs to the view; it opens once the click that asked for it is done.
    connect(m_infoBar, &CInfoTextBar::overlayMenuRequested, this, [this](QPoint global) {
        if (CAVIView* view = videoView())
            view->OnTextInfoMenu(global);
    }, Qt::QueuedConnection);
    connect(m_playBar, &CPlayDialogBar::frameChosen, this, &CChildFrame::frameChosen);
    connect(m_playBar, &CPlayDialogBar::command, this, [this](int id) {
        // The transport commands belong to the view; until it handles one, its button does nothing.
        if (fw::View* view = activeView(); view && view->handlesCommand(id))
            view->executeCommand(id);
    });
}

CChildFrame::~CChildFrame() = default;

CAVIView* CChildFrame::videoView() const { return qobject_cast<CAVIView*>(activeView()); }

void CChildFrame::ShowPlayBar(bool show)
{
    if (m_playBar->isHidden() != show)
        return;
    // The bar's height is fixed: the layout gives it what it asks for.
    const int h = m_playBar->sizeHint().height();
    m_playBar->setVisible(show);
    QMdiSubWindow* sub = followedWindow();
    if (!sub)
        return;  // not in a window yet: the view measures its frame when it first fits
    if (!sub->isMaximized() && !sub->isMinimized())
        sub->resize(sub->width(), sub->height() + (show ? h : -h));
    if (QLayout* frameLayout = layout())
        frameLayout->activate();
    if (CAVIView* view = videoView())
        view->MeasureFrameOverhead();
}

QRect CChildFrame::SnapToAspect(int edge, QRect rect, double aspect, QSize overhead, int barHeight)
{
    if (!(aspect > 0) || !std::isfinite(aspect))
        return rect;
    const int availableWidth = rect.width() - overhead.width();
    const int availableHeight = rect.height() - overhead.height() - barHeight;
    switch (edge) {
    case EdgeLeft:
    case EdgeRight:
    case EdgeBottomLeft:
    case EdgeBottomRight:
        rect.setHeight(snappedSide(availableWidth / aspect) + overhead.height() + barHeight);
        break;
    case EdgeTop:
    case EdgeBottom:
        rect.setWidth(snappedSide(availableHeight * aspect) + overhead.width());
        break;
    case EdgeTopLeft:
    case EdgeTopRight: {
        const int height = snappedSide(availableWidth / aspect) + overhead.height() + barHeight;
        rect.setTop(rect.top() + rect.height() - height);
        break;
    }
    default:
        break;
    }
    return rect;
}

int CChildFrame::DraggedEdge(const QRect& before, const QRect& after)
{
    const bool widthChanged = before.width() != after.width();
    const bool heightChanged = before.height() != after.height();
    const bool leftMoved = before.left() != after.left();
    const bool topMoved = before.top() != after.top();
    if (widthChanged && heightChanged) {
        if (topMoved)
            return leftMoved ? EdgeTopLeft : EdgeTopRight;
        return leftMoved ? EdgeBottomLeft : EdgeBottomRight;
    }
    if (widthChanged)
        return leftMoved ? EdgeLeft : EdgeRight;
    if (heightChanged)
        return topMoved ? EdgeTop : EdgeBottom;
    return 0;
}


bool CChildFrame::pictureShape(double& aspect, QSize& overhead) const
{
    CAVIView* view = videoView();
    QMdiSubWindow* sub = followedWindow();
    if (!sub || !view || view->imageWidth() <= 0 || view->imageHeight() <= 0)
        return false;
    // The layouts have already followed the new size, so the view's client matches it.
    overhead = sub->size() - view->viewport()->size();
    aspect = double(view->imageWidth()) / view->imageHeight();
    return true;
}

void CChildFrame::onStateChanged()
{
    CAVIView* view = videoView();
    QMdiSubWindow* sub = followedWindow();
    if (!sub || !view)
        return;
    if (sub->isMinimized())
        return;
    const bool maximised = sub->isMaximized();
    // A playback waits minimised; restored, its play controls must be in reach. The restored
    // geometry is applied after this event.
    if (!maximised)
        QTimer::singleShot(0, view, [view] { view->KeepFrameInWorkspace(); });
    if (maximised != view->IsWindowZoom()) {
        view->SetWindowZoom(maximised);
        view->RedrawNow();
    }
}

void CChildFrame::frameChosen(int frame)
{
    CAVIView* view = videoView();
    if (!view)
        return;
    view->SetCurrentFrame(frame);
    // Videos played in step follow to the same offset from their sync references.
    if (view->isSynced())
        view->dispatchToFrame(CAVIView::kSeekSyncedCommand);
    view->ShowCurrentFrame(true);
}

void CChildFrame::bindView()
{
    CAVIView* view = videoView();
    if (!view || view == m_boundView)
        return;
    if (m_boundView)
        disconnect(m_boundView, nullptr, this, nullptr);
    m_boundView = view;
    connect(view, &CAVIView::currentFrameChanged, this,
            [this, view](int frame) { m_playBar->showFrame(frame, view->frameCount()); });
    m_playBar->showFrame(view->currentFrame(), view->frameCount());
    view->UpdatePlayControls();
}

void CChildFrame::onAttached(QMdiSubWindow* sub)
{
    sub->setMinimumSize(kMinTrackWidth, kMinTrackHeight);
    sub->setMaximumSize(kMaxTrackSize, kMaxTrackSize);
}

bool CChildFrame::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
        // The view arrives after construction and opens its source before the window is shown.
        bindView();
        break;
    case QEvent::ParentChange:
        attachToSubWindow();
        break;
    default:
        break;
    }
    return CProportionFrame::event(event);
}

void CChildFrame::showEvent(QShowEvent* event)
{
    attachToSubWindow();
    bindView();
    CProportionFrame::showEvent(event);
}


const char* CChildFrame::closeRefusalText() const
{
    const auto* guard = dynamic_cast<const CloseGuard*>(activeView());
    switch (guard ? guard->closeRefusal() : CloseGuard::Refusal::None) {
    case CloseGuard::Refusal::Saving:
        return kSavingText;
    case CloseGuard::Refusal::Tracking:
        return kTrackingText;
    case CloseGuard::Refusal::None:
        break;
    }
    return nullptr;
}

std::optional<fw::ChildFrame::CloseRefusal> CChildFrame::closeRefusal() const
{
    if (const char* refusal = closeRefusalText())
        return CloseRefusal{QString::fromLatin1(refusal), QStringLiteral("Notice")};
    return std::nullopt;
}

bool CChildFrame::askBeforeClose()
{
    // Unsaved tracking of the video is offered for saving first; Cancel keeps the window.
    if (CAVIView* view = videoView(); view && view->trackingLink() && !view->trackingLink()->canCloseVideo())
        return false;
    // Taken by a close of the program's while that question was up: nothing more is asked.
    if (closeTaken())
        return true;
    // A playback of a camera's memory whose camera may reuse that memory asks first, under the
    // memory option (the file-overwrite option is a different choice of the user's), and whatever
    // that option says while no save wrote its recording out.
    CAVIView* video = videoView();
    const CameraMemoryLink* camera = video ? video->cameraMemory() : nullptr;
    const FrameLink* frame = video ? video->frameLink() : nullptr;
    return !(camera && camera->closeErasesMemory() && frame &&
             (frame->systemOption(SystemOption::PromptBeforeOverwritingMemory) ||
              (!video->videoWasSaved() && !frame->recordingLossAgreed())) &&
             fw::prompt().show(QStringLiteral("Closing playback window will erase currently opened camera images and "
                                              "analysis. Continue?"),
                               QStringLiteral("Warning"), fw::Prompt::Buttons::YesNo,
                               fw::Prompt::Icon::Warning) != fw::Answer::Yes);
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    CAVIView* video = videoView();
    CameraMemoryLink* camera = video ? video->cameraMemory() : nullptr;
    CProportionFrame::closeEvent(event);
    if (event->isAccepted() && camera)
        camera->playbackClosed();
    // A synchronised video that goes stops the others first, so none keeps playing against it.
    if (event->isAccepted())
        if (CAVIView* view = videoView(); view && view->isSynced())
            view->dispatchToFrame(CPlayDialogBar::IDC_STOP);
}
