#pragma once
// The view of a live camera window. Its recorder makes the camera of its camera type, takes the
// type's stored defaults as its settings and sets the camera up; the view sends them and switches
// it live. The live picture comes from the camera's live thread through the recorder; the view
// paints it, or, when the camera is not live, the snapshot with a line of text.
//
// Open camera views form a chain by chain position (0 is the master); closing one closes the next.
#include "camera/CameraAbstract.h"
#include "camera/CameraRecorder.h"
#include "camera/CameraWindowLink.h"
#include "camera/LiveGeometry.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/View.h"
#include "core/CameraOpening.h"
#include "core/ImageViewInfo.h"
#include "core/PlaybackLinks.h"
#include "core/RecordOptions.h"
#include "video/ImageSettings.h"
#include "video/PanZoomGeometry.h"

#include <QImage>
#include <QRect>
#include <QStringList>
#include <QTimer>

#include <QPointer>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

class CCameraColorAdjustDlg;
class CCameraColourOwner;
class CCameraPlaybackLink;
class CCameraRig;
class CImageSettingsDlg;
class QMdiSubWindow;
class QMenu;
struct CameraMenuEntry;
struct CameraMenuState;
class CRecordingSession;
class FrameLink;

class AcquisitionLink;
class CCameraView : public fw::View,
                    public CameraWindowLink,
                    public ImageViewInfo,
                    public CameraOpeningTarget {
    Q_OBJECT
public:
    // It joins the session's chain once it has its chain position and leaves it as it goes.
    CCameraView(FrameLink* frame, CRecordingSession& session, CCameraRig& rig, QWidget* parent = nullptr);
    CCameraRig& rig() const { return m_rig; }
    ~CCameraView() override;

    // The camera it opens at its first update.
    void openCameraOnUpdate(const CameraOpening& opening) override { m_opening = opening; }
    void onInitialUpdate() override;
    // The active camera window's display settings are the ones the Image Settings dialog edits.
    void onActivateView(bool activate, fw::View* activated, fw::View* deactivated) override;
    // Loads the display settings into the Image Settings dialog and takes its changes from now on.
    void LinkImageSettings();
    // The dialog changed: its settings go to the live picture.
    void OnImageSettingsChanged();

    // Sends every setting, optionally goes live, and sizes the frame to the image.
    void FitWindowToImage(bool goLive);
    // The highest sample rate of a recording with data: the acquisition's own limit, or the timing
    // card's 62,500 samples a second shared among the channels switched on.
    static int DataSampleRateLimit(FrameLink& frame, bool timingCard);
    bool SetImageSize(int width, int height);
    void UpdateTitle();
    void RecomputeChainCapabilities();
    void TakeRecordMode();
    // Ends the camera's threads and lets the chain go on closing; the window is closing.
    void OnDestroy();

    // ---- Recording ----
    static constexpr int kRecordStatusTimer = 1129;
    // Arms the camera; false (with its message) when it refused and nothing is armed.
    bool Answers();
    bool StartRecording();
    void StopRecording();
    int SendTrigger();
    // Back to live after a recording the caller ends everywhere.
    void ResetRecordState();
    // The window's half of it: the status timer off, live again, the title.
    void backToLive();
    // The chain master's triggered flag.
    bool GetChainMasterSetting() const;
    // Runs the recording timer of that number (its QTimer calls it too).
    void OnTimer(int id);
    // The camera's recording, which the session keeps; none before the window joined the chain
    // or after it left.
    CCameraRecorder* recorder() const { return m_recorder; }
    bool isTriggered() const { return m_recorder && m_recorder->isTriggered(); }
    int framesRecorded() const { return m_recorder ? m_recorder->framesRecorded() : 0; }
    void setManualStop(bool on)
    {
        if (m_recorder)
            m_recorder->setManualStop(on);
    }
    bool burstMode() const { return cfg().burstMode; }
    bool recordStatusTimerActive() const { return m_statusTimer.isActive(); }
    // The recording runs the acquisition this camera clocks; the session watches its scans.
    bool recordsSyncData() const { return m_recorder && m_recorder->recordsSyncData(); }
    bool multipleBuffers() const { return cfg().multipleBuffers; }
    // Each recording goes to the next buffer (the overwrite flag off).
    bool incrementBuffers() const { return !cfg().replaceMode; }
    bool levelMode() const { return cfg().levelMode; }
    // What a chain of cameras records in: one buffer, record on trigger on an edge.
    void EnterPlainChainState();
    // ---- Settings the record page shows and changes ----
    // They are the recorder's; none without one (before the window joined the chain, after it left).
    const CameraSettings& settings() const { return cfg(); }
    int shutterNs() const { return cfg().shutter; }
    bool customShutter() const { return cfg().customShutter; }
    int memoryFrames() const { return cfg().memoryFrames; }
    int samplesPerFrame() const { return cfg().samplesPerFrame; }
    int currentBuffer() const { return cfg().recordedBuffers; }
    int bufferCount() const { return cfg().maxBuffers; }
    bool overwriteBuffers() const { return cfg().replaceMode; }
    // Stores the view's settings as the defaults of its camera.
    void SaveCameraDefaults() override;

    bool creationFailed() const { return m_creationFailed; }
    bool isLive() const { return cfg().live; }
    int recordLength() const { return cfg().recordLength; }
    QSize orientedImageSize() const { return QSize(cfg().imageWidth, cfg().imageHeight); }
    double aspectRatio() const { return m_aspect; }
    double viewZoom() const { return m_viewZoom; }
    bool fitToWindow() const { return m_fitToWindow; }
    // Pictures shown from the live thread so far.
    int64_t liveFramesShown() const { return m_liveFramesShown; }
    const QImage& livePicture() const { return m_livePicture; }
    using Capabilities = CameraCapabilities;
    static Capabilities CapabilitiesOfType(int cameraType) { return CameraCapabilities::OfType(cameraType); }
    const Capabilities& capabilities() const { return cfg().caps; }

    // The frame's part: maximised (once each way) and its place while not minimised.
    void setMaximized(bool maximized);
    void frameResized(const QRect& frameRect);
    void storeFrameRect(const QRect& rect) { if (!rect.isEmpty()) m_frameRect = rect; }

    // ---- CameraWindowLink ----
    CameraViewLink* shownCamera() const override { return m_recorder; }
    bool holdsUnsavedPlayback() const override;
    bool isClosing() const { return m_closing; }
    bool isRecording() const { return m_recorder && m_recorder->isRecording(); }
    // The tracking mount's pointing is collected with this camera's recordings.
    bool usesTrackingMount() const { return cfg().tracker; }

    // ---- Context menu and settings commands ----
    CameraMenuState menuState() const;
    // The same without the camera's rate, size and shutter lists (asks the camera nothing).
    CameraMenuState modeMenuState() const;
    // The context menu of the current state (owned by the caller); its actions run the commands.
    QMenu* createContextMenu(QWidget* parent);
    bool zoomImageMode() const { return m_panZoom.ZoomDragMode(); }
    bool panImageMode() const { return m_panZoom.PanMode(); }
    // Where the live picture lies in the window now and which image pixel a point of it shows.
    LiveGeometry liveGeometry() const;
    // Whether the window shows the camera's live pictures, or the still one with its text.
    bool showsLivePicture() const
    {
        return (cfg().live && !isRecording()) || (isRecording() && cfg().liveWhileRecording);
    }
    QPoint panOffset() const;
    bool reticleShown() const { return m_reticleShown; }
    std::optional<QPoint> reticlePosition() const override
    {
        return m_reticleShown ? std::optional<QPoint>(m_reticlePos) : std::nullopt;
    }
    int overviewCorner() const { return m_overviewCorner; }
    int infoCorner() const { return m_infoCorner; }
    bool infoShown() const { return m_infoShown; }
    bool videoTriggerShown() const { return m_videoTriggerShown; }
    int videoTriggerThreshold() const { return m_videoTriggerThreshold; }
    bool selectionMode() const { return m_selectionMode; }
    QRect videoTriggerRegion() const { return m_videoTriggerRect; }
    double imageZoom() const { return m_imageZoom; }
    int signalSource() const { return cfg().signalSource; }
    // A playback of this camera's memory is open (the camera is idle then, unless it records into
    // several buffers).
    void setPlaybackOpen(bool open) { m_playbackOpen = open; }
    // What the view writes over its still picture while it is not live.
    QString stillText() const;

    // ---- What the frame's image panes show ----
    Kind imageViewKind() const override { return Kind::Camera; }
    QSize imageSize() const override { return orientedImageSize(); }
    // Fitting the window, the panes count the picture drawn in it, not the window.
    bool isWindowZoom() const override { return m_fitToWindow; }
    double zoomFactor() const override { return m_imageZoom; }
    double fitScale() const override { return std::min(fitScaleX(), fitScaleY()); }
    double fitScaleX() const override { return cfg().imageWidth > 0 ? double(width()) / cfg().imageWidth : 1.0; }
    double fitScaleY() const override { return cfg().imageHeight > 0 ? double(height()) / cfg().imageHeight : 1.0; }
    QSize viewClientSize() const override { return size(); }
    QRect magnifiedRect() const override { return {}; }
    // The live picture's pixels are the live thread's; the frame reads none of a camera's.
    Pixel displayedPixel(QPoint) const override { return {}; }
    Pixel rawPixel(QPoint) const override { return {}; }
    double pixelScale() const override { return 1.0; }
    double pixelOffset() const override { return 0.0; }
    QString pixelScaleLabel() const override { return {}; }

    // ---- Automatic download ----
    void ActivateCameraWindow() override;
    void MakeActiveWindow() override;
    bool isColour() const { return cfg().isColor; }
    // The records the window shows its pictures with (colour, grey); its playbacks start with them.
    const CBasicLutParams& displayLut(bool colour) const { return colour ? m_colourLut : m_monoLut; }
    // New records for its pictures: the live picture shows with them, and its recordings end with them.
    void SetDisplayLuts(const CBasicLutParams& colour, const CBasicLutParams& mono);
    bool replaceMode() const { return cfg().replaceMode; }
    bool levelRecordMode() const { return cfg().levelMode; }
    // ---- Camera memory ----
    // How ShowPlaybackViews leaves a playback window: as it is, shown normally or minimised.
    enum { kShowUnchanged = -1, kShowNormal = 1, kShowMinimized = 6 };
    // The last recorded frame shown in the window and written as text (each row's grey values,
    // each followed by a blank, a line feed after the row) to FrameDumpPath(); false, saying so
    // when the file cannot be written, when nothing was written.
    bool DumpLastFrame();
    static QString FrameDumpPath();
    // The newest playback of this camera, and that of a buffer; none when there is none.
    fw::View* playbackView() const override;
    fw::View* FindPlaybackViewForBuffer(int buffer) const;
    // Closes every playback of this camera, or those of one buffer (the others stay), each asked
    // up to `attempts` times; false when one stayed open. What the closed ones free is freed
    // before this returns.
    bool ClosePlaybackViews(int attempts = 3, int buffer = -1);
    bool ClosePlaybacks() override;
    void ShowPlaybacksToClose() override { ShowPlaybacksInSight(bufferRecordedOver()); }
    // show: kShow...; enable: -1 unchanged, else whether the windows take input.
    void ShowPlaybackViews(int show, int enable);
    bool IsPlaybackBusy() const;
    // The camera window's close guard: false (having said why, or the user said no) keeps the
    // window; true closes it, its playbacks closed first where the memory goes with it.
    // lossAgreed: the loss was agreed already (with the program's close); nothing more is asked.
    // The window's close asks in two steps: every question before anything goes.
    bool MayCloseCamera(bool lossAgreed = false);
    // Why it cannot close now: it records, or a playback of its memory is being saved.
    void SayWhyCameraCannotClose();
    // What keeps the camera open whoever closes it, with what the user is told.
    std::optional<fw::ChildFrame::CloseRefusal> CameraCloseRefusal() const;
    // The camera's question before its window goes: may its recordings be lost? False keeps it.
    bool AskToCloseCamera(bool lossAgreed = false);
    // As its window goes: its playbacks close where its memory goes with it; false when one of
    // them is kept (its user's Cancel to its own question), and the camera with it.
    bool LetPlaybacksGo();
    // The user was asked about this window's recordings already: by the frame for what it does
    // now, or by the camera before it in the chain, whose close closes this one.
    bool recordingLossAnswered() const;
    // Closing this window now would lose a recording no save wrote out, of this camera or of a
    // later one of its chain, that nobody has been asked about yet.
    bool closesUnsavedRecording() const;
    // Clear All Buffers: its playbacks close first, after one question about all of them.
    void ClearAllBuffers();
    void ClearLastBuffer();
    // The question before Single Buffer erases the recordings of buffers 1 to `recordings`,
    // naming the playback windows that close with them.
    static QString SingleBufferQuestion(int recordings, const QStringList& playbacks);
    // The same for Clear All Buffers: the playbacks' own question, naming what goes.
    static QString ClearAllBuffersQuestion(int recordings, const QStringList& playbacks);
    bool isMultiBufferCapable() const { return cfg().caps.multiBuffer; }
    void setReplaceMode(bool on)
    {
        if (m_recorder)
            m_recorder->SetReplaceMode(on);
    }
    // The camera stopped answering during a recording; it is kept until the camera answers again.
    bool cameraLost() const { return m_recorder && m_recorder->cameraLost(); }
    static QString CameraLostText(const QString& label) { return CCameraRecorder::CameraLostText(label); }
    static QString IdleCameraLostText(const QString& label) { return CCameraRecorder::IdleCameraLostText(label); }
    // Opens (or brings forward) the playback of a recorded buffer (from 1); the text saying so.
    QString OpenBufferPlayback(int buffer);

    // ---- Camera dialogs (what they change is the recorder's) ----
    // "Buffer Information" (true) or "Advanced Buffer Configuration".
    void OnBufferDialog(bool information);
    void OnCameraAbout();
    void OnActiveAreaDialog();
    void OnAdditionalSettingsDialog();
    // The Record page's buffer menu (owned by the caller); the view runs its commands.
    QMenu* createBufferMenu(QWidget* parent);

    // ---- The colour adjustment dialog (its operations are the recorder's) ----
    // Starts (or ends) choosing the grey-balance region with the mouse; the region is cleared.
    void ResetZoomRegion(bool selecting);
    QRect selectionRect() const { return m_selection; }
    // The "Camera Color Adjustment" dialog of this window; none before it was first opened.
    CCameraColorAdjustDlg* colorAdjustDialog() const;
    void HideColorAdjust() override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setUpRecordingMessages();
    // The window shows what its recorder hears from the camera.
    void watchRecorder();
    // The recording's steps as the window shows them.
    void watchRecording();
    void playbacksAside(bool aside);
    void armed(int intoBuffer);
    // The warnings of a short recording.
    void OnRecordEnded();
    // The playback of the recording just stopped, opened from what it ended in.
    fw::View* CreateMemoryPlayback(std::shared_ptr<RecordingResult> recording) override;
    // Closes the playback of this camera's last recording before its memory is written again.
    void DiscardPlayback();
    void SnapshotLiveImage();
    void endRecordingStatus();

    void fail(const QString& message);
    // A size turned by the view's rotation (a quarter turn swaps the sides); turning back is the same.
    QSize orientedSize(int width, int height) const
    {
        return cfg().rotation == 1 || cfg().rotation == 3 ? QSize(height, width) : QSize(width, height);
    }
    // The frame's size for the image at the view zoom, borders kept.
    void sizeFrameToImage();
    // The widest frame of this camera's window (the screen's width for the Scopira camera); 0: any.
    int maximumFrameWidth() const;
    void applyFrameLimits(QMdiSubWindow* sub);
    // Shrinks the window in its proportions and moves it until it lies inside the workspace.
    void keepInsideWorkspace(QMdiSubWindow& sub);
    void closeFrameLater();
    void applyDisplaySettings();
    // The records go to the live picture and to the recorder, whose recordings end with them.
    void applyLuts();
    CImageSettingsDlg* imageSettingsDialog() const;
    CameraDefaults currentDefaults() const;
    // The live picture the window draws its camera's frames into; none without a camera.
    LivePicture display() const { return m_recorder ? m_recorder->liveDisplay() : LivePicture(); }

    FrameLink* m_frame;
    CRecordingSession& m_session;
    CCameraRig& m_rig;
    CCameraRecorder* m_recorder = nullptr;
    // Out of the chain, the recorder stays the window's until no box holds the window.
    std::unique_ptr<CCameraRecorder> m_leftRecorder;
    // The recorder's settings; without a recorder a default that nothing changes.
    const CameraSettings& cfg() const;

    CameraOpening m_opening;
    bool m_creationFailed = false;
    bool m_initialised = false;
    bool m_closing = false;
    bool m_destroyed = false;
    bool m_closeLossAsked = false;  // by the close under way
    bool m_lastLiveShown = false;
    int m_overviewCorner = 1;
    int m_infoCorner = -1;
    double m_viewZoom = 0.0;
    double m_aspect = 0.0;
    bool m_fitToWindow = false;
    bool m_maximized = false;
    bool m_frameSized = false;
    // The picture the window was last sized to.
    QSize m_sizedPicture;
    QRect m_frameRect;
    QImage m_livePicture;
    QImage m_snapshot;
    // Where the snapshot's picture lay when it was taken: it is drawn again at the view's zoom
    // and pan of the moment.
    LiveGeometry m_snapshotGeometry{QSize(1, 1), QSize(1, 1), false, 1.0, QPoint()};
    int64_t m_liveFramesShown = 0;
    CBasicLutParams m_colourLut, m_monoLut;
    ImageSettingsOptions m_displayOptions;

    // The recording's title blink.
    bool m_titleBlink = false;
    QTimer m_statusTimer;

    // Menus and settings commands.
    void registerMenuCommands();
    void registerDialogCommands();
    void OnOrientationDialog();
    void OnDepthGainDialog();
    void OnCameraLabelDialog();
    void OnColorAdjustDialog();
    // Memory and trigger modes.
    void registerModeCommands();
    // True (saying why while recording or downloading) when the memory mode stays as it is.
    bool memoryModeRefused();
    void OnSingleBuffer();
    void OnMultipleBuffer();
    void OnRecordOnTrigger();
    void OnRecordOnLevel();
    void OnBurstRecordOnTrigger();
    std::unique_ptr<CCameraColourOwner> m_colourOwner;
    QPointer<CCameraColorAdjustDlg> m_colorAdjust;
    // Command "Camera Settings": the Record page's "Additional Settings" for this window.
    void OnCameraSettings();
    // Shows the first refusal that applies (automatic download, idle with a playback, recording);
    // true when refused.
    bool refuseSetting(const QString& autoText, const QString& idleText, const QString& recordingText);
    bool autoDownloadActive() const;
    int openCameraViews() const;
    void OnViewZoom(int percent);
    void OnViewMax();
    void ResetZoom();
    void KeepFrameInClient();
    // The pan and zoom arithmetic takes the live drawing's zoom, pan and fit; what it made of them
    // goes back to the live drawing.
    void takeLiveView();
    void giveLiveView();
    // The frame a zoom command sizes: none while maximised or minimised.
    QMdiSubWindow* panZoomFrame() const;
    PanZoomGeometry::FrameContext frameContext() const;
    void showPanZoomCursor();
    void OnEnableReticle();
    void OnVideoTriggerRegion();
    void OnTriggerSignal(int source);
    // The zoom-image and pan-image modes, the gestures and the zoom commands.
    PanZoomGeometry m_panZoom;
    QPoint m_pan;
    bool m_reticleShown = false;
    QPoint m_reticlePos;
    bool m_infoShown = false;
    bool m_videoTriggerShown = false;
    int m_videoTriggerThreshold = 20;
    bool m_selectionMode = false;
    QRect m_selection;
    QRect m_videoTriggerRect;
    double m_imageZoom = 1.0;
    bool m_playbackOpen = false;
    bool m_reticleDragging = false;
    bool m_selectionDragging = false;
    // The image pixel under a point of the window.
    QPoint imagePoint(const QPoint& at) const;
    void dragTo(const QPoint& at);
    // Camera memory: the playback windows; the links they read through are the recorder's.
    struct MemoryPlayback {
        std::shared_ptr<CCameraPlaybackLink> link;
        QPointer<fw::View> view;
        const QObject* window = nullptr;  // the same window, compared once it is on its way out
        bool forgotten = false;           // still open, but no longer this camera's playback view
    };
    std::vector<MemoryPlayback> m_playbacks;
    // A multi-buffer camera that is not recording; else false, saying why while it records.
    bool mayClearBuffers();
    // The playback window of a recording the link reads; recording: what it ended in.
    PlaybackViewLink* openMemoryPlayback(std::shared_ptr<CCameraPlaybackLink> link, const QString& title,
                                         std::shared_ptr<RecordingResult> recording);
    // GetRecordedBufferCount with "all full" counted as the maximum + 1.
    int recordedBufferCount() { return m_recorder ? m_recorder->recordedBufferCount() : 0; }
    // Drops the playbacks whose window went (gone: one going now) or whose link was cut.
    void forgetClosedPlaybacks(const QObject* gone = nullptr);
    // Closes a playback's window; when it goes (or is on its way), its memory is let go at once.
    static bool closePlaybackWindow(const MemoryPlayback& p);
    // The playbacks of one buffer, or all of them (buffer -1), as ClosePlaybackViews closes them.
    std::vector<MemoryPlayback> playbacksOf(int buffer);
    // Those playbacks' window titles, oldest first.
    QStringList playbackTitles(int buffer);
    // One of those playbacks cannot close now (a save or a tracking run): it has said so.
    bool playbackRefusesClose(int buffer);
    // Those playbacks restored and in front of the other windows, the newest on top: a question
    // about them is asked with them in sight.
    void ShowPlaybacksInSight(int buffer);
    // The buffer whose playbacks the next recording records over (-1: every playback).
    int bufferRecordedOver();
    // A command that closes every playback asks once for all of them, with them in sight, where
    // their own close would ask: true to go on. A playback that cannot close says so first.
    bool agreeToCloseEveryPlayback();
    // What a change that erases buffers 1 to `recordings` lets go, as a paragraph; empty: nothing.
    static QString MemoryLossParagraph(int recordings, const QStringList& playbacks);
};
