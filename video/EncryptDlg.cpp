/*
 * Asks for a pass phrase twice in masked edits and, when the two match, keeps it as cp1252 bytes
 * until takePassPhrase hands out its own copy and zeroes the member. A mismatch leaves the dialog
 * open. Cancel, OK with both edits empty, and the destructor blank the edits and zero any stored
 * bytes. Every temporary copy of the text is zeroed before it is dropped.
 */
#include "video/EncryptDlg.h"

#include "platform/framework/ControlMap.h"
#include "platform/framework/Prompt.h"
#include "platform/text/Cp1252.h"
#include "platform/widgets/OnScreen.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cstring>

void WipeText(QString& text)
{
    // data() gives the string a buffer of its own first; a copy shared elsewhere is its holder's.
    if (!text.isEmpty())
        explicit_bzero(text.data(), size_t(text.size()) * sizeof(QChar));
    text.clear();
}

void WipeBytes(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        explicit_bzero(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

CEncryptDlg::CEncryptDlg(QWidget* parent) : QDialog(parent), m_phrase(new QLineEdit), m_verify(new QLineEdit)
{
    setWindowTitle(QStringLiteral("Encrypt/Decrypt"));
    for (auto [edit, id] : {std::pair{m_phrase, int(IDC_PASS_PHRASE)}, std::pair{m_verify, int(IDC_VERIFY_PASS_PHRASE)}}) {
        edit->setObjectName(fw::ctrlName(id));
        // The 64-character cap matches the note shown under the form and the left(64) in accept.
        edit->setMaxLength(64);
        edit->setEchoMode(QLineEdit::Password);
    }
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Pass Phrase"), m_phrase);
    form->addRow(QStringLiteral("Verify Pass Phrase"), m_verify);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CEncryptDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CEncryptDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(
        new QLabel(QStringLiteral("NOTE: Pass phrases are CASE-SENSITIVE and limited to 64 characters.")));
    layout->addWidget(buttons);
    fw::keepOnScreen(this);
}

CEncryptDlg::~CEncryptDlg()
{
    wipeEdits();
    WipeBytes(m_passPhrase);
}

void CEncryptDlg::wipeEdits()
{
    for (QLineEdit* edit : {m_phrase, m_verify}) {
        // The edit's own buffer is overwritten with as many blanks before it is emptied.
        edit->setText(QString(edit->text().size(), QLatin1Char(' ')));
        edit->clear();
    }
}

QByteArray CEncryptDlg::takePassPhrase()
{
    QByteArray out = m_passPhrase;
    // detach gives the returned array its own buffer, so zeroing m_passPhrase next cannot blank
    // the caller's bytes.
    out.detach();
    WipeBytes(m_passPhrase);
    return out;
}

void CEncryptDlg::accept()
{
    QString phrase = m_phrase->text().left(64);
    QString verify = m_verify->text().left(64);
    // Two empty edits count as cancel; one empty edit against a filled one falls through to the
    // mismatch error.
    if (phrase.isEmpty() && verify.isEmpty()) {
        reject();
        return;
    }
    if (phrase != verify) {
        WipeText(phrase);
        WipeText(verify);
        fw::prompt().show(QStringLiteral("Pass phrases do not match!"), QStringLiteral("Error"),
                          fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
        return;
    }
    // Bytes from an earlier OK are zeroed before the new phrase replaces them.
    WipeBytes(m_passPhrase);
    m_passPhrase = cp1252::fromUnicode(phrase);
    WipeText(phrase);
    WipeText(verify);
    wipeEdits();
    QDialog::accept();
}

void CEncryptDlg::reject()
{
    wipeEdits();
    WipeBytes(m_passPhrase);
    QDialog::reject();
}
