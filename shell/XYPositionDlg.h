#pragma once
// The "XY Position" pixel read-out: position, displayed, raw and scaled value under the reticle,
// fed by the main frame's status-pane update while the window exists. Its two buttons, enabled
// while a scaled value shows, open the active video's "Scaled Settings" and "Time History".
#include <QDialog>

class FrameLink;
class QLabel;
class QPushButton;

namespace statuspanes {
struct ReticleReadout;
}

class CXYPositionDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 280;
    // frame: whose active window the buttons act on; may be none.
    explicit CXYPositionDlg(FrameLink* frame, QWidget* parent = nullptr);

    // Blank when both are negative.
    void SetPosition(int x, int y);
    // a negative: blank; b not negative: three values ("... RGB:"), else a alone.
    void SetDisplayedValue(int a, int b, int c);
    void SetRawValue(int a, int b, int c);
    void SetScaledValue(double v);
    void SetScaledRgb(double r, double g, double b);
    void ClearScaled();
    // Shown followed by ":".
    void SetScaledLabel(const QString& text);

    // One read-out as the status-pane update makes it.
    void Show(const statuspanes::ReticleReadout& readout);

    // The two buttons act on the frame's active view, which must be a video.
    void OnScaledSettings();
    void OnTimeHistory();

    QString positionText() const;
    QString displayedText() const;
    QString rawText() const;
    QString scaledText() const;
    QString scaledLabelText() const;

private:
    FrameLink* m_frame;
    QLabel *m_x, *m_y, *m_position;
    QLabel *m_displayedLabel, *m_displayed;
    QLabel *m_rawLabel, *m_raw;
    QLabel *m_scaledLabel, *m_scaled;
    QPushButton *m_settings, *m_history;
};
