#pragma once
// "Change Application Title" (dialog 159): one edit (1064) for the new name. It starts empty and
// does not show the current name.
#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class AppTitleDlg;
}

class CAppTitleDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAppTitleDlg(QWidget* parent = nullptr);
    ~CAppTitleDlg() override;

    // Runs the dialog modally; on OK Title() holds the edit's text. QDialog::Accepted or Rejected.
    int DoModal();

    QString Title() const { return m_title; }
    void SetTitle(const QString& title) { m_title = title; }

private:
    void DoDataExchange(bool saveAndValidate);

    std::unique_ptr<Ui::AppTitleDlg> m_ui;
    QString m_title;
};
