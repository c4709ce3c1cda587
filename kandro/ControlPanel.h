#pragma once
// The control panel docked beside the view: the connected camera, its rate, resolution, shutter
// and trigger position, the auto-download settings, the Engage, Trigger and player buttons, and
// the camera state as a coloured, blinking status text. It owns no camera: every change goes to
// the view.
#include <QDockWidget>
#include <QLabel>
#include <QTimer>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kandro {

class CKandroView;

// A text whose colour can blink between two phases.
class CColorCtrl : public QLabel {
    Q_OBJECT
public:
    explicit CColorCtrl(QWidget* parent = nullptr);
    void SetTextColor(const QColor& colour);
    void SetTextBlinkColors(const QColor& phase0, const QColor& phase1);
    void StartBlink(int periodMs);
    void StopBlink();
    bool blinking() const { return m_timer.isActive(); }
    int period() const { return m_timer.interval(); }
    QColor currentColor() const;

private:
    void apply();
    QTimer m_timer;
    int m_phase = 0;
    QColor m_steady = Qt::black;
    QColor m_phases[2] = {Qt::black, Qt::black};
};

class CControlPanel : public QDockWidget {
    Q_OBJECT
public:
    explicit CControlPanel(QWidget* parent);

    void FillCameraLists(CKandroView* view);
    void FillResolutionList(CKandroView* view);
    void FillShutterList(CKandroView* view);
    void ApplyRecordRate(CKandroView* view);
    void ApplyResolution(CKandroView* view);
    void ApplyShutter(CKandroView* view);
    void ApplyTriggerPosition(CKandroView* view);
    void ApplySaveType(CKandroView* view);
    void SetDestinationFolder(const QString& folder);
    void SetFilePrefix(const QString& prefix);
    QString GetFilePrefix() const;
    QString GetDestinationFolder() const;
    void SetSaveType(int index);
    void SetSaveRange(int mode, int start, int end);
    void GetSaveRange(int* mode, int* start, int* end) const;
    void SetAddress(const QString& ip);
    void UpdateState(bool connected, bool engaged, bool triggered, bool saving);
    void SetCollapsedText(bool collapsed);

    CColorCtrl* status() const { return m_status; }
    QComboBox* rateBox() const { return m_rate; }
    QComboBox* sizeBox() const { return m_size; }
    QComboBox* shutterBox() const { return m_shutter; }
    QComboBox* triggerBox() const { return m_trigger; }
    QComboBox* typeBox() const { return m_type; }
    QLineEdit* modelEdit() const { return m_model; }
    QLineEdit* folderEdit() const { return m_folder; }
    QLineEdit* prefixEdit() const { return m_prefix; }
    QLineEdit* addressEdit() const { return m_address; }
    QLineEdit* startEdit() const { return m_start; }
    QLineEdit* endEdit() const { return m_end; }
    QRadioButton* rangeRadio() const { return m_rangeRadio; }
    QRadioButton* allRadio() const { return m_allRadio; }
    QPushButton* button(int id) const;

    // The shutter list's entry for an exposure at a rate.
    static QString ShutterText(long long ns, int rate);
    // The resolution list's entry for the camera's image size (the sensor window).
    static QString ResolutionEntryFor(int width, int height);

signals:
    void command(int id);
    // A list's selection changed (the list's control id).
    void selectionChanged(int id);
    // The prefix or range left its box: the view takes it.
    void autoDownloadEdited();
    // The status text changed to text.
    void statusShown(const QString& text);

private:
    static int ShutterStep(int rate) { return rate % 10 ? 5 : 10; }

    QLineEdit* m_address;
    QLineEdit* m_model;
    QComboBox* m_rate;
    QComboBox* m_size;
    QComboBox* m_shutter;
    QComboBox* m_trigger;
    QLineEdit* m_folder;
    QLineEdit* m_prefix;
    QComboBox* m_type;
    QRadioButton* m_allRadio;
    QRadioButton* m_rangeRadio;
    QLineEdit* m_start;
    QLineEdit* m_end;
    CColorCtrl* m_status;
    QMap<int, QPushButton*> m_buttons;
    int m_rangeMode = 0, m_rangeStart = -1, m_rangeEnd = -1;
};

}  // namespace kandro
