#pragma once
// "Calibrate Scene": the spreadsheet analysis's calibration of its video. The two scale points
// and the origin come from the video's pick (the reticle); scale, origin and tilt are computed by
// the analysis, kept by the view as its retained calibration and written to the settings.
#include <QDialog>

class CAnalysisView;
class SheetAnalysis;
class QComboBox;
class QLineEdit;
class QLabel;

class CCalibrateSceneDlg : public QDialog {
    Q_OBJECT
public:
    CCalibrateSceneDlg(CAnalysisView* view, QWidget* parent = nullptr);

    // Fills the fields from the video's calibration and the view's frame rate.
    void RefreshFromAnalysis();
    // The distance and units fields into the video's calibration.
    void readFields();

    void OnSetPoint(int which);
    void OnCalibrateOrigin();
    void OnCalibrateScale();
    void OnCalibrateTilt();
    void OnOK();

    QLineEdit* distanceEdit() const { return m_distance; }
    QComboBox* unitsCombo() const { return m_units; }
    QLineEdit* frameRateEdit() const { return m_rate; }
    QString scaleText() const;
    QString tiltText() const;

private:
    // The view's analysis, unless another kind of view than a video is active (said once).
    SheetAnalysis* analysisToCalibrate() const;

    CAnalysisView* m_view;
    QLineEdit *m_originX, *m_originY, *m_rate, *m_scale, *m_tilt, *m_distance;
    QComboBox* m_units;
    QLabel* m_unitName;
};
