// The main frame as the subsystems see it: the active video, the options a video reads, the
// synchronised playback and the Play page.
#include "shell/MainFrm.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/Document.h"
#include "platform/framework/View.h"
#include "shell/ControlPanelBar.h"
#include "shell/ListPickDlg.h"
#include "shell/NumberInputDlg.h"
#include "shell/ProcessingDlg.h"
#include "core/TrackingMountLink.h"
#include "shell/SystemConfigDlg.h"
#include "shell/TextDescriptionDlg.h"
#include "shell/TavroApp.h"
#include "core/PanelDlg.h"
#include "platform/widgets/OnScreen.h"
#include "video/PlayPanel.h"

// Passes a default-constructed second argument to openPreparedDocument, so a plain open and a
// prepared open take one route.
fw::Document* CMainFrame::openNewDocument(int templateId)
{
    return openPreparedDocument(templateId, {});
}

PlaybackViewLink* CMainFrame::activePlaybackView() const
{
    // Null when no child frame is active; otherwise the result is whatever VideoOfView gives for
    // that frame's active view, which can itself be null.
    fw::ChildFrame* child = activeChildFrame();
    return child ? VideoOfView(child->activeView()) : nullptr;
}

// Four options are read from the system configuration as it stands. The similar-sequences choice
// is consumed: after one call loadSimilarSequences is false, so a second open in a row gets false
// unless the open dialog sets it again.
VideoOpenOptions CMainFrame::takeVideoOpenOptions()
{
    VideoOpenOptions o;
    o.missingAsRepeat = m_sysConfig->MissingAsRepeat();
    o.labelImageSequences = m_sysConfig->LabelImageSequences();
    o.autoLoadData = m_sysConfig->AutoLoadData();
    o.showColorFileAsBayer = m_sysConfig->ShowColorFileAsBayer();
    o.loadSimilarSequences = loadSimilarSequences;
    loadSimilarSequences = false;  // a one-shot choice of the open dialog
    return o;
}

VideoViewOptions CMainFrame::videoViewOptions() const
{
    // Changes no state, unlike takeVideoOpenOptions: the window size is the one last kept in
    // m_playerWindowSize, plus three display options from the configuration.
    VideoViewOptions o;
    o.playerWindowSize = m_playerWindowSize;
    o.autoEnableReticle = m_sysConfig->AutoEnableReticle();
    o.autoDisplayTextTiming = m_sysConfig->AutoDisplayTextTiming();
    o.autoDisplayTextTrigger = m_sysConfig->AutoDisplayTextTrigger();
    return o;
}

void CMainFrame::storePlayerWindowSize(QSize clientSize)
{
    // Kept in memory for videoViewOptions and also written out through SavePlayerWindowSize, so
    // both the current session and the stored setting hold the same size.
    m_playerWindowSize = clientSize;
    SavePlayerWindowSize(clientSize.width(), clientSize.height());
}

PlaybackViewLink* CMainFrame::syncedPeer(const PlaybackViewLink* view) const
{
    // Returns the first frame, in childFrames order, whose active view is a PlaybackViewLink other
    // than the given view and reports isSynced. With synced A, B and C and view == A, the result
    // is B if B's frame comes first. Whether the given view is synced is not checked.
    for (fw::ChildFrame* child : childFrames()) {
        auto* other = dynamic_cast<PlaybackViewLink*>(child->activeView());
        if (other && other != view && other->isSynced())
            return other;
    }
    return nullptr;
}

// The rate comes from the sync object, not from any single view.
double CMainFrame::syncedPlaybackRate() const { return m_sync->wantedRate(); }

PlayPanelLink* CMainFrame::playPanel() const { return m_sync->currentPlayPanel(); }

PlayPanelLink* CMainFrame::controlPanelPlayPage() const
{
    // A video opened at start would build the hidden page before the first frame is on screen, for
    // a state its first refresh takes from the active view anyway: it waits for the idle pass after
    // the first paint (onIdle).
    if (m_controlPanel && !m_painted && isVisible() && !isMinimized()
        && !m_controlPanel->pageBuilt(CControlPanelBar::PagePlay))
        return nullptr;
    // Past the wait above, each link must hold: a control panel, a Play page, a live window for
    // it, and a page that is a PlayPanelLink. If any one fails the result is null, so callers must
    // handle null.
    CPanelDlg* page = m_controlPanel ? m_controlPanel->page(CControlPanelBar::PagePlay) : nullptr;
    return page && page->windowExists() ? dynamic_cast<PlayPanelLink*>(page) : nullptr;
}

void CMainFrame::openDataGraph(PlaybackViewLink* view)
{
    // An application-supplied handler takes the view. Without one the user only gets an
    // information message and nothing opens.
    if (m_app && m_app->openDataGraph) {
        m_app->openDataGraph(view);
        return;
    }
    fw::prompt().show(QStringLiteral("Data graphs are not part of this program."), QStringLiteral("Tavro"),
                      fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Information);
}

std::optional<int> CMainFrame::askNumber(const QString& title, const QString& prompt, int minimum, int maximum,
                                         int value)
{
    // Modal number entry: cancelling gives nullopt, and accepting gives the dialog's value. Range
    // handling is left to CNumberInputDlg through SetUp.
    CNumberInputDlg dlg(this);
    dlg.SetUp(title, prompt, minimum, maximum, value);
    if (dlg.DoModal() != QDialog::Accepted)
        return std::nullopt;
    return dlg.GetValue();
}

std::optional<int> CMainFrame::askChoice(const QString& title, const QString& prompt, const QStringList& items,
                                         int selected)
{
    // Same pattern for a list pick: nullopt on cancel, otherwise the dialog's Selection().
    CListPickDlg dlg(this);
    if (dlg.Run(title, prompt, items, selected) != QDialog::Accepted)
        return std::nullopt;
    return dlg.Selection();
}

std::optional<QString> CMainFrame::askDescription(const QString& text)
{
    // Returns the edited text on accept and nullopt on cancel. Callers can therefore tell a text
    // the user emptied from a cancelled edit.
    CTextDescriptionDlg dlg(this);
    dlg.SetText(text);
    if (dlg.DoModal() != QDialog::Accepted)
        return std::nullopt;
    return dlg.Text();
}

void CMainFrame::setSystemOption(SystemOption option, int value)
{
    // Maps the generic option onto the configuration setters. Integer options take value as is;
    // boolean ones treat any non-zero value as true, so 2 sets true. Only the VideoViewValue case
    // calls Save here.
    switch (option) {
    case SystemOption::UnfilteredImages:
        m_sysConfig->SetUnfilteredImages(value);
        break;
    case SystemOption::ExportToExcel:
        m_sysConfig->SetExportToExcel(value);
        break;
    case SystemOption::VideoViewValue:
        // Not stored itself; the other options are saved with it.
        m_sysConfig->SetVideoViewValue(value);
        m_sysConfig->Save();
        break;
    case SystemOption::AutoLoadData: m_sysConfig->SetAutoLoadData(value != 0); break;
    case SystemOption::PromptBeforeClose: m_sysConfig->SetPromptBeforeClose(value != 0); break;
    case SystemOption::PromptBeforeOverwritingMemory:
        m_sysConfig->SetPromptBeforeOverwritingMemory(value != 0);
        break;
    case SystemOption::ReduceLiveFlicker: m_sysConfig->SetReduceLiveFlicker(value != 0); break;
    case SystemOption::ShowColorCameraAsBayer: m_sysConfig->SetShowColorCameraAsBayer(value != 0); break;
    }
}

int CMainFrame::systemOption(SystemOption option) const
{
    // Booleans come back as 0 or 1. A value outside the listed cases falls through to 0.
    switch (option) {
    case SystemOption::UnfilteredImages: return m_sysConfig->UnfilteredImages();
    case SystemOption::ExportToExcel: return m_sysConfig->ExportToExcel();
    case SystemOption::VideoViewValue: return m_sysConfig->VideoViewValue();
    case SystemOption::AutoLoadData: return m_sysConfig->AutoLoadData();
    case SystemOption::PromptBeforeClose: return m_sysConfig->PromptBeforeClose();
    case SystemOption::PromptBeforeOverwritingMemory:
        // Closing the program or every window asked about the recordings already.
        return !m_shuttingDown && !m_lossAsked && m_sysConfig->PromptBeforeOverwritingMemory();
    case SystemOption::ReduceLiveFlicker: return m_sysConfig->ReduceLiveFlicker();
    case SystemOption::ShowColorCameraAsBayer: return m_sysConfig->ShowColorCameraAsBayer();
    }
    return 0;
}

// Plain pass-throughs to the system configuration.
bool CMainFrame::promptBeforeOverwrite() const { return m_sysConfig->PromptBeforeOverwrite(); }

bool CMainFrame::ShowExcelRequiredMessage() { return m_sysConfig->ShowExcelRequiredMessage(); }

QStringList CMainFrame::openWindowPaths() const
{
    QStringList paths;
    // Frames without a view or document are skipped, and so are documents with an empty path. A
    // path is also skipped when it is already listed, so two windows on one file give one entry.
    for (fw::ChildFrame* child : childFrames()) {
        fw::View* view = child->activeView();
        fw::Document* doc = view ? view->document() : nullptr;
        if (doc && !doc->pathName().isEmpty() && !paths.contains(doc->pathName()))
            paths << doc->pathName();
    }
    return paths;
}

bool CMainFrame::beginProcessing(const QString& caption, const QString& text)
{
    // Refuses with false while the dialog is already visible, so a second job does not take over a
    // running one. The dialog is made once and reused. Its range is always 0 to 100, matching the
    // percent the save callback passes.
    if (m_processing && m_processing->isVisible())
        return false;
    if (!m_processing)
        m_processing = std::make_unique<CProcessingDlg>(this);
    m_processing->SetCaption(caption);
    m_processing->SetText(text);
    m_processing->SetRange(0, 100);
    m_processing->Start();
    return true;
}

quint32 CMainFrame::AviSaveProgressCallback(int percent)
{
    // Returns 0 to go on, or this fixed code when Step returns false. With no dialog it always
    // returns 0, so the save continues without progress shown.
    constexpr quint32 userAbort = 0x800440C6;
    if (!m_processing)
        return 0;
    return m_processing->Step(percent) ? 0 : userAbort;
}

void CMainFrame::endProcessing()
{
    // Does nothing when no dialog was ever made.
    if (m_processing)
        m_processing->End();
}

bool CMainFrame::checkDiskSpace(qint64 neededKB, const QString& path, bool showMessage)
{
    // Returns false when there is no application object.
    return m_app ? m_app->CheckDiskSpace(neededKB, path, showMessage) : false;
}

fw::Document* CMainFrame::openDocumentFile(const QString& path)
{
    // Returns null when there is no application object.
    return m_app ? m_app->OpenDocumentFile(path) : nullptr;
}

void CMainFrame::addRecentFile(const QString& path)
{
    // Adding to the list loads nothing, so "AutoLoad Data" needs no switching off around it.
    if (m_app)
        m_app->recentFiles().add(path);
}

QWidget* CMainFrame::trackingMountDialog() const
{
    // Made lazily on first request. The flag is set before the factory runs, so a factory that
    // yields nothing is not called again on later requests. The method is const, hence the
    // const_cast for the factory argument.
    if (!m_trackingMountMade && m_app && m_app->trackingMountFactory) {
        m_trackingMountMade = true;
        m_trackingMount = m_app->trackingMountFactory(const_cast<CMainFrame*>(this));
    }
    return m_trackingMount.data();
}

bool CMainFrame::toggleImageSettings(QWidget* view)
{
    // Same lazy, once-only creation as the tracking mount dialog.
    if (!m_imageSettingsMade && m_app && m_app->imageSettingsFactory) {
        m_imageSettingsMade = true;
        m_imageSettings = m_app->imageSettingsFactory(this);
    }
    if (!m_imageSettings)
        return false;
    // A toggle. A visible window is hidden and the result is false. Otherwise the window is placed
    // 20 by 20 pixels inside the view's top-left corner (global coordinates), raised, kept on
    // screen, and the result is true. The return says whether the window is now shown.
    if (m_imageSettings->isVisible()) {
        m_imageSettings->hide();
        return false;
    }
    if (view)
        m_imageSettings->move(view->mapToGlobal(QPoint(20, 20)));
    m_imageSettings->show();
    m_imageSettings->raise();
    fw::keepOnScreen(m_imageSettings);
    return true;
}

TrackingMountLink* CMainFrame::trackingMount() const
{
    // Null both when there is no dialog and when the dialog is not a TrackingMountLink.
    return dynamic_cast<TrackingMountLink*>(trackingMountDialog());
}

void CMainFrame::postTimeSyncMessage(int message)
{
    // Queued, not called directly: OnTimeSyncMessage runs later from the frame's event loop, after
    // the poster has returned.
    QMetaObject::invokeMethod(this, [this, message] { OnTimeSyncMessage(message); }, Qt::QueuedConnection);
}
