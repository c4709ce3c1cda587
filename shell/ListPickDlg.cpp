/*
 * Fills a combo box from a string list with one entry chosen, runs it modally and reads the chosen
 * index back on OK. m_filling keeps the callback from hearing the changes that Start and
 * DoDataExchange make from code.
 */
#include "shell/ListPickDlg.h"

#include "platform/widgets/OnScreen.h"
#include "tavro/ui_dlg_242_listpick.h"

#include <QComboBox>

CListPickDlg::CListPickDlg(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::ListPickDlg>())
{
    m_ui->setupUi(this);
    connect(m_ui->c1375, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling && m_onSelChange)
            m_onSelChange(m_ui->c1375);
    });
    fw::keepOnScreen(this);
}

CListPickDlg::~CListPickDlg() = default;

int CListPickDlg::Run(const QString& title, const QString& prompt, const QStringList& items,
                      int initialSelection, SelChangeCallback callback)
{
    m_title = title;
    m_prompt = prompt;
    m_items = items;
    // A negative initial choice becomes 0; one past the end leaves nothing chosen.
    m_selection = initialSelection < 0 ? 0 : initialSelection;
    if (callback)
        m_onSelChange = std::move(callback);
    Start();
    return exec();
}

void CListPickDlg::Start()
{
    setWindowTitle(m_title);
    m_filling = true;
    m_ui->c1375->clear();
    m_ui->c1375->addItems(m_items);
    m_filling = false;
    DoDataExchange(false);
}

void CListPickDlg::accept()
{
    DoDataExchange(true);
    QDialog::accept();
}

void CListPickDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_prompt = m_ui->c1009->text();
        // currentIndex is -1 when nothing is chosen, so Selection() can answer -1 after OK.
        m_selection = m_ui->c1375->currentIndex();
    } else {
        m_ui->c1009->setText(m_prompt);
        m_filling = true;
        m_ui->c1375->setCurrentIndex(m_selection);  // past the end: nothing chosen
        m_filling = false;
    }
}
