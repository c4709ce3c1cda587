#pragma once
// The docked "Control Panel": a tab strip over one page per tab, the "Current Status" line in red
// and the maker's logo as a link. The bar owns the twelve page slots, builds each page from the
// layout the application's tables give, shows the page of the selected tab, rebuilds a page when
// its layout changes and refreshes every page at idle time. Which pages have tabs, in which order,
// and the layout of each page live in the application object's tab tables.
//
// Pages of the subsystems come from the factories the application object holds; a page whose
// subsystem is missing says so.
#include "platform/framework/CommandTarget.h"
#include "shell/MiniPlayDlg.h"

#include <QDialog>
#include <QDockWidget>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>

namespace fw {
class LinkLabel;
}
class CPanelDlg;
class CTavroApp;
class FrameLink;
class QLabel;
class QMdiSubWindow;
class QScrollArea;
class QTabBar;

// What the control panel asks of the main window it sits in.
class ControlPanelHost {
public:
    virtual ~ControlPanelHost() = default;
    // The automatic-download mode is on: pages stay hidden.
    virtual bool panelAutoDownloadMode() const = 0;
    // The Record page starts with its second layout.
    virtual bool recordPageSecondLayout() const = 0;
    // The system option that keeps the logo from opening web addresses.
    virtual bool panelWebLinksDisabled() const = 0;
    // Told after the idle refresh of the pages.
    virtual void panelPagesRefreshed() = 0;
};

class CControlPanelBar : public QDockWidget, public fw::CommandTarget {
    Q_OBJECT
public:
    // Page indexes: the page's number in every tab table.
    enum Page : int {
        PageRecord = 0,
        PagePlay = 1,
        PageData = 2,
        PageBlank = 3,
        PageAnalysis = 4,
        PageDataManager = 5,
        PageRemoteCamera = 6,
        PageAudioUnused = 7,  // kept in the tables, never made
        PageAudio = 8,
        PageAutoDownload = 9,
        PageTimeSync = 10,
        PageTrack = 11,
    };
    static constexpr int kPageCount = 12;
    static constexpr int kTableSize = 13;  // the tab tables' length (places and flags)

    enum : int {
        IDD = 107,
        IDC_TAB_STRIP = 1021,
        IDC_CURRENT_STATUS = 1027,
        IDC_LOGO = 1261,
        IDC_MINI_PLAY_PLACE = 1322,  // a page's placeholder for the VCR buttons
        // Commands on the active document window.
        ID_MINIMIZE_ACTIVE = 1426,
        ID_RESTORE_ACTIVE = 1427,
        ID_CLOSE_ACTIVE = 1428,
    };
    // ShowPage's show commands.
    static constexpr int SW_HIDE = 0;
    static constexpr int SW_SHOWNORMAL = 1;
    static constexpr int SW_SHOW = 5;
    // The margins of a tab page inside the tab strip.
    static constexpr int kPageLeft = 10, kPageRight = 0, kPageTop = 15, kPageBottom = 15;

    // The tab caption of page index ("" for the blank page and for places without a page).
    static QString pageCaption(int index);

    // app holds the tab tables and the page factories and lives longer than the bar; frame is
    // handed to the pages it makes.
    CControlPanelBar(CTavroApp* app, ControlPanelHost& host, QWidget* parent = nullptr, FrameLink* frame = nullptr);
    ~CControlPanelBar() override;

    // When the start builds the pages that act while hidden: at once, or when the host calls
    // BuildLivePages (the main window does at its first idle pass after its first paint), unless
    // one is asked for sooner.
    enum class LivePages { Now, AtFirstIdle };
    // The whole start: every captioned page gets a tab, the tabs are built, the pages that act
    // while hidden made from their first layouts (the others when first shown or asked for), the
    // status emptied, the logo linked and the first tab selected.
    void StartUp(LivePages livePages = LivePages::Now);

    void AttachTabStrip();
    // Rebuilds the strip from the tab order; answers the number of tabs.
    int BuildTabs();
    // The enabled pages in ascending index take the places 0, 1, 2 ...; the rest are unused.
    void RebuildTabOrder();
    void SetEnabledTabs(const std::array<uint8_t, kTableSize>& flags);
    // Every captioned page has a tab again, each page takes its start layout back and the first tab
    // is shown: the panel of a first start.
    void RestoreStartTabs();
    void SetDefaultPageTemplates();
    // The tables give page index its second layout.
    bool UsesSecondLayout(int index) const;
    // choices[i] >= 0 sets page i's layout (1 = second layout); -1 leaves the page as it is.
    void ApplyPageLayouts(const std::array<int, kTableSize>& choices);
    // Rebuilds the pages whose layout or parent differ from the tables; the others keep their state.
    void RecreateChangedPages();
    // Every page is due to be built from the tables' layout when it is first shown or asked for;
    // the Record and Time Sync pages, which act while hidden (the Record page answers the camera
    // windows, the Time Sync page starts the timing card), are built now unless livePages says later.
    void CreatePages(LivePages livePages = LivePages::Now);
    // Builds the Record and Time Sync pages if they are not built yet.
    void BuildLivePages();

    // 1-based tab index as the strip counts, or -1 to keep the selection; then shows its page.
    void SelectTab(int index);
    void ShowSelectedPage();
    // Hides every page; with SW_SHOW or SW_SHOWNORMAL shows page and makes it current.
    void ShowPage(int showCommand, int page);
    // The selected tab's 1-based index; 0 with no tabs.
    int GetSelectedTabIndex() const;
    CPanelDlg* GetCurrentPage() const { return m_currentPage; }
    int currentPageIndex() const { return m_currentIndex; }

    // The idle refresh of every page that exists, then the frame's title.
    void RefreshPages();

    // Writes the status field (control 1027).
    void SetStatusText(const QString& text);
    // Paints the status line before the event loop runs again.
    void PaintStatusNow();
    QString statusText() const;

    void InitLogoLink();
    // Opens the logo's address when web links are allowed and the address is a web address.
    bool OpenLogoLink();

    // The page object of index, or nullptr (index 7 never has one); made, and built once the
    // pages are due, by the first call.
    CPanelDlg* page(int index);
    // Whether page(index) has made the page and built it.
    bool pageBuilt(int index) const
    {
        return index >= 0 && index < kPageCount && m_pages[index] && !m_buildOnAccess[index];
    }
    CMiniPlayDlg* miniPlay() const { return m_miniPlay; }
    // Made by the first call.
    QDialog* daqSettingsPage();
    QTabBar* tabStrip() const { return m_tabs; }
    // The window the pages live in.
    QWidget* pageParentWindow() const { return m_pageArea; }


protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void enableStartTabs();
    void createPage(int index);
    // Places page index inside the tab strip from its own size, with the pages' margins.
    void fitPage(int index);
    void sizeShownPage(int page);
    void placeMiniPlay();
    void parkMiniPlay();
    QWidget* mainWindow() const;
    QMdiSubWindow* activeDocumentWindow() const;

    CTavroApp* m_app;
    ControlPanelHost& m_host;
    FrameLink* m_frame = nullptr;
    QTabBar* m_tabs = nullptr;
    QWidget* m_pageArea = nullptr;
    QScrollArea* m_pageScroll = nullptr;  // holds the page area
    QLabel* m_status = nullptr;
    fw::LinkLabel* m_logo = nullptr;
    std::array<CPanelDlg*, kPageCount> m_pages{};
    std::array<bool, kPageCount> m_buildOnAccess{};  // due, and not built yet
    std::array<QPointer<QWidget>, kPageCount> m_pageParents{};
    std::array<QSize, kPageCount> m_naturalSizes{};  // each page's size as its layout built it
    QPointer<CMiniPlayDlg> m_miniPlay;
    QPointer<QDialog> m_daqSettingsPage;
    bool m_daqSettingsMade = false;
    CPanelDlg* m_currentPage = nullptr;
    int m_currentIndex = -1;
    bool m_buildingTabs = false;
    QString m_logoTarget;
};
