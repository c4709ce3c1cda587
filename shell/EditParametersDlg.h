#pragma once
// The recorded parameters of a video as the user may correct them: record rate, shutter time and
// zero frame. Values go in before the dialog runs and are read back after OK; after Cancel they
// are the values given. OK refuses a rate or shutter not above zero and stays open: a video that
// never recorded its shutter (0) gets one only when the user types it, never one made up here.
#include <QDialog>

class QSpinBox;

class CEditParametersDlg : public QDialog {
    Q_OBJECT
public:
    // The shutter is kept in microseconds; the largest one still fits in nanoseconds as an int.
    static constexpr int kMaxShutterUs = 2147483;
    static constexpr int kMaxRate = 1000000;

    explicit CEditParametersDlg(QWidget* parent = nullptr);

    void SetParameters(int rateFps, int shutterUs, int zeroFrame);
    void GetParameters(int& rateFps, int& shutterUs, int& zeroFrame) const;

    // Fills the fields, then modal; QDialog::Accepted or Rejected.
    int DoModal();

    QSpinBox* rateEdit() const { return m_rate; }
    QSpinBox* shutterEdit() const { return m_shutter; }
    QSpinBox* zeroFrameEdit() const { return m_zeroFrame; }

    void accept() override;
    void reject() override;

private:
    int m_givenRate = 0, m_givenShutter = 0, m_givenZero = 0;
    QSpinBox* m_rate;
    QSpinBox* m_shutter;
    QSpinBox* m_zeroFrame;
};
