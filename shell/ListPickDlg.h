#pragma once
// Pick one string (dialog 242): a prompt line and a drop-down list. The recording commands use it
// with numbers formatted as text. An optional callback hears every selection change the user
// makes, with the list itself, so a caller can show what the choice means while it is made.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QComboBox;
namespace Ui {
class ListPickDlg;
}

class CListPickDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDC_PROMPT = 1009;
    static constexpr int IDC_LIST = 1375;
    using SelChangeCallback = std::function<void(QComboBox*)>;

    explicit CListPickDlg(QWidget* parent = nullptr);
    ~CListPickDlg() override;

    // Runs the dialog modally over items with initialSelection chosen (a negative one chooses the
    // first). A callback that is given replaces the one kept from an earlier run. Answers
    // QDialog::Accepted or Rejected; on OK Selection() is the chosen index.
    int Run(const QString& title, const QString& prompt, const QStringList& items,
            int initialSelection, SelChangeCallback callback = {});

    int Selection() const { return m_selection; }
    QString Prompt() const { return m_prompt; }

    // Fills the controls from the members (what Run does before the dialog runs).
    void Start();
    // OK: reads the controls back, then closes.
    void accept() override;

private:
    void DoDataExchange(bool saveAndValidate);

    std::unique_ptr<Ui::ListPickDlg> m_ui;
    QString m_title;
    QString m_prompt;
    QStringList m_items;
    int m_selection = 0;
    SelChangeCallback m_onSelChange;
    bool m_filling = false;  // the list is being filled from code, not chosen by the user
};
