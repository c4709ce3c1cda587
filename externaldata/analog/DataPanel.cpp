/*
 * Shows the active video's analog data as read-only text: a summary of rate, channel count and
 * duration, a list of its present channels, and the details of the selected channel. buildPage
 * must run before OnInitDialog, which adds the list's columns and connects the selection signal.
 * On each refresh, UpdateControls rewrites the summary and refills the list only when the video or
 * its count of data arrivals changes. It writes the detail fields through setIfChanged.
 * OnChannelSelected only copies the chosen channel into the public m_selected* members, and the
 * next UpdateControls displays them.
 */
#include "externaldata/analog/DataPanel.h"

#include "externaldata/analog/ChannelData.h"
#include "platform/framework/ControlMap.h"
#include "core/ColorListCtrl.h"
#include "core/FrameLink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <initializer_list>

using fw::named;

CDataPanel::CDataPanel(FrameLink* frame, QWidget* parent) : CPanelDlg(IDD, parent), m_frame(frame) {}

// Finds the field by the object name set in buildPage; returns null before the page is built.
QLineEdit* CDataPanel::field(int id) const { return findChild<QLineEdit*>(fw::ctrlName(id)); }

// Each summary row holds a caption, a read-only field and a unit label, and the row counter
// advances once per row.
bool CDataPanel::buildPage(int templateId)
{
    if (templateId != IDD)
        return false;
    auto* grid = new QGridLayout(this);
    int row = 0;
    const std::tuple<int, const char*, const char*> summary[] = {
        {IDC_RATE, "Rate", "kHz"}, {IDC_CHANNELS, "Channels", ""}, {IDC_DURATION, "Duration", "sec"}};
    for (const auto& [id, caption, unit] : summary) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption), this), row, 0);
        auto* edit = named(new QLineEdit(this), id);
        edit->setReadOnly(true);
        grid->addWidget(edit, row, 1);
        grid->addWidget(new QLabel(QString::fromLatin1(unit), this), row++, 2);
    }
    m_list = named(new CColorListCtrl(this), IDC_LIST);
    grid->addWidget(m_list, row++, 0, 1, 3);
    // The channel number's field has no caption of its own on the form: it gets one here.
    const std::pair<int, const char*> details[] = {
        {IDC_CHANNEL, "Channel"}, {IDC_LABEL, "Label"}, {IDC_SCALE, "Scale"}, {IDC_UNITS, "Units"}};
    for (const auto& [id, caption] : details) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption), this), row, 0);
        auto* edit = named(new QLineEdit(this), id);
        edit->setReadOnly(true);
        grid->addWidget(edit, row++, 1, 1, 2);
    }
    // These have no behaviour of their own and nothing to show: they are kept, hidden, so a user
    // meets no unlabelled box and no two buttons of one name that do nothing.
    auto* check = named(new QCheckBox(this), IDC_CHECK);
    auto* display = new QGroupBox(QStringLiteral("Display"), this);
    auto* displayLay = new QHBoxLayout(display);
    displayLay->addWidget(named(new QComboBox(display), IDC_DISPLAY));
    auto* a = named(new QPushButton(QStringLiteral("Data"), this), IDC_BUTTON_A);
    auto* b = named(new QPushButton(QStringLiteral("Data"), this), IDC_BUTTON_B);
    for (QWidget* idle : std::initializer_list<QWidget*>{check, display, a, b})
        idle->hide();
    // Stretching the row after the last one keeps every control packed at the top.
    grid->setRowStretch(row, 1);
    return true;
}

// Columns are appended at the end, each starting at a quarter of the viewport. Clearing m_seenOnce
// makes the next UpdateControls refill the list and write every detail field.
void CDataPanel::OnInitDialog()
{
    const int quarter = m_list->viewport()->width() / 4;
    for (const char* heading : {"Chan", "Label", "Factor", "Units"})
        m_list->InsertColumn(m_list->columnsInserted(), QString::fromLatin1(heading), quarter);
    fitColumns();
    if (auto* display = findChild<QComboBox*>(fw::ctrlName(IDC_DISPLAY)))
        display->setCurrentIndex(0);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CDataPanel::OnChannelSelected);
    m_seenOnce = false;
    m_shownChannel = m_shownLabel = m_shownScale = m_shownUnits = QString();
}

void CDataPanel::resizeEvent(QResizeEvent* event)
{
    CPanelDlg::resizeEvent(event);
    fitColumns();
}

void CDataPanel::fitColumns()
{
    // resizeEvent can arrive before buildPage has created the list.
    if (!m_list)
        return;
    // Example: a 400-pixel viewport gives 100. A column whose contents need 130 stays at 130, and
    // one needing 60 is widened to 100.
    const int quarter = m_list->viewport()->width() / 4;
    for (int c = 0; c < m_list->columnsInserted(); ++c) {
        m_list->resizeColumnToContents(c);
        m_list->setColumnWidth(c, std::max(quarter, m_list->columnWidth(c)));
    }
}

// Returns null without a frame, without an active playback view, or when its data is not a
// CChannelData; the video is reported either way.
CChannelData* CDataPanel::activeData(PlaybackViewLink** video) const
{
    PlaybackViewLink* v = m_frame ? m_frame->activePlaybackView() : nullptr;
    if (video)
        *video = v;
    return v ? dynamic_cast<CChannelData*>(v->channelData()) : nullptr;
}

// Until the first full pass has finished, the field is written even when the text equals the
// stored one. This way an empty label still reaches the field once.
void CDataPanel::setIfChanged(int id, QString& previous, const QString& text)
{
    if (text == previous && m_seenOnce)
        return;
    previous = text;
    if (QLineEdit* edit = field(id))
        edit->setText(text);
}

// Returns until the page's window exists, since the fields are dereferenced below. Data counts
// only when it has at least one scan.
void CDataPanel::UpdateControls()
{
    if (!windowExists())
        return;
    PlaybackViewLink* video = nullptr;
    const CChannelData* data = activeData(&video);
    const bool hasData = data && data->m_totalScans > 0;
    const QString na = QStringLiteral("N/A");
    const double rate = hasData ? data->m_scanRate : 0.0;
    // The scan rate is shown in kHz. Example: 2000 scans per second displays as 2.000000.
    field(IDC_RATE)->setText(hasData ? QString::asprintf("%f", rate * 0.001) : na);
    field(IDC_CHANNELS)->setText(hasData ? QString::asprintf("%d", data->GetChannelCount()) : na);
    // Duration is scans divided by rate. Example: 10000 scans at 2000 per second gives 5.000000; a
    // zero rate shows 0.
    field(IDC_DURATION)->setText(hasData ? QString::asprintf("%f", rate > 0 ? data->m_totalScans / rate : 0.0) : na);
    for (int id : {int(IDC_RATE), int(IDC_CHANNELS), int(IDC_DURATION)})
        field(id)->setEnabled(hasData);
    m_list->setEnabled(hasData);
    // The same video with its data read anew lists the new channels, as another video does.
    const int arrivals = video ? video->channelDataArrivals() : 0;
    if (!m_seenOnce || video != m_seenVideo || arrivals != m_seenArrivals) {
        m_seenVideo = video;
        m_seenArrivals = arrivals;
        FillChannelList();
    }
    // No channel selected shows empty fields, not the -1 that stands for none.
    const bool selected = m_selectedChannel >= 0;
    setIfChanged(IDC_CHANNEL, m_shownChannel, selected ? QString::asprintf("%d", m_selectedChannel) : QString());
    setIfChanged(IDC_LABEL, m_shownLabel, m_selectedLabel);
    setIfChanged(IDC_SCALE, m_shownScale, selected ? QString::asprintf("%f", double(m_selectedScale)) : QString());
    setIfChanged(IDC_UNITS, m_shownUnits, m_selectedUnits);
    // Set last, so every setIfChanged call in the first pass writes its field.
    m_seenOnce = true;
}

// Column 0 holds the slot number as text, which OnChannelSelected parses back; absent slots get no
// row.
void CDataPanel::FillChannelList()
{
    m_list->DeleteAllItems();
    const CChannelData* data = activeData();
    if (!data || data->m_totalScans <= 0)
        return;
    for (int s = 0; s < CChannelData::kSlots; ++s) {
        if (!data->m_channelPresent[size_t(s)])
            continue;
        const int row = m_list->InsertItem(m_list->GetItemCount(), QString::number(s));
        m_list->SetItemText(row, 1, data->m_labels[size_t(s)]);
        m_list->SetItemText(row, 2, QString::asprintf("%8.4f", double(data->m_scale[size_t(s)])));
        m_list->SetItemText(row, 3, data->m_units[size_t(s)]);
    }
    fitColumns();
}

// A row with no selection clears the details to the -1 and empty values. A row whose number does
// not parse, is out of range or names an absent channel leaves the previous selection in place.
void CDataPanel::OnChannelSelected()
{
    const int row = m_list->GetSelectedItem();
    if (row < 0) {
        m_selectedChannel = -1;
        m_selectedScale = -1.0f;
        m_selectedLabel.clear();
        m_selectedUnits.clear();
        return;
    }
    bool ok = false;
    const int slot = m_list->GetItemText(row, 0).toInt(&ok);
    const CChannelData* data = activeData();
    if (!ok || !data || slot < 0 || slot >= CChannelData::kSlots || !data->m_channelPresent[size_t(slot)])
        return;
    m_selectedChannel = slot;
    m_selectedScale = data->m_scale[size_t(slot)];
    m_selectedLabel = data->m_labels[size_t(slot)];
    m_selectedUnits = data->m_units[size_t(slot)];
}
