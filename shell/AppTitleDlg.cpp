#include "shell/AppTitleDlg.h"

#include "platform/widgets/OnScreen.h"
#include "shell/SystemConfigDlg.h"
#include "tavro/ui_dlg_159_apptitle.h"

CAppTitleDlg::CAppTitleDlg(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::AppTitleDlg>())
{
    m_ui->setupUi(this);
    // Longer names would be saved but never loaded back, so the edit stops where loading does.
    m_ui->c1064->setMaxLength(CSystemConfigDlg::MaxAppNameLength);
    fw::keepOnScreen(this);
}

CAppTitleDlg::~CAppTitleDlg() = default;

int CAppTitleDlg::DoModal()
{
    DoDataExchange(false);
    const int result = exec();
    if (result == QDialog::Accepted)
        DoDataExchange(true);
    return result;
}

void CAppTitleDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate)
        m_title = m_ui->c1064->text();
    else
        m_ui->c1064->setText(m_title);
}
