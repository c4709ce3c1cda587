// The main frame's data commands: the stamping format settings and the integrated video. Both
// belong to the data page of the control panel; the frame holds them until that page is built.
#include "shell/MainFrm.h"

#include "emulators/daq/Daq.h"
#include "externaldata/acquisition/AcquisitionSettings.h"
#include "externaldata/acquisition/DataAcquisitionSettingsDlg.h"
#include "externaldata/acquisition/StandAloneDataDlg.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"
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

daq::Driver& CMainFrame::daqDriver()
{
    if (!m_daqDriver) {
        const fw::Settings s = fw::Settings::tavro();
        namespace k = fw::keys::Acquisition;
        m_daqDriver = daq::openDriver(daq::chosenBackend(s.readString(k::Group, k::Backend, QString())));
    }
    return *m_daqDriver;
}

AcquisitionSettings& CMainFrame::acquisitionSettings()
{
    if (!m_acquisition) {
        m_acquisition = std::make_unique<AcquisitionSettings>();
        const fw::Settings stored = fw::Settings::tavro();
        // Without a board the table is still there to edit, at its defaults and what is stored.
        if (!DetectDaqHardware(*m_acquisition, daqDriver(), stored))
            m_acquisition->AllocateChannelTables(stored);
        takeAcquisitionChannels();
    }
    return *m_acquisition;
}

int CMainFrame::acquisitionMaxSampleRate()
{
    return acquisitionSettings().UpdateMaxChannelRate();
}

void CMainFrame::takeAcquisitionChannels()
{
    const AcquisitionSettings& a = *m_acquisition;
    for (int c = 0; c < int(m_channelOn.size()); ++c)
        setAcquisitionChannelOn(c, c < a.tableSize() && a.channelOn[size_t(c)] == 1);
}

void CMainFrame::OnAcquisitionSettings()
{
    if (!recordOptions().useTavro) {
        fw::prompt().message(QStringLiteral("Data acquisition is not currently enabled. Enable from Record Options."),
                             QStringLiteral("Tavro"));
        return;
    }
    CDataAcquisitionSettingsDlg dlg(acquisitionSettings(), formatSettings().settings(), this);
    dlg.exec();
    takeAcquisitionChannels();
}

CStandAloneDataDlg* CMainFrame::standAloneDataWindow()
{
    if (!m_standAlone) {
        AcquisitionSettings& a = acquisitionSettings();
        daq::Board* board = nullptr;
        try {
            board = &daqDriver().board(a.deviceIndex + 1);
        } catch (const daq::DeviceError&) {
            fw::prompt().message(QString::fromLatin1(kNoDaqHardwareText));
            return nullptr;
        }
        m_standAlone = new CStandAloneDataDlg(this, *board, a, &formatSettings().settings(), this);
    }
    return m_standAlone;
}

void CMainFrame::registerDataCommands()
{
    addCommand(ids::ID_FORMAT_SETTINGS, QStringLiteral("&Format Settings..."));
    addCommand(ids::ID_STAMP_DATA, QStringLiteral("Stamp Data on Video Image"))
        ->setStatusTip(QStringLiteral("Integrate Data and Video"));

    addCommand(ids::ID_ACQUISITION_SETTINGS, QStringLiteral("&Acquisition Settings..."));
    addCommand(ids::ID_SHOW_ACQUISITION_WINDOWS, QStringLiteral("Data Acquisition &Window"));

    onCommand(ids::ID_FORMAT_SETTINGS, [this] { formatSettings().DoModal(); });
    onCommand(ids::ID_ACQUISITION_SETTINGS, [this] { OnAcquisitionSettings(); });
    onCommand(ids::ID_SHOW_ACQUISITION_WINDOWS, [this] {
        if (CStandAloneDataDlg* w = standAloneDataWindow()) {
            w->show();
            w->raise();
        }
    });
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
    tools->addAction(commandAction(ids::ID_ACQUISITION_SETTINGS));
    tools->addAction(commandAction(ids::ID_SHOW_ACQUISITION_WINDOWS));
    tools->addAction(commandAction(ids::ID_STAMP_DATA));
}
