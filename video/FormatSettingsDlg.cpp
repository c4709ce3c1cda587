/*
 * Edits the stamping settings one channel at a time. The list shows the held values of each listed
 * channel, the edits show the current channel, and takeValues moves the edits into the held
 * settings. fillList rebuilds the list under m_filling, so the selection signals it causes are not
 * taken as row changes. A factor or offset that does not parse blocks a row change, both button
 * handlers and Done.
 */
#include "video/FormatSettingsDlg.h"

#include "platform/framework/ControlMap.h"
#include "platform/framework/Prompt.h"
#include "platform/widgets/OnScreen.h"
#include "platform/framework/Settings.h"
#include "core/ColorListCtrl.h"
#include "core/FrameLink.h"
#include "tavro/ui_dlg_162_formatsettings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QRadioButton>

CFormatSettingsDlg::CFormatSettingsDlg(FrameLink* frame, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui_dlg_162>()), m_frame(frame)
{
    m_ui->setupUi(this);
    fw::keepOnScreen(this);
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Done"));
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &CFormatSettingsDlg::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &CFormatSettingsDlg::reject);
    // Takes the edits into the settings, then refills the list so that its row shows them; when a
    // number fails, nothing changes.
    connect(m_ui->c1123, &QPushButton::clicked, this, [this] {
        if (takeValues())
            fillList();
    });
    // Takes the edits, then writes the whole held set to the user's settings.
    connect(m_ui->c1061, &QPushButton::clicked, this, [this] {
        if (takeValues())
            SaveSettings();
    });
    CColorListCtrl* l = list();
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    // The viewport may be narrow before the dialog is shown, so at least 400 pixels are shared
    // out. The fractions sum to one: 40, 120, 60, 60 and 120 for 400.
    const int w = std::max(l->viewport()->width(), 400);
    l->InsertColumn(0, QStringLiteral("Channel"), w / 10);
    l->InsertColumn(1, QStringLiteral("Label"), w * 3 / 10);
    l->InsertColumn(2, QStringLiteral("Factor"), w * 3 / 20);
    l->InsertColumn(3, QStringLiteral("Offset"), w * 3 / 20);
    l->InsertColumn(4, QStringLiteral("Units"), w * 3 / 10);
    connect(l->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { onRowChanged(current.row()); });
    // Read once here; showEvent only shows what is held, so edits kept with Done survive reopening
    // the dialog.
    LoadSettings();
}

CFormatSettingsDlg::~CFormatSettingsDlg() = default;

CColorListCtrl* CFormatSettingsDlg::list() const { return m_ui->c1122; }

QLineEdit* CFormatSettingsDlg::edit(int id) const { return fw::control<QLineEdit>(this, id); }

void CFormatSettingsDlg::LoadSettings() { m_settings.load(fw::Settings::tavro()); }

void CFormatSettingsDlg::SaveSettings() const
{
    fw::Settings s = fw::Settings::tavro();
    m_settings.save(s);
    s.sync();
}

int CFormatSettingsDlg::DoModal() { return exec(); }

void CFormatSettingsDlg::showEvent(QShowEvent* event)
{
    // Each show puts the held choices into the controls and makes the first listed channel current
    // again.
    for (int i = 0; i < 3; ++i)
        fw::control<QRadioButton>(this, IDC_FONT + i)->setChecked(m_settings.font == i);
    m_ui->c1141->setChecked(m_settings.exportScaled);
    fillList();
    if (!m_rows.empty()) {
        m_current = m_rows.front();
        list()->SelectSingleItem(0);
    }
    showChannel();
    QDialog::showEvent(event);
}

void CFormatSettingsDlg::fillList()
{
    // Set for the whole refill, because deleting, inserting and selecting rows emit
    // currentRowChanged, which onRowChanged must ignore.
    m_filling = true;
    CColorListCtrl* l = list();
    std::vector<int> rows;
    for (int c = 0; c < StampingSettings::kChannels; ++c)
        if (!m_frame || m_frame->acquisitionChannelOn(c))
            rows.push_back(c);
    // The same channels are rewritten in place: the list is refilled while its selection moves.
    if (rows != m_rows || l->GetItemCount() != int(rows.size())) {
        l->DeleteAllItems();
        for (int c : rows)
            l->InsertItem(l->GetItemCount(), QString::number(c));
        m_rows = rows;
    }
    int selected = -1;
    for (int row = 0; row < int(m_rows.size()); ++row) {
        const int c = m_rows[size_t(row)];
        const StampingChannel& ch = m_settings.channel(c);
        l->SetItemText(row, 1, ch.label);
        l->SetItemText(row, 2, QString::asprintf("%8.4f", double(ch.factor)));
        l->SetItemText(row, 3, QString::asprintf("%6.2f", double(ch.offset)));
        l->SetItemText(row, 4, ch.units);
        if (c == m_current)
            selected = row;
    }
    // The row of the current channel is selected again if the refill lost it; when that channel is
    // not listed, nothing is selected here.
    if (selected >= 0 && l->GetSelectedItem() != selected)
        l->SelectSingleItem(selected);
    m_filling = false;
}

void CFormatSettingsDlg::showChannel()
{
    const StampingChannel& ch = m_settings.channel(m_current);
    edit(IDC_CHANNEL)->setText(QString::number(m_current));
    edit(IDC_LABEL)->setText(ch.label);
    edit(IDC_FACTOR)->setText(QString::number(double(ch.factor)));
    edit(IDC_OFFSET)->setText(QString::number(double(ch.offset)));
    edit(IDC_UNITS)->setText(ch.units);
}

bool CFormatSettingsDlg::takeValues()
{
    bool factorOk = false, offsetOk = false;
    const double factor = edit(IDC_FACTOR)->text().trimmed().toDouble(&factorOk);
    const double offset = edit(IDC_OFFSET)->text().trimmed().toDouble(&offsetOk);
    // Both numbers are checked before anything is stored, so a failure leaves the channel as it
    // was. Focus goes to the factor when both fail.
    if (!factorOk || !offsetOk) {
        fw::prompt().message(QString::fromLatin1(kNotANumberText));
        QLineEdit* bad = edit(factorOk ? IDC_OFFSET : IDC_FACTOR);
        bad->setFocus();
        bad->selectAll();
        return false;
    }
    StampingChannel& ch = m_settings.channel(m_current);
    ch.label = edit(IDC_LABEL)->text();
    ch.factor = float(factor);
    ch.offset = float(offset);
    ch.units = edit(IDC_UNITS)->text();
    // The last checked font button wins; with none checked, the font is left as it was.
    for (int i = 0; i < 3; ++i)
        if (fw::control<QRadioButton>(this, IDC_FONT + i)->isChecked())
            m_settings.font = i;
    m_settings.exportScaled = m_ui->c1141->isChecked();
    return true;
}

void CFormatSettingsDlg::onRowChanged(int row)
{
    if (m_filling || row < 0 || row >= int(m_rows.size()))
        return;
    const int channel = m_rows[size_t(row)];
    if (channel == m_current)
        return;
    // A value that is no number stays in its edit, on the channel it was typed for.
    if (!takeValues()) {
        // With m_current unchanged, the refill moves the selection back to the row of the channel
        // whose edits failed.
        fillList();
        return;
    }
    m_current = channel;
    showChannel();
    fillList();
}

void CFormatSettingsDlg::accept()
{
    // Done closes only when the numbers parse. The settings stay in memory; only SaveSettings
    // writes them out.
    if (takeValues())
        QDialog::accept();
}
