#pragma once
// "Check for Updates" (dialog 1596): the program's own version. Asking the maker's server comes
// with the update service; until then the dialog says so.
#include <QDialog>

class QLabel;

class CCheckUpdatesDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 1596;
    static constexpr int IDC_CURRENT_VERSION = 1377;
    static constexpr int IDC_MESSAGE = 1381;

    explicit CCheckUpdatesDlg(QWidget* parent = nullptr);
    int DoModal() { return exec(); }
};
