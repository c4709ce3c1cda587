#pragma once
// The "Play" page of the control panel. It drives whichever video is active: transport buttons,
// the frame slider and the three-pointer slide with the play range's markers, jump and zero frame,
// loop and sync, the wanted playback rate and the playback ratio; and it shows what the video
// reports: frame, time, achieved and recorded rates, exposure. It keeps no playback state of its
// own beyond the wanted rate: every action goes to the video, and the video writes back here.
#include "core/PanelDlg.h"
#include "video/ActiveVideo.h"
#include "video/PlayPageSink.h"

#include <QPointer>

#include <functional>

class CAVIView;
class FrameLink;
class QAbstractButton;

class CPlayPanel : public CPanelDlg, public PlayPageSink {
    Q_OBJECT
public:
    // Layout ids: the page's own and the one the control panel creates it with.
    static constexpr int IDD = 1558;
    static constexpr int IDD_PANEL = 1556;

    // Control ids.
    enum : int {
        IDC_PLAY = 2001,
        IDC_REWIND = 2002,
        IDC_STOP = 2003,
        IDC_BACK = 2004,
        IDC_STEP = 2005,
        IDC_CONTINUOUS = 2006,
        IDC_SYNC = 2007,
        IDC_RATIO_FIELD = 2008,
        IDC_REVERSE = 2009,
        IDC_FORWARD = 2010,
        IDC_AVG_RATE = 2011,
        IDC_PERCENT_RECORDED = 2012,
        IDC_JUMP = 1127,
        IDC_JUMP_FRAME = 1128,
        IDC_SET_ZERO = 1138,
        IDC_LOOP_ICON = 1314,
        IDC_SYNC_ICON = 1313,
        IDC_ZOOM_REGION = 1104,
        IDC_ZOOM_WINDOW = 1088,
        IDC_DISPLAY_VALUE = 1089,
        IDC_SET_START = 1003,
        IDC_SET_END = 1170,
        IDC_END_FIELD = 1017,
        IDC_START_FIELD = 1018,
        IDC_RATE_SLIDER = 1311,
        IDC_RATIO_SPIN = 1022,
        IDC_FRAME_SLIDER = 1005,
        IDC_SLIDE = 1317,
        IDC_REPLAY_SPIN = 1004,
        IDC_FRAME = 1014,
        IDC_TIME = 1016,
        IDC_FRAME_LABEL = 1213,
        IDC_TIME_LABEL = 1508,
        IDC_MODE_NOTE = 1509,
        IDC_RECORDED_RATE = 1137,
        IDC_EXPOSURE = 1010,
        IDC_DATA_RATE = 1149,
        IDC_SCALE_0 = 1135,
        IDC_SCALE_33 = 1008,
        IDC_SCALE_66 = 1009,
        IDC_SCALE_100 = 1015,
        IDC_TRACKED_POINTS = 1114,
        IDC_LOOP_BUTTON = 1332,
        IDC_SYNC_BUTTON = 1333,
        IDC_GRAPH_BUTTON = 1334,
        IDC_ZOOM_NOTE = 1105,
        IDC_RESET_MARKERS = 1280,
    };
    // Pointers of the slide.
    enum : int { kFramePointer = 0, kStartPointer = 1, kEndPointer = 2 };

    static constexpr const char* kInvalidFrameText = "Invalid frame entered.";
    static constexpr const char* kInvalidFrameCaption = "Error";

    // frame: the main frame whose active video the page drives; none leaves the page idle.
    explicit CPlayPanel(FrameLink* frame, QWidget* parent = nullptr);
    ~CPlayPanel() override;

    // Enables the controls for the active video, or disables them all when there is none.
    void UpdateControls();
    void RefreshPage() override { UpdateControls(); }

    void OnJump();
    void SetRecordedRate(int framesPerSecond);
    void SetExposureTime(int microseconds);

    // PlayPageSink
    void ShowFrameInfo(CAVIView* view) override;
    void ShowPlayControls(const PlayControlsState& state) override;
    void setLoopChecked(bool on) override;
    void setSyncChecked(bool on) override;
    void setPlaybackRatioField(int value) override;
    // PlayPanelLink
    int playbackRatioField() const override;
    double desiredRate() const override { return m_desiredRate; }
    void SetAvgPlaybackRate(double rate, int skip) override;
    void SetPercentRecordedRate(double value) override;

protected:
    bool buildPage(int templateId) override;
    void OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <class T = QWidget>
    T* ctl(int id) const;
    void connectControls();
    // Runs command id in the active video's own handlers (transport, loop, sync, ratio).
    bool sendToView(int id);

    void onRateScroll();
    void applyRate();
    void setRateSliderPosition(int position);
    void updateRateToolTip();
    void onRatioStep();
    void onReplaySpeedStep(int value);
    void onFrameSliderScroll(int position);
    void onFrameSliderPressed();
    void onFrameSliderReleased();
    void onSlideMoved(int pointer, int value);
    void clearMarkers();
    void onSetStart();
    void onSetEnd();
    void onStartTyped();
    void onEndTyped();
    void onZero();
    void onLoop();
    void onSync();
    void onGraphButton();
    void onTrackedPointsChosen(int index);
    void onZoomWindow();
    void onDisplayValue(int value);

    // Seeks the video (and the videos played in step with it) and shows the frame.
    void seek(CAVIView* view, int frame);
    void updateSlideToolTip(CAVIView* view);
    // The marker buttons and fields, as the video has its markers.
    void updateMarkers(CAVIView* view);
    void updateScaleLabels();
    // The page as it is with no video: the numbers and scales of the video that went are cleared.
    void clearVideoInfo();
    // The slide as the page starts: range 0 to 100, markers at the ends.
    void resetSlide();

    // The active video, or none.
    CAVIView* activeView() const;

    FrameLink* m_frame = nullptr;
    ActiveVideoTracker m_tracker;
    bool m_showsVideo = false;       // the fields describe a video (cleared when none is left)
    QString m_shownStart, m_shownEnd;  // the markers the start and end fields were last given
    double m_desiredRate = 20.0;
    int m_replaySpeed = 20;      // the replay-speed spin's position, to tell its step
    bool m_trackDrag = false;    // a drag of the frame slider moved it
    int m_selStart = 0;          // where that drag started
    bool m_scaleShown = true;    // hidden in burst and level-triggered recordings
    bool m_middleScaleHidden = false;  // too few frames for the middle labels
};

// Remembers the size of a video window for the player.
void SavePlayerWindowSize(int width, int height);
