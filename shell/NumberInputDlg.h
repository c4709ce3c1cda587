#pragma once
// Number prompt (dialog 1555): a caption, a prompt line, a slide and an edit that follow each
// other. The slide stays within [minimum, maximum] while the user types; OK checks what the edit
// says and keeps the dialog open with a message when it is no whole number of the range.
#include <QDialog>
#include <QString>
#include <memory>
#include <optional>

namespace fw {
class ValueLink;
}
namespace Ui {
class NumberInputDlg;
}

class CNumberInputDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDC_PROMPT = 1014;
    static constexpr int IDC_VALUE = 1069;
    static constexpr int IDC_SLIDE = 1310;

    explicit CNumberInputDlg(QWidget* parent = nullptr);
    ~CNumberInputDlg() override;

    // Stores all five; a value outside [minimum, maximum] starts halfway between them.
    void SetUp(const QString& title, const QString& prompt, int minimum, int maximum, int value);
    void SetValue(int value) { m_value = value; }
    int GetValue() const { return m_value; }
    int Minimum() const { return m_min; }
    int Maximum() const { return m_max; }

    // Start, then modal; QDialog::Accepted or Rejected. The value is read afterwards.
    int DoModal();
    // Fills the controls from the members (what DoModal does before it runs the dialog).
    void Start();

    // OK: closes only with a value inside the range.
    void accept() override;

private:
    // The edit's whole number, in 64 bits so that a long one still counts as above the maximum.
    std::optional<qlonglong> TypedNumber() const;

    std::unique_ptr<Ui::NumberInputDlg> m_ui;
    int m_value = 0;
    int m_min = 0;
    int m_max = 1000;
    QString m_title = QStringLiteral("This is the Title");
    QString m_prompt = QStringLiteral("What is the number?");
    fw::ValueLink* m_link;
};
