#pragma once
// "Text Description" (dialog 278): edits a video's free-text comment, at most 128 characters.
// A comment read from a file may be longer (or hold line breaks the one-line edit cannot show);
// OK without an edit gives it back untouched instead of cut short.
#include <QDialog>
#include <QString>
#include <memory>

namespace Ui {
class TextDescriptionDlg;
}

class CTextDescriptionDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDC_TEXT = 1003;
    static constexpr int MaxChars = 128;

    explicit CTextDescriptionDlg(QWidget* parent = nullptr);
    ~CTextDescriptionDlg() override;

    QString Text() const { return m_text; }
    void SetText(const QString& text) { m_text = text; }

    // Modal; on OK Text() holds the edited text. QDialog::Accepted or Rejected.
    int DoModal();
    // Puts the text into the edit (what DoModal does before the dialog runs).
    void Start();
    void accept() override;

private:
    std::unique_ptr<Ui::TextDescriptionDlg> m_ui;
    QString m_text;
};
