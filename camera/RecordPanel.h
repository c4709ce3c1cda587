#pragma once
// The "Record" page of the control panel: the video and trigger settings of the active camera,
// applied to every camera of the chain through their recorders, and the buttons Live, Record,
// Trigger Stop and Stop. Each camera's window refits itself to what its recorder holds. It is a client of the recording session: the cameras of the chain are the session's, and
// the session runs Record, Trigger Stop and Stop over them, with the analog acquisition and the
// timing card; the page's buttons ask it and show what it answers.
#include "core/PanelDlg.h"
#include "core/RecordPageLink.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class CCameraRecorder;
class CCameraView;
class CRecordingSession;
struct CameraSettings;
struct RecordingNotice;
class FrameLink;
namespace fw {
class ValueLink;
class View;
}

class CRecordPanel : public CPanelDlg, public RecordPageLink {
    Q_OBJECT
public:
    enum : int {
        IDD = 1553,         // first layout
        IDD_DATA = 1580,    // second layout, "Video & Data"
        IDC_RATE = 1075,
        IDC_SIZE = 1269,
        IDC_ACTIVE_AREA = 1271,
        IDC_SHUTTER = 1021,
        IDC_EXPOSURE = 1076,
        IDC_RECORD_TIME = 1047,
        IDC_FRAMES = 1032,
        IDC_MAX_FRAMES = 1309,
        IDC_BUFFER = 1383,
        IDC_BUFFER_CONFIG = 1384,
        IDC_ADDITIONAL = 1270,
        IDC_DATA_GROUP = 1224,
        IDC_SAMPLES = 1108,
        IDC_SAMPLES_SPIN = 1000,
        IDC_SAMPLES_LABEL = 1225,
        IDC_SAMPLES_LIST = 1214,
        IDC_DATA_SETUP = 1110,
        IDC_RATE_LABEL = 1227,
        IDC_SAMPLE_RATE = 1106,
        IDC_MAX_LABEL = 1226,
        IDC_MAX_SAMPLES = 1107,
        IDC_SLIDE = 1050,
        IDC_PERCENT = 1013,
        IDC_PRE_TIME = 1053,
        IDC_PRE_FRAMES = 1054,
        IDC_POST_TIME = 1051,
        IDC_POST_FRAMES = 1052,
        IDC_RISING = 1018,
        IDC_FALLING = 1081,
        IDC_TRIGGER_LABEL = 1420,
        IDC_TRIGGER_TYPE = 1419,
        IDC_LIVE = 1071,
        IDC_RECORD = 1078,
        IDC_TRIGGER_STOP = 1079,
        IDC_STOP = 1080,
        IDC_RESET_CAM = 1197,
    };
    // A client of the recording session: its cameras and their recording.
    CRecordPanel(FrameLink* frame, CRecordingSession& session, QWidget* parent = nullptr);
    ~CRecordPanel() override;

    void RefreshPage() override;
    // Enables and shows the controls from the state of the active camera.
    void UpdateControls();
    // Refills every setting control from the active camera.
    void RefreshCameraSettings();
    // The active camera: the active camera window's, or the one a video of its memory shows.
    CCameraRecorder* activeRecorder() const;
    // The window of the active camera, for its own commands (dialogs, buffer menu, last frame).
    CCameraView* GetActiveCameraView() const;

    // ---- Buttons ----
    void OnLive();
    void OnRecord();
    void OnTriggerStop();
    void OnStop();

    // ---- What camera windows and the automatic download choose through the page ----
    void selectRate(int fps) override;
    void slowToRateEntry(int index) override;
    void selectResolution(int width, int height) override;
    void selectShutter(int exposureNs) override;
    void setTriggerPercent(int percent) override;
    void Record() override { OnRecord(); }
    void TriggerStop() override { OnTriggerStop(); }
    void Stop() override { OnStop(); }

    // ---- Setting handlers ----
    void OnSelchangeRate();
    void OnSelchangeResolution();
    void OnSelchangeShutter();
    void OnKillfocusExposure();
    void OnSelchangeTriggerType();
    // The master's samples per frame: the list's choice, or the field stepped by delta (up adds).
    void OnSelchangeSamplesPerFrame();
    void OnSpinSamples(int delta);
    // A spin over the samples list: a delta below 1 selects the next entry, others the previous.
    void OnSpinSamplesList(int delta);
    void OnTriggerSlideChanged(int value);
    void OnKillfocusTriggerPercent();
    void OnMaxFrames();
    void OnActiveArea();
    void OnAdditionalSettings();
    // The buffer menu at the button; the active camera window runs its commands.
    void OnBufferConfig();
    // "Setup" (1110): the frame's Acquisition Settings, then the page shows what changed.
    void OnDataSetup();
    void AdditionalSettings() override { OnAdditionalSettings(); }
    // Command 1178: the active camera window shows and writes out its last recorded frame.
    void OnCameraLimitsCommand();
    // -1 no playback to discard, 1 discarded, 0 the user kept them (the change is cancelled).
    int ConfirmDiscardPlayback() override;
    void ReinitDaqControls() override;

    // The cameras of the chain, by position (missing positions left out).
    std::vector<CCameraRecorder*> chainRecorders() const;
    int countCameras() const;

protected:
    bool buildPage(int templateId) override;
    void OnInitDialog() override;

private:
    // A percentage to the box, the slide and the active camera.
    void applyTriggerPercent(int percent);
    // The trigger slide and its percentage.
    fw::ValueLink* triggerLink() const;
    // The percentage typed, when it is a whole number of 0..100.
    std::optional<int> typedTriggerPercent() const;
    void refuseTriggerPercent();
    // With data recorded beside the video, the acquisition takes the master's settings as they
    // stand, and its window shows them.
    void handSettingsToAcquisition();
    template <class T = QWidget>
    T* ctl(int id) const;
    fw::View* activeView() const;
    CCameraRecorder* masterRecorder() const;
    void fillShutterList(CCameraRecorder& recorder, int rate);
    void fillRateAndSizeLists(CCameraRecorder& recorder);
    void fillSamplesList(const CCameraRecorder& recorder);
    // Samples a second one channel can take, and what that allows per frame of a camera.
    int maxSampleRate() const;
    int maxSamplesPerFrame(const CameraSettings& settings) const;
    void showRecordTimes(CCameraRecorder& recorder);
    void showTriggerPosition(const CCameraRecorder& recorder);
    void reselectRate(int rate);
    // Every camera of the chain: its window fits to its settings again.
    void refitAll();
    void message(const QString& text, const QString& title, bool exclamation);
    // The question before the playbacks a change records over close; whether the user said yes.
    bool askDiscard(const RecordingNotice& question);

    FrameLink* m_frame;
    CRecordingSession& m_session;
    // The camera last shown; compared only, never reached.
    const CCameraRecorder* m_shownRecorder = nullptr;
    bool m_filling = false;
    // While a change asks to give up the playback: the windows that come forward and close then
    // refill nothing, so the change reads the entry the user chose.
    bool m_askingDiscard = false;
    std::vector<int> m_shutterExposures;  // per "1/..." entry of the shutter list
    // The rate, maximum sample rate and timing-card flag the samples list was filled for; -1 while
    // it is not.
    int m_samplesListRate = -1;
    int m_samplesListMax = -1;
    bool m_samplesListCard = false;
    // Controls found so far by id (a refresh looks up some twenty); emptied when the page is built.
    mutable std::unordered_map<int, QPointer<QWidget>> m_controls;
    // The lists last built and shown, with what they were built from.
    struct Fills;
    std::unique_ptr<Fills> m_fills;
};
