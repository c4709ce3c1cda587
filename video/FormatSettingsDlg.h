#pragma once
// "Format Settings" (dialog 162): the stamping label, factor, offset and units of each switched-on
// data channel, the stamp font and "Scale Data when Exporting". It holds the program's one set of
// these settings, read from the user's settings when it is made; "Set As Default" stores them,
// "Done" and "Update" keep the edits in memory only.
#include "video/StampingSettings.h"

#include <QDialog>

#include <memory>
#include <vector>

class CColorListCtrl;
class FrameLink;
class QLineEdit;
class Ui_dlg_162;

class CFormatSettingsDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 162;
    enum ControlId {
        IDC_LIST = 1122,
        IDC_UPDATE = 1123,
        IDC_CHANNEL = 1124,
        IDC_LABEL = 2221,
        IDC_FACTOR = 2081,
        IDC_OFFSET = 2101,
        IDC_UNITS = 2240,
        IDC_FONT = 1018,  // .. 1020
        IDC_EXPORT_SCALED = 1141,
        IDC_SET_DEFAULT = 1061,
    };
    static constexpr const char* kNotANumberText = "Please enter a number.";

    // frame: whose data-acquisition settings say which channels are listed.
    explicit CFormatSettingsDlg(FrameLink* frame, QWidget* parent = nullptr);
    ~CFormatSettingsDlg() override;

    StampingSettings& settings() { return m_settings; }
    const StampingSettings& settings() const { return m_settings; }

    void LoadSettings();
    void SaveSettings() const;

    // Runs the dialog modally over the settings held.
    int DoModal();
    int currentChannel() const { return m_current; }
    // The channel of each list row.
    const std::vector<int>& rowChannels() const { return m_rows; }
    CColorListCtrl* list() const;

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The edits into the current channel and the dialog's choices; false (said) for a factor or
    // offset that is no number.
    bool takeValues();
    void showChannel();
    void fillList();
    void onRowChanged(int row);
    QLineEdit* edit(int id) const;

    std::unique_ptr<Ui_dlg_162> m_ui;
    FrameLink* m_frame;
    StampingSettings m_settings;
    std::vector<int> m_rows;
    int m_current = 0;
    bool m_filling = false;
};
