/*
 * Four QDialog subclasses share one shape. Each is built from a camera, a CameraDialogHost
 * reference and an optional parent. Each keeps its controls as raw widget pointers, exposed
 * through const getters, and stores the values to restore in fields named m_opening.
 * CAdditionalSettingsDlg carries the fields of the other three, adds colour and gamma lists, and
 * splits its colour state between a camsettings::Matrix and three levels according to camera type.
 */
#pragma once
// The camera settings dialogs: label, orientation, depth/gain, and all of them together with the
// colour temperature ("Additional Settings"). Each applies a change at once so the live picture
// follows; Cancel puts back what was found at opening. Results of the camera's set calls are not
// shown: the picture shows them.
#include "camera/dialogs/CameraSettingsModel.h"

#include <QDialog>

// Forward declarations are enough here, because the classes below hold only references and
// pointers to these types.
class CCameraAbstract;
class CameraDialogHost;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Overrides both accept and reject, so OK and Cancel each run their own code, with m_opening
// holding the label to return to.
class CCameraLabelDlg : public QDialog {
    Q_OBJECT
public:
    CCameraLabelDlg(CCameraAbstract& camera, CameraDialogHost& host, QWidget* parent = nullptr);
    // The getters return the child widget pointers so that code outside the class can read or
    // drive each control.
    QLineEdit* labelEdit() const { return m_edit; }
    QPushButton* resetButton() const { return m_reset; }
    void accept() override;
    void reject() override;

private:
    CameraDialogHost& m_host;
    QLineEdit* m_edit;
    QPushButton* m_reset;
    QString m_model;
    QString m_opening;
    bool m_ready = false;
};

// Only reject is overridden, so OK goes through QDialog::accept; applyToView is the private step
// that pushes the controls to the camera view.
class COrientationDlg : public QDialog {
    Q_OBJECT
public:
    COrientationDlg(CCameraAbstract& camera, CameraDialogHost& host, QWidget* parent = nullptr);
    QCheckBox* flipH() const { return m_flipH; }
    QCheckBox* flipV() const { return m_flipV; }
    QComboBox* rotation() const { return m_rotation; }
    void reject() override;

private:
    void applyToView();
    CameraDialogHost& m_host;
    QCheckBox* m_flipH;
    QCheckBox* m_flipV;
    QComboBox* m_rotation;
    // One int for each of the three orientation controls, zero until set.
    int m_opening[3] = {0, 0, 0};
};

// Unlike the first two dialogs, it keeps the camera reference itself and takes a camera type.
class CDepthGainDlg : public QDialog {
    Q_OBJECT
public:
    CDepthGainDlg(CCameraAbstract& camera, int cameraType, CameraDialogHost& host, QWidget* parent = nullptr);
    QComboBox* depthList() const { return m_depth; }
    QComboBox* gainList() const { return m_gain; }
    QLabel* heading() const { return m_heading; }
    QLabel* explanation() const { return m_explanation; }
    void reject() override;

private:
    // Takes a depth word; camsettings::DepthExplanation looks only at that word's low byte.
    void showExplanation(int word);
    CCameraAbstract& m_camera;
    CameraDialogHost& m_host;
    QComboBox* m_depth;
    QComboBox* m_gain;
    QLabel* m_heading;
    QLabel* m_explanation;
    int m_openingDepth = 0;
    // A double, the same type as GainEntry::value.
    double m_openingGain = 0;
};

class CAdditionalSettingsDlg : public QDialog {
    Q_OBJECT
public:
    CAdditionalSettingsDlg(CCameraAbstract& camera, int cameraType, CameraDialogHost& host, QWidget* parent = nullptr);
    QLineEdit* labelEdit() const { return m_label; }
    QCheckBox* flipH() const { return m_flipH; }
    QCheckBox* flipV() const { return m_flipV; }
    QComboBox* rotation() const { return m_rotation; }
    QComboBox* depthList() const { return m_depth; }
    QComboBox* colourList() const { return m_colour; }
    QComboBox* gainList() const { return m_gain; }
    QComboBox* gammaList() const { return m_gamma; }
    QPushButton* applyButton() const { return m_apply; }

    // Public so that the Apply button and other callers can push the current controls without
    // closing the dialog.
    void Apply();
    void accept() override;
    void reject() override;
    // "Custom" asks for the levels in the Color Selection dialog.
    void OnColorTemperatureChange(int index);

private:
    // Types 2, 7 and 9 are the ones camsettings::DepthEntries gives the six depth names plus the
    // Bayer/Raw mosaic entries, and the board kinds use colour matrices; levelKind's 3, 4, 5 and 8
    // get the RGB/channel list and colour levels instead.
    bool boardKind() const { return m_type == 2 || m_type == 7 || m_type == 9; }
    bool levelKind() const { return m_type == 3 || m_type == 4 || m_type == 5 || m_type == 8; }
    void fillLevels();
    CCameraAbstract& m_camera;
    int m_type;
    CameraDialogHost& m_host;
    QLineEdit* m_label;
    QCheckBox* m_flipH;
    QCheckBox* m_flipV;
    QComboBox* m_rotation;
    QComboBox* m_depth;
    QComboBox* m_colour;
    QComboBox* m_gain;
    QComboBox* m_gamma;
    QPushButton* m_apply;
    QString m_model;
    QString m_openingLabel;
    int m_openingView[3] = {0, 0, 0};
    int m_openingDepth = 0;
    double m_openingGain = 0;
    // Value-initialised, so all nine coefficients start at zero.
    camsettings::Matrix m_openingMatrix{};
    // Red, green and blue, in the field order of LevelPreset.
    int m_openingLevels[3] = {0, 0, 0};
    bool m_ready = false;
};

// The entry of each dialog for a camera window; true after OK.
bool RunCameraLabelDialog(CCameraAbstract& camera, CameraDialogHost& host, QWidget* parent);
bool RunOrientationDialog(CCameraAbstract& camera, CameraDialogHost& host, QWidget* parent);
bool RunDepthGainDialog(CCameraAbstract& camera, int cameraType, CameraDialogHost& host, QWidget* parent);
bool RunAdditionalSettingsDialog(CCameraAbstract& camera, int cameraType, CameraDialogHost& host, QWidget* parent);
