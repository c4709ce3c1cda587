#pragma once
// The pass-phrase dialog for reading old enciphered videos: the phrase and its repetition, at most
// 64 characters each, compared exactly (case counts). The texts are wiped as the dialog lets go of
// them; the caller wipes the bytes it takes.
#include <QByteArray>
#include <QDialog>

class QLineEdit;

class CEncryptDlg : public QDialog {
public:
    enum { IDC_PASS_PHRASE = 1230, IDC_VERIFY_PASS_PHRASE = 1231 };

    explicit CEncryptDlg(QWidget* parent = nullptr);
    ~CEncryptDlg() override;

    int DoModal() { return exec(); }
    // After OK: the pass phrase as the bytes it was keyed from (Windows-1252), handed over once;
    // the dialog keeps no copy.
    QByteArray takePassPhrase();

    // OK: both empty ends as cancelled; equal texts end with OK; else "Pass phrases do not match!".
    void accept() override;
    void reject() override;

private:
    void wipeEdits();

    QLineEdit* m_phrase;
    QLineEdit* m_verify;
    QByteArray m_passPhrase;
};

// Overwrites the characters or bytes with zeros, then empties the string.
void WipeText(QString& text);
void WipeBytes(QByteArray& bytes);
