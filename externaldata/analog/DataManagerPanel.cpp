/*
 * Runs the Data Manager page: it builds a graph group, four export/import buttons, an
 * integrated-video group and a captionless trigger button, and connects each button to its handler
 * by the object name derived from its id. Every handler reaches the active video and its channel
 * data through the frame, and does nothing when there is none. The graph combo mirrors the data's
 * list of graph windows: RemoveClosedGraphs rebuilds it only when something differs from the last
 * fill, and handlers that change the list set m_listed to null to force the rebuild. The meld
 * handlers need setMeldVideo to have been called first, and they propose a destination before
 * choosing or building.
 */
#include "externaldata/analog/DataManagerPanel.h"

#include "platform/widgets/FileDialogs.h"
#include "externaldata/analog/ChannelData.h"
#include "externaldata/analog/DataDisplayDlg.h"
#include "externaldata/analog/DataGraphs.h"
#include "externaldata/analog/DataSheet.h"
#include "externaldata/analog/LongWork.h"
#include "externaldata/analog/TextDataFile.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/Prompt.h"
#include "platform/text/Cp1252.h"
#include "core/FrameLink.h"
#include "core/PathHelpers.h"
#include "core/PlaybackLinks.h"
#include "video/MeldVideo.h"
#include "video/MeldVideoDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Shown by both export handlers when there is no active data or it holds no scans.
const QString kNoDataText = QStringLiteral("No data associated with this video.");

} // namespace

QString ChooseDataFile(const QString& title, const QString& filter, bool save, const QString& start)
{
    // QApplication::activeWindow() is null when no window of the application is active; the dialog
    // then has no parent.
    QWidget* parent = QApplication::activeWindow();
    if (!save)
        return QFileDialog::getOpenFileName(parent, title, start, filter);
    // A name typed without its extension is the .au2 file, the one read back beside its video.
    return ChooseSavePath(parent, title, QStringLiteral("au2"), filter, start);
}

// m_frame may be null; every handler reaches it only through activeData or an explicit check.
CDataManagerPanel::CDataManagerPanel(FrameLink* frame,
                                     std::function<QString(const QString& title, const QString& filter, bool save, const QString& start)> chooseFile,
                                     std::function<QString(const QString& start)> chooseMeldFile, QWidget* parent)
    : CPanelDlg(IDD, parent), chooseFile(std::move(chooseFile)), chooseMeldFile(std::move(chooseMeldFile)), m_frame(frame)
{
}

// Builds only its own template and answers false for any other id. The connect loop at the end
// finds each button by the object name the lambda gives it, so the action table and the buttons
// created above must use the same ids.
bool CDataManagerPanel::buildPage(int templateId)
{
    if (templateId != IDD)
        return false;
    auto* grid = new QGridLayout(this);
    // Naming the button with fw::ctrlName(id) is what lets findChild in the loop below locate it.
    auto button = [this](int id, const char* text) {
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(fw::ctrlName(id));
        return b;
    };
    auto* graphs = new QGroupBox(QStringLiteral("Graphs"), this);
    auto* g = new QGridLayout(graphs);
    m_graphs = new QComboBox(graphs);
    m_graphs->setObjectName(fw::ctrlName(IDC_GRAPHS));
    g->addWidget(button(IDC_NEW_GRAPH, "New Graph"), 0, 0);
    g->addWidget(m_graphs, 1, 0, 1, 2);
    g->addWidget(button(IDC_ACTIVATE, "Activate"), 2, 0);
    g->addWidget(button(IDC_REMOVE, "Remove"), 2, 1);
    grid->addWidget(graphs, 0, 0, 1, 2);
    grid->addWidget(button(IDC_EXPORT_SHEET, "Export to Spreadsheet"), 1, 0);
    grid->addWidget(button(IDC_IMPORT_SHEET, "Import from Spreadsheet"), 1, 1);
    grid->addWidget(button(IDC_EXPORT_TEXT, "Export Data To File"), 2, 0);
    grid->addWidget(button(IDC_IMPORT_TEXT, "Import Data from File"), 2, 1);
    auto* meld = new QGroupBox(QStringLiteral("Integrated Video"), this);
    auto* m = new QGridLayout(meld);
    m_meldFile = new QLineEdit(meld);
    m_meldFile->setObjectName(fw::ctrlName(IDC_MELD_FILE));
    m_meldFile->setReadOnly(true);
    m->addWidget(m_meldFile, 0, 0, 1, 2);
    m->addWidget(button(IDC_SELECT, "Select..."), 1, 0);
    m->addWidget(button(IDC_MELD, "Meld"), 1, 1);
    grid->addWidget(meld, 3, 0, 1, 2);
    grid->addWidget(button(IDC_TRIGGER, ""), 4, 0);
    const std::pair<int, void (CDataManagerPanel::*)()> actions[] = {
        {IDC_NEW_GRAPH, &CDataManagerPanel::OnNewGraph},           {IDC_ACTIVATE, &CDataManagerPanel::OnActivate},
        {IDC_REMOVE, &CDataManagerPanel::OnRemove},                {IDC_EXPORT_SHEET, &CDataManagerPanel::OnExportSpreadsheet},
        {IDC_IMPORT_SHEET, &CDataManagerPanel::OnImportSpreadsheet}, {IDC_EXPORT_TEXT, &CDataManagerPanel::OnExportText},
        {IDC_IMPORT_TEXT, &CDataManagerPanel::OnImportText},     {IDC_SELECT, &CDataManagerPanel::OnSelect},
        {IDC_MELD, &CDataManagerPanel::OnMeld},                    {IDC_TRIGGER, &CDataManagerPanel::OnTrigger},
    };
    for (const auto& [id, action] : actions)
        connect(findChild<QPushButton*>(fw::ctrlName(id)), &QPushButton::clicked, this, action);
    return true;
}

// Does nothing when there is no frame or no active camera window.
void CDataManagerPanel::OnTrigger()
{
    if (CameraViewLink* camera = m_frame ? m_frame->activeCameraView() : nullptr)
        camera->OnTriggerActivated();
}

// The video is reported even when its data is not a CChannelData, so a caller such as OnImportText
// can use the video with no data. The result is null when there is no frame, no active playback
// view, or data of another type.
CChannelData* CDataManagerPanel::activeData(PlaybackViewLink** video) const
{
    PlaybackViewLink* v = m_frame ? m_frame->activePlaybackView() : nullptr;
    if (video)
        *video = v;
    return v ? dynamic_cast<CChannelData*>(v->channelData()) : nullptr;
}

// Graphs that are not CDataDisplayDlg are left out of the combo, so m_entries holds only the
// listed ones, in combo order.
void CDataManagerPanel::RemoveClosedGraphs()
{
    // Graph windows leave their data's list as they close: the combo follows that list.
    const CChannelData* data = activeData();
    const size_t count = data ? data->graphs().size() : 0;
    // Skips the rebuild only when the data pointer, its graph count and the combo's item count all
    // match the last fill. Example: two graphs were listed and one window closes, so the count
    // drops to 1 and the combo is refilled.
    if (data == m_listed && count == m_listedCount && m_graphs->count() == int(count))
        return;
    m_listed = data;
    m_listedCount = count;
    m_graphs->clear();
    m_entries.clear();
    if (data)
        for (DataGraph* graph : data->graphs())
            if (auto* dlg = dynamic_cast<CDataDisplayDlg*>(graph)) {
                m_graphs->addItem(dlg->title());
                m_entries.emplace_back(dlg);
            }
    // Selects the first entry, or none (-1) when the list is empty.
    m_graphs->setCurrentIndex(m_graphs->count() ? 0 : -1);
}

// Needs active data; afterwards m_listed is reset so the combo is refilled with the new window.
void CDataManagerPanel::OnNewGraph()
{
    PlaybackViewLink* video = nullptr;
    if (activeData(&video) && m_frame) {
        ::OnNewGraph(*m_frame, *video);
        m_listed = nullptr;
        RemoveClosedGraphs();
    }
}

void CDataManagerPanel::OnActivate()
{
    // The entry's own graph: one closed since the list was filled opens again under its title.
    PlaybackViewLink* video = nullptr;
    const int i = m_graphs->currentIndex();
    // The index is -1 when the combo is empty. It is checked against m_entries because that vector
    // is filled in step with the combo items.
    if (!activeData(&video) || !m_frame || i < 0 || size_t(i) >= m_entries.size())
        return;
    ::ShowGraphWindow(*m_frame, *video, m_entries[size_t(i)], m_graphs->itemText(i));
}

// The combo index is checked against the data's own graph list before that list is indexed.
void CDataManagerPanel::OnRemove()
{
    CChannelData* data = activeData();
    const int i = m_graphs->currentIndex();
    if (!data || i < 0 || size_t(i) >= data->graphs().size())
        return;
    // Off the data's list first; the window then closes as it would with its video gone.
    DataGraph* graph = data->graphs()[size_t(i)];
    data->removeGraph(graph);
    graph->dataGone();
    // Forces the refill so the removed graph leaves the combo.
    m_listed = nullptr;
    RemoveClosedGraphs();
}

// Returns silently without an active video, or when the frame's Excel check returns false.
void CDataManagerPanel::OnExportSpreadsheet()
{
    PlaybackViewLink* video = nullptr;
    CChannelData* data = activeData(&video);
    if (!video || !m_frame->ShowExcelRequiredMessage())
        return;
    if (!data || data->m_totalScans <= 0) {
        fw::prompt().message(kNoDataText, QStringLiteral("Cannot Export"));
        return;
    }
    // Refuses more than kMaxSheetScans scans. For example, 1048567 scans gives the error, while
    // 1048566 is exported.
    if (data->m_totalScans > kMaxSheetScans) {
        fw::prompt().message(QStringLiteral("Number of scans exceeds limits of Excel."), QStringLiteral("Error"));
        return;
    }
    OpenDataSheetForVideo(*m_frame, *video);
}

// Starts in no particular folder; an empty path means the dialog was cancelled.
void CDataManagerPanel::OnImportSpreadsheet()
{
    const QString path = chooseFile(QStringLiteral("Open Excel Data File"),
                                    QStringLiteral(" (*.xlsx *.xls);;All Files (*.*)"), false, QString());
    if (!path.isEmpty() && m_frame)
        OpenDataSheetFile(*m_frame, path);
}

// Non-null data here implies a non-null video, because activeData only finds data through a video.
void CDataManagerPanel::OnExportText()
{
    PlaybackViewLink* video = nullptr;
    CChannelData* data = activeData(&video);
    if (!data || data->m_totalScans <= 0) {
        fw::prompt().message(kNoDataText, QStringLiteral("Cannot Export"));
        return;
    }
    // Proposed beside its video under the video's name, where File Open loads it back into it.
    const QString videoPath = video->videoFilePath();
    const QString path = chooseFile(QStringLiteral("Save Data"), QStringLiteral("Text File (*.au2);;All Files (*.*)"), true,
                                    videoPath.isEmpty() ? QString() : ChangeFileExtension(videoPath, QStringLiteral("au2")));
    if (path.isEmpty())
        return;
    // The result starts as Failed, so work that never runs counts as a failure unless it was
    // cancelled.
    bool cancelled = false;
    DataFileWrite result = DataFileWrite::Failed;
    QString lost;
    RunWithProgress(
        m_frame, QStringLiteral("Data File"), QStringLiteral("Exporting data"),
        [&](const WorkStep& step) {
            // The export may run on a worker; what it saw is said here afterwards.
            const cp1252::LossRecorder recorder;
            result = WriteChannelDataTextFile(path, *data, step);
            // The recorder is scoped to the lambda, so the loss message is built in the same place
            // as the write it observed.
            lost = cp1252::lossMessage(recorder, path);
            return result == DataFileWrite::Written;
        },
        &cancelled);
    // Lost characters are reported only for a file that was fully written.
    if (result == DataFileWrite::Written && !lost.isEmpty())
        fw::prompt().warn(lost, QStringLiteral("Characters Not Saved"));
    // Too little room has been said already.
    if (result == DataFileWrite::Failed && !cancelled)
        fw::prompt().message(QStringLiteral("Could not open data file"), QStringLiteral("File Error"));
}

// The open dialog starts in the active video's folder, or in no particular folder when there is no
// video.
void CDataManagerPanel::OnImportText()
{
    PlaybackViewLink* video = nullptr;
    activeData(&video);
    const QString path = chooseFile(QStringLiteral("Open Data File"), QStringLiteral(" (*.au2);;All Files (*.*)"), false,
                                    video ? GetDirectoryFromPath(video->videoFilePath()) : QString());
    if (!path.isEmpty() && m_frame)
        LoadDataForVideo(*m_frame, path);
    // The combo is refilled after any attempt, whether or not a file was loaded.
    m_listed = nullptr;
    RemoveClosedGraphs();
}

// Does nothing until setMeldVideo has supplied the builder. A cancelled choice keeps the earlier
// destination, and the field shows only the file name.
void CDataManagerPanel::OnSelect()
{
    if (!m_meld)
        return;
    proposeIfNone();
    const QString chosen = chooseMeldFile(m_meld->destinationPath);
    if (chosen.isEmpty())
        return;
    m_meld->destinationPath = chosen;
    m_meldFile->setText(QFileInfo(chosen).fileName());
}

// When nothing was selected, the meld uses the proposed destination.
void CDataManagerPanel::OnMeld()
{
    if (!m_meld)
        return;
    proposeIfNone();
    m_meld->MeldWithProgress();
}

// Callers must check that m_meld is non-null first; OnSelect and OnMeld both do.
void CDataManagerPanel::proposeIfNone()
{
    // Nothing chosen yet: the name the integrated-video window would propose, beside the video.
    if (!m_meld->destinationPath.isEmpty())
        return;
    m_meld->ProposeDestination();
    m_meldFile->setText(QFileInfo(m_meld->destinationPath).fileName());
}
