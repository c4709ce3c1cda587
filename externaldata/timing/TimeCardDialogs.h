#pragma once
// The timing card's modal dialogs: Settings, GPS Configuration, Set Initial Position and the Date
// and Time Adjustment. Receiver reads and sets run on the controller's card worker, so a silent
// receiver leaves the dialog open and answering; their fields fill when the answer comes.
#include <QDate>
#include <QDialog>
#include <QTime>

class CTimeCardController;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;

class CTimeCardSettingsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CTimeCardSettingsDlg(QWidget* parent = nullptr);
    void SetController(CTimeCardController* controller) { m_controller = controller; }
    // 0 without a controller, showing nothing.
    int DoModal();

    // Fills the fields from the card, as on opening.
    void OnInitDialog();
    // Sends the seven settings in order and closes; nothing when a field is out of range.
    void OnOK();
    void OnBoardReset();
    void OnReceiverReset();

    QButtonGroup* dstGroup() const { return m_dst; }
    QButtonGroup* generatorGroup() const { return m_generator; }
    QButtonGroup* localTimeGroup() const { return m_localTime; }
    QButtonGroup* utcGroup() const { return m_utc; }
    QButtonGroup* yearGroup() const { return m_year; }
    QLineEdit* localOffsetEdit() const { return m_localOffset; }
    QLineEdit* generatorOffsetEdit() const { return m_generatorOffset; }
    QLineEdit* delayEdit() const { return m_delay; }
    QCheckBox* localHalfHourBox() const { return m_localHalf; }
    QCheckBox* generatorHalfHourBox() const { return m_generatorHalf; }

private:
    CTimeCardController* m_controller = nullptr;
    QButtonGroup *m_dst, *m_generator, *m_localTime, *m_utc, *m_year;
    QLineEdit *m_localOffset, *m_generatorOffset, *m_delay;
    QCheckBox *m_localHalf, *m_generatorHalf;
};

class CSetPositionDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSetPositionDlg(QWidget* parent = nullptr);
    int DoModal();
    float latitude = 0, longitude = 0, altitude = 0;

    QLineEdit* latitudeEdit() const { return m_lat; }
    QLineEdit* longitudeEdit() const { return m_lon; }
    QLineEdit* altitudeEdit() const { return m_alt; }
    void accept() override;

private:
    QLineEdit *m_lat, *m_lon, *m_alt;
};

class CGpsConfigDlg : public QDialog {
    Q_OBJECT
public:
    CGpsConfigDlg(CTimeCardController* controller, QWidget* parent = nullptr);
    // Asks the receiver for its parameters and fix mode; the fields fill when it answers.
    void OnInitDialog();
    void OnSetFixMode();
    void OnSetOperPar();
    void OnSetPosition();

    // Fills the fields from a fix mode byte.
    void showFixMode(int byte);
    // True once both receiver reads have come back (answered or not).
    bool receiverRead() const { return m_pending == 0; }

    QLineEdit *elevationEdit, *pdopMaskEdit, *pdopSwitchEdit, *signalLevelEdit, *satellitesEdit;
    QButtonGroup *dynamicsGroup, *fixModeGroup;
    QCheckBox* staticAfterTracking;
    QPushButton *setFixModeButton, *setOperParButton;
    // What the dialog is waiting for, or that the receiver did not answer; empty otherwise.
    QLabel* receiverNote;

private:
    bool readFloats(float& elevation, float& mask, float& pdopSwitch, float& level);
    // The fields a read fills can be edited and sent only once its answer is in, so nothing the
    // receiver never said is sent and a late answer meets no edit.
    void enableOperatingParameters(bool on);
    void enableFixMode(bool on);
    void readDone();
    CTimeCardController* m_controller;
    int m_firstDynamics = -1;
    int m_pending = 0;
    bool m_fixModeFailed = false;
};

class CDateTimeAdjustDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDateTimeAdjustDlg(QWidget* parent = nullptr);
    void SetDateTime(const QDate& date, const QTime& time);
    void SetYearOnly(bool yearOnly);
    int DoModal();
    void accept() override;

    QDate date() const { return m_date; }
    QTime time() const { return m_time; }
    QDateEdit* datePicker() const { return m_datePicker; }
    QTimeEdit* timePicker() const { return m_timePicker; }
    QLabel* yearOnlyNote() const { return m_note; }

private:
    void onDateChanged(const QDate& picked);
    QDate m_date;
    QTime m_time;
    bool m_yearOnly = false;
    QDateEdit* m_datePicker;
    QTimeEdit* m_timePicker;
    QLabel* m_note;
};
