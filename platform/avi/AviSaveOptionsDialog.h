#pragma once
// The compression-options dialog of a save (AVISaveOptions): the compressor (uncompressed or one
// of our encoders), its quality, and, when the caller asks for them, the key-frame interval and a
// data rate.
#include "platform/avi/AviFile.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QSlider;
class QSpinBox;

namespace avi {

class AviSaveOptionsDialog : public QDialog {
    Q_OBJECT
public:
    AviSaveOptionsDialog(uint32_t flags, QWidget* parent = nullptr);

    void setOptions(const AVICOMPRESSOPTIONS& options);
    AVICOMPRESSOPTIONS options() const;

    // Encoders offered besides "Full Frames (Uncompressed)", in list order.
    static QList<FOURCC> availableCompressors();

private:
    void updateEnabled();

    QComboBox* m_compressor = nullptr;
    QSlider* m_quality = nullptr;
    QCheckBox* m_keyFrames = nullptr;
    QSpinBox* m_keyFrameEvery = nullptr;
    QCheckBox* m_dataRate = nullptr;
    QSpinBox* m_kilobytesPerSecond = nullptr;
};

} // namespace avi
