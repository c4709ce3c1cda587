#pragma once
// The camera program's save dialog for recordings: a file name and type, the frame range, a frame
// skip, splitting into files of a number of frames, and the size that makes. Its name check decides
// for picture sequences whether an earlier sequence of the same name goes (after asking) or a new
// one is confirmed.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSlider;
namespace fw {
class ValueLink;
}
class QSpinBox;

namespace kandro {

class CKandroView;

class CSaveVideoDlg : public QDialog {
    Q_OBJECT
public:
    // frameCount frames, the first kept one being frame 0 (earlier ones negative down to -first).
    CSaveVideoDlg(CKandroView* view, int frameCount, int first, QWidget* parent);

    QString path() const;
    void setPath(const QString& path);
    QString extension() const;  // of the chosen type, without the dot
    void selectType(const QString& extension);

    void OnSaveEntireRange();
    void OnSaveFrames();
    void OnFromChanged();
    void OnToChanged();
    void OnSkipChanged();
    void OnEstimateTyped();
    void OnTypeChange();
    // False when the name is accepted.
    bool OnFileNameOK();
    double EstimateSize() const;  // MB with two decimals, -1.0 when unknown

    QLineEdit* nameEdit() const { return m_name; }
    QSpinBox* fromBox() const { return m_from; }
    QSpinBox* toBox() const { return m_to; }
    QSpinBox* skipBox() const { return m_skip; }
    QCheckBox* skipEvery() const { return m_skipEvery; }
    QCheckBox* spanFiles() const { return m_span; }
    QSpinBox* framesPerFile() const { return m_perFile; }
    QSlider* slider() const { return m_slider; }
    QLineEdit* estimateEdit() const { return m_estimate; }

protected:
    void accept() override;

private:
    int rangeFrames() const;
    int step() const;
    double estimateMb(int type, long long frames) const;  // -1.0 when unknown
    void refitFramesPerFile(bool lowerOnly);
    void showEstimate();
    void updateControls();

    CKandroView* m_view;
    int m_count;
    int m_first;
    QLineEdit* m_name;
    QComboBox* m_type;
    QRadioButton* m_entire;
    QRadioButton* m_frames;
    QSpinBox* m_from;
    QSpinBox* m_to;
    QCheckBox* m_skipEvery;
    QSpinBox* m_skip;
    QCheckBox* m_span;
    QSpinBox* m_perFile;
    QSlider* m_slider;
    fw::ValueLink* m_perFileLink;
    QLineEdit* m_estimate;
};

}  // namespace kandro
