#pragma once
// "Auto-Download Module" (dialog 169): shown in automatic-download mode in place of the control
// panel's pages. Engage starts the unattended cycle and Abort ends it; Exit leaves the mode; the
// stop buttons are the Record page's; the fields show the first camera's settings.
//
// CtPASPanel is its production-analysis variant (dialog 1543) with a log of the saved recordings
// and a button that plays one in the viewer.
#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <functional>

class CAutoDownloadCycle;
class CRecordingSession;
class FrameLink;
class QListWidget;

class CAutoDownloadDlg : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 169,
        IDC_PANIC_STOP = 1006,
        IDC_SHUTTER = 1004,
        IDC_DATA_RATE = 1009,
        IDC_TRIGGER_PERCENT = 1010,
        IDC_TRIGGER_COUNT = 1011,
        IDC_DISK_SPACE = 1012,
        IDC_SAVE_LOCATION = 1014,
        IDC_ENGAGE = 1172,
        IDC_BASE_NAME = 1174,
        IDC_EXIT = 1181,
        IDC_VIDEO_RATE = 1182,
        IDC_LOG = 1183,
        IDC_TRIGGER_STOP = 1184,
    };

    // A client of the recording session: its cameras and its automatic-download cycle.
    CAutoDownloadDlg(FrameLink* frame, CRecordingSession& session, QWidget* parent = nullptr, int templateId = IDD);
    ~CAutoDownloadDlg() override;

    void OnEngage();
    void OnExit();
    // The idle refresh: the first camera's values and which buttons may be pressed.
    virtual void UpdateStatus();
    void EnableEngage(bool on);
    void EnableStopButtons(bool on);
    bool isEngaged() const;
    int templateId() const { return m_templateId; }

protected:
    QWidget* ctl(int id) const;
    void setText(int id, const QString& text);
    FrameLink* m_frame;
    CRecordingSession& m_session;
    CAutoDownloadCycle& m_cycle;

private:
    void build();
    int m_templateId;
    QPointer<CAutoDownloadCycle> m_cycleAlive;  // the frame may take the cycle down first
};

bool StartDetachedProgram(const QString& program, const QStringList& arguments);

class CtPASPanel : public CAutoDownloadDlg {
    Q_OBJECT
public:
    enum : int { IDD = 1543, IDC_TPAS_LOG = 1209, IDC_PLAY = 1216, IDC_REMOTE = 1059 };

    // startProgram starts a program with arguments, without a shell, false when it could not be
    // started (StartDetachedProgram).
    CtPASPanel(FrameLink* frame, CRecordingSession& session,
               std::function<bool(const QString& program, const QStringList& arguments)> startProgram,
               QWidget* parent = nullptr);

    std::function<bool(const QString& program, const QStringList& arguments)> startProgram;
    // The viewer that plays a logged recording: beside this program.
    static QString viewerPath();

    void InsertLogLine(int index, const QString& text);
    void OnPlay();
    void UpdateStatus() override;
    QListWidget* log() const;

private:
    // The template's own controls below the shared ones.
    void buildExtra();
};
