#include "shell/BusyDlg.h"

#include "platform/framework/ControlMap.h"
#include "platform/framework/TimerSet.h"
#include "platform/widgets/OnScreen.h"
#include "tavro/ui_dlg_154_busy.h"

#include <QDialog>
#include <QLabel>
#include <QSizePolicy>

CBusyDlg::CBusyDlg(QWidget* parent) : m_parent(parent) {}

CBusyDlg::~CBusyDlg()
{
    m_timers.reset();
    delete m_dlg.data();  // a parent may already have taken it down
}

void CBusyDlg::Create()
{
    auto* dlg = new QDialog(m_parent, Qt::Tool | Qt::WindowStaysOnTopHint);
    Ui::BusyDlg ui;
    ui.setupUi(dlg);
    // Blinking hides the label; keeping its room stops the dialog from jumping.
    QSizePolicy policy = ui.c1126->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    ui.c1126->setSizePolicy(policy);
    QPalette palette = ui.c1126->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    ui.c1126->setPalette(palette);
    m_dlg = dlg;
    fw::keepOnScreen(dlg);
    m_timers = std::make_unique<fw::TimerSet>(dlg, [this](int id) { OnTimer(id); });
}

void CBusyDlg::Show(const QString& text)
{
    if (!m_dlg)
        Create();
    m_timers->setTimer(IDT_BUSY, int(m_blinkPeriod * 1000));
    auto* label = fw::control<QLabel>(m_dlg, IDC_BUSY_TEXT);
    label->setText(text);
    // A Hide in the off half of a blink left the label hidden; the new text shows at once.
    m_blinkOn = true;
    label->setVisible(true);
    m_dlg->show();
    m_dlg->raise();
    m_dlg->repaint();
}

void CBusyDlg::Hide()
{
    if (!m_dlg)
        return;
    m_timers->killTimer(IDT_BUSY);
    fw::control<QLabel>(m_dlg, IDC_BUSY_TEXT)->clear();
    m_dlg->hide();
}

void CBusyDlg::OnTimer(int id)
{
    if (id != IDT_BUSY || !m_dlg)
        return;
    m_blinkOn = !m_blinkOn;
    fw::control<QLabel>(m_dlg, IDC_BUSY_TEXT)->setVisible(m_blinkOn);
}
