#pragma once
// "About Tavro": version, support text, and the mail and web links (plain text when the system
// options disable web links).
#include <QDialog>

class CSystemConfigDlg;

class CMainAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CMainAboutDlg(QWidget* parent, const CSystemConfigDlg* options);

    // "Player " and the program's version.
    static QString versionText();
};
