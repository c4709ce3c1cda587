#pragma once
// "DAQ Control" (dialog 287): the samples-per-frame values the board's sample clocks can make at
// the active camera's frame rate, the one chosen handed to the camera, and the data rate it
// gives. Closing it switches recording with data off, once no camera is open.
#include <QDialog>

#include <memory>

class FrameLink;
class QComboBox;
class QLineEdit;

// The owner's side: the value for the active camera, and whether any camera window is open.
class DaqControlOwner {
public:
    virtual ~DaqControlOwner() = default;
    virtual void samplesPerFrameChosen(int samplesPerFrame) = 0;
    virtual bool camerasOpen() const = 0;
};

class CDaqControlDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 287;
    enum : int { IDC_DATA = 1224, IDC_SAMPLES = 1214, IDC_SETUP = 1110, IDC_RATE = 1106, IDC_CLOSE = 2 };

    CDaqControlDlg(FrameLink* frame, std::unique_ptr<DaqControlOwner> owner, QWidget* parent = nullptr);
    ~CDaqControlDlg() override;

    // Rebuilds the choices when the frame rate or the top rate changed, then selects the largest
    // choice not above the request (kept within 1 .. maxRate / frameRate).
    void UpdateSamplesPerFrame(int requested, int frameRate, int maxRate, bool tenMegahertz);
    void ApplySamplesPerFrame();
    void SetDataRate(int samplesPerFrame, int frameRate);
    int samplesPerFrame() const;

    QComboBox* combo() const { return m_combo; }
    QLineEdit* rateEdit() const { return m_rate; }

    void reject() override;

private:
    FrameLink* m_frame;
    std::unique_ptr<DaqControlOwner> m_owner;
    QComboBox* m_combo;
    QLineEdit* m_rate;
    float m_lastFrameRate = -1.0f;
    int m_lastMaxRate = -1;
    int m_frameRate = 0;
};
