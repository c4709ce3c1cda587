#pragma once
// The "XY Position" pixel read-out: position, displayed, raw and scaled value under the reticle,
// fed by the main frame's status-pane update while the window exists.
#include <QDialog>

class QLabel;

namespace statuspanes {
struct ReticleReadout;
}

class CXYPositionDlg : public QDialog {
    Q_OBJECT
public:
    explicit CXYPositionDlg(QWidget* parent = nullptr);

    // Blank when both are negative.
    void SetPosition(int x, int y);
    // One value when b and c are negative, else three; a negative value is blank.
    void SetDisplayedValue(int a, int b, int c);
    void SetRawValue(int a, int b, int c);
    void SetScaledValue(double v);
    void SetScaledRgb(double r, double g, double b);
    void ClearScaled();
    // Shown followed by ":".
    void SetScaledLabel(const QString& text);

    // One read-out as the status-pane update makes it.
    void Show(const statuspanes::ReticleReadout& readout);

    QString positionText() const;
    QString displayedText() const;
    QString rawText() const;
    QString scaledText() const;
    QString scaledLabelText() const;

private:
    QLabel* m_position;
    QLabel* m_displayed;
    QLabel* m_raw;
    QLabel* m_scaledLabel;
    QLabel* m_scaled;
};
