#include "shell/ProcessingDlg.h"

#include "platform/widgets/OnScreen.h"
#include "tavro/ui_dlg_168_processing.h"

#include <QCoreApplication>

CProcessingDlg::CProcessingDlg(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::ProcessingDlg>())
{
    m_ui->setupUi(this);
    connect(m_ui->c2, &QPushButton::clicked, this, &CProcessingDlg::reject);
    fw::keepOnScreen(this);
}

CProcessingDlg::~CProcessingDlg() = default;

void CProcessingDlg::Start()
{
    if (!m_caption.isEmpty())
        setWindowTitle(m_caption);
    if (!m_text.isEmpty())
        m_ui->c1014->setText(m_text);
    m_ui->c1013->setRange(m_rangeMin, m_rangeMax);
    m_ui->c1013->setValue(m_rangeMin);
    m_cancelled = false;
    m_hold.emplace(fw::BoxHold::Kind::Work);
    show();
}

void CProcessingDlg::End()
{
    hide();
    m_hold.reset();
}

bool CProcessingDlg::Step(int position)
{
    // The bar repaints only when the drawn length changes, so a step per frame stays cheap.
    m_ui->c1013->setValue(position);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // A cancel that came in outside a step (another loop, a prompt) still stops the saver.
    return !m_cancelled;
}

void CProcessingDlg::reject()
{
    m_cancelled = true;
    QDialog::reject();
}
