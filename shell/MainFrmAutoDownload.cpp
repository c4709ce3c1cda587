// The main frame's part of the automatic download: the mode, the options it holds off while the
// mode is on, and the panel shown in place of the control panel's pages.
#include "shell/MainFrm.h"

#include "shell/ControlPanelBar.h"
#include "shell/SystemConfigDlg.h"
#include "shell/TavroApp.h"

#include <QMdiArea>

void CMainFrame::UpdateAutoDownloadPanel()
{
    if (!m_autoDownloadMode) {
        if (m_startPanel) {
            // The panel may be the caller (its Exit button): it goes once its handler returns.
            m_startPanel->hide();
            m_startPanel->deleteLater();
        }
        m_startPanel = nullptr;
        return;
    }
    if (m_startPanel || !m_app || !m_app->autoDownloadPanelFactory)
        return;
    m_startPanel = m_app->autoDownloadPanelFactory(this, m_app->productionAnalysis());
    if (!m_startPanel)
        return;
    m_startPanel->adjustSize();
    // Centred in the client area, its size kept.
    const QRect client = mdiArea() ? QRect(mdiArea()->mapTo(this, QPoint(0, 0)), mdiArea()->size()) : rect();
    m_startPanel->move(mapToGlobal(client.center()) - QPoint(m_startPanel->width() / 2, m_startPanel->height() / 2));
    m_startPanel->show();
}

void CMainFrame::setAutoDownloadMode(bool on)
{
    if (on == m_autoDownloadMode)
        return;
    m_autoDownloadMode = on;
    if (on) {
        m_recordOptions.liveDataHeld = m_recordOptions.liveDataOption;
        m_sysConfig->HoldPromptBeforeOverwritingMemory(true);
        m_recordOptions.liveDataOption = 0;
    } else {
        m_autoDownloadOptions.engaged = false;
        m_sysConfig->HoldPromptBeforeOverwritingMemory(false);
        m_recordOptions.liveDataOption = m_recordOptions.liveDataHeld.value_or(m_recordOptions.liveDataOption);
        m_recordOptions.liveDataHeld.reset();
    }
    UpdateAutoDownloadPanel();
    if (m_controlPanel) {
        if (on)
            m_controlPanel->ShowPage(CControlPanelBar::SW_HIDE, -1);
        else
            m_controlPanel->SelectTab(1);
    }
}

bool CMainFrame::autoDownloadPageCurrent() const
{
    return m_controlPanel && m_controlPanel->currentPageIndex() == CControlPanelBar::PageAutoDownload;
}
