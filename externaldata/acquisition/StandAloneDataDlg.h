#pragma once
// "StandAloneData Window " (dialog 286): the camera-synchronised acquisition as a window. The
// recording drives it through the acquisition it holds; its own buttons start, stop and correct
// a run by hand. Every 300 ms while a run lasts it reads the progress; the run's data ends in a
// graph window.
#include "externaldata/acquisition/StandAloneAcquisition.h"
#include "externaldata/acquisition/SyncAcquisition.h"
#include "externaldata/analog/DataDisplayDlg.h"
#include "core/AcquisitionLink.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

class FrameLink;
class QCheckBox;
class QLineEdit;

class CStandAloneDataDlg : public QDialog, public AcquisitionLink {
    Q_OBJECT
public:
    static constexpr int IDD = 286;
    enum : int {
        IDC_START = 1004, IDC_STOP = 1006, IDC_TRIGGER_STOP = 1009, IDC_FRAME_RATE = 1013, IDC_SPF = 1473,
        IDC_FRAMES = 1472, IDC_TRIGGER_POSITION = 1016, IDC_TRIGGER_EDGE = 1474, IDC_USE_STANDALONE = 1475,
        IDC_CORRECTION = 1479, IDC_SET_TICKS = 1481, IDC_TICKS_OVERRIDE = 1483, IDC_TICKS = 1480,
        IDC_SET_EDGE = 1485, IDC_EDGE_OVERRIDE = 1484, IDC_RISING = 1018, IDC_FALLING = 1486,
    };
    static constexpr int kReadPeriodMs = 300;

    CStandAloneDataDlg(FrameLink* frame, daq::Board& board, const CAcquisitionSettingsDlg& settings,
                       const StampingSettings* format, QWidget* parent = nullptr);
    ~CStandAloneDataDlg() override;

    StandAloneAcquisition& acquisition() { return m_acq; }

    // ---- AcquisitionLink: what a recording with data drives ----
    void SetRecordParameters(int frameRate, int samplesPerFrame, int frames, int triggerPercent,
                             int triggerEdge) override;
    void SetDataTicks(int ticks) override { m_acq.SetDataTicks(ticks); }
    void SetCameraEdge(int edge) override { m_acq.SetCameraEdge(edge); }
    void SetTimingMode(bool counter) override { m_acq.SetTimingMode(counter); }
    bool StartAcquisition(bool warn) override;
    void OnStop() override { m_acq.OnStop(); }
    // Shows "Trigger Activated" in the status line.
    void OnTriggerStop() override;
    int samplesPerFrame() const override { return m_acq.samplesPerFrame(); }
    bool useStandAloneData() const override { return m_useStandAlone; }
    bool IsAcquiring() const override { return m_acq.IsAcquiring(); }
    std::optional<QString> ResetDaqControls() override;
    bool ConfigureSyncAcquisition(int recordRate, int samplesPerFrame, int recordLength, bool liveData) override;
    bool StartSyncAcquisition(const QString& liveTitle) override;
    std::optional<long long> SyncScanCount() override;
    long long TransferSyncData(std::unique_ptr<ChannelDataLink>& data, int framesRecorded, int triggerFrame) override;
    void StopSyncAcquisition() override;
    SyncAcquisition& syncAcquisition() { return m_sync; }

    bool StopAcquisition();
    void Abort();
    // One progress read, as the timer makes it.
    void readProgress();
    // The graph of the last run started by the window's own "start"; none before one ended with data.
    CDataDisplayDlg* dataGraph() const { return m_graph; }
    // The live graph while a run lasts ("Live Data"); none before the first run.
    CDataDisplayDlg* liveGraph() const { return m_live; }
    // The live display made ahead of a recording with data: hidden, its plots cleared.
    void PrepareLiveDisplay();
    // Shows the window and, when there is one, its live data display.
    void ShowWindows();

signals:
    // A run ended and its data were read (or found missing): the recording may finish.
    void sensorsFinished();

private:
    void makeLiveDisplay();
    void onStart();
    void acquisitionEnded();
    QLineEdit* edit(int id) const;

    FrameLink* m_frame;
    daq::Board& m_board;
    const StampingSettings* m_format;
    StandAloneAcquisition m_acq;
    SyncAcquisition m_sync;
    QTimer m_timer;
    bool m_useStandAlone = true;
    QPointer<CDataDisplayDlg> m_graph;
    QPointer<CDataDisplayDlg> m_live;
    bool m_byHand = false;  // the run came from the window's own "start"
};
