#include "shell/TavroApp.h"
#include "platform/io/Daq.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/DocManager.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"
#include "platform/framework/View.h"
#include "platform/framework/WaitCursor.h"
#include "platform/handover/InstanceServer.h"
#include "shell/AboutDlg.h"
#include "shell/LoadVideoDlg.h"
#include "shell/MainFrm.h"
#include "core/PathHelpers.h"
#include "shell/PendingDoc.h"
#include "shell/ResourceIds.h"

#include "tavro/Version.h"

#include <QApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QFileInfo>
#include <QStorageInfo>

Q_LOGGING_CATEGORY(lcOpen, "tavro.open", QtWarningMsg)

namespace {

struct TemplateInfo {
    int resourceId;
    const char* docString;
    const char* kindName;  // what the user is told is missing
};

// The eight document kinds, in the order the templates are registered.
const TemplateInfo kTemplates[] = {
    {ids::IDR_VIDEO, "", "video files"},
    {ids::IDR_ANALYSIS, "\nTracking\nTracking\n\n\nTracking.Document\nTracking Document", "spreadsheet analyses"},
    {ids::IDR_CAMERA, "\nCamera\nCamera\n\n\nCamera.Document\nCamera Document", "cameras"},
    {ids::IDR_ZOOM, "", "magnifier windows"},
    {ids::IDR_DATA, "\nTavro\nTavro\n\n\nTavro.Document\nTavro Document", "analog data"},
    {ids::IDR_GRAPH, "", "graphs"},
    {ids::IDR_NOTES, "\nNotes\nNotes\n\n\nNotes.Document\nNotes Document", "notes"},
    {ids::IDR_ANALYSIS_BASIC, "\nAnalysisBasic\n\n\n.\n.Document\n Document", "tracking documents"},
};

// Extensions a file may have to be opened at all.
const QStringList kAcceptedExtensions = {"avi", "bmp", "tif", "tiff", "jpg", "jpeg", "pvi",
                                         "raw", "au2", "xls", "xlsx"};

QString extensionOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

} // namespace

CTavroApp::StartOptions CTavroApp::ParseCommandLine(const QStringList& arguments)
{
    return tavro::parseStartOptions(arguments);
}

void CTavroApp::SetApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Brevan"));
    QCoreApplication::setApplicationName(QStringLiteral("Tavro"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(tavro::kVersion));
}

CTavroApp::CTavroApp(DaqDriverOpener& daqDrivers)
    : m_daqDrivers(daqDrivers), m_recent(fw::Settings::App::Tavro, fw::keys::RecentFiles::MaxFiles)
{
    m_startDirectory = QDir::currentPath();
    appFlags.fill(0);
    appFlags[13] = 1;
    tabTemplates.fill(103);
    ResetTabTables();

    onCommand(ids::ID_FILE_OPEN, [this] { OnFileOpen(); });
    onCommand(ids::ID_APP_ABOUT, [this] { OnAppAbout(); });
    onCommand(ids::ID_APP_ABOUT_ZELVANO, [this] { OnAppAbout(); });
    onCommand(ids::ID_APP_EXIT, [this] {
        if (m_frame)
            m_frame->close();
    });
    onCommandRange(ids::ID_FILE_MRU_FILE1, ids::ID_FILE_MRU_FILE1 + 9, [this](int id) {
        const int index = id - ids::ID_FILE_MRU_FILE1;
        if (index >= m_recent.files().size())
            return;
        if (!OpenDocumentFile(m_recent.files()[index]))
            m_recent.remove(index);
    });
}

std::unique_ptr<daq::Driver> CTavroApp::openDaqDriver(const QString& backend)
{
    return m_daqDrivers.OpenDaqDriver(backend);
}

CTavroApp::~CTavroApp()
{
    m_endpoint.reset();
    m_frame.reset();
}

void CTavroApp::ResetTabTables()
{
    tabOrder.fill(-1);
    tabEnabled.fill(0);
    tabOrder[0] = 1;
    tabEnabled[1] = 1;
}

void CTavroApp::registerTemplates()
{
    for (const TemplateInfo& t : kTemplates) {
        const QString kind = QString::fromLatin1(t.kindName);
        fw::DocTemplate::Factories factories{[kind] { return new CPendingDoc(kind); },
                                             [] { return new fw::ChildFrame; }, [] { return new fw::View; }};
        if (auto built = kindFactories.find(t.resourceId); built != kindFactories.end())
            factories = built->second;
        auto* tmpl = new fw::DocTemplate(t.resourceId, QString::fromLatin1(t.docString), {}, factories);
        m_docs->addTemplate(tmpl);
    }
}

bool CTavroApp::InitInstance(const StartOptions& options)
{
    fw::WaitCursor wait;
    m_automation = options.automation;
    m_userControl = !m_automation;
    m_recent.load();

    m_docs = new fw::DocManager(nullptr, this);
    registerTemplates();
    ResetTabTables();

    m_frame = std::make_unique<CMainFrame>(this);
    if (!m_frame->OnCreate()) {
        fw::prompt().error(QStringLiteral("Failed to create frame."));
        return false;
    }
    m_docs->setMainFrame(m_frame.get());
    m_frame->setApplicationTarget(this);
    // The endpoint opens once the frame can take files, as the window class became findable then.
    startEndpoint(options.endpointDirectory);
    if (const QScreen* screen = m_frame->screen())
        CheckDisplayColors(screen->depth());

    if (m_automation)
        return true;  // no window until the user takes control

    // Without a window manager "maximised" means nothing: take the screen's working area first.
    if (QScreen* screen = m_frame->screen())
        m_frame->setGeometry(screen->availableGeometry());
    m_frame->showMaximized();
    m_frame->UpdateTitle();
    m_frame->UpdateAutoDownloadPanel();

    // The files on the command line take the same road as every other file.
    for (const QString& path : options.absoluteFiles())
        OpenDocumentFile(path);

    m_programDirectory = QCoreApplication::applicationDirPath();
    return true;
}

int CTavroApp::ExitInstance()
{
    m_endpoint.reset();
    return 0;
}

void CTavroApp::startEndpoint(const QString& directory)
{
    m_endpoint = std::make_unique<handover::InstanceServer>();
    if (!directory.isEmpty())
        m_endpoint->setEndpointDirectory(directory);
    connect(m_endpoint.get(), &handover::InstanceServer::filesDropped, this,
            [this](const QStringList& paths) { m_frame->OpenDroppedFiles(paths); });
    connect(m_endpoint.get(), &handover::InstanceServer::openRegisteredAnalysis, this,
            [this](quint32 commandId) { m_frame->OnOpenRegisteredAnalysis(commandId); });
    connect(m_endpoint.get(), &handover::InstanceServer::holdCountChanged, this, &CTavroApp::onHoldCountChanged);
    connect(m_endpoint.get(), &handover::InstanceServer::becameOwner, this,
            [] { qCInfo(lcOpen) << "endpoint owned"; });
    if (!m_endpoint->listen(QStringLiteral("quarvel")))
        qCWarning(lcOpen).noquote() << "no hand-over endpoint:" << m_endpoint->errorString();
    else if (m_endpoint->isOwner())
        qCInfo(lcOpen) << "endpoint owned";
    else
        qCInfo(lcOpen) << "endpoint held by another copy";
    // Holders reach the copy that owns the endpoint: a hidden copy beside it would wait for
    // nobody. Quit once the event loop runs.
    if (!m_userControl && !m_endpoint->isOwner()) {
        qCInfo(lcOpen) << "started for automation beside a running copy: ending";
        QMetaObject::invokeMethod(this, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    }
}

void CTavroApp::onHoldCountChanged(int holds)
{
    // Without the user the program lives while a client holds it.
    if (!m_userControl && holds == 0)
        QCoreApplication::quit();
}

bool CTavroApp::KeepRunningHidden()
{
    if (!m_endpoint || m_endpoint->holdCount() == 0)
        return false;
    m_userControl = false;
    return true;
}

fw::Document* CTavroApp::OpenDocumentFile(const QString& path)
{
    if (!kAcceptedExtensions.contains(extensionOf(path)))
        return nullptr;  // refused silently, the title untouched
    openedPaths.append(path);
    qCInfo(lcOpen).noquote() << "open" << path;
    if (!m_userControl && m_frame && !m_frame->isVisible()) {
        m_userControl = true;
        m_frame->showMaximized();
    }

    // A document that fails to open has had a window for a moment; the video that was active before
    // stays the active one (File > Close closes what the user looks at).
    QPointer<QMdiSubWindow> wasActive = m_frame ? m_frame->mdiArea()->activeSubWindow() : nullptr;
    fw::Document* doc = nullptr;
    const QString ext = extensionOf(path);
    // Data files load into their video and open its graph: no document comes back, nothing failed.
    const bool loadsIntoVideo = ext == "au2";
    // The kind is decided without regard to case; "Data.xls" keeps its exact spelling, as the
    // data view names its files that way.
    if (ext == "au2") {
        if (loadDataForVideo)
            loadDataForVideo(path);
        else
            fw::prompt().warn(CPendingDoc::notAvailableText(QStringLiteral("analog data files")));
    } else if (ext == "xls" || ext == "xlsx") {
        const bool dataView = path.endsWith(QStringLiteral("Data.xls")) || path.endsWith(QStringLiteral("Data.xlsx"));
        auto& opener = dataView ? openDataView : openSpreadsheetWorkbook;
        if (opener)
            doc = opener(path);
        else
            fw::prompt().warn(CPendingDoc::notAvailableText(dataView ? QStringLiteral("analog data views")
                                                                      : QStringLiteral("spreadsheet analyses")));
    } else if (fw::Document* open = m_docs->findOpenDocument(path)) {
        // A video already open comes forward as it is, with its analysis: no second copy.
        if (m_frame && !open->frames().isEmpty())
            m_frame->activateFrame(open->frames().first());
        doc = open;
    } else {
        doc = m_docs->templates().value(0)->openDocumentFile(path);
    }
    if (doc)
        m_recent.add(path);
    else if (!loadsIntoVideo && wasActive && m_frame && m_frame->mdiArea()->activeSubWindow() != wasActive)
        m_frame->mdiArea()->setActiveSubWindow(wasActive);
    if (m_frame)
        m_frame->UpdateTitle();
    return doc;
}

void CTavroApp::OnFileOpen()
{
    if (!m_frame)
        return;
    CLoadVideoDlg dlg(m_frame.get(), m_frame->systemConfig());
    m_frame->loadSimilarSequences = false;
    if (!dlg.run())
        return;
    m_frame->loadSimilarSequences = dlg.loadSimilarSequences();
    const QString path = dlg.selectedPath();
    if (dlg.textDataFilterChosen()) {
        if (loadDataForVideo)
            loadDataForVideo(path);
        else
            fw::prompt().warn(CPendingDoc::notAvailableText(QStringLiteral("analog data files")));
    } else if (!kAcceptedExtensions.contains(extensionOf(path))) {
        // Refused without a word elsewhere (drops, hand-overs); here the user picked this file.
        fw::prompt().warn(QFileInfo(path).fileName()
                          + QStringLiteral("\nFiles of this kind cannot be opened. Tavro opens AVI files (.avi), "
                                           "analog data files (.au2), numbered BMP, TIFF and JPEG sequences (.bmp, "
                                           ".tif, .tiff, .jpg, .jpeg), raw camera files (.raw, .pvi) and workbooks "
                                           "(.xls, .xlsx)."));
    } else {
        OpenDocumentFile(path);
    }
    m_frame->UpdateTitle();
}

void CTavroApp::OnAppAbout()
{
    CMainAboutDlg dlg(m_frame.get(), m_frame ? &m_frame->systemConfig() : nullptr);
    dlg.exec();
}

bool CTavroApp::CheckDiskSpace(qint64 neededKB, const QString& path, bool showMessage)
{
    // A missing folder has no disk to ask; calling that a full disk would send the user to free
    // space that is there.
    if (!path.isEmpty() && !QFileInfo::exists(path)) {
        if (showMessage)
            fw::prompt().show(QStringLiteral("The folder %1 does not exist.").arg(QDir::cleanPath(path)),
                              QStringLiteral("Error"), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
        return false;
    }
    QStorageInfo disk(path.isEmpty() ? QDir::currentPath() : path);
    if (!disk.isValid() && !path.isEmpty())
        disk = QStorageInfo(QFileInfo(path).absolutePath());
    // A disk that cannot be asked counts as full.
    qint64 freeKB = disk.isValid() && disk.isReady() ? (disk.bytesAvailable() >> 10) : -1;
    if (emulatedFullDisk)
        freeKB = 0;
    if (freeKB >= 0 && neededKB < freeKB)
        return true;
    if (showMessage)
        fw::prompt().show(QStringLiteral("Insufficient Disk Space."), QStringLiteral("Error"),
                          fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
    return false;
}

void CTavroApp::SaveRecentFileList() { m_recent.save(); }

void CTavroApp::CheckDisplayColors(int depth)
{
    if (depth <= 0 || depth > 8)
        return;
    fw::prompt().show(QStringLiteral("         Please exit.\n\rThen configure your Display Properties - \n\r  Settings to "
                                     "greater than 256 Colors."),
                      QStringLiteral("Tavro"), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::None);
}
