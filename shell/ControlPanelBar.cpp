#include "shell/ControlPanelBar.h"

#include "externaldata/acquisition/DaqSettingsPage.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"
#include "platform/widgets/LinkLabel.h"
#include "shell/MiniPlayDlg.h"
#include "core/PanelDlg.h"
#include "shell/PendingPanel.h"
#include "shell/TavroApp.h"

#include <QDesktopServices>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabBar>
#include <QUrl>
#include <QVBoxLayout>
#include <map>

namespace {

struct PageInfo {
    const char* caption;
    int firstLayout;
    int secondLayout;  // 0: one layout only
};

// By page index.
const PageInfo kPageInfo[CControlPanelBar::kPageCount] = {
    {"Record", 1553, 1580},   {"Play", 1556, 0},       {"Data", 279, 0},          {"", 1560, 0},
    {"Analysis", 136, 1542},  {"Data Manager", 140, 0}, {"RC", 165, 0},           {"Audio", 1540, 0},
    {"Audio", 160, 0},        {"Auto-Download", 161, 1551}, {"Time Sync", 1546, 1547}, {"STrack", 216, 0},
};

// The page without a caption: a plain panel, no class of its own.
using CBlankPanel = CPanelDlg;

// The pages built at the start, in this order.
constexpr int kBuiltAtStart[] = {CControlPanelBar::PageRecord, CControlPanelBar::PageTimeSync};
// The pages that follow a layout change.
constexpr int kRecreated[] = {0, 1, 2, 3, 4, 9, 10, 11};
// The idle refresh order; -1 is the VCR buttons.
constexpr int kRefreshOrder[] = {1, 2, 3, -1, 4, 0, 5, 8, 9, 10, 11};


// The pages sit at fixed places inside this area; it asks for room for the page it shows, and
// never gets less than that page's layout needs.
class PageArea : public QWidget {
public:
    using QWidget::QWidget;
    void setWanted(QSize size, QSize least)
    {
        m_least = least.expandedTo(kNarrowest);
        m_wanted = size.expandedTo(m_least);
        updateGeometry();
    }
    QSize sizeHint() const override { return m_wanted; }
    QSize minimumSizeHint() const override { return m_least; }

private:
    static constexpr QSize kNarrowest{260, 200};
    QSize m_least = kNarrowest;
    QSize m_wanted = kNarrowest;
};

// A main window lower than the shown page scrolls the page rather than pushing the panel past the
// screen; the panel still widens to the page's whole width.
class PageScroll : public QScrollArea {
public:
    explicit PageScroll(QWidget* parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    QSize sizeHint() const override { return widget()->sizeHint() + QSize(scrollBarRoom(), 0); }
    QSize minimumSizeHint() const override
    {
        return QSize(widget()->minimumSizeHint().width() + scrollBarRoom(), kLowest);
    }

private:
    static constexpr int kLowest = 120;
    int scrollBarRoom() const
    {
        return widget()->minimumSizeHint().height() > viewport()->height() ? verticalScrollBar()->sizeHint().width() : 0;
    }
};

const char* const kDefaultLogoTarget = "https://www.brevan.example/";

} // namespace


QString CControlPanelBar::pageCaption(int index)
{
    return index >= 0 && index < kPageCount ? QString::fromLatin1(kPageInfo[index].caption) : QString();
}

CControlPanelBar::CControlPanelBar(CTavroApp* app, ControlPanelHost& host, QWidget* parent, FrameLink* frame)
    : QDockWidget(QStringLiteral("Control Panel"), parent), m_app(app), m_host(host), m_frame(frame)
{
    setObjectName(fw::ctrlName(IDD));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    m_tabs = new QTabBar(body);
    m_tabs->setObjectName(fw::ctrlName(IDC_TAB_STRIP));
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setDrawBase(true);
    layout->addWidget(m_tabs);
    m_pageScroll = new PageScroll(body);
    m_pageArea = new PageArea;
    m_pageArea->setObjectName(QStringLiteral("pages"));
    m_pageScroll->setWidget(m_pageArea);
    layout->addWidget(m_pageScroll, 1);
    m_pageArea->installEventFilter(this);

    auto* statusBox = new QGroupBox(QStringLiteral("Status"), body);
    auto* statusLayout = new QVBoxLayout(statusBox);
    m_status = new QLabel(QStringLiteral("Current Status"), statusBox);
    m_status->setObjectName(fw::ctrlName(IDC_CURRENT_STATUS));
    // Red by palette, not by a style sheet: a sheet gives the label a style of its own, which
    // costs a start about a millisecond.
    QPalette red = m_status->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    m_status->setPalette(red);
    m_status->setWordWrap(true);
    statusLayout->addWidget(m_status);
    layout->addWidget(statusBox);

    m_logo = new fw::LinkLabel(body);
    m_logo->setObjectName(fw::ctrlName(IDC_LOGO));
    m_logo->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_logo);
    setWidget(body);

    m_miniPlay = new CMiniPlayDlg(m_frame, this);
    m_miniPlay->hide();

    onCommand(ID_MINIMIZE_ACTIVE, [this] {
        if (QMdiSubWindow* w = activeDocumentWindow())
            w->showMinimized();
    });
    onCommand(ID_RESTORE_ACTIVE, [this] {
        if (QMdiSubWindow* w = activeDocumentWindow())
            w->showNormal();
    });
    onCommand(ID_CLOSE_ACTIVE, [this] {
        if (QMdiSubWindow* w = activeDocumentWindow())
            w->close();
    });
}

CControlPanelBar::~CControlPanelBar()
{
    // The VCR buttons may sit inside a page; they go first so no page deletes them twice.
    delete m_miniPlay;
    for (int i = kPageCount - 1; i >= 0; --i)
        delete m_pages[i];
}

CPanelDlg* CControlPanelBar::page(int index)
{
    if (index < 0 || index >= kPageCount || index == PageAudioUnused)
        return nullptr;
    if (!m_pages[index]) {
        CPanelDlg* page = nullptr;
        if (auto made = m_app->pageFactories.find(index); made != m_app->pageFactories.end() && made->second)
            page = made->second(m_frame);
        if (!page)
            page = index == PageBlank ? new CBlankPanel : new CPendingPanel(pageCaption(index));
        page->setParent(m_pageArea);
        page->hide();
        m_pages[index] = page;
    }
    if (m_buildOnAccess[index]) {
        m_buildOnAccess[index] = false;
        createPage(index);
        // As current as if it had been refreshed with the others at the last idle pass.
        if (m_pages[index]->windowExists())
            m_pages[index]->RefreshPage();
    }
    return m_pages[index];
}

QDialog* CControlPanelBar::daqSettingsPage()
{
    // The acquisition settings' page shell lives hidden beside the pages.
    if (!m_daqSettingsMade) {
        m_daqSettingsMade = true;
        m_daqSettingsPage = new CDaqSettingsPage(this);
        m_daqSettingsPage->hide();
    }
    return m_daqSettingsPage;
}

void CControlPanelBar::enableStartTabs()
{
    for (int i = 0; i < kPageCount; ++i)
        if (!pageCaption(i).isEmpty() && i != PageAudioUnused)
            m_app->tabEnabled[i] = 1;
}

void CControlPanelBar::StartUp(LivePages livePages)
{
    enableStartTabs();
    RebuildTabOrder();
    AttachTabStrip();
    BuildTabs();
    SetDefaultPageTemplates();
    CreatePages(livePages);
    SetStatusText(QString());
    InitLogoLink();
    SelectTab(1);
}

void CControlPanelBar::AttachTabStrip()
{
    disconnect(m_tabs, nullptr, this, nullptr);
    connect(m_tabs, &QTabBar::currentChanged, this, [this] {
        if (!m_buildingTabs)
            ShowSelectedPage();
    });
}

int CControlPanelBar::BuildTabs()
{
    m_buildingTabs = true;
    while (m_tabs->count() > 0)
        m_tabs->removeTab(m_tabs->count() - 1);
    int added = 0;
    for (int place = 0; place < kTableSize; ++place) {
        const int p = m_app->tabOrder[place];
        if (p < 0)
            continue;
        m_tabs->addTab(pageCaption(p));
        ++added;
    }
    m_buildingTabs = false;
    // A strip rebuilt while the panel is hidden does not tell the panel's layout by itself.
    m_tabs->updateGeometry();
    return added;
}

void CControlPanelBar::RebuildTabOrder()
{
    m_app->tabOrder.fill(-1);
    int place = 0;
    for (int i = 0; i < kTableSize; ++i)
        if (m_app->tabEnabled[i])
            m_app->tabOrder[place++] = i;
}

void CControlPanelBar::SetEnabledTabs(const std::array<uint8_t, kTableSize>& flags) { m_app->tabEnabled = flags; }

void CControlPanelBar::SetDefaultPageTemplates()
{
    const bool second[kPageCount] = {m_host.recordPageSecondLayout(), false, false, false,
                                     m_app->analysisSecondLayoutAtStart, false, false, false, false,
                                     m_app->autoDownloadSecondLayoutAtStart, false, false};
    for (int i = 0; i < kPageCount; ++i) {
        m_pageParents[i] = m_pageArea;
        m_app->tabTemplates[i] = second[i] ? kPageInfo[i].secondLayout : kPageInfo[i].firstLayout;
    }
    m_app->tabTemplates[PageTimeSync] = kPageInfo[PageTimeSync].secondLayout;
}

void CControlPanelBar::RestoreStartTabs()
{
    enableStartTabs();
    RebuildTabOrder();
    BuildTabs();
    SetDefaultPageTemplates();
    RecreateChangedPages();
    SelectTab(1);
}

bool CControlPanelBar::UsesSecondLayout(int index) const
{
    return index >= 0 && index < kPageCount && kPageInfo[index].secondLayout
           && m_app->tabTemplates[index] == kPageInfo[index].secondLayout;
}

void CControlPanelBar::ApplyPageLayouts(const std::array<int, kTableSize>& choices)
{
    for (int i = 0; i < kPageCount; ++i) {
        if (choices[i] < 0 || i == PageData || i == PageBlank)
            continue;
        const PageInfo& info = kPageInfo[i];
        m_app->tabTemplates[i] = choices[i] == 1 && info.secondLayout ? info.secondLayout : info.firstLayout;
    }
}

void CControlPanelBar::RecreateChangedPages()
{
    for (int i : kRecreated) {
        CPanelDlg* p = m_pages[i];
        QWidget* parent = m_pageParents[i];
        // A page not built yet takes the tables' layout when it is.
        if (!p || !parent || m_buildOnAccess[i])
            continue;
        if (p->windowExists() && p->templateId() == m_app->tabTemplates[i] && p->GetParentWnd() == parent)
            continue;
        if (m_miniPlay && p->isAncestorOf(m_miniPlay))
            parkMiniPlay();
        p->DestroyWindow();
        if (!p->Create(m_app->tabTemplates[i], parent))
            continue;
        p->hide();
        m_naturalSizes[i] = QSize();
        fitPage(i);
    }
}

void CControlPanelBar::CreatePages(LivePages livePages)
{
    for (int i = 0; i < kPageCount; ++i)
        m_buildOnAccess[i] = i != PageAudioUnused;
    if (livePages == LivePages::Now)
        BuildLivePages();
}

void CControlPanelBar::BuildLivePages()
{
    for (int i : kBuiltAtStart)
        page(i);
}

void CControlPanelBar::createPage(int index)
{
    CPanelDlg* p = m_pages[index];
    if (!p->Create(m_app->tabTemplates[index], m_pageParents[index] ? m_pageParents[index].data() : m_pageArea))
        return;
    p->hide();
    m_naturalSizes[index] = QSize();
    fitPage(index);
    p->installEventFilter(this);
}

void CControlPanelBar::SelectTab(int index)
{
    if (index != -1 && index >= 1 && index <= m_tabs->count()) {
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(index - 1);
    }
    ShowSelectedPage();
}

void CControlPanelBar::ShowSelectedPage()
{
    const int n = GetSelectedTabIndex();
    // No tab selected (an empty strip) shows no page rather than reading before the table.
    const int p = n >= 1 && n <= kTableSize ? m_app->tabOrder[n - 1] : -1;
    ShowPage(m_host.panelAutoDownloadMode() ? SW_HIDE : SW_SHOW, p);
    placeMiniPlay();
    RefreshPages();
}

void CControlPanelBar::ShowPage(int showCommand, int page)
{
    for (CPanelDlg* p : m_pages)
        if (p)
            p->hide();
    if (showCommand != SW_SHOW && showCommand != SW_SHOWNORMAL)
        return;
    m_currentIndex = page;
    CPanelDlg* shown = this->page(page);
    if (!shown || !shown->windowExists())
        return;
    shown->show();
    m_currentPage = shown;
    sizeShownPage(page);
}

void CControlPanelBar::sizeShownPage(int page)
{
    CPanelDlg* shown = m_pages[page];
    const QSize margins(2 * kPageLeft, kPageTop + kPageBottom);
    fitPage(page);
    // A page whose layout fits the panel as it stands takes that width: only one that cannot be
    // laid out in it widens the panel, so choosing a page does not push the workspace aside.
    const QSize least = shown->minimumSizeHint() + margins;
    QSize wanted = m_naturalSizes[page] + margins;
    if (m_pageArea->isVisible() && least.width() <= m_pageArea->width())
        wanted.setWidth(m_pageArea->width());
    static_cast<PageArea*>(m_pageArea)->setWanted(wanted, least);
    m_pageScroll->updateGeometry();
}

void CControlPanelBar::fitPage(int index)
{
    CPanelDlg* p = m_pages[index];
    // The page's own size is taken again first: fitting trims the width by the margins each time.
    // A page its builder gave no size has its layout's; Qt's default size of a widget means nothing.
    if (m_naturalSizes[index].isEmpty())
        m_naturalSizes[index] = p->testAttribute(Qt::WA_Resized) ? p->size().expandedTo(p->sizeHint())
                                                                  : p->sizeHint() + QSize(kPageLeft - kPageRight, 0);
    // In a panel narrower or lower than that, the page gives up room down to its layout's minimum,
    // so that it is never cut at the left, where centring would put a wider page.
    const QSize least = p->minimumSizeHint() + QSize(kPageLeft - kPageRight, 0);
    const QSize room = m_pageArea->contentsRect().size() - QSize(2 * kPageLeft, kPageTop + kPageBottom) +
                       QSize(kPageLeft - kPageRight, 0);
    p->resize(m_naturalSizes[index].boundedTo(room).expandedTo(least));
    p->FitToParent(kPageLeft, kPageRight, kPageTop, kPageBottom);
}

bool CControlPanelBar::eventFilter(QObject* watched, QEvent* event)
{
    // A page that shows more rows than it opened with (the STrack page once its analysis starts)
    // is sized again, rather than squeezing its rows over each other.
    if (event->type() == QEvent::LayoutRequest && watched == m_currentPage && m_currentPage->isVisible()) {
        const QSize least = m_currentPage->minimumSizeHint();
        if (least.height() > m_currentPage->height() || least.width() > m_currentPage->width())
            sizeShownPage(m_currentIndex);
    }
    if (event->type() == QEvent::Resize) {
        if (watched == m_pageArea) {
            // The tab strip's width is known only once the panel is laid out, and changes with it.
            for (int i = 0; i < kPageCount; ++i)
                if (m_pages[i] && m_pages[i]->windowExists())
                    fitPage(i);
        } else if (m_miniPlay && watched == m_miniPlay->parentWidget() && m_miniPlay->windowExists()) {
            m_miniPlay->FitToParent(0, 0, 0, 0);
        }
    }
    return QDockWidget::eventFilter(watched, event);
}

void CControlPanelBar::placeMiniPlay()
{
    QWidget* place = m_currentPage && m_currentPage->windowExists()
                         ? fw::control<QWidget>(m_currentPage, IDC_MINI_PLAY_PLACE)
                         : nullptr;
    if (!place)
        return;
    if (!m_miniPlay)
        m_miniPlay = new CMiniPlayDlg(m_frame, this);
    if (QWidget* old = m_miniPlay->parentWidget())
        old->removeEventFilter(this);
    m_miniPlay->DestroyWindow();
    if (!m_miniPlay->Create(CMiniPlayDlg::IDD, place))
        return;
    place->installEventFilter(this);
    m_miniPlay->hide();
    m_miniPlay->FitToParent(0, 0, 0, 0);
    m_miniPlay->show();
}

void CControlPanelBar::parkMiniPlay()
{
    if (QWidget* old = m_miniPlay->parentWidget())
        old->removeEventFilter(this);
    m_miniPlay->DestroyWindow();
    m_miniPlay->setParent(this);
    m_miniPlay->hide();
}

int CControlPanelBar::GetSelectedTabIndex() const { return m_tabs->currentIndex() + 1; }

void CControlPanelBar::RefreshPages()
{
    for (int i : kRefreshOrder) {
        CPanelDlg* p = i < 0 ? static_cast<CPanelDlg*>(m_miniPlay.data()) : m_pages[i];
        if (p && p->windowExists())
            p->RefreshPage();
    }
    m_host.panelPagesRefreshed();
}

void CControlPanelBar::SetStatusText(const QString& text)
{
    if (m_status->text() != text)
        m_status->setText(text);
}

void CControlPanelBar::PaintStatusNow()
{
    m_status->repaint();
}

QString CControlPanelBar::statusText() const { return m_status->text(); }

void CControlPanelBar::InitLogoLink()
{
    const fw::Settings settings = fw::Settings::tavro();
    m_logoTarget = settings.readString(fw::keys::ControlPanel::Group, fw::keys::ControlPanel::LogoLink,
                                       QString::fromLatin1(kDefaultLogoTarget));
    if (m_logo->text().isEmpty()) {
        m_logo->setText(QStringLiteral("Brevan Tavro"));
        connect(m_logo, &fw::LinkLabel::activated, this, [this] { OpenLogoLink(); });
    }
    m_logo->setToolTip(m_logoTarget);
}

bool CControlPanelBar::OpenLogoLink()
{
    if (m_host.panelWebLinksDisabled())
        return false;
    // The address comes from a file the user can edit: only a web address is handed to the desktop,
    // never a local program or another scheme's handler.
    const QUrl url(m_logoTarget, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return false;
    return QDesktopServices::openUrl(url);
}

QWidget* CControlPanelBar::mainWindow() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<fw::MainFrame*>(w))
            return w;
    return nullptr;
}

QMdiSubWindow* CControlPanelBar::activeDocumentWindow() const
{
    auto* frame = qobject_cast<fw::MainFrame*>(mainWindow());
    return frame && frame->mdiArea() ? frame->mdiArea()->activeSubWindow() : nullptr;
}
