#pragma once
// "Data Acquisition Settings" as a page of the control panel (dialog 1571): the channel settings'
// controls and the samples fields, held hidden beside the pages. It has no handlers of its own:
// the settings are edited in the dialog of the Acquisition Settings command.
#include <QDialog>

class CDaqSettingsPage : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 1571;
    enum : int { IDC_SAMPLES_PER_FRAME = 1108, IDC_SAMPLES_PER_SECOND = 1106, IDC_MAX_SAMPLES = 1107 };

    explicit CDaqSettingsPage(QWidget* parent = nullptr);
};
