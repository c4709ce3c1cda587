#pragma once
// "About Tavro": version, support text, and the mail and web links (plain text when the system
// options disable web links).
#include <QDialog>

class CSystemConfigDlg;

class CMainAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CMainAboutDlg(QWidget* parent, const CSystemConfigDlg* options);

    static constexpr const char* kVersionText = "Player 2.2.1.1";
};
