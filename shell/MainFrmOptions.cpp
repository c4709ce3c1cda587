// Options switched straight from the main menu: each command changes one system or record option,
// stores its group at once, and its item's check mark follows the option.
#include "shell/MainFrm.h"
#include "core/RecordPageLink.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/Prompt.h"
#include "shell/ResourceIds.h"
#include "shell/SystemConfigDlg.h"
#include "video/ChildFrm.h"

#include <QMenu>

namespace {

// One row per system-configuration menu toggle, with getter and setter member pointers on
// CSystemConfigDlg. checkedWhenOff inverts the check mark. The overwrite item sets it, so that
// item is checked while PromptBeforeOverwrite returns false.
struct SystemToggle {
    int id;
    const char* text;
    bool (CSystemConfigDlg::*get)() const;
    void (CSystemConfigDlg::*set)(bool);
    bool checkedWhenOff;
};

// Row order is both the registration order and the item order in the System Configuration submenu.
const SystemToggle kSystemToggles[] = {
    {ids::ID_OPT_OVERWRITE_FILES, "Automatically overwrite existing files", &CSystemConfigDlg::PromptBeforeOverwrite,
     &CSystemConfigDlg::SetPromptBeforeOverwrite, true},
    {ids::ID_OPT_AUTOLOAD_DATA, "Auto-load data when loading video", &CSystemConfigDlg::AutoLoadData,
     &CSystemConfigDlg::SetAutoLoadData, false},
    {ids::ID_OPT_PROMPT_PLAYBACK_CLOSE, "Prompt before closing camera playback views",
     &CSystemConfigDlg::PromptBeforeOverwritingMemory, &CSystemConfigDlg::SetPromptBeforeOverwritingMemory, false},
    {ids::ID_OPT_UPDATE_GPS, "Automatically update GPS information", &CSystemConfigDlg::AutoUpdateGpsInfo,
     &CSystemConfigDlg::SetAutoUpdateGpsInfo, false},
    {ids::ID_OPT_DISABLE_WEB_LINKS, "Disable web hyperlinks from logos", &CSystemConfigDlg::DisableWebLinks,
     &CSystemConfigDlg::SetDisableWebLinks, false},
    {ids::ID_OPT_REDUCE_FLICKER, "Reduce flicker in live and playback views", &CSystemConfigDlg::ReduceLiveFlicker,
     &CSystemConfigDlg::SetReduceLiveFlicker, false},
    {ids::ID_OPT_LABEL_SEQUENCES, "Automatically display filenames for image sequences",
     &CSystemConfigDlg::LabelImageSequences, &CSystemConfigDlg::SetLabelImageSequences, false},
    {ids::ID_OPT_AUTO_RETICLE, "Automatically Enable &Reticle", &CSystemConfigDlg::AutoEnableReticle,
     &CSystemConfigDlg::SetAutoEnableReticle, false},
    {ids::ID_OPT_OVERHEAT, "Enable overheat protection", &CSystemConfigDlg::EnableOverheat,
     &CSystemConfigDlg::SetEnableOverheat, false},
    {ids::ID_OPT_SHOW_PLAYBAR, "Show play controls under video window", &CSystemConfigDlg::ShowPlaybar,
     &CSystemConfigDlg::SetShowPlaybar, false},
    {ids::ID_OPT_ADVANCED_ANALYSIS, "&Use Advanced Analysis", &CSystemConfigDlg::AdvancedAnalysis,
     &CSystemConfigDlg::SetAdvancedAnalysis, false},
};

// Position is the stored value: the item at index i sets ExportToExcel to i and is checked when it
// equals i. The loop below assumes exactly three rows.
const std::pair<int, const char*> kExportFormats[] = {
    {ids::ID_EXPORT_TO_TEXT, "Export To &Text"},
    {ids::ID_EXPORT_TO_EXCEL, "Export To &Excel"},
    {ids::ID_EXPORT_TO_TEMPLATE, "Export To Excel &Template"},
};

// option addresses an int field of CRecordOptions. refusedWithCameras marks the options that
// cannot change while any camera view is open.
struct RecordToggle {
    int id;
    const char* text;
    int CRecordOptions::*option;
    bool refusedWithCameras;
};

const RecordToggle kRecordToggles[] = {
    {ids::ID_REC_LIVE_DATA, "Live data graphing while recording", &CRecordOptions::liveDataOption, true},
    {ids::ID_REC_LIVE_VIDEO, "Live video while recording", &CRecordOptions::liveVideoOption, true},
    {ids::ID_REC_SYNC_PLAYBACK, "Automatically synchronize playback views", &CRecordOptions::syncPlayback, false},
};

// Index i pairs with modeSetters[i] below, so the two orders must stay aligned.
const std::pair<int, const char*> kModes[] = {
    {ids::ID_MODE_VIDEO_ONLY, "Record Video Only"},
    {ids::ID_MODE_VIDEO_AND_DATA, "Record Video and Data"},
    {ids::ID_MODE_NO_TIME_SYNC, "No Time Sync."},
    {ids::ID_MODE_TIME_SYNC, "GPS/IRIG Time Sync."},
};

int Inverted(int value)
{
    // Any non-zero flag, such as 2 or -1, becomes 0, and 0 becomes 1.
    return value == 0 ? 1 : 0;
}

} // namespace

void CMainFrame::registerOptionCommands()
{
    for (const SystemToggle& t : kSystemToggles) {
        // The row is captured by value in each lambda, and the member pointers inside it stay
        // valid for the program's life.
        addCommand(t.id, QString::fromUtf8(t.text))->setCheckable(true);
        onCommand(t.id, [this, t] {
            CSystemConfigDlg& config = *m_sysConfig;
            (config.*t.set)(!(config.*t.get)());
            if (t.id == ids::ID_OPT_SHOW_PLAYBAR)
                ApplyPlaybarToWindows();
            if (t.id == ids::ID_OPT_UPDATE_GPS)
                configurationClosed();
            if (t.id == ids::ID_OPT_ADVANCED_ANALYSIS)
                fw::prompt().show(QStringLiteral("You must close and restart the application for this setting to take "
                                                 "effect."),
                                  QString(), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::None);
        });
        onUpdate(t.id, [this, t](fw::CmdUI& ui) {
            // The memory prompt held off by the automatic download shows off and stays so.
            ui.Enable(!(m_autoDownloadMode && t.id == ids::ID_OPT_PROMPT_PLAYBACK_CLOSE));
            // Example: for the overwrite row (checkedWhenOff true), a getter result of false
            // differs from true, so the check is 1.
            ui.SetCheck((*m_sysConfig.*t.get)() != t.checkedWhenOff ? 1 : 0);
        });
    }
    for (int value = 0; value < 3; ++value) {
        const auto& [id, text] = kExportFormats[value];
        addCommand(id, QString::fromUtf8(text))->setCheckable(true);
        // value is both the index into kExportFormats and the export setting written.
        onCommand(id, [this, value] { m_sysConfig->SetExportToExcel(value); });
        onUpdate(id, [this, value](fw::CmdUI& ui) {
            ui.Enable(true);
            ui.SetCheck(m_sysConfig->ExportToExcel() == value ? 1 : 0);
        });
    }

    // Record options: the recording settings of open cameras are fixed while they are open.
    auto refusedWithCameras = [this] {
        // Blocks only while at least one camera view is open, and then tells the user why. With
        // none open it returns false without a message.
        if (CountCameraViews() == 0)
            return false;
        fw::prompt().show(QStringLiteral("You must close all live camera windows before changing Record Options."),
                          QString(), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::None);
        return true;
    };
    // Every record option change writes all recording settings, with m_defaultViewZoom passed
    // along.
    auto save = [this] { m_recordOptions.SaveRecordingSettings(m_defaultViewZoom); };
    for (const RecordToggle& t : kRecordToggles) {
        addCommand(t.id, QString::fromUtf8(t.text))->setCheckable(true);
        onCommand(t.id, [this, t, refusedWithCameras, save] {
            // Only rows flagged refusedWithCameras consult the camera check; sync playback changes
            // freely.
            if (t.refusedWithCameras && refusedWithCameras())
                return;
            m_recordOptions.*t.option = Inverted(m_recordOptions.*t.option);
            save();
        });
        onUpdate(t.id, [this, t](fw::CmdUI& ui) {
            // Live graphing held off by the automatic download shows off and cannot be turned on.
            ui.Enable(!(m_autoDownloadMode && t.option == &CRecordOptions::liveDataOption));
            // Any non-zero stored value shows as checked.
            ui.SetCheck(m_recordOptions.*t.option != 0 ? 1 : 0);
        });
    }
    addCommand(ids::ID_REC_SET_ALL_CAMERAS, QStringLiteral("Apply settings to all cameras simultaneously"))
        ->setCheckable(true);
    // Has its own handler because switching it on needs the open cameras to match in type.
    onCommand(ids::ID_REC_SET_ALL_CAMERAS, [this] { OnToggleSetAllCameras(); });
    onUpdate(ids::ID_REC_SET_ALL_CAMERAS, [this](fw::CmdUI& ui) {
        ui.Enable(true);
        ui.SetCheck(m_recordOptions.setAllCameras != 0 ? 1 : 0);
    });

    // The modes: set from the record options dialog; their items only show the choice is there.
    const std::function<void()> modeSetters[] = {
        [this] { SetDataRecording(false); }, [this] { SetDataRecording(true); },
        [this] { SetTimeSync(false); },      [this] { SetTimeSync(true); },
    };
    for (int i = 0; i < 4; ++i) {
        const auto& [id, text] = kModes[i];
        addCommand(id, QString::fromUtf8(text));
        // The setter is copied into each lambda, so the local modeSetters array ending after
        // registration does not matter.
        onCommand(id, [refusedWithCameras, set = modeSetters[i]] {
            if (!refusedWithCameras())
                set();
        });
        onUpdate(id, [](fw::CmdUI& ui) {
            ui.Enable(false);
            ui.SetCheck(0);
        });
    }
    addCommand(ids::ID_TOGGLE_DATA_RECORDING, QString());
    onCommand(ids::ID_TOGGLE_DATA_RECORDING, [this, refusedWithCameras] {
        if (!refusedWithCameras())
            SetDataRecording(m_recordOptions.useTavro == 0);
    });
    onUpdate(ids::ID_TOGGLE_DATA_RECORDING, [this](fw::CmdUI& ui) { ui.SetCheck(m_recordOptions.useTavro != 0 ? 1 : 0); });
    addCommand(ids::ID_TOGGLE_TIME_SYNC, QString());
    onCommand(ids::ID_TOGGLE_TIME_SYNC, [this, refusedWithCameras] {
        if (!refusedWithCameras())
            SetTimeSync(m_recordOptions.useGpsIrig == 0);
    });
    onUpdate(ids::ID_TOGGLE_TIME_SYNC, [this](fw::CmdUI& ui) { ui.SetCheck(m_recordOptions.useGpsIrig != 0 ? 1 : 0); });

    addCommand(ids::ID_SYNCHRONIZED_DATA, QStringLiteral("Synchronized Data..."));
    onCommand(ids::ID_SYNCHRONIZED_DATA, [this] {
        // Only warns when data acquisition is off; when it is on this command does nothing.
        if (m_recordOptions.useTavro == 0)
            fw::prompt().show(QStringLiteral("Data acquisition is not currently enabled. Enable from Record Options."),
                              QStringLiteral("Tavro"), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::None);
    });
    onUpdate(ids::ID_SYNCHRONIZED_DATA, [](fw::CmdUI& ui) { ui.Enable(true); });
}

QMenu* CMainFrame::createOptionsMenu()
{
    // Built from the same tables, so items follow table order. The frame owns the menus, and each
    // menu and submenu is handed to watchMenu.
    auto* options = new QMenu(QStringLiteral("&Options"), this);
    QMenu* system = options->addMenu(QStringLiteral("&System Configuration"));
    for (const SystemToggle& t : kSystemToggles)
        system->addAction(commandAction(t.id));
    QMenu* record = options->addMenu(QStringLiteral("&Record Options"));
    for (const RecordToggle& t : kRecordToggles)
        record->addAction(commandAction(t.id));
    record->addAction(commandAction(ids::ID_REC_SET_ALL_CAMERAS));
    QMenu* exports = options->addMenu(QStringLiteral("&Export Settings"));
    for (const auto& [id, text] : kExportFormats)
        exports->addAction(commandAction(id));
    QMenu* mode = options->addMenu(QStringLiteral("&Mode"));
    for (const auto& [id, text] : kModes)
        mode->addAction(commandAction(id));
    mode->addSeparator();
    mode->addAction(commandAction(ids::ID_SYNCHRONIZED_DATA));
    for (QMenu* menu : {options, system, record, exports, mode})
        watchMenu(menu);
    return options;
}

void CMainFrame::SetDataRecording(bool on)
{
    // Data recording and time sync exclude each other. Switching data on clears useGpsIrig and
    // firstSlave; switching off touches nothing else. Example: useGpsIrig 1, then
    // SetDataRecording(true), gives useTavro 1, useGpsIrig 0, firstSlave 0.
    m_recordOptions.useTavro = on ? 1 : 0;
    if (on) {
        m_recordOptions.useGpsIrig = 0;
        m_recordOptions.firstSlave = 0;
    }
    m_recordOptions.SaveRecordingSettings(m_defaultViewZoom);
    // The record page's acquisition controls are rebuilt only when recording is now on and the
    // page exists.
    if (m_recordOptions.useTavro == 1 && m_recordPage)
        m_recordPage->ReinitDaqControls();
}

void CMainFrame::SetTimeSync(bool on)
{
    // Mirror of SetDataRecording, but no record page controls are rebuilt.
    m_recordOptions.useGpsIrig = on ? 1 : 0;
    if (on) {
        m_recordOptions.useTavro = 0;
        m_recordOptions.firstSlave = 0;
    }
    m_recordOptions.SaveRecordingSettings(m_defaultViewZoom);
}

void CMainFrame::OnToggleSetAllCameras()
{
    // Only switching on is checked. Positions 1 to n-1 are compared with the camera at position 0,
    // skipping empty positions. With no camera at position 0, or fewer than two cameras, the loop
    // never warns and the option turns on.
    if (m_recordOptions.setAllCameras == 0) {
        const int n = CountCameraViews();
        const CameraViewLink* master = GetCameraViewByPosition(0);
        for (int position = 1; master && position < n; ++position) {
            const CameraViewLink* camera = GetCameraViewByPosition(position);
            if (camera && camera->cameraType() != master->cameraType()) {
                fw::prompt().show(QStringLiteral("Cameras of different types have been opened.\nCannot enable "
                                                 "simultaneous setting of all cameras."),
                                  QStringLiteral("Tavro"), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
                return;
            }
        }
    }
    m_recordOptions.setAllCameras = Inverted(m_recordOptions.setAllCameras);
    m_recordOptions.SaveRecordingSettings(m_defaultViewZoom);
}

void CMainFrame::ApplyPlaybarToWindows()
{
    const bool show = m_sysConfig->ShowPlaybar();
    // Only frames that are CChildFrame get the play bar setting; other child frames are left as
    // they are.
    for (fw::ChildFrame* f : childFrames())
        if (auto* video = qobject_cast<CChildFrame*>(f))
            video->ShowPlayBar(show);
}
