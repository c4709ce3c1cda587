#include "camera/CameraView.h"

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
#include "core/AcquisitionLink.h"
#include "core/SampleClock.h"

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

namespace {

constexpr int kShutter60 = 1000000000 / 60;

} // namespace

CCameraView::CCameraView(FrameLink* frame, CRecordingSession& session, CCameraRig& rig, QWidget* parent)
    : fw::View(parent), m_frame(frame), m_session(session), m_rig(rig)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    onMessage(cammsg::WM_CAMERA_STATUS, [](int64_t, int64_t, fw::PostedMessage&) { return int64_t(1); });
    onMessage(cammsg::WM_CAMERA_LIVE_IMAGE, [this](int64_t, int64_t, fw::PostedMessage& m) {
        if (const QImage* picture = m.payloadIf<QImage>()) {
            m_livePicture = *picture;
            ++m_liveFramesShown;
            update();
        }
        return int64_t(0);
    });
    onMessage(cammsg::WM_CAMERA_GENERIC, [](int64_t, int64_t, fw::PostedMessage&) {
        fw::prompt().message(QStringLiteral("Generic Message"));
        return int64_t(0);
    });
    setUpRecordingMessages();
    registerMenuCommands();
    onMessage(cammsg::WM_CAMERA_NOT_ANSWERING, [this](int64_t, int64_t, fw::PostedMessage&) {
        m_lostPosted = false;
        cameraAnswers();
        return int64_t(0);
    });
    onMessage(cammsg::WM_CAMERA_OVERHEATED, [this](int64_t, int64_t, fw::PostedMessage&) {
        if (m_frame)
            m_frame->showOverheatNotice();
        return int64_t(0);
    });
    onMessage(cammsg::WM_CAMERA_CLEAR_LAST_BUFFER, [this](int64_t buffer, int64_t, fw::PostedMessage&) {
        OnQueuedClearMessage(int(buffer));
        return int64_t(0);
    });
}

CCameraView::~CCameraView()
{
    OnDestroy();
    delete m_colorAdjust;  // before the owner it talks to
}

CCameraView::Capabilities CCameraView::CapabilitiesOfType(int type)
{
    Capabilities c;
    if (type == 2 || type == 7 || type == 9) {
        c.general[0] = c.general[1] = c.general[2] = c.general[3] = true;
        c.triggerPosition = c.levelRecord = c.multiBuffer = true;
    } else if (type == 3 || type == 4 || type == 5 || type == 8) {
        c.general[0] = c.general[1] = true;
        c.triggerPosition = true;
    } else if (type == 6) {
        c.general[0] = c.general[1] = c.general[2] = c.general[3] = true;
    }
    return c;
}

void CCameraView::closeFrameLater()
{
    QPointer<fw::ChildFrame> frame = parentFrame();
    QTimer::singleShot(0, this, [frame] {
        if (frame) {
            if (QMdiSubWindow* sub = frame->subWindow())
                sub->close();
            else
                frame->close();
        }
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
    m_listIndex = opening.index;
    m_label = opening.label;
    m_cameraType = opening.type;
    m_cameraNumber = opening.number;
    m_chainPosition = opening.chainPosition;
    m_recorder = m_session.JoinChain(*this, this);

    CRecordOptions& options = m_frame->recordOptions();
    options.LoadCameraTypeSettings(m_cameraType, m_cameraNumber);
    m_defaults = options.camera;
    m_recordRate = m_defaults.rate_fps;
    m_shutter = m_defaults.shutter_ns;
    m_triggerPercent = m_defaults.triggerPercent;
    m_triggerEdge = m_defaults.edge > 0 ? m_defaults.edge : kEdgeFalling;
    m_signalSource = m_defaults.signalSource;
    m_hardwareConnection = m_defaults.hardwareConnection;
    m_samplesPerFrame = m_defaults.samplesPerFrame;
    m_replaceMode = m_defaults.replaceMode;
    m_multipleBuffers = m_defaults.multipleBuffers;
    m_flipH = m_defaults.flipH;
    m_flipV = m_defaults.flipV;
    m_rotation = m_defaults.rotation;
    // The defaults keep the camera's own window; the view keeps the picture, turned.
    const QSize picture = orientedSize(m_defaults.width, m_defaults.height);
    m_imageWidth = picture.width();
    m_imageHeight = picture.height();
    m_overviewCorner = m_defaults.zoomMap;
    m_infoCorner = m_defaults.infoPosition;
    m_recordRate = rateForRecordMode(options, m_recordRate);

    if (m_cameraType < 1 || m_cameraType > 9) {
        fail(QStringLiteral("Error: Unknown camera type requested."));
        return;
    }
    m_caps = CapabilitiesOfType(m_cameraType);
    if (m_recorder)
        m_recorder->setCamera(m_rig.CreateCamera(m_cameraType, m_cameraNumber));
    if (!camera()) {
        fail(QStringLiteral("Error opening camera.  Creation failed."));
        return;
    }
    // A camera that cannot be reached fails its set-up, which says why; the window goes.
    camera()->Connect(m_sink.sink());
    if (camera()->Initialize(m_cameraNumber) != kCameraOk) {
        fail(QString());
        return;
    }
    // Open, the camera that stops answering is this window's to tell of, in words, once.
    camera()->SetOwnerTellsOfLostCamera(true);

    camera()->SetImageSize(m_defaults.width, m_defaults.height);
    if (camera()->IsRateSupported(m_recordRate) == kCameraFailed) {
        SetRecordRate(60);
        m_shutter = kShutter60;
    }
    SetRecordRate(m_recordRate);
    // The camera takes its own window size: the picture's turned back.
    const QSize cameraSize = orientedSize(m_imageWidth, m_imageHeight);
    if (camera()->SetImageSize(cameraSize.width(), cameraSize.height()) == kCameraFailed)
        readImageSize();

    int color = 0;
    camera()->IsColor(&color);
    m_isColor = color != 0;
    // Monochrome cameras show their colour-depth frames in grey.
    m_colourLut.grayDisplay = m_isColor ? 0 : 1;
    m_displayOptions.colorSource = m_isColor ? 1 : 0;
    LinkImageSettings();
    // The Scopira control is armed once before it first goes live.
    if (m_cameraType == 1)
        camera()->SetMode(kModeRecord, 0, 0, 0);

    m_initialised = true;
    m_live = true;
    applyRecordMode(options);
    if (m_caps.triggerPosition) {
        int edge = 0, percent = 0, frames = 0;
        if (camera()->GetTriggerPosition(&edge, &percent, &frames) == kCameraOk && frames > 0) {
            m_burstMode = true;
            m_burstFrames = frames;
        }
    }
    if (m_caps.multiBuffer) {
        camera()->GetRecordedBufferCount(&m_recordedBuffers);
        camera()->GetMaxBuffers(&m_maxBuffers);
    }
    camera()->SetDoubleBuffered(m_frame->systemOption(SystemOption::ReduceLiveFlicker) != 0);
    camera()->SetSlaveMode(false);
    if (m_maximized) {
        m_fitToWindow = true;
        camera()->SetFitToWindow(true);
    }
    if (m_cameraType == 2 || m_cameraType == 7 || m_cameraType == 9) {
        if (m_isColor && m_defaults.coefficientsValid) {
            float sum = 0;
            for (const auto& row : m_defaults.coefficients)
                for (float v : row)
                    sum += v;
            if (sum != 0.0f)
                camera()->SetColorCoefficients(m_defaults.coefficients[0], m_defaults.coefficients[1],
                                               m_defaults.coefficients[2]);
        }
        camera()->SetDepthMode(m_defaults.depth & 0xFF);
        camera()->SetGain(double(m_defaults.gain));
        // A colour camera shows colour unless the user asked for its raw mosaic.
        if (m_isColor)
            m_recorder->SetDepthMode(m_frame->systemOption(SystemOption::ShowColorCameraAsBayer) == 0);
    }
    applyDisplaySettings();

    if (options.setAllCameras && m_chainPosition > 0) {
        for (int p = 0; p < m_chainPosition; ++p) {
            const CameraViewLink* other = m_session.camera(p);
            if (other && other->cameraType() != m_cameraType) {
                fw::prompt().show(QStringLiteral("Cameras of different types have been opened.\nDisabling "
                                                 "simultaneously setting of all cameras."),
                                  QStringLiteral("Tavro"), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
                options.setAllCameras = 0;
                options.SaveRecordingSettings(m_frame->defaultViewZoom());
                break;
            }
        }
    }

    camera()->GetMaxFrameCount(&m_recordLength);
    const CameraViewLink* master = m_session.master();
    const int chainRate = master && master != this ? master->recordRate() : m_recordRate;
    CCameraChain& chain = m_session.chain();
    if (chain.AllCamerasSupportRate(chainRate))
        chain.SetRateOnAllCameras(chainRate);
    else if (chain.AllCamerasSupportRate(m_recordRate))
        chain.SetRateOnAllCameras(m_recordRate);
    else
        chain.SetRateOnAllCameras(125);
    if (options.useTavro && master) {
        const AcquisitionLink* acquisition = m_frame->standAloneAcquisition();
        if (acquisition && acquisition->useStandAloneData())
            m_session.SetupStandAloneData(*m_session.master());
    }
    chain.UpdateChainTriggerDelays();
    chain.CopyTriggerEdgeToAllCameras();

    FitWindowToImage(true);

    // The window's last place: kept when it still shows the image's proportions.
    const CameraDefaults& d = m_defaults;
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

void CCameraView::applyDisplaySettings()
{
    LivePicture live = display();
    live.SetLutParams(m_colourLut, m_monoLut);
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
    display().SetLutParams(m_colourLut, m_monoLut);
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

bool CCameraView::HasFreeMemory(const QString& purpose)
{
    int free = 0;
    camera()->GetMemoryFrameCount(&free);
    QString text;
    if (free == 0) {
        text = QStringLiteral("Camera memory is full.  You must clear at least one buffer in order to %1.");
    } else {
        int buffers = 0;
        camera()->GetRecordedBufferCount(&buffers);
        if (buffers >= 0)
            return true;
        text = QStringLiteral("All camera buffers are full.  You must clear at least one buffer in order to %1.");
    }
    fw::prompt().show(text.arg(purpose), QStringLiteral("Error"), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
    return false;
}

void CCameraView::FitWindowToImage(bool goLive)
{
    if (m_creationFailed || !camera())
        return;
    if (m_caps.multiBuffer && m_live && !HasFreeMemory(QStringLiteral("view live image")))
        return;
    if (m_listIndex >= 0 && m_live != m_lastLiveShown)
        UpdateTitle();
    m_lastLiveShown = m_live;
    if (m_recordLength == 0 && m_memoryFrames != 0) {
        m_recordLength = m_memoryFrames;
        camera()->SetMaxFrames(m_recordLength);
    }
    const int rate = m_sixtyAsFifty && m_recordRate == 50 ? 60 : m_recordRate;
    if (camera()->IsRateSupported(rate) == kCameraFailed) {
        camera()->SetRecordRate(60);
        m_shutter = kShutter60;
    }
    SetRecordRate(m_recordRate);
    if (const QSize window = orientedSize(m_imageWidth, m_imageHeight);
        camera()->SetImageSize(window.width(), window.height()) == kCameraFailed)
        readImageSize();
    camera()->SetOrientation(m_flipH, m_flipV, m_rotation);
    camera()->SetShutter(m_shutter);
    camera()->GetShutter(&m_shutter);
    if (m_burstMode)
        camera()->SetTriggerPosition(m_triggerEdge, -1, m_burstFrames);
    else
        camera()->SetTriggerPosition(m_triggerEdge, m_triggerPercent, -1);
    if (goLive)
        camera()->ShowControlWindow(1);
    camera()->Reserved45();
    if (goLive) {
        camera()->SetMode(kModeLive, 0, 0, 0);
        m_live = true;
    }
    int w = 0, h = 0;
    camera()->GetImageSize(&w, &h);
    if (m_rotation == 1 || m_rotation == 3)
        std::swap(w, h);
    if (m_caps.multiBuffer)
        camera()->GetRecordedBufferCount(&m_recordedBuffers);
    m_imageWidth = w;
    m_imageHeight = h;
    m_aspect = h > 0 ? double(w) / h : 0.0;

    if (m_viewZoom <= 0) {
        m_viewZoom = m_frame->defaultViewZoom();
        if (m_viewZoom <= 0)
            m_viewZoom = 1.0;
    }
    QMdiSubWindow* sub = parentFrame() ? parentFrame()->subWindow() : nullptr;
    if (sub)
        applyFrameLimits(sub);
    if (goLive && !m_fitToWindow && sub && !sub->isMaximized()) {
        // The borders are known once the window is laid out on screen.
        if (sub->isVisible())
            sizeFrameToImage();
        else
            QTimer::singleShot(0, this, [this] { sizeFrameToImage(); });
    }
    m_frame->cameraSettingsChanged();
    if (m_colorAdjust && m_colorAdjust->isVisible() && (m_cameraType == 2 || m_cameraType == 7 || m_cameraType == 9))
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
    if (sub->isMaximized() || m_fitToWindow || m_imageWidth <= 0)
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
    if (const int widest = maximumFrameWidth(); widest > 0 && int(m_imageWidth * zoom) + border.width() > widest) {
        zoom = std::max(1, widest / m_imageWidth);
        m_viewZoom = zoom;
    }
    sub->resize(int(m_imageWidth * zoom) + border.width(), int(m_imageHeight * zoom) + border.height());
    keepInsideWorkspace(*sub);
    m_frameRect = sub->geometry();
}

int CCameraView::maximumFrameWidth() const
{
    if (m_cameraType != 1)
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
    if (!workspace || sub.isMaximized() || sub.isMinimized() || m_imageWidth <= 0 || m_imageHeight <= 0)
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

int CCameraView::SetRecordRate(int fps)
{
    if (m_creationFailed || !camera())
        return 60;
    const int sent = m_sixtyAsFifty && fps == 50 ? 60 : fps;
    if (camera()->IsRateSupported(sent) == kCameraFailed) {
        m_recordRate = 60;
        return 60;
    }
    camera()->SetRecordRate(sent);
    readImageSize();
    int taken = sent;
    camera()->GetRecordRate(&taken);
    m_recordRate = m_sixtyAsFifty && taken == 60 ? 50 : taken;
    return m_recordRate;
}

bool CCameraView::SetImageSize(int width, int height)
{
    if (m_creationFailed || !camera())
        return false;
    if (camera()->SetImageSize(width, height) == kCameraFailed)
        return false;
    // The window keeps the picture's size, turned as the picture is.
    const QSize oriented = orientedSize(width, height);
    const bool changed = oriented != QSize(m_imageWidth, m_imageHeight);
    m_imageWidth = oriented.width();
    m_imageHeight = oriented.height();
    if (changed) {
        m_viewZoom = 0.0;  // back to the default zoom
        ResetZoom();
    }
    return true;
}

void CCameraView::readImageSize()
{
    int w = 0, h = 0;
    camera()->GetImageSize(&w, &h);
    const QSize picture = orientedSize(w, h);
    m_imageWidth = picture.width();
    m_imageHeight = picture.height();
}

void CCameraView::UpdateTitle()
{
    if (fw::Document* doc = document())
        doc->setTitle(QStringLiteral("%1, Chain Position %2 %3")
                          .arg(m_label)
                          .arg(m_chainPosition + 1)
                          .arg(m_live ? QStringLiteral("[LIVE]") : QString()));
}

int CCameraView::rateForRecordMode(const CRecordOptions& options, int rate)
{
    // A recording with data needs whole samples per frame from the acquisition's clock.
    if ((options.useTavro || options.useGpsIrig) && !sampleclock::TakesRate(rate, 20000, false))
        return 50;
    return rate;
}

void CCameraView::applyRecordMode(const CRecordOptions& options)
{
    m_liveWhileRecording = m_caps.general[0] && options.liveVideoOption;
    // Synchronised data and the timing card count frames at 60 where the camera says 50.
    m_dataOwner = options.useTavro && m_chainPosition == 0;
    m_timeSync = options.useGpsIrig && m_chainPosition == 0 && m_frame->timingCardPresent();
    const bool ttlType = m_cameraType == 1 || m_cameraType == 3 || m_cameraType == 4 || m_cameraType == 5 ||
                         m_cameraType == 8;
    const bool sixtyAsFifty = (options.useTavro || options.useGpsIrig) && ttlType;
    if (sixtyAsFifty || m_sixtyAsFifty) {
        m_sixtyAsFifty = sixtyAsFifty;
        SetRecordRate(m_recordRate);
    }
    // The mount's reader is our tracker: present while its window exists.
    m_tracker = options.useCameraTracker && m_chainPosition == 0 && m_frame->trackingMount();
    // With nothing of ours pacing it, the master may still take its frames from outside.
    m_externalMaster = !m_timeSync && !m_dataOwner && !m_tracker && m_chainPosition == 0 && options.firstSlave;
    if (m_dataOwner || m_timeSync || m_chainPosition != 0) {
        // A chain records on one buffer, on the trigger.
        m_multipleBuffers = false;
        m_caps.triggerPosition = m_caps.levelRecord = false;
        m_burstMode = m_levelMode = false;
        m_replaceMode = true;
    }
}

void CCameraView::TakeRecordMode()
{
    if (!m_initialised || m_creationFailed || !camera() || isRecording())
        return;
    const CRecordOptions& options = m_frame->recordOptions();
    m_caps = CapabilitiesOfType(m_cameraType);
    const int rate = rateForRecordMode(options, m_recordRate);
    applyRecordMode(options);
    if (rate != m_recordRate)
        SetRecordRate(rate);
    FitWindowToImage(false);
}

void CCameraView::RecomputeChainCapabilities()
{
    m_caps = CapabilitiesOfType(m_cameraType);
    if (m_dataOwner) {
        m_caps.triggerPosition = m_caps.levelRecord = false;
        m_burstMode = m_levelMode = false;
    }
    // The picture's width is already turned with the camera.
    if (m_imageWidth > 0)
        m_frame->setDefaultViewZoom(double(width()) / m_imageWidth);
    FitWindowToImage(false);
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
        m_viewZoom = CCameraChildFrame::DisplayZoom(width(), m_imageWidth);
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

std::optional<std::vector<int>> CCameraView::cameraRates() const
{
    if (!camera())
        return std::nullopt;
    std::vector<int> rates(128);
    int count = 128, flag = 0;
    if (camera()->GetRates(rates.data(), &count, &flag) != kCameraOk)
        return std::nullopt;
    rates.resize(size_t(count));
    return rates;
}

int CCameraView::GetRecordDuration() const
{
    int frames = m_recordLength;
    if (camera() && !m_creationFailed)
        camera()->GetMaxFrameCount(&frames);
    return PostTriggerFrames(m_triggerPercent, frames);
}

bool CCameraView::GetTriggerFrames(int frames, int& position) const
{
    int length = m_recordLength;
    if (camera() && !m_creationFailed)
        camera()->GetMaxFrameCount(&length);
    if (length <= 0)
        return false;
    // Whether the current position already fits or a new one was worked out, the chain takes it.
    position = TriggerPercentForPostFrames(m_cameraType, length, frames, m_triggerPercent).percent;
    return true;
}

void CCameraView::sendTriggerPosition(int edge, int percent, int frames)
{
    if (camera() && !m_creationFailed)
        camera()->SetTriggerPosition(edge, percent, frames);
}

CameraDefaults CCameraView::currentDefaults() const
{
    CameraDefaults d = m_defaults;
    d.label = m_label;
    d.rate_fps = m_recordRate;
    d.width = m_rotation == 1 || m_rotation == 3 ? m_imageHeight : m_imageWidth;
    d.height = m_rotation == 1 || m_rotation == 3 ? m_imageWidth : m_imageHeight;
    d.shutter_ns = m_shutter;
    d.triggerPercent = m_triggerPercent;
    d.edge = m_triggerEdge;
    d.signalSource = m_signalSource;
    d.hardwareConnection = m_hardwareConnection;
    d.samplesPerFrame = m_samplesPerFrame;
    d.zoomMap = m_overviewCorner;
    d.infoPosition = m_infoCorner;
    d.replaceMode = m_replaceMode;
    d.multipleBuffers = m_multipleBuffers;
    if (!m_frameRect.isEmpty()) {
        d.left = m_frameRect.left();
        d.top = m_frameRect.top();
        d.right = m_frameRect.right() + 1;
        d.bottom = m_frameRect.bottom() + 1;
    }
    d.flipH = m_flipH;
    d.flipV = m_flipV;
    d.rotation = m_rotation;
    if (camera() && (m_cameraType == 2 || m_cameraType == 7 || m_cameraType == 9)) {
        int depth = d.depth;
        if (camera()->GetDepthMode(&depth) == kCameraOk)
            d.depth = depth & 0xFF;
        double gain = 0;
        if (camera()->GetGain(&gain) == kCameraOk)
            d.gain = int(gain);
        if (m_isColor)
            camera()->GetColorCoefficients(d.coefficients[0], d.coefficients[1], d.coefficients[2], false);
    }
    return d;
}

void CCameraView::SaveCameraDefaults()
{
    if (camera() && m_frame && !m_creationFailed) {
        const bool colour = m_isColor && (m_cameraType == 2 || m_cameraType == 7 || m_cameraType == 9);
        m_frame->recordOptions().SaveCameraTypeSettings(m_cameraType, m_cameraNumber, currentDefaults(), colour,
                                                        m_viewZoom);
    }
}

void CCameraView::OnDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    m_statusTimer.stop();
    if (m_recorder)
        m_recorder->EndSyncAcquisition();
    if (m_frame && m_listIndex >= 0)
        m_frame->setCameraOpen(m_listIndex, false);
    SaveCameraDefaults();
    // Playbacks outlive this window: their reads fail from now on.
    detachPlaybacks();
    // The chain lets the camera go: its threads end before anything they post to or call goes.
    m_session.LeaveChain(*this);
    m_recorder = nullptr;
    m_snapshot = QImage();
    if (!m_frame || m_chainPosition < 0)
        return;
    // Closing one camera closes every later one of the chain, one after the other.
    if (m_session.camera(m_chainPosition + 1))
        m_frame->closeCameraAt(m_chainPosition + 1);
    if (m_chainPosition == 1)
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

void CCameraView::customEvent(QEvent* event)
{
    if (!dispatchMessage(event))
        fw::View::customEvent(event);
}
