#pragma once
// "Data Acquisition Settings" (dialog 1539): the board's analog-input channels with the label,
// factor, offset, units and plot colour each channel is shown with, the connector hardware and
// the cable adapter. It edits both tables in place and keeps the pairing rule of differential
// inputs: channel c in DIFF takes channel c + 8 of its bank of sixteen as its negative input.
#include <QDialog>

#include <functional>
#include <optional>

class CAcquisitionSettingsDlg;
class StampingSettings;
class QCheckBox;
class QColor;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class CDataAcquisitionSettingsDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 1539;
    enum : int {
        IDC_CONNECTOR = 1157, IDC_ADAPTER = 1185, IDC_CHANNEL = 1065, IDC_ON = 2001, IDC_MODE = 2021,
        IDC_LOWER = 1076, IDC_UPPER = 1075, IDC_FACTOR = 2081, IDC_OFFSET = 2101, IDC_LABEL = 2221,
        IDC_UNITS = 2240, IDC_STATUS = 1158, IDC_SWATCH = 1151, IDC_CHANGE = 1150, IDC_LIST = 1130,
        IDC_SET_DEFAULT = 1036, IDC_UPDATE = 1131, IDC_OK = 1, IDC_CANCEL = 2,
    };
    static constexpr const char* kLimitText = "Please enter a number between -10.0 and 10.0.";

    CDataAcquisitionSettingsDlg(CAcquisitionSettingsDlg& acquisition, StampingSettings& format, QWidget* parent = nullptr);

    static bool isUpperBank(int channel) { return channel % 16 >= 8; }
    int currentChannel() const { return m_current; }
    // Makes channel the current one (as choosing it in the channel combo).
    void selectChannel(int channel);
    // The channel numbers the channel combo offers.
    QList<int> offeredChannels() const;
    // Controls into the tables; false (said) for a limit outside -10 .. 10.
    bool storeControls();
    void RefreshChannelList();

    QTreeWidget* list() const { return m_list; }
    void accept() override;

private:
    void showChannel();
    void fillChannelCombo();
    void onOnOrMode();
    void onConnector(int index);
    void setDefault();

    CAcquisitionSettingsDlg& m_acq;
    StampingSettings& m_format;
    int m_current = 0;
    int m_connector = 0;
    bool m_filling = false;
    QComboBox* m_connectorCombo;
    QCheckBox* m_adapter;
    QComboBox* m_channel;
    QCheckBox* m_on;
    QComboBox* m_mode;
    QLineEdit *m_lower, *m_upper, *m_factor, *m_offset, *m_label, *m_units;
    QLabel* m_status;
    QLabel* m_swatch;
    QPushButton* m_change;
    QTreeWidget* m_list;
};
