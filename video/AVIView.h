#pragma once
// The playback view of one video: opens the frame source when the window comes to life, reads every
// frame through the frame-callback stream, and paints it through the display pipeline at the
// current zoom and pan. Playback, overlays and the view's commands come with their own parts.
#include "platform/avi/AviRef.h"
#include "platform/framework/TimerSet.h"
#include "core/CameraMemoryLink.h"
#include "core/CloseGuard.h"
#include "core/FrameLink.h"
#include "core/ImageViewInfo.h"
#include "core/PlaybackLinks.h"
#include "core/SpreadsheetLink.h"
#include "video/AVIDoc.h"
#include "video/AVIViewState.h"
#include "video/BinaryDataFile.h"
#include "video/BinaryDataSection.h"
#include "video/ColorAdjust.h"
#include "video/CfgFile.h"
#include "video/FrameCipherSettings.h"
#include "video/FrameDecipher.h"
#include "video/FramePipeline.h"
#include "video/FrameTimeInfo.h"
#include "video/FrameTimeSection.h"
#include "video/NotesData.h"
#include "video/NotesDataSection.h"
#include "video/PanZoomView.h"
#include "video/TrackingLink.h"
#include "video/VideoMouse.h"
#include "video/VideoOverlays.h"
#include "video/ViewMenuModel.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class CAVIDoc;
class Clock;
class FramePositions;
class CPlayDialogBar;
class PlayPageSink;
struct PlayControlsState;
class CColorMapDlg;
class CImageSettingsDlg;
class CNotesFormView;
class QMenu;
class CZoomView;
class FeatureTrack;

// What the ".trbs" text beside an AVI says about its pixel values.
struct PixelScale {
    double scale = 1.0;
    double offset = 0.0;
    QString label = QStringLiteral("Scaled");
};

class ColorConvertStream;
class CCameraColorAdjustDlg;
class CAVIView : public CPanZoomView,
                 public CloseGuard,
                 public ImageViewInfo,
                 public PlaybackViewLink,
                 public CameraPlaybackTarget,
                 public ColorAdjustOwner {
    Q_OBJECT
public:
    // frame: the main frame the view reports to; none for a lone view (defaults, no sync).
    explicit CAVIView(FrameLink* frame = nullptr, QWidget* parent = nullptr);
    ~CAVIView() override;

    FrameLink* frameLink() const { return m_frameLink; }

    CAVIDoc* GetDocument() const;
    void onInitialUpdate() override;

    bool hasSource() const { return bool(m_read); }
    // The stream the view reads its frames through (deciphered when the view deciphers); none
    // before a source is open. Owned by the view.
    avi::PAVISTREAM readStream() const { return m_read.get(); }
    int frameCount() const { return m_frameCount; }
    int currentFrame() const { return m_currentFrame; }
    void SetCurrentFrame(int frame);
    const FrameCipherSettings& cipherSettings() const { return m_cipher; }
    FrameCipherSettings& cipherSettings() { return m_cipher; }
    // The encipher step a save hands its own frame-callback stream; no command gives it a key.
    FrameEncipher& saveEncipher() { return m_encipher; }
    int imageWidth() const { return m_width; }
    int imageHeight() const { return m_height; }
    const VideoPlaybackState& playbackState() const { return m_state; }
    // The trigger's place in the recording, percent (a playback from camera memory sets it).
    void setTriggerPercent(int percent) { m_state.triggerPosition = percent; }
    const FramePipeline& pipeline() const { return m_pipeline; }
    bool playbackError() const { return m_playbackError; }
    double pixelScale() const { return m_pixelScale.scale; }
    double pixelOffset() const { return m_pixelScale.offset; }
    const QString& pixelLabel() const { return m_pixelScale.label; }
    int shutter() const { return m_shutter; }
    const CFrameTimeInfo& frameTimes() const { return m_frameTimes; }
    // A recording's source (a camera's memory) stores when its frames were taken.
    CFrameTimeInfo& frameTimes() { return m_frameTimes; }
    // A part of the video's binary data file kept by another subsystem (motion analysis's location
    // and pointing sets), written after the view's own parts. Made with the view, before any file
    // is read; the view owns it.
    void adoptDataSection(std::unique_ptr<BinaryDataSection> section);
    // The location and pointing of the frames (kept by an adopted part); none without them.
    void setFramePositions(FramePositions* positions) { m_positions = positions; }
    FramePositions* framePositions() const { return m_positions; }

    // Lines "S:<scale>", "B:<offset>" and "L:<label>"; anything else is passed over.
    static void ParsePixelScaleText(QByteArrayView text, PixelScale& out);
    // Takes rate, shutter, zero frame and the first frame's time from a TIFF camera header
    // (136 bytes). A date or time that cannot be one leaves the file's own time (source 1).
    static void ApplyTiffCameraHeader(const uint8_t* header, int& frameRate, int& zeroFrame, int& shutter,
                                      CFrameTimeInfo& times);

    // ---- Playback: timer, transport, sync and the Play page's view of the video ----
    static constexpr int IDT_VIEW_PLAYBACK = 1124;
    enum PlayCommandId : int {
        ID_PLAY = 2001,
        ID_REWIND = 2002,
        ID_STOP = 2003,
        ID_STEP_BACK = 2004,
        ID_STEP_FORWARD = 2005,
        ID_LOOP = 2006,
        ID_SYNC = 2007,
        ID_PLAYBACK_RATIO = 2008,
        ID_PLAY_REVERSE = 2009,
        ID_FAST_FORWARD = 2010,
    };
    // Commands of the main frame's synchronised dispatch beyond the view's own.
    static constexpr int kResetRateMeterCommand = 2011;
    static constexpr int kSeekSyncedCommand = 101;
    static constexpr int kMaxSkip = 98;
    static constexpr int kRateRingCapacity = 50;
    static constexpr const char* kInvalidRatioText = "Invalid playback ratio.  Value must be between 1 and 99.";
    static constexpr const char* kInvalidRatioCaption = "Error";

    // Hands a transport command to the frame's synchronised playback (nothing in a lone view).
    void dispatchToFrame(int command);

    // Where playback reads the time; the system clock unless a test gives another.
    void setClock(Clock* clock);

    void OnPlay();
    void OnPlayReverse();
    void OnStop();
    void OnRewind();
    void OnFastForward();
    void OnStepBack();
    void OnStepForward();
    void OnLoop();
    void OnSyncPlayback() override;
    void OnPlaybackRatioChanged();
    // Update state of the ten play controls 2001-2010.
    void OnUpdatePlayCommand(fw::CmdUI& ui) const;
    // Runs the view's own handler for id, then, for a synchronised view, the frame's dispatch.
    bool executeCommand(int id) override;
    // One playback tick (the handler of IDT_VIEW_PLAYBACK).
    void OnPlaybackTimer();

    void StopPlayback() override;
    void ShowCurrentFrame(bool redraw);
    void GoToSyncOffset(int offset) override;
    void SetPlaybackRatio(int skip) override;
    void ApplyPlaybackRate();
    void SetZeroFrame(int frame) override;
    void SetZeroFrameToCurrent();
    void UpdatePlayControls() override;
    QString GetCurrentTimeText() const;
    QString GetFrameTimeText(int frame) const;

    // PlaybackViewLink
    void showFrame(int frame) override;
    int syncReference() const override { return m_syncReference; }
    bool isSynced() const override { return m_synced; }
    bool isLooping() const override { return m_loop; }
    void setLoopChecked(bool on) override;
    bool isPlaying() const override { return m_playing; }
    bool isReverse() const override { return m_reverse; }
    void beginPlaying(bool reverse) override;
    double playbackRate() const override { return m_playbackRate; }
    void setPlaybackRate(double framesPerSecond) override;
    int skip() const override { return m_skip; }
    std::optional<int> rangeStart() const override { return m_rangeStart; }
    std::optional<int> rangeEnd() const override { return m_rangeEnd; }
    int zeroFrame() const override { return m_state.zeroFrame; }
    bool zeroFrameKnown() const override { return m_zeroFrameKnown; }
    int recordedRate() const override { return m_state.frameRate; }
    void setRecordedRate(int framesPerSecond) override;
    int shutterNs() const override { return m_shutter; }
    void setShutterNs(int ns) override;
    void runTransport(int commandId) override;

    // Play range markers (Set Start / Set End); none clears.
    void setRangeStart(std::optional<int> frame);
    void setRangeEnd(std::optional<int> frame);
    PlayEnables playEnables() const override { return m_enables; }
    bool isAutoTracking() const override { return m_tracking && m_tracking->isAutoTracking(); }
    int linkedCameraPosition() const override { return m_camera ? m_camera->cameraChainPosition() : -1; }
    void saveBinaryDataFile() override;
    // The binary data file of the whole video beside it; false (the user told) when not written.
    bool writeBinaryDataFile();
    void saveConfigFile() override;
    bool isReticleOn() const override { return m_reticleOn; }
    void showReticle() override { EnableReticle(true); }
    void requestSpreadsheetTrack() override;
    ChannelDataLink* channelData() const override { return m_channelData; }
    QString videoFilePath() const override;
    void channelDataArrived() override;
    int channelDataArrivals() const override { return m_channelDataArrivals; }
    bool isSavingVideo() const override;
    bool videoWasSaved() const override;
    int AutoSaveRecording(const QString& base, bool range, int from, int to, bool asSequence) override;
    // The spreadsheet analysis of the video, saved with it; none without one.
    SpreadsheetLink* spreadsheet() const { return m_spreadsheet; }
    void attachSpreadsheet(SpreadsheetLink* sheet) { m_spreadsheet = sheet; }
    // What a save reads besides the read stream: the data file's parts, the record of the view's
    // values and the burst offset it is written with.
    BinaryDataFile& binaryData() { return m_data; }
    CCfgFileInfo recordForSave() const;
    // The burst phase of a video saved from frame first on: its bursts stay on the same frames.
    int saveBurstOffset(int first) const
    {
        return m_state.burstFrames > 0 ? m_state.burstOffset + first : -1;
    }
    // Hands the view the analog data recorded with its video (owned by the data subsystem).
    void attachChannelData(ChannelDataLink* data) { m_channelData = data; }
    // The view's own analog data, kept for its lifetime.
    void adoptChannelData(std::unique_ptr<ChannelDataLink> data)
    {
        m_ownedChannelData = std::move(data);
        m_channelData = m_ownedChannelData.get();
    }
    bool reverseEnabled() const { return !m_reverse; }
    // Frames per burst (0 or less: not a burst recording) and the first burst's offset.
    int burstLength() const { return m_state.burstFrames; }
    int burstOffset() const { return m_state.burstOffset; }
    void setBurst(int length, int offset);
    // Recorded in a record-while-level trigger mode: no trigger or global times.
    bool recordOnLevel() const { return m_state.levelRecording != 0; }
    void setRecordOnLevel(bool on);
    // Achieved rate of this view's playback (mean of the rate ring), frames per second.
    double averagePlaybackRate() const { return m_averageRate; }
    // Delay correction of the next tick in milliseconds; -1 before the first tick of a run.
    double delayCorrection() const { return m_delayCorrection; }
    // Set by a tick, cleared by the paint it causes.
    bool framePending() const { return m_framePending; }
    int rateRingSize() const { return m_rateRingSize; }
    // Which tracked points are shown (the Play page's list; the analysis keeps the choice): 0
    // every feature, 1 the current one, anything else none. Setting it redraws the frame.
    int trackedPointsDisplay() const { return m_tracking ? m_tracking->trackedPointsDisplay() : 0; }
    void setTrackedPointsDisplay(int mode);
    // Values the Play page keeps in the view.
    bool zoomWindowWanted() const { return m_zoomWindowWanted; }
    void setZoomWindowWanted(bool on) { m_zoomWindowWanted = on; }
    int16_t displayValue() const { return m_displayValue; }
    void setDisplayValue(int16_t value) { m_displayValue = value; }
    fw::TimerSet& timers() const { return *m_timers; }
    // ---- end of playback ----

    Refusal closeRefusal() const override;

    // What the main frame's status panes read.
    Kind imageViewKind() const override { return Kind::Video; }
    QSize imageSize() const override { return {m_width, m_height}; }
    bool isWindowZoom() const override { return IsWindowZoom(); }
    double zoomFactor() const override { return Geometry().Zoom(); }
    double fitScale() const override { return Geometry().Fit(); }
    double fitScaleX() const override { return Geometry().FitX(); }
    double fitScaleY() const override { return Geometry().FitY(); }
    QSize viewClientSize() const override { return clientRect().size(); }
    std::optional<QPoint> reticlePosition() const override;
    QRect magnifiedRect() const override { return {}; }

    static constexpr const char* kLoadFailedText = "Failed to load video file(s).  Aborting.";
    static constexpr const char* kNoStreamText = "Failed to create stream.";
    // The camera whose memory this view plays back; none for a file.
    CameraMemoryLink* cameraMemory() const { return m_camera.get(); }
    // The label of the camera whose memory this plays; empty for a file.
    const QString& cameraLabel() const { return m_cameraLabel; }
    static constexpr const char* kPlaybackErrorText = "Error during playback. Please close the current file.";

signals:
    // The frame shown changed, or a source was opened (frame 0).
    void currentFrameChanged(int frame);

protected:
    void OnDraw(QPainter& painter) override;
    void OnDrawn() override;

private:
    bool openSource(const QString& path);
    // A board camera's current recording (type 1) or a Veloxa camera's buffer (type 2).
    bool openCameraMemory(const CameraPlaybackRequest& request);
    void openCameraPlaybackOnUpdate(const CameraPlaybackRequest& request) override { m_cameraRequest = request; }
    // The recording the camera's memory ended in: rate, trigger, zero frame, times, locations,
    // analog data and the look the camera window gave it.
    void adoptRecording(RecordingResult& result);
    void adoptTimes(const RecordedTimes& times);
    // The read stream over source, which takes the source's reference over.
    bool openReadStream(avi::StreamRef source);
    // The picture drawn at the window's origin, or none where no frame was drawn.
    const QImage* PaintFrame(QPainter& painter, int frame);
    void fitWindowToImage();
    void releaseSource();
    void failOpen();
    void readPixelScaleFile(const QString& videoPath);
    void setSequenceTitle(const QString& path);
    void setDefaultFrameTimes(const QString& path);

    avi::FileRef m_file;
    avi::StreamRef m_read;
    avi::PGETFRAME m_getFrame = nullptr;
    FrameCipherSettings m_cipher{};
    FrameDecipher m_decipher{m_cipher};
    FrameEncipher m_encipher{m_cipher};
    FramePipeline m_pipeline;
    CBasicLUT m_colorLut, m_grayLut;
    VideoPlaybackState m_state;
    CCfgFileInfo m_record;
    BinaryDataFile m_data;
    CFrameTimeInfo m_frameTimes;
    FrameTimeSection m_timeSection{m_frameTimes};
    std::vector<std::unique_ptr<BinaryDataSection>> m_adoptedSections;
    FramePositions* m_positions = nullptr;
    PixelScale m_pixelScale;
    avi::IAVIStream* m_paddedSequence = nullptr;  // the padded reader under m_read, not owned
    int m_shutter = -1;
    int m_width = 0;
    int m_height = 0;
    int m_frameCount = 0;
    int m_currentFrame = 0;
    bool m_playbackError = false;
    bool m_framePainted = false;     // a frame of the video has been drawn
    bool m_firstPaintTold = false;   // and said so on the log, once
    std::shared_ptr<CameraMemoryLink> m_camera;
    QString m_cameraLabel;
    // The camera's memory to open instead of a file, until it is opened.
    CameraPlaybackRequest m_cameraRequest;
    // What a recording ended in, until the opening video has taken it over.
    std::shared_ptr<RecordingResult> m_recordingResult;
    std::shared_ptr<const RecordedTimes> m_recordedTimes;
    const char* m_openFailText = kLoadFailedText;
    QString m_openFailReason;  // why the file did not open, told after the text above

    // Playback.
    void initPlayback();
    void StartTimer(int delayMs);
    void StopTimer();
    void OnTimer(int id);
    void startPlaying(bool reverse);
    void setEnables(const PlayEnables& enables);
    bool playCommandEnabled(int id) const;
    void resetRateRing();
    void endPlaybackForGood();
    // The rate meter of a paint the timer asked for.
    void measurePlaybackRate();
    // Called by each paint: measures the rate when the timer asked for this paint.
    void notePaint();
    double percentOfRecordedRate() const;
    double periodMs() const;
    int burstPosition() const;
    QString barTimeText() const;
    const Clock& clock() const;
    bool isActiveVideo() const;
    // The Play page while this is the active video, else none.
    PlayPageSink* playPage() const;
    // The Play page whichever video is active.
    PlayPageSink* framePlayPage() const;
    CPlayDialogBar* playBar() const;
    void updateBarButtons();
    // The play bar's slider, frame and time fields for the current frame.
    void showBarFrame();
    PlayControlsState playControlsState() const;

    std::unique_ptr<fw::TimerSet> m_timers;
    FrameLink* m_frameLink = nullptr;
    Clock* m_clock = nullptr;
    double m_playbackRate = 20.0;
    int m_skip = 0;
    bool m_playing = false;
    bool m_reverse = false;
    bool m_loop = false;
    bool m_synced = false;
    int m_syncReference = 0;
    bool m_savedLoop = false;
    std::optional<int> m_rangeStart, m_rangeEnd;
    PlayEnables m_enables;
    double m_delayCorrection = -1.0;
    bool m_framePending = false;
    double m_rateRing[kRateRingCapacity];  // the last intervals between frames, ms; -1: none yet
    int m_rateRingSize = 20;
    int m_rateIndex = 0;
    std::optional<double> m_lastPaintMs;
    double m_averageRate = 0.0;
    avi::IAVIStream* m_groupedSequence = nullptr;  // the gap-tolerant reader under m_read, not owned
    bool m_zoomWindowWanted = false;
    int16_t m_displayValue = 0;
    // ---- display state, overlays, Color Map and lifecycle (AVIViewState.cpp, AVIViewOverlay.cpp)
public:
    // The colour-coefficient file of a video, as found on disk (any case): the AVI's name with
    // ".clr", or a sequence's name cut at its frame digits with ".clr", failing that the sequence's
    // base name with ".clr" (the name its saves write). Empty when there is none.
    static QString ColorCoefficientFile(const QString& videoPath);
    bool colorConverted() const { return m_colorConverted; }
    // The colour-converting stream under the view's reads while one is in use (it lives as long
    // as the view's source), else null: its switches, matrix and white balance are the colour
    // decoding of a colour file.
    ColorConvertStream* colorStream() const { return m_colorStream; }

    // Reticle (cross-hair), in image pixels; it starts at the image centre.
    bool IsReticleOn() const { return m_reticleOn; }
    void EnableReticle(bool on);
    void SetReticlePosition(QPoint image);
    // TRUE-style accessors: false (and zeros) while the reticle is off.
    bool GetReticlePosition(QPoint& out) const;
    // Whether the reticle is still where choosing the zoom region put it, on the region's centre
    // pixel, and was not clicked or moved since: the pick is then the region's own middle.
    bool IsReticleOnChosenRegion() const { return m_reticleOnChosenRegion; }
    // Reads the displayed and raw values under the reticle from frame, as a paint would; with paint
    // the frame becomes current and is shown now, else the current frame stays. False while the
    // reticle is off or the frame cannot be read. Filtered views always paint: their values need
    // the paint's filter.
    bool SampleReticle(int frame, bool paint);
    Pixel displayedPixel(QPoint image) const override;
    Pixel rawPixel(QPoint image) const override;

    // The magnifier's region (image pixels); false and empty while no magnifier is attached.
    bool GetZoomRegion(QRect& out) const;
    QPoint zoomRegionCentre() const { return m_zoomCentre; }
    // The selection rectangle, image pixels; drawn when not empty once normalised.
    void SetSelectionRect(const QRect& image);
    // Everything drawn over the frame now.
    overlays::VideoOverlayState overlayState() const;

    int GetGrayscaleMode() const { return m_grayMode; }
    int GetGrayscaleGrowth() const { return m_grayGrowth; }
    // The data-index cursor of the first graph window of the video's data; -1 when there is none.
    int GetGraphCursor() const { return m_channelData ? m_channelData->graphCursor() : -1; }
    // Moves it; the notes window then shows the data note at the new cursor.
    int SetGraphCursor(int index);
    int filterMode() const { return m_filter; }
    void SetFilterMode(int mode);
    // Corner of the navigator box: 0 upper-left, 1 upper-right, 2 lower-right, 3 lower-left,
    // -1 hidden.
    int navigatorCorner() const { return m_navigatorCorner; }
    void SetNavigatorCorner(int corner);

    void GetPixelScaling(double& scale, double& offset) const;
    void SetPixelScaling(double scale, double offset);
    QString GetPixelScaleLabel() const { return m_pixelScale.label; }
    void SetPixelScaleLabel(const QString& label);
    QString pixelScaleLabel() const override { return m_pixelScale.label; }

    // The two records of the Image Settings dialog: LUT 1 (colour) and LUT 2 (grey palette). The
    // first one's grey-display word shows colour frames as grey.
    const CBasicLutParams& lutParams(int which) const { return which == 2 ? m_lutParams2 : m_lutParams1; }
    // Repaints the window now, without erasing, then the video's magnifiers.
    void RedrawFrame()
    {
        RedrawNow();
        RedrawMagnifiers();
    }
    // Rebuilds both tables from the records and repaints at once.
    void ApplyImageSettings(const CBasicLutParams& colour, const CBasicLutParams& grey);
    // Takes another window's records (a camera's, for its playback), applies them and hands them
    // to the Image Settings window, whose changes then come here.
    void AdoptImageSettings(const CBasicLutParams& colour, const CBasicLutParams& grey);
    // Whichever video becomes active edits its records in the Image Settings window.
    void onActivateView(bool activate, fw::View* activated, fw::View* deactivated) override;
    // The display options' colour flag: 0 for a grey source.
    int displayColorFlag() const { return m_displayColorFlag; }

    const CNotesData& notes() const { return m_notes; }
    CNotesData& notes() { return m_notes; }
    const TextInfoLines& textInfo() const { return m_textInfo; }
    bool openedFromFile() const { return m_openedFromFile; }
    CColorMapDlg* colorMap() const;

    // Expected bytes of saving `frames` frames (below 0: the whole video) in a format: -1 before
    // a frame was painted, and for JPEG files whose size depends on the pictures.
    int64_t EstimateSaveSize(int format, int frames) const;
    static int64_t EstimateSaveSize(int format, int64_t frames, int64_t imageBytes, int tableEntries);
    int64_t lastImageBytes() const { return m_lastImageBytes; }

    // The window is going: keeps its size for the next video and leaves an empty play position.
    void OnDestroy();

    // ---- Colour decoding of a colour file or a colour camera's memory (AVIViewColor.cpp) ----
    // Each operation goes to the source's colour state and redraws; without one (a grey video)
    // the getters answer FALSE or -1 and the setters do nothing.
    bool hasColorState() const;
    bool GetColorDisplay() const override;
    void SetColorDisplay(bool on) override;
    int GetDepthFormat() const override;
    void SetDepthFormat(int code) override;
    bool GetFiltering() const override;
    void SetFiltering(bool on) override;
    colorlib::Matrix GetMatrix(int which) const override;
    void SetMatrix(const colorlib::Matrix& m) override;
    // A Veloxa camera decodes with its own row order: a .clr beside its mosaic holds that order
    // for the mosaic to open again in the colours shown.
    colorlib::Matrix fileRows(const colorlib::Matrix& working) const override;
    colorlib::Matrix workingRows(const colorlib::Matrix& file) const override { return fileRows(file); }
    // The rows the shown colours were decoded with, as a .clr file holds them.
    colorlib::Matrix DecodingRows() const { return fileRows(GetMatrix(0)); }
    void ScaleMatrix(float p0, float p1, float p2, colorlib::Matrix& rows) override;
    void SetWhiteBalance(int red, int green, int blue) override;
    int WhiteBalanceRegion(const QRect& region, int means[3]) override;
    void SetRegionSelectMode(bool on) override;
    bool regionSelectMode() const { return m_balanceRegionMode; }
    QRect selectedRegion() const override { return m_balanceRegion; }
    void setSelectedRegion(const QRect& r) { m_balanceRegion = r; }
    bool referenceFromClr() const override { return m_colorStream != nullptr; }
    std::vector<Preset> colorPresets() const override;
    QString videoPath() const override;
    bool isCameraOwner() const override { return m_colorStream == nullptr; }
    // The view's "Color (Bayer) Adjustment" dialog, made on first use; none without a colour state.
    CCameraColorAdjustDlg* colorAdjustDialog() const;
    void OnColorAdjust();

    // ---- Mouse, reticle, zoom region and magnifier windows (AVIViewMouse.cpp) ----
    static constexpr int ID_SELECT_ZOOM_REGION = 1104;
    static constexpr const char* kSelectZoomRegionText = "Select Zoom Region...";
    // Command 1104: the next drag on the video defines the magnifier's region.
    void OnSelectZoomRegion();
    // Centres the region on an image point (the mouse model has already turned the client point
    // into one), kept inside the image; the magnifiers follow.
    void MoveZoomRegion(QPoint image);
    // Repaints the magnifier windows of this video.
    void RedrawMagnifiers();
    // The region magnifier after the zoom-window-wanted flag: opened (beside the video, titled
    // after it) or closed; an open one is sized to the region.
    void OpenZoomWindow();
    // The Play page's zoom-window toggle (1088).
    void OnToggleZoomWindow();
    // The zoom region rebuilt around its centre at its size.
    QRect GetZoomRegionRect() const;
    // Shows a region as it was stored: the frame under its grey-level curve and display settings,
    // the region in the magnifier (opened when closed).
    void ShowStoredRegion(int frame, const QRect& region, int grayMode, int grayGrowth, const CBasicLutParams& colour,
                          const CBasicLutParams& grey);
    // The zoom region in image pixels (also while one is being dragged).
    QRect zoomRegion() const { return m_zoomRegion; }
    // The region magnifier, and every magnifier that follows this video.
    CZoomView* magnifier() const;
    std::vector<CZoomView*> magnifiers() const;
    // The Zoom button may start a new region now: always without a magnifier, with one only while
    // no selection is under way.
    bool zoomSelectionAllowed() const;
    const VideoMouse& mouse() const { return m_mouse; }
    // The next press draws a selection rectangle.
    void SetSelectionMode(bool on) { m_mouse.SetSelectionMode(on); }
    // A right click on the note indicator asks the context menu that follows for the notes window.
    bool notesRequested() const { return m_notesRequest; }
    void clearNotesRequest() { m_notesRequest = false; }
    // The video's tracked features, which feature magnifiers follow; none without tracking.
    const FeatureTrack* featureTrack() const { return m_featureTrack; }
    void SetFeatureTrack(const FeatureTrack* track);
    // Commands 33027 + n: closes the magnifier that follows feature n, or opens one.
    void ToggleFeatureMagnifier(int feature);
    CZoomView* FindFeatureMagnifier(int feature) const;
    // What a magnifier draws: the frame on show, read from the stream once per frame whatever the
    // number of magnifiers, and the settings it is shown with. Null without a frame to show.
    const void* shownFrame(size_t& bytes);
    DisplaySettings shownFrameSettings() const { return displaySettings(); }
    // Frames read from the stream so far.
    int framesFetched() const { return m_framesFetched; }
    // Told by a magnifier that goes while still linked.
    void magnifierGone(CZoomView* zoom);

protected:
    void OnLButtonDown(Qt::KeyboardModifiers modifiers, QPoint point) override;
    void OnMouseMove(Qt::KeyboardModifiers modifiers, QPoint point) override;
    void OnLButtonUp(Qt::KeyboardModifiers modifiers, QPoint point) override;
    void OnRButtonUp(Qt::KeyboardModifiers modifiers, QPoint point) override;

private:
    void initMouse();
    const void* fetchFrame(int frame);
    void readReticleValues(const void* packed, size_t bytes);
    void applyMouse(const VideoMouse::Outcome& outcome);
    void regionChosen(const QRect& region);
    CZoomView* newMagnifier();
    void closeMagnifier(CZoomView* zoom);
    void CloseMagnifiers();

    VideoMouse m_mouse;
    bool m_notesRequest = false;
    QPointer<CZoomView> m_magnifier;
    std::vector<QPointer<CZoomView>> m_magnifiers;
    const FeatureTrack* m_featureTrack = nullptr;
    const void* m_heldFrame = nullptr;  // the getter's frame, valid until its next read
    size_t m_heldBytes = 0;
    int m_heldIndex = -1;
    int m_framesFetched = 0;

public:

    // ---- Context menu and display commands (AVIViewMenu.cpp) ----
    // A right click (or the menu key) at a screen point: the notes window when the click asked for
    // it, else the context menu; nothing while a pick waits for its right click.
    void OnContextMenu(QPoint global);
    // The information bar's "Text Info" popup.
    void OnTextInfoMenu(QPoint global);
    // The popup opened last, while it is open.
    QMenu* openPopup() const;
    // What the menus show now.
    ViewMenuState menuState() const;
    // Lays out the information bar for the lines that are on (16 pixels each; hidden with none)
    // and snaps the frame to the image again.
    void ApplyTextInfo();
    // The bar's lines for the current frame.
    QStringList textInfoText() const;
    // Marks the grey-level curve changed (the analysis reads it anew).
    void SetGrayscaleChanged(bool changed = true) { m_grayChanged = changed; }
    bool grayscaleChanged() const { return m_grayChanged; }
    // Program-wide position of the frame and time text (commands 136-140); -1 hidden.
    int textInfoPosition() const { return m_textInfoPosition; }
    // Motion analysis for this video; without it the analysis commands are greyed. Motion analysis
    // attaches it and detaches it (null) before it goes.
    void setTrackingLink(TrackingLink* link) { m_tracking = link; }
    // Selects the feature at the reticle and redraws.
    void pickFeature();
    // Sets the cursor of the current mouse mode again.
    void RefreshCursor() { OnSetCursor(); }
    TrackingLink* trackingLink() const { return m_tracking; }

private:
    // A spreadsheet analysis in auto-advance mode is attached: its picks come by click, and the
    // right click brings no menu.
    bool spreadsheetTakesClicks() const;
    void initMenuCommands();
    void runMenuCommand(int id);
    void showPopup(QMenu* menu, QPoint global);
    void showTextInfoLines();
    void grayCurveChanged();
    void OnGrayscaleCurve(int mode);
    void OnColorToBlackAndWhite();
    void OnFit();
    void OnZoomPercent(int percent);
    void OnTextLine(int id);
    void OnShowColorMap();
    // Shows the frame's Image Settings window over this view, or hides it.
    void OnImageSettings();
    // Hands this view's records to the Image Settings window and takes its changes back.
    void LinkImageSettings();
    // The same for a source whose frames are colour or not as given.
    void LinkImageSettings(bool colour);
    CImageSettingsDlg* imageSettingsDialog() const;
    void OnShowFileNames();
    // Asks the pass phrase of an old enciphered video and shows its frames deciphered; Cancel
    // stops deciphering (and any enciphered save).
    void OnDecrypt();
    // Shows the frames as stored, forgetting both key records.
    void OnViewRaw();
    // A frame from the number dialog, asked and answered relative to the zero frame; none on Cancel.
    std::optional<int> askFrame(const QString& title, const QString& prompt, int initial);
    void OnJumpToFrame();
    void OnSetStartFrame();
    void OnSetEndFrame();
    void OnDescription();
    void OnAnalysisOn();
    void OnFeaturesEdited();
    void exportFeatures(int format);

    TrackingLink* m_tracking = nullptr;
    bool m_rightClickPicked = false;
    // Between the view's activation and its deactivation.
    bool m_active = false;
    QPointer<QMenu> m_popup;
    bool m_grayChanged = true;
    int m_textInfoPosition = -1;

public:

    // ---- Notes window (AVIViewNotes.cpp) ----
    // Posted to the view: its notes window, when open, shows the current notes again.
    static constexpr uint32_t WM_SHOW_NOTES = 0x41B;
    // Opens the notes window with the video's notes, or brings the open one forward.
    void ShowNotesWindow();
    // A new notes window linked to this video, titled "<title> - Notes" (the base title when title
    // is empty); none while one is open.
    void OpenNotesWindow(const QString& title);
    // The notes window, when open, shows the notes of the current frame.
    void RefreshNotesWindow();
    // Takes the notes window's pending edits into the notes; nothing without a window.
    void StoreNotesEdits();
    // The video is about to close: notes changed since they were last written are offered for
    // saving ("Save notes before closing?"). Yes writes the binary data file; false when the user
    // cancelled or the file could not be written, so the video stays open with its notes.
    bool SaveNotesBeforeClose();
    CNotesFormView* notesWindow() const;
    // The notes window tells the video it goes.
    void NotesWindowClosed(CNotesFormView* window);

private:
    // The video goes: what was typed is kept, then its notes window closes.
    void closeNotesWindow();
    QPointer<CNotesFormView> m_notesWindow;

signals:
    // A frame the stream could not deliver ended playback for good.
    void playbackFailed();

private:
    void initViewState();
    // The source, or the colour-converting stream over it when a ".clr" file goes with an 8-bit video.
    avi::StreamRef convertColour(avi::StreamRef source, const QString& path);
    // The open sequence's last steps: auto reticle and text lines, stored window size, Color Map.
    void applyOpenDisplaySettings(const QString& path);
    // Right after the source opened: colour display off for a grey source.
    void detectSourceColour();
    // The data notes sized to the scans of the channel data, with its scans per frame.
    void sizeDataNotes();
    // The data notes fitted to the scans of the channel data, keeping those on scans it holds.
    void fitDataNotes();
    void applyStoredWindowSize(const QSize& stored);
    // Called while painting with the frame the stream gave: reticle values, Color Map palette.
    void notePaintedFrame(const void* packed, size_t bytes);
    DisplaySettings displaySettings() const;
    void paintOverlays(QPainter& painter, const QImage* picture);
    void reportPlaybackError();

    CBasicLutParams m_lutParams1, m_lutParams2;
    int m_displayColorFlag = 1;
    CNotesData m_notes;
    int m_channelDataArrivals = 0;
    // Set once the zero frame came from the video's source, companions or recording, or was set.
    bool m_zeroFrameKnown = false;
    std::unique_ptr<ChannelDataLink> m_ownedChannelData;
    ChannelDataLink* m_channelData = nullptr;
    bool m_autoLoadData = false;
    SpreadsheetLink* m_spreadsheet = nullptr;
    NotesDataSection m_notesSection{m_notes};
    TextInfoLines m_textInfo;
    QPointer<CColorMapDlg> m_colorMap;
    bool m_openedFromFile = false;
    bool m_colorConverted = false;
    ColorConvertStream* m_colorStream = nullptr;  // under m_read, not owned
    // A colour camera's memory (types 2, 7 and 9): what the view decodes with.
    struct ColorDecodeSettings {
        bool decodeEnabled = false;
        bool colorDisplay = true;
        colorlib::Matrix coefficients{};
        bool filtering = false;
    };
    int m_cameraType = 0;
    avi::IAVIStream* m_cameraStream = nullptr;  // under m_read, not owned
    ColorDecodeSettings m_decode;
    bool m_balanceRegionMode = false;
    QRect m_balanceRegion;
    QPointer<CCameraColorAdjustDlg> m_colorAdjust;
    // The getter again after the source's frame format changed (mosaic or colour).
    void reopenFrameGetter();
    // The decoder's rows from or to a camera's coefficients (type 2 keeps them in reverse order).
    colorlib::Matrix cameraRows(const ColorRows& rows) const;
    bool m_reticleOn = false;
    QPoint m_reticle;
    Pixel m_reticleRaw, m_reticleShown;
    bool m_reticleOnChosenRegion = false;
    bool m_hasZoomRegion = false;
    QRect m_zoomRegion;
    QPoint m_zoomCentre;
    QRect m_selection;
    int m_grayMode = 0;
    int m_grayGrowth = 0;
    int m_filter = 0;
    int m_navigatorCorner = 0;
    int64_t m_lastImageBytes = -1;
    int m_lastTableEntries = 0;
    // The read stream's frame format, for what must be known before the first paint.
    int64_t m_formatImageBytes = -1;
    int m_formatTableEntries = 0;
    bool m_destroyed = false;
};
