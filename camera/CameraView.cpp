#include "camera/CameraView.h"

#include "platform/framework/WindowLifetime.h"

#include "camera/CameraChildFrame.h"
#include "camera/CameraColourOwner.h"
#include "camera/CameraPlaybackLink.h"
#include "camera/CameraRig.h"
#include "camera/RecordingSession.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/Prompt.h"
#include "core/FrameLink.h"
#include "video/CameraColorAdjustDlg.h"
#include "video/ImageSettingsDlg.h"

#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>

CCameraView::CCameraView(FrameLink* frame, CRecordingSession& session, CCameraRig& rig, QWidget* parent)
    : fw::View(parent), m_frame(frame), m_session(session), m_rig(rig)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setUpRecordingMessages();
    registerMenuCommands();
}

CCameraView::~CCameraView()
{
    OnDestroy();
    // Nothing it says on its way reaches this half-destroyed window.
    if (m_leftRecorder) {
        m_leftRecorder->disconnect(this);
        m_leftRecorder.reset();
    }
    delete m_colorAdjust;  // before the owner it talks to
}

const CameraSettings& CCameraView::cfg() const
{
    static const CameraSettings none;
    return m_recorder ? m_recorder->settings() : none;
}

void CCameraView::closeFrameLater()
{
    QPointer<fw::ChildFrame> frame = parentFrame();
    QTimer::singleShot(0, this, [frame] {
        if (frame)
            frame->closeWindow();
    });
}

void CCameraView::fail(const QString& message)
{
    if (!message.isEmpty())
        fw::prompt().show(message, QStringLiteral("Tavro"), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::None);
    m_creationFailed = true;
    m_closing = true;
    closeFrameLater();
}

void CCameraView::onInitialUpdate()
{
    fw::View::onInitialUpdate();
    const CameraOpening& opening = m_opening;
    if (opening.index < 0 || opening.index > 8) {
        m_creationFailed = true;
        m_closing = true;
        return;
    }
    // The recorder holds the camera and its settings from here on.
    const CRecordingSession::CameraOpened opened = m_session.OpenCamera(opening, m_rig, *this);
    m_recorder = opened.recorder;
    if (m_recorder)
        watchRecorder();
    m_overviewCorner = cfg().defaults.zoomMap;
    m_infoCorner = cfg().defaults.infoPosition;
    if (!m_recorder || opened.failure) {
        fail(opened.failure.value_or(QString()));
        return;
    }

    // Monochrome cameras show their colour-depth frames in grey.
    m_colourLut.grayDisplay = cfg().isColor ? 0 : 1;
    m_displayOptions.colorSource = cfg().isColor ? 1 : 0;
    LinkImageSettings();
    m_initialised = true;
    if (m_maximized) {
        m_fitToWindow = true;
        display().SetFitToWindow(true);
    }
    // A colour camera shows colour unless the user asked for its raw mosaic.
    if ((cfg().cameraType == 2 || cfg().cameraType == 7 || cfg().cameraType == 9) && cfg().isColor)
        m_recorder->SetDepthMode(m_frame->systemOption(SystemOption::ShowColorCameraAsBayer) == 0);
    applyDisplaySettings();

    const int position = cfg().chainPosition;
    if (const std::optional<RecordingNotice> notice = m_session.CheckJoinedCameraTypes(position))
        fw::prompt().show(notice->text, notice->title, fw::Prompt::Buttons::Ok,
                          notice->exclamation ? fw::Prompt::Icon::Warning : fw::Prompt::Icon::None);
    m_session.ApplyJoinRules(position);

    FitWindowToImage(true);

    // The window's last place: kept when it still shows the image's proportions.
    const CameraDefaults& d = cfg().defaults;
    if (d.right > d.left && d.bottom > d.top) {
        if (QMdiSubWindow* sub = parentFrame() ? parentFrame()->subWindow() : nullptr) {
            const QSize border = sub->size() - size();
            const QRect stored(QPoint(std::max(3, d.left), std::max(3, d.top)), QPoint(d.right, d.bottom));
            const QSize client = stored.size() - border;
            if (client.height() > 0 && m_aspect > 0 && std::abs(double(client.width()) / client.height() - m_aspect) < 0.01)
                sub->setGeometry(stored);
            else
                sub->move(stored.topLeft());
            // A place kept on a larger screen, or a workspace grown smaller since.
            keepInsideWorkspace(*sub);
        }
    }
    // Cameras each kept their place while open alone: a second one is not hidden under the first.
    if (QMdiSubWindow* sub = parentFrame() ? parentFrame()->subWindow() : nullptr)
        fw::MainFrame::keepClearOfOthers(*sub);
}

void CCameraView::watchRecorder()
{
    // Direct: the recorder runs on this thread, and the window as context cuts them as it goes.
    connect(m_recorder, &CCameraRecorder::livePicture, this, [this](const QImage& picture) {
        m_livePicture = picture;
        ++m_liveFramesShown;
        update();
    }, Qt::DirectConnection);
    connect(m_recorder, &CCameraRecorder::stoppingOnItsOwn, this, [this] {
        // Beside the analog data the playback shown is no longer this recording's: only the one
        // the stop makes is (a recording without frames leaves the camera without one).
        if (cfg().dataOwner || m_frame->recordOptions().useTavro)
            for (MemoryPlayback& p : m_playbacks)
                p.forgotten = true;
    }, Qt::DirectConnection);
    connect(m_recorder, &CCameraRecorder::playbackGone, this, [this] { forgetClosedPlaybacks(); },
            Qt::DirectConnection);
    connect(m_recorder, &CCameraRecorder::settingsChanged, this, [this] { FitWindowToImage(false); },
            Qt::DirectConnection);
    connect(m_recorder, &CCameraRecorder::labelChanged, this, [this] { UpdateTitle(); }, Qt::DirectConnection);
    connect(m_recorder, &CCameraRecorder::imageSizeTaken, this, [this] {
        ResetZoom();
        FitWindowToImage(false);
    }, Qt::DirectConnection);
    connect(m_recorder, &CCameraRecorder::pictureResized, this, [this] {
        m_viewZoom = 0.0;  // back to the default zoom
        ResetZoom();
    }, Qt::DirectConnection);
    connect(m_recorder, &CCameraRecorder::liveAsked, this, [this] {
        if (QMdiSubWindow* sub = parentFrame() ? parentFrame()->subWindow() : nullptr)
            sub->showNormal();
        FitWindowToImage(true);
        UpdateTitle();
    }, Qt::DirectConnection);
    connect(m_recorder, &CCameraRecorder::chainCapabilitiesChanged, this, [this] {
        // The picture's width is already turned with the camera.
        if (cfg().imageWidth > 0)
            m_frame->setDefaultViewZoom(double(width()) / cfg().imageWidth);
        FitWindowToImage(false);
    }, Qt::DirectConnection);
    connect(m_recorder, &CCameraRecorder::liveChanged, this, [this] { UpdateTitle(); }, Qt::DirectConnection);
    connect(m_recorder, &CCameraRecorder::recordStateReset, this, [this] { backToLive(); }, Qt::DirectConnection);
    connect(m_recorder, &CCameraRecorder::notice, this, [](const RecordingNotice& n) {
        fw::prompt().show(n.text, n.title, fw::Prompt::Buttons::Ok,
                          n.exclamation ? fw::Prompt::Icon::Warning : fw::Prompt::Icon::None);
    }, Qt::DirectConnection);
    watchRecording();
}

void CCameraView::applyDisplaySettings()
{
    applyLuts();
    LivePicture live = display();
    live.SetOverviewCorner(m_overviewCorner);
    live.SetInfoCorner(m_infoCorner);
    live.SetDrawingArea(width(), height());
}

CImageSettingsDlg* CCameraView::imageSettingsDialog() const
{
    return qobject_cast<CImageSettingsDlg*>(m_frame ? m_frame->imageSettingsWindow() : nullptr);
}

void CCameraView::LinkImageSettings()
{
    CImageSettingsDlg* dlg = imageSettingsDialog();
    if (!dlg)
        return;
    dlg->SetSettings(&m_colourLut, &m_monoLut, &m_displayOptions);
    dlg->SetOwner(this, [this] { OnImageSettingsChanged(); });
}

void CCameraView::OnImageSettingsChanged()
{
    if (CImageSettingsDlg* dlg = imageSettingsDialog())
        dlg->GetSettings(&m_colourLut, &m_monoLut, &m_displayOptions);
    applyLuts();
}

void CCameraView::SetDisplayLuts(const CBasicLutParams& colour, const CBasicLutParams& mono)
{
    m_colourLut = colour;
    m_monoLut = mono;
    applyLuts();
}

void CCameraView::applyLuts()
{
    display().SetLutParams(m_colourLut, m_monoLut);
    if (m_recorder)
        m_recorder->SetDisplayLuts(m_colourLut, m_monoLut);
}

void CCameraView::onActivateView(bool activate, fw::View* activated, fw::View* deactivated)
{
    fw::View::onActivateView(activate, activated, deactivated);
    if (!activate || activated != this || m_creationFailed)
        return;
    if (m_frame)
        m_frame->cameraSettingsChanged();
    LinkImageSettings();
}

void CCameraView::FitWindowToImage(bool goLive)
{
    if (m_creationFailed || !display().hasPicture())
        return;
    if (cfg().caps.multiBuffer && cfg().live && !m_recorder->HasFreeMemory(QStringLiteral("view live image")))
        return;
    if (cfg().listIndex >= 0 && cfg().live != m_lastLiveShown)
        UpdateTitle();
    m_lastLiveShown = cfg().live;
    m_recorder->ApplySettings(goLive);
    const int w = cfg().imageWidth, h = cfg().imageHeight;
    m_aspect = h > 0 ? double(w) / h : 0.0;

    if (m_viewZoom <= 0) {
        m_viewZoom = m_frame->defaultViewZoom();
        if (m_viewZoom <= 0)
            m_viewZoom = 1.0;
    }
    QMdiSubWindow* sub = parentFrame() ? parentFrame()->subWindow() : nullptr;
    if (sub)
        applyFrameLimits(sub);
    // A live picture of another size (a resolution or rate chosen on the Record page) takes its
    // window along at once, not only at the next Live: its shape would be wrong until then.
    const bool reshaped = cfg().live && m_sizedPicture.isValid() && m_sizedPicture != QSize(w, h);
    if ((goLive || reshaped) && !m_fitToWindow && sub && !sub->isMaximized()) {
        // The borders are known once the window is laid out on screen.
        if (sub->isVisible())
            sizeFrameToImage();
        else
            QTimer::singleShot(0, this, [this] { sizeFrameToImage(); });
    }
    m_frame->cameraSettingsChanged();
    const int type = cfg().cameraType;
    if (m_colorAdjust && m_colorAdjust->isVisible() && (type == 2 || type == 7 || type == 9))
        m_colorAdjust->RefreshDisplayButton();
    if (sub && !sub->isMinimized())
        m_frameRect = sub->geometry();
}

void CCameraView::sizeFrameToImage()
{
    QMdiSubWindow* sub = parentFrame() ? parentFrame()->subWindow() : nullptr;
    if (!sub)
        return;
    m_frameSized = true;
    if (sub->isMaximized() || m_fitToWindow || cfg().imageWidth <= 0)
        return;
    // Lay the window out first, so the view's size is its place in it.
    if (QLayout* l = parentFrame()->layout())
        l->activate();
    if (QLayout* l = sub->layout())
        l->activate();
    const QSize border = sub->size() - size();
    double zoom = m_viewZoom > 0 ? m_viewZoom : 1.0;
    // The Scopira window is never wider than the screen: a zoom that would make it so drops to a
    // whole zoom that fits, 1 at least.
    if (const int widest = maximumFrameWidth(); widest > 0 && int(cfg().imageWidth * zoom) + border.width() > widest) {
        zoom = std::max(1, widest / cfg().imageWidth);
        m_viewZoom = zoom;
    }
    sub->resize(int(cfg().imageWidth * zoom) + border.width(), int(cfg().imageHeight * zoom) + border.height());
    m_sizedPicture = QSize(cfg().imageWidth, cfg().imageHeight);
    keepInsideWorkspace(*sub);
    m_frameRect = sub->geometry();
}

int CCameraView::maximumFrameWidth() const
{
    if (cfg().cameraType != 1)
        return 0;
    const QScreen* shown = screen();
    return shown ? shown->geometry().width() : 0;
}

void CCameraView::applyFrameLimits(QMdiSubWindow* sub)
{
    // The Scopira window keeps within the screen's width and the picture's shape.
    const int widest = maximumFrameWidth();
    if (widest > 0 && m_aspect > 0)
        sub->setMaximumSize(widest, int(widest / m_aspect));
}

int CCameraView::DataSampleRateLimit(FrameLink& frame, bool timingCard)
{
    if (!timingCard)
        return frame.acquisitionMaxSampleRate();
    int on = 0;
    for (int channel = 0; channel < 64; ++channel)
        on += frame.acquisitionChannelOn(channel) ? 1 : 0;
    return 62500 / std::max(1, on);
}

void CCameraView::keepInsideWorkspace(QMdiSubWindow& sub)
{
    const QWidget* workspace = sub.parentWidget();
    if (!workspace || sub.isMaximized() || sub.isMinimized() || cfg().imageWidth <= 0 || cfg().imageHeight <= 0)
        return;
    const QSize room = workspace->size();
    if (QLayout* l = parentFrame() ? parentFrame()->layout() : nullptr)
        l->activate();
    if (QLayout* l = sub.layout())
        l->activate();
    const QSize border = sub.size() - size();
    // A sensor larger than the workspace shows whole, smaller and in its proportions: the window's
    // picture follows its size.
    const QSize picture = size();
    const double scale = std::min({1.0, double(room.width() - border.width()) / std::max(1, picture.width()),
                                   double(room.height() - border.height()) / std::max(1, picture.height())});
    if (scale < 1.0)
        sub.resize(std::max(1, int(picture.width() * scale)) + border.width(),
                   std::max(1, int(picture.height() * scale)) + border.height());
    const QPoint at(std::clamp(sub.x(), 0, std::max(0, room.width() - sub.width())),
                    std::clamp(sub.y(), 0, std::max(0, room.height() - sub.height())));
    if (at != sub.pos())
        sub.move(at);
}

bool CCameraView::SetImageSize(int width, int height)
{
    if (m_creationFailed || !m_recorder)
        return false;
    return m_recorder->SetImageSize(width, height);
}

void CCameraView::UpdateTitle()
{
    if (fw::Document* doc = document())
        doc->setTitle(QStringLiteral("%1, Chain Position %2 %3")
                          .arg(cfg().label)
                          .arg(cfg().chainPosition + 1)
                          .arg(cfg().live ? QStringLiteral("[LIVE]") : QString()));
}

void CCameraView::TakeRecordMode()
{
    if (m_initialised && !m_creationFailed && m_recorder)
        m_recorder->TakeRecordMode();
}

void CCameraView::RecomputeChainCapabilities()
{
    if (m_recorder)
        m_recorder->RecomputeChainCapabilities();
}

void CCameraView::setMaximized(bool maximized)
{
    if (maximized == m_maximized)
        return;
    m_maximized = maximized;
    m_fitToWindow = maximized;
    display().SetFitToWindow(maximized);
}

void CCameraView::frameResized(const QRect& frameRect)
{
    // Until the window has its first size, its sizes say nothing about the zoom.
    if (!m_frameSized)
        return;
    if (!m_maximized) {
        // The picture's width is already turned with the camera.
        m_viewZoom = CCameraChildFrame::DisplayZoom(width(), cfg().imageWidth);
    } else {
        LiveViewBack back;
        if (display().GetLiveView(back))
            m_viewZoom = back.zoom * back.scale;
    }
    if (m_frame)
        m_frame->setCurrentZoom(m_viewZoom);
    if (!frameRect.isEmpty())
        m_frameRect = frameRect;
}

CameraDefaults CCameraView::currentDefaults() const
{
    CameraDefaults d = m_recorder ? m_recorder->currentDefaults() : cfg().defaults;
    d.zoomMap = m_overviewCorner;
    d.infoPosition = m_infoCorner;
    if (!m_frameRect.isEmpty()) {
        d.left = m_frameRect.left();
        d.top = m_frameRect.top();
        d.right = m_frameRect.right() + 1;
        d.bottom = m_frameRect.bottom() + 1;
    }
    return d;
}

void CCameraView::SaveCameraDefaults()
{
    if (m_recorder && m_frame && !m_creationFailed)
        m_recorder->SaveCameraDefaults(currentDefaults(), m_viewZoom);
}

void CCameraView::OnDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    m_statusTimer.stop();
    if (m_recorder)
        m_recorder->EndSyncAcquisition();
    if (m_frame && cfg().listIndex >= 0)
        m_frame->setCameraOpen(cfg().listIndex, false);
    SaveCameraDefaults();
    // The chain lets the camera go: its threads end before anything they post to or call goes.
    // Its settings go with its recorder, and the playbacks, which outlive this window, read
    // nothing from then on. Under a box holding this window, whose caller may still use the
    // recorder, both wait; another window's box does not keep the device from opening again.
    const int position = cfg().chainPosition;
    m_leftRecorder = m_session.LeaveChain(*this);
    fw::whenNoBoxHolds(this, [this] {
        m_recorder = nullptr;
        m_leftRecorder.reset();
    });
    m_snapshot = QImage();
    if (!m_frame || position < 0)
        return;
    // Closing one camera closes every later one of the chain, one after the other.
    if (m_session.camera(position + 1))
        m_frame->closeCameraAt(position + 1);
    if (position == 1)
        if (RecordingCamera* master = m_session.master())
            master->RecomputeChainCapabilities();
}

void CCameraView::ActivateCameraWindow()
{
    if (QWidget* w = window())
        w->activateWindow();
}

void CCameraView::MakeActiveWindow()
{
    auto* main = m_frame ? qobject_cast<fw::MainFrame*>(m_frame->frameWindow()) : nullptr;
    if (QMdiSubWindow* sub = parentFrame() ? parentFrame()->subWindow() : nullptr; main && sub)
        main->mdiArea()->setActiveSubWindow(sub);
}

void CCameraView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (showsLivePicture()) {
        if (m_livePicture.isNull())
            p.fillRect(rect(), Qt::black);
        else
            p.drawImage(QPoint(0, 0), m_livePicture);
        return;
    }
    p.fillRect(rect(), Qt::black);
    if (!m_snapshot.isNull()) {
        // The picture the snapshot held, where the view's zoom and pan put it now: its image
        // rectangle then is mapped onto the one now.
        const QRectF then = m_snapshotGeometry.picture(), now = liveGeometry().picture();
        if (then.width() > 0 && then.height() > 0) {
            const double sx = now.width() / then.width(), sy = now.height() / then.height();
            p.drawImage(QRectF(now.left() - then.left() * sx, now.top() - then.top() * sy, m_snapshot.width() * sx,
                               m_snapshot.height() * sy),
                        m_snapshot);
        }
    }
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, stillText());
}

QString CCameraView::stillText() const
{
    if (isRecording())
        return QStringLiteral("Recording");
    // The second line asks for something only while there is a playback window to close.
    return m_playbackOpen ? QStringLiteral("Camera Idle / Recording Complete\nClose Playback Window for Live Image")
                          : QStringLiteral("Camera Idle / Recording Complete");
}

void CCameraView::resizeEvent(QResizeEvent* event)
{
    fw::View::resizeEvent(event);
    if (m_initialised) {
        LivePicture live = display();
        live.Reserved49();
        live.SetDrawingArea(width(), height());
    }
}

