#pragma once
// "Select Active Area": the sensor as a scaled preview with the live picture in the active area,
// an outline with five drag handles, the X, Y, W and H fields with their step lists, Move and Jump
// grids, spin buttons, Accept, Cancel, Reset and Refresh. Every change goes to the camera at once;
// Cancel sends the region found at opening back.
#include "camera/dialogs/ActiveAreaModel.h"

#include <QDialog>
#include <QImage>

#include <array>
#include <vector>

class CameraDialogHost;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class CActiveAreaPreview;

class CActiveAreaDlg : public QDialog {
    Q_OBJECT
public:
    CActiveAreaDlg(CCameraAbstract& camera, int cameraType, CameraDialogHost& host, QWidget* parent = nullptr);
    ~CActiveAreaDlg() override;

    ActiveAreaModel& model() { return m_model; }
    QWidget* preview() const;
    QLineEdit* field(int i) const { return m_fields[size_t(i)]; }        // X, Y, W, H
    QComboBox* stepList(int i) const { return m_steps[size_t(i)]; }      // X, Y, W, H
    QToolButton* moveButton(int i) const { return m_move[size_t(i)]; }  // up-left .. down-right
    QPushButton* moveApplyButton() const { return m_moveApply; }
    QPushButton* jumpButton(int i) const { return m_jump[size_t(i)]; }  // top-left .. lower-right
    QToolButton* spinButton(int field, bool up) const { return m_spin[size_t(field * 2 + (up ? 0 : 1))]; }
    QPushButton* resetButton() const { return m_reset; }
    QPushButton* refreshButton() const { return m_refresh; }
    QLabel* sensorLabel() const { return m_sensorText; }
    const QImage& previewImage() const { return m_picture; }
    double scale() const { return m_scale; }

    void RefreshPreview();
    void loadFields();

    void accept() override;
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int fieldValue(int i) const;
    int step(int i) const;
    void applied(bool ok);

    CCameraAbstract& m_camera;
    int m_type;
    ActiveAreaModel m_model;
    CActiveAreaPreview* m_preview = nullptr;
    std::array<QLineEdit*, 4> m_fields{};
    std::array<QComboBox*, 4> m_steps{};
    std::array<QToolButton*, 8> m_move{};
    std::array<QPushButton*, 9> m_jump{};
    std::array<QToolButton*, 8> m_spin{};
    QPushButton* m_moveApply = nullptr;
    QPushButton* m_reset = nullptr;
    QPushButton* m_refresh = nullptr;
    QLabel* m_sensorText = nullptr;
    QImage m_picture;
    std::vector<uint8_t> m_frame;
    double m_scale = 1.0;
    bool m_batch = false;

    friend class CActiveAreaPreview;
};

// Runs the dialog for a camera; true after Accept.
bool RunActiveAreaDialog(CCameraAbstract& camera, int cameraType, CameraDialogHost& host, QWidget* parent);
