#pragma once
// The playback view of one video: opens the frame source when the window comes to life, reads every
// frame through the frame-callback stream, and paints it through the display pipeline at the
// current zoom and pan. Playback, overlays and the view's commands come with their own parts.
#include "platform/avi/AviFile.h"
#include "platform/framework/TimerSet.h"
#include "shell/CloseGuard.h"
#include "shell/ImageViewInfo.h"
#include "shell/PlaybackLinks.h"
#include "video/AVIDoc.h"
#include "video/BinaryDataFile.h"
#include "video/CfgFile.h"
#include "video/FrameCipherSettings.h"
#include "video/FramePipeline.h"
#include "video/FrameTimeInfo.h"
#include "video/FrameTimeSection.h"
#include "video/PanZoomView.h"

#include <functional>
#include <memory>
#include <optional>

class CAVIDoc;
class Clock;
class CPlayDialogBar;
class PlayPageSink;
struct PlayControlsState;

// System options the view reads when it opens a video.
struct VideoOpenOptions {
    bool missingAsRepeat = false;
    bool labelImageSequences = false;
    bool loadSimilarSequences = false;  // the one-shot open-dialog choice
};

// What the ".trbs" text beside an AVI says about its pixel values.
struct PixelScale {
    double scale = 1.0;
    double offset = 0.0;
    QString label = QStringLiteral("Scaled");
};

class CAVIView : public CPanZoomView, public CloseGuard, public ImageViewInfo, public PlaybackViewLink {
    Q_OBJECT
public:
    explicit CAVIView(QWidget* parent = nullptr);
    ~CAVIView() override;

    // Where the options come from (the main frame); defaults when unset.
    static std::function<VideoOpenOptions()> openOptions;

    CAVIDoc* GetDocument() const;
    void onInitialUpdate() override;

    bool hasSource() const { return m_read != nullptr; }
    int frameCount() const { return m_frameCount; }
    int currentFrame() const { return m_currentFrame; }
    void SetCurrentFrame(int frame);
    int imageWidth() const { return m_width; }
    int imageHeight() const { return m_height; }
    const VideoPlaybackState& playbackState() const { return m_state; }
    const FramePipeline& pipeline() const { return m_pipeline; }
    bool playbackError() const { return m_playbackError; }
    double pixelScale() const { return m_pixelScale.scale; }
    double pixelOffset() const { return m_pixelScale.offset; }
    const QString& pixelLabel() const { return m_pixelScale.label; }
    int shutter() const { return m_shutter; }
    const CFrameTimeInfo& frameTimes() const { return m_frameTimes; }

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

    // The main frame's synchronised playback, wired at start-up; unset in a lone view.
    // Receives the view's transport commands (2001-2011, 101) while the view is synchronised.
    static std::function<void(CAVIView* view, int command)> dispatchPlayCommand;
    // Another synchronised video than view, or none.
    static std::function<PlaybackViewLink*(CAVIView* view)> syncedPeer;
    // The wanted rate of synchronised playback (the rate slider shows it while synchronised).
    static std::function<double()> syncedPlaybackRate;
    // The video view behind the active child window (GetActiveAVIView by default).
    static std::function<CAVIView*()> activeVideo;

    // Which transport buttons are available.
    struct PlayEnables {
        bool rewind = true, play = true, stop = false, back = true, forward = true, fastForward = true;
        bool operator==(const PlayEnables&) const = default;
    };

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
    void GoToSyncOffset(int offset);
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
    int recordedRate() const override { return m_state.frameRate; }
    void setRecordedRate(int framesPerSecond) override;
    int shutterNs() const override { return m_shutter; }
    void setShutterNs(int ns) override;
    void runTransport(int commandId) override;

    // Play range markers (Set Start / Set End); none clears.
    void setRangeStart(std::optional<int> frame);
    void setRangeEnd(std::optional<int> frame);
    const PlayEnables& playEnables() const { return m_enables; }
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
    // Values the Play page keeps in the view.
    int trackedPointsDisplay() const { return m_trackedPointsDisplay; }
    void setTrackedPointsDisplay(int mode) { m_trackedPointsDisplay = mode; }
    bool zoomWindowWanted() const { return m_zoomWindowWanted; }
    void setZoomWindowWanted(bool on) { m_zoomWindowWanted = on; }
    int16_t displayValue() const { return m_displayValue; }
    void setDisplayValue(int16_t value) { m_displayValue = value; }
    fw::TimerSet& timers() const { return *m_timers; }
    // ---- end of playback ----

    Refusal closeRefusal() const override;

    // What the main frame's status panes read. The reticle comes with the view's overlays; until
    // then there is no point to read out.
    Kind imageViewKind() const override { return Kind::Video; }
    QSize imageSize() const override { return {m_width, m_height}; }
    bool isWindowZoom() const override { return IsWindowZoom(); }
    double zoomFactor() const override { return Geometry().Zoom(); }
    double fitScale() const override { return Geometry().Fit(); }
    double fitScaleX() const override { return Geometry().FitX(); }
    double fitScaleY() const override { return Geometry().FitY(); }
    QSize viewClientSize() const override { return clientRect().size(); }
    std::optional<QPoint> reticlePosition() const override { return std::nullopt; }

    static constexpr const char* kLoadFailedText = "Failed to load video file(s).  Aborting.";
    static constexpr const char* kPlaybackErrorText = "Error during playback. Please close the current file.";

signals:
    // The frame shown changed, or a source was opened (frame 0).
    void currentFrameChanged(int frame);

protected:
    void OnDraw(QPainter& painter) override;

private:
    bool openSource(const QString& path);
    void PaintFrame(QPainter& painter, int frame);
    void fitWindowToImage();
    void releaseSource();
    void failOpen();
    void readPixelScaleFile(const QString& videoPath);
    void setSequenceTitle(const QString& path);
    void setDefaultFrameTimes(const QString& path);

    avi::PAVIFILE m_file = nullptr;
    avi::PAVISTREAM m_read = nullptr;
    avi::PGETFRAME m_getFrame = nullptr;
    FrameCipherSettings m_cipher{};
    FramePipeline m_pipeline;
    CBasicLUT m_colorLut, m_grayLut;
    VideoPlaybackState m_state;
    CCfgFileInfo m_record;
    BinaryDataFile m_data;
    CFrameTimeInfo m_frameTimes;
    FrameTimeSection m_timeSection{m_frameTimes};
    PixelScale m_pixelScale;
    avi::IAVIStream* m_paddedSequence = nullptr;  // the padded reader under m_read, not owned
    int m_shutter = -1;
    int m_width = 0;
    int m_height = 0;
    int m_frameCount = 0;
    int m_currentFrame = 0;
    bool m_playbackError = false;

    // Playback.
    void initPlayback();
    void StartTimer(int delayMs);
    void StopTimer();
    void OnTimer(int id);
    void startPlaying(bool reverse);
    void setEnables(const PlayEnables& enables);
    bool playCommandEnabled(int id) const;
    void resetRateRing();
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
    CPlayDialogBar* playBar() const;
    void updateBarButtons();
    PlayControlsState playControlsState() const;

    std::unique_ptr<fw::TimerSet> m_timers;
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
    double m_rateRing[kRateRingCapacity];
    int m_rateRingSize = 20;
    int m_rateIndex = 0;
    std::optional<double> m_lastPaintMs;
    double m_averageRate = 0.0;
    avi::IAVIStream* m_groupedSequence = nullptr;  // the gap-tolerant reader under m_read, not owned
    int m_trackedPointsDisplay = 0;
    bool m_zoomWindowWanted = false;
    int16_t m_displayValue = 0;
};
