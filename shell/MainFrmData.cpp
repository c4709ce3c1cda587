// The main frame's data commands: the stamping format settings and the integrated video. Both
// belong to the data page of the control panel; the frame holds them until that page is built.
#include "shell/MainFrm.h"

#include "platform/framework/CmdUI.h"
#include "shell/ResourceIds.h"
#include "video/FormatSettingsDlg.h"
#include "video/MeldVideo.h"
#include "video/MeldVideoDlg.h"

#include <QAction>
#include <QMenu>

CFormatSettingsDlg& CMainFrame::formatSettings()
{
    if (!m_formatSettings)
        m_formatSettings = std::make_unique<CFormatSettingsDlg>(this, this);
    return *m_formatSettings;
}

bool CMainFrame::scaleDataUsingUnits() const
{
    return const_cast<CMainFrame*>(this)->formatSettings().settings().exportScaled;
}

void CMainFrame::setScaleDataUsingUnits(bool on) { formatSettings().settings().exportScaled = on; }

CMeldVideo& CMainFrame::meldVideo()
{
    if (!m_meld)
        m_meld = std::make_unique<CMeldVideo>(this, formatSettings().settings());
    return *m_meld;
}

CMeldVideoDlg* CMainFrame::meldVideoDialog() const { return m_meldDlg.data(); }

void CMainFrame::registerDataCommands()
{
    addCommand(ids::ID_FORMAT_SETTINGS, QStringLiteral("&Format Settings..."));
    addCommand(ids::ID_STAMP_DATA, QStringLiteral("Stamp Data on Video Image"))
        ->setStatusTip(QStringLiteral("Integrate Data and Video"));

    onCommand(ids::ID_FORMAT_SETTINGS, [this] { formatSettings().DoModal(); });
    onCommand(ids::ID_STAMP_DATA, [this] {
        if (!m_meldDlg) {
            m_meldDlg = new CMeldVideoDlg(this, meldVideo(), formatSettings().settings(), this);
        }
        m_meldDlg->show();
        m_meldDlg->raise();
        m_meldDlg->activateWindow();
    });
    onUpdate(ids::ID_STAMP_DATA, [this](fw::CmdUI& ui) {
        const PlaybackViewLink* video = activePlaybackView();
        const ChannelDataLink* data = video ? video->channelData() : nullptr;
        ui.Enable(data && data->dataFrames() > 0);
    });
}

void CMainFrame::addDataCommandItems(QMenu* tools)
{
    tools->addSeparator();
    tools->addAction(commandAction(ids::ID_FORMAT_SETTINGS));
    tools->addAction(commandAction(ids::ID_STAMP_DATA));
}
