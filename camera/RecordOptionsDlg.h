#pragma once
// "Record Options" (dialog 1578): the recording options of the program as check boxes and the
// record mode as one choice of five. The dialog edits a copy: OK stores it into the options and
// saves them, Cancel leaves them as they were.
#include "core/RecordOptions.h"

#include <QDialog>

class QAbstractButton;

class CRecordOptionsDlg : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 1578,
        IDC_ADVANCED_ADL = 1235,
        IDC_CAMERA_TRACKER = 1260,
        IDC_LIVE_DATA = 1266,
        IDC_OLD_BOX = 1268,
        IDC_LIVE_VIDEO = 1415,
        IDC_FIXED_SCALE = 1510,
        IDC_VIDEO_ONLY = 1469,
        IDC_FIRST_SLAVE = 1526,
        IDC_GPS_IRIG = 1468,
        IDC_SYNC_DATA = 1467,
        IDC_GPS_AND_DATA = 1018,
        IDC_SLAVED_TEXT = 1414,
    };
    // The radio of each record mode 0-4.
    static constexpr int kModeButtons[5] = {IDC_VIDEO_ONLY, IDC_FIRST_SLAVE, IDC_GPS_IRIG, IDC_SYNC_DATA, IDC_GPS_AND_DATA};

    // viewZoom is saved with the options as "Default View Zoom". While the automatic download holds
    // live graphing off (liveDataHeld), its box shows that, greyed, and OK leaves the option alone.
    CRecordOptionsDlg(CRecordOptions& options, double viewZoom, QWidget* parent = nullptr, bool liveDataHeld = false);

    // Modal; on OK the options are stored and saved.
    int DoModal();
    void accept() override;

private:
    QAbstractButton* button(int id) const;

    CRecordOptions& m_options;
    double m_viewZoom;
};
