#pragma once
// "Calibration": the tracking document's modeless calibration dialog. It edits a working copy of
// the video's calibration record: two scale points picked at the reticle and the length between
// them, and a coordinate system (origin, a point on the X axis, handedness) from the reticle or
// from presets. Each calibration is posted to the measurements view (kCalibrationSet, 2 scale,
// 1 coordinate system), which hands it to the document; "Close" posts kCalibrationApplied. A
// default calibration lives in the settings group "Analysis"; the record also goes to and from
// calibration files (.ccc).
#include "analysis/CalibrationDialogLink.h"
#include "analysis/FileChooser.h"

#include <QDialog>
#include <QPointer>

class QComboBox;
class QLineEdit;

class CCalibrationDlg : public QDialog, public CalibrationDialogLink {
    Q_OBJECT
public:
    enum {
        IDC_SET_POINT1 = 3001, IDC_SET_POINT2 = 3002, IDC_DIMENSION = 3003, IDC_UNITS = 3004,
        IDC_SCALE = 1048, IDC_TILT = 1058,
        IDC_CALIBRATE_SCALE = 1360, IDC_MOVE_ORIGIN = 1358, IDC_X_DIRECTION = 1359,
        IDC_MOVE_COORDINATES = 1364, IDC_CALIBRATE_COORDINATES = 1361, IDC_APPLY = 1307, IDC_FLIP_Y = 1402,
        IDC_RETICLE_RIGHT_UP = 1369, IDC_RETICLE_LEFT_DOWN = 1368, IDC_RETICLE_RIGHT_DOWN = 1371,
        IDC_RETICLE_LEFT_UP = 1370, IDC_RESET = 1434, IDC_TOP_RIGHT = 1435, IDC_BOTTOM_LEFT = 1437,
        IDC_BOTTOM_RIGHT = 1436, IDC_SET_DEFAULT = 1372, IDC_LOAD_DEFAULT = 1373, IDC_SAVE = 1362,
        IDC_LOAD = 1363, IDC_CLOSE = 1,
    };

    // target: where the calibrations are posted (the measurements view); may be none. Save and load
    // ask for the file through chooseFile.
    CCalibrationDlg(QObject* target, FileChooser chooseFile, QWidget* parent = nullptr);

    // ---- CalibrationDialogLink ----
    bool isVisible() const override { return QDialog::isVisible(); }
    void show() override { QDialog::show(); }
    void hide() override { QDialog::hide(); }
    bool showInfo() const override { return m_showInfo; }
    void setShowInfo(bool on) override { m_showInfo = on; }
    void setRecord(const CCalibrationRecord& record) override;
    CCalibrationRecord workingRecord() const override { return m_record; }
    void setVideo(TrackedVideo* video) override;

    // The handlers of the buttons, by control id.
    void OnCommand(int id);

protected:
    // Escape and the title bar's close end the calibration as Close does.
    void reject() override { OnCommand(IDC_CLOSE); }

private:
    FileChooser m_chooseFile;
    // Dimension, scale, units and tilt from the record into the fields.
    void showRecord();
    bool calibrateScale();
    void calibrateCoordinates();
    // The reticle position while a video with the reticle on is attached.
    std::optional<QPoint> reticle() const;
    bool videoHasWindow() const { return m_video != nullptr; }
    void redraw();
    void post(int kind);
    void preset(QPoint origin, int dx, int nature);
    QString defaultFilePath() const;
    void saveFile();
    void loadFile();

    CCalibrationRecord m_record;
    bool m_showInfo = false;
    TrackedVideo* m_video = nullptr;
    QPointer<QObject> m_target;
    QLineEdit *m_dimension, *m_scale, *m_tilt;
    QComboBox* m_units;
};
