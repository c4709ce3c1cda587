/*
 * Loads the kept comment into the one-line edit with its modified flag cleared, then runs the
 * dialog; accept copies the edit back only when the user changed it.
 */
#include "shell/TextDescriptionDlg.h"

#include "platform/widgets/OnScreen.h"
#include "tavro/ui_dlg_278_textdescription.h"

CTextDescriptionDlg::CTextDescriptionDlg(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TextDescriptionDlg>())
{
    m_ui->setupUi(this);
    m_ui->c1003->setMaxLength(MaxChars);
    fw::keepOnScreen(this);
}

CTextDescriptionDlg::~CTextDescriptionDlg() = default;

int CTextDescriptionDlg::DoModal()
{
    Start();
    return exec();
}

void CTextDescriptionDlg::Start()
{
    m_ui->c1003->setText(m_text);
    // Cleared after setText, so accept can tell an untouched long comment from a real edit.
    m_ui->c1003->setModified(false);
}

void CTextDescriptionDlg::accept()
{
    if (m_ui->c1003->isModified())
        m_text = m_ui->c1003->text();
    QDialog::accept();
}
