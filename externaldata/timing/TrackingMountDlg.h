#pragma once
// The "Tracking Mount" window: the serial line and collection settings, the newest sample, the
// reader's status and counters, and Save of the collected samples as a .dat file. Modeless; the
// main window keeps it. The reader thread reports through queued calls; this window alone
// touches its controls.
#include "externaldata/timing/MountReader.h"
#include "core/TrackingMountLink.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The save dialog for the pointing data, over the window in front.
QString AskMountSavePath();

class CTrackingMountDlg : public QDialog, public TrackingMountLink {
    Q_OBJECT
public:
    // ports: the lines offered, the emulated mount's first when there is one. askSavePath: the file
    // to save to, empty for Cancel (AskMountSavePath).
    CTrackingMountDlg(QStringList ports, std::function<QString()> askSavePath, QWidget* parent = nullptr);
    ~CTrackingMountDlg() override;

    // The serial lines of this machine (the program puts the emulated mount's first).
    static QStringList AvailablePorts();

    // 1 started; 3 "No connection to Serial Device"; 5 "You must stop the previous data collection
    // first." (the text goes to the status line).
    int Connect(int baud, const QString& path, int packets);
    int Connect(int baud) override;
    void StopCollection() override;
    bool FindPointingAtTime(double ms, Pointing& out) const override;
    int FindRecordAtTime(double ms, mount::TrackerRecord& out) const;
    bool GetRecord(int i, mount::TrackerRecord& out) const;
    bool collecting() const { return m_reader && m_reader->running(); }
    // The samples of the last collection (a copy).
    mount::TrackerRing ring() const;

    void OnGo();
    void OnSave();
    // Close: stops the reader and waits for it.
    void done(int result) override;

    // Asked for the file to save to. Empty: cancelled.
    std::function<QString()> askSavePath;

    QString statusText() const;
    QComboBox* baudBox() const { return m_baud; }
    QComboBox* portBox() const { return m_port; }
    QLineEdit* packetsEdit() const { return m_packets; }
    QLineEdit* pauseEdit() const { return m_pause; }
    QLineEdit* timeoutEdit() const { return m_timeout; }
    QLabel* fillTimeLabel() const { return m_fillTime; }
    QCheckBox* testLoopBox() const { return m_testLoop; }
    QCheckBox* updateDisplayBox() const { return m_updateDisplay; }
    QCheckBox* resetFirstBox() const { return m_resetFirst; }
    QLabel* value(const QString& name) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // A notice of the reader of that collection; one of an earlier collection's reader comes too
    // late for anything.
    void onNotice(mount::MountReader::Notice notice, quint64 collection);
    void finishCollection();
    void showSample(const mount::TrackerRecord& r);
    void showCounters();
    void updateFillTime();
    mount::ReaderSettings settingsFromControls(int baud, const QString& path, int packets) const;

    std::unique_ptr<mount::MountReader> m_reader;
    quint64 m_collection = 0;  // counts the collections started
    mount::TrackerRing m_ring {1};
    int m_ringPackets = 0;
    QComboBox *m_baud, *m_port;
    QLineEdit *m_packets, *m_pause, *m_timeout;
    QLabel *m_fillTime, *m_status;
    QCheckBox *m_alignment, *m_testLoop, *m_resetFirst, *m_restart, *m_updateDisplay;
    QPushButton *m_go, *m_stop, *m_save;
};
