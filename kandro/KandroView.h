#pragma once
// The camera program's one view: it owns the camera, connects it, keeps the settings the control
// panel shows, runs auto-download (arm, wait for the trigger, save the recording to numbered
// files, arm again) and paints the live picture the camera's live thread delivers.
#include "kandro/SaveRecording.h"
#include "platform/time/Clock.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace kandro {

class CCameraAbstract;
class CKandro;
class CProgressDlg;

// What the view needs of the window around it.
class KandroFrameLink {
public:
    virtual ~KandroFrameLink() = default;
    virtual void UpdateState(bool connected, bool engaged, bool triggered, bool saving) = 0;
    // The view got or lost its camera: refresh the panel from it.
    virtual void CameraChanged() = 0;
    // The camera to connect to among several: its index, -1 for the only one, -2 when cancelled.
    virtual int PickCamera() = 0;
    virtual void SetPanelAddress(const QString& ip) = 0;
    // Asks for a destination folder (with its trailing separator); empty when cancelled.
    virtual QString PickFolder(const QString& start) = 0;
    // The folder recordings now go to, for the panel to show.
    virtual void ShowDestinationFolder(const QString& folder) = 0;
};

class CKandroView : public QWidget {
    Q_OBJECT
public:
    // clock: what the pause between Disengage and live is timed by.
    explicit CKandroView(KandroFrameLink* frame, QWidget* parent = nullptr, Clock& clock = Clock::system());
    ~CKandroView() override;

    CCameraAbstract* camera() const;
    CKandro* kandro() const { return m_camera.get(); }
    bool engaged() const { return m_engaged; }
    bool triggered() const { return m_triggered; }
    bool saving() const { return m_saving; }
    // Disengage has stopped the camera and waits before it goes live.
    bool disengaging() const { return m_disengaging; }
    bool connectFailed() const { return m_connectFailed; }
    int colour() const { return m_colour; }
    QString lastSavedFile() const { return m_lastSaved; }
    int fileCounter() const { return m_counter; }
    CProgressDlg* progressDialog() const;
    const QImage& liveImage() const { return m_live; }

    void ConnectCamera();
    void EngageAutoDownload();
    void DisengageAutoDownload();
    void TriggerCamera();
    // True when the program may close now; otherwise the reason was shown.
    bool CanClose();

    bool SetRecordRate(int fps);
    bool GetRecordRate(int* fps);
    bool SetImageSize(int w, int h);
    bool GetImageSize(int* w, int* h);
    bool SetShutter(int ns);
    bool GetShutter(int* ns);
    bool SetTriggerPosition(int percent);
    bool GetTriggerPosition(int* percent);
    int rateCache() const { return m_rate; }

    QString destinationFolder() const { return m_folder; }
    void SetDestinationFolder(const QString& folder) { m_folder = folder; }
    QString filePrefix() const { return m_prefix; }
    void SetFilePrefix(const QString& prefix) { m_prefix = prefix; }
    int saveType() const { return m_saveType; }
    void SetSaveType(int type);
    void SetSaveRange(int mode, int start, int end);
    void GetSaveRange(int* mode, int* start, int* end) const;
    long long EstimateSaveBytes(int type, long long frames) const;

    // Menu commands of the view.
    void SetZoomPercent(int percent);
    void FitToWindow();
    void ToggleZoomMode();
    void TogglePanMode();
    bool zoomMode() const { return m_zoomMode; }
    bool panMode() const { return m_panMode; }
    void ToggleReticle();
    bool reticle() const { return m_reticle; }
    double zoom() const { return m_zoom; }
    // False when cancelled or not started.
    bool SaveDarkFrame();
    void SetColorBalance(int preset);
    bool colorBalanceEnabled() const;
    bool colorBalanceChecked(int preset) const;
    bool showingTriggerFrame() const { return m_showTriggerFrame; }
    // What the window says in place of a picture: no camera, or a save under way; empty otherwise.
    QString hintText() const;

signals:
    void saveFinished(int outcome);
    void disengaged();
    void triggerSent(int result);
    void darkFrameSaved(int result);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnTriggerSent(int result);
    void OnCameraTriggered();
    void OnRecordingDone();
    void GoLiveAfterPause();
    void ArmAutoDownload();
    void SaveCompletedRecording();
    void ShowTriggerFrame();
    void OnSaveFinished(int outcome);
    void EndSave();
    // A recording that could not be saved: another folder, or let it go and arm again.
    void OfferAnotherFolder(const QString& reason, const QString& caption);
    // A recording the camera did not give whole: read again, or let it go and arm again.
    void OfferAnotherTry(const QString& reason);
    void LoadSettings();
    void SaveSettings() const;
    void PassZoomToCamera();
    void CenterImage();

    KandroFrameLink* m_frame;
    Clock& m_clock;
    std::unique_ptr<CKandro> m_camera;
    bool m_connectFailed = false;
    int m_colour = 0;
    int m_firstFrame = 0;
    int m_triggerPercent = 0, m_rate = 60, m_shutter = 16666666;
    int m_frameCount = -1;
    long long m_bytesPerFrame = 0;
    int m_width = 640, m_height = 480;
    bool m_engaged = false, m_triggered = false;
    bool m_disengaging = false;
    int64_t m_liveAtNs = 0;      // when the pause after Disengage ends, on m_clock
    QTimer m_pauseTicker;        // looks at the clock while the pause lasts
    CKandro* m_pausedCamera = nullptr;
    QString m_folder, m_prefix;
    int m_saveType = kSaveAvi;
    QString m_extension = QStringLiteral(".avi");
    int m_counter = 0;
    bool m_saving = false;
    QString m_lastSaved;
    QString m_savingPath;
    int m_rangeMode = 0, m_rangeStart = -1, m_rangeEnd = -1;
    QImage m_triggerFrame;
    bool m_showTriggerFrame = false;
    QImage m_live;
    double m_zoom = 1.0;
    int m_panX = 0, m_panY = 0;
    bool m_zoomMode = false, m_panMode = false, m_reticle = false;
    CKandroDoc m_doc;
    avi::IAVIStream* m_stream = nullptr;
    QPointer<CProgressDlg> m_progress;
};

}  // namespace kandro
