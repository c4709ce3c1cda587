#include "shell/TabManagerDlg.h"

#include "platform/framework/ControlMap.h"
#include "platform/widgets/OnScreen.h"
#include "shell/ControlPanelBar.h"
#include "shell/TavroApp.h"
#include "tavro/ui_dlg_191_tabmanager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

namespace {

struct RowInfo {
    int check;
    int list;
    int page;  // -1: the row has no page
};

const RowInfo kRowInfo[CTabManagerDlg::kRows] = {
    {CTabManagerDlg::IDC_RECORD, CTabManagerDlg::IDC_RECORD_LIST, CControlPanelBar::PageRecord},
    {CTabManagerDlg::IDC_PLAY, CTabManagerDlg::IDC_PLAY_LIST, CControlPanelBar::PagePlay},
    {CTabManagerDlg::IDC_ANALYSIS, CTabManagerDlg::IDC_ANALYSIS_LIST, CControlPanelBar::PageAnalysis},
    {CTabManagerDlg::IDC_ANALYSIS_SPECIAL, CTabManagerDlg::IDC_ANALYSIS_SPECIAL_LIST, -1},
    {CTabManagerDlg::IDC_AUTO_DOWNLOAD, CTabManagerDlg::IDC_AUTO_DOWNLOAD_LIST, CControlPanelBar::PageAutoDownload},
    {CTabManagerDlg::IDC_AUDIO, CTabManagerDlg::IDC_AUDIO_LIST, CControlPanelBar::PageAudio},
    {CTabManagerDlg::IDC_TIME_SYNC, CTabManagerDlg::IDC_TIME_SYNC_LIST, CControlPanelBar::PageTimeSync},
};

} // namespace

CTabManagerDlg::CTabManagerDlg(CTavroApp* app, CControlPanelBar* bar, QWidget* parent)
    : QDialog(parent), m_app(app), m_bar(bar)
{
    Ui::TabManagerDlg ui;
    ui.setupUi(this);
    setObjectName(fw::ctrlName(IDD));
    // The Play tab cannot be taken away here.
    connect(checkBox(RowPlay), &QCheckBox::clicked, this, [this] { checkBox(RowPlay)->setChecked(true); });
    connect(fw::control<QPushButton>(this, IDC_APPLY), &QPushButton::clicked, this, &CTabManagerDlg::Apply);
    connect(fw::control<QPushButton>(this, IDC_DEFAULT), &QPushButton::clicked, this, &CTabManagerDlg::Default);
    connect(fw::control<QPushButton>(this, IDC_CLOSE), &QPushButton::clicked, this, &QDialog::hide);
    fw::keepOnScreen(this);
    exchange(false);
}

CTabManagerDlg::~CTabManagerDlg() = default;

QCheckBox* CTabManagerDlg::checkBox(Row row) const { return fw::control<QCheckBox>(this, kRowInfo[row].check); }

QComboBox* CTabManagerDlg::list(Row row) const { return fw::control<QComboBox>(this, kRowInfo[row].list); }

void CTabManagerDlg::exchange(bool save)
{
    for (int r = 0; r < kRows; ++r) {
        QCheckBox* box = checkBox(Row(r));
        QComboBox* combo = list(Row(r));
        if (save) {
            m_checks[r] = box->isChecked() ? 1 : 0;
            m_lists[r] = combo->currentIndex();
        } else {
            box->setChecked(m_checks[r] != 0);
            combo->setCurrentIndex(m_lists[r]);
        }
    }
}

void CTabManagerDlg::Load()
{
    const auto enabled = [this](int page) { return m_app->tabEnabled[page] ? 1 : 0; };
    // The specialised analysis row has no page: its box keeps the value last applied.
    for (int r = 0; r < kRows; ++r)
        if (kRowInfo[r].page >= 0)
            m_checks[r] = enabled(kRowInfo[r].page);
    // The layouts in force: the start's until an Apply changes them.
    const auto applied = [this](Row row) { return m_bar->UsesSecondLayout(kRowInfo[row].page) ? 1 : 0; };
    m_lists[RowRecord] = applied(RowRecord);
    m_lists[RowAutoDownload] = applied(RowAutoDownload);
    m_lists[RowAnalysis] = applied(RowAnalysis);
    // GPS and tracker time share the second layout: the tracker shows while it is the one applied.
    if (!applied(RowTimeSync))
        m_lists[RowTimeSync] = 0;
    else
        m_lists[RowTimeSync] = m_appliedTimeSync == 2 ? 2 : 1;
    m_lists[RowPlay] = m_lists[RowAudio] = m_lists[RowAnalysisSpecial] = 0;
    exchange(false);
    m_shownChecks = m_checks;
    m_shownLists = m_lists;
}

void CTabManagerDlg::Show()
{
    Load();
    show();
    raise();
    activateWindow();
}

void CTabManagerDlg::Apply()
{
    exchange(true);
    // Pages without a row, and rows left as they were shown, keep their tabs.
    std::array<uint8_t, CControlPanelBar::kTableSize> flags = m_app->tabEnabled;
    for (int r = 0; r < kRows; ++r)
        if (kRowInfo[r].page >= 0 && m_checks[r] != m_shownChecks[r])
            flags[kRowInfo[r].page] = m_checks[r] ? 1 : 0;
    m_bar->SetEnabledTabs(flags);
    m_bar->RebuildTabOrder();
    m_bar->BuildTabs();
    applyLayouts();
    // The lists of unchecked rows go back to what their pages show.
    Load();
}

void CTabManagerDlg::Default()
{
    m_appliedTimeSync = -1;
    m_bar->RestoreStartTabs();
    Load();
}

void CTabManagerDlg::applyLayouts()
{
    std::array<int, CControlPanelBar::kTableSize> choices;
    choices.fill(-1);
    // A checked row whose entry the user changed; the others keep their page's layout.
    const auto choose = [&](Row row, bool second) {
        if (m_checks[row] && m_lists[row] != m_shownLists[row])
            choices[kRowInfo[row].page] = second ? 1 : 0;
    };
    choose(RowRecord, m_lists[RowRecord] == 1);
    choose(RowAnalysis, m_lists[RowAnalysis] == 1);
    choose(RowAutoDownload, m_lists[RowAutoDownload] == 1);
    // GPS and tracker time both use the second layout.
    choose(RowTimeSync, m_lists[RowTimeSync] == 1 || m_lists[RowTimeSync] == 2);
    if (choices[CControlPanelBar::PageTimeSync] >= 0)
        m_appliedTimeSync = m_lists[RowTimeSync];
    m_bar->ApplyPageLayouts(choices);
    m_bar->RecreateChangedPages();
    m_bar->SelectTab(-1);
}
