/*
 * Edits two tables in place, one current channel at a time: the acquisition settings' per-channel
 * entries and the stamping format's channel entries. showChannel copies the current channel into
 * the fields. storeControls copies the fields back after checking both voltage limits. Every
 * change of channel, Update, Set As Default and OK stores first, so an edit survives only with
 * valid limits. RefreshChannelList rebuilds the list of switched-on channels and the
 * row-to-channel map. The On, Input Mode and connector handlers also switch channels off to keep
 * the differential pairing.
 */
#include "externaldata/acquisition/DataAcquisitionSettingsDlg.h"

#include "externaldata/acquisition/AcquisitionSettingsDlg.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/Settings.h"
#include "video/StampingSettings.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const char* const kModes[] = {"DIFF", "RSE", "NRSE"};

// Colours are packed with red in the low byte, green in the next and blue in the third, so
// 0x0000ff is pure red. fromColor packs the same way and drops alpha.
QColor toColor(uint32_t c) { return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff)); }
uint32_t fromColor(const QColor& c) { return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16; }

} // namespace

using fw::named;

CDataAcquisitionSettingsDlg::CDataAcquisitionSettingsDlg(CAcquisitionSettingsDlg& acquisition, StampingSettings& format,
                                                         QWidget* parent)
    : QDialog(parent), m_acq(acquisition), m_format(format), m_connector(acquisition.daqConnector)
{
    setWindowTitle(QStringLiteral("Data Acquisition Settings"));
    m_connectorCombo = named(new QComboBox(this), IDC_CONNECTOR);
    m_connectorCombo->addItems({QStringLiteral("BNC Breakout Box(es)"), QStringLiteral("CB/SCB Terminal Block(s)"),
                                QStringLiteral("5B+ Rack")});
    m_adapter = named(new QCheckBox(QStringLiteral("Using Tavro Cable Adapter"), this), IDC_ADAPTER);
    m_channel = named(new QComboBox(this), IDC_CHANNEL);
    m_on = named(new QCheckBox(QStringLiteral("On"), this), IDC_ON);
    m_mode = named(new QComboBox(this), IDC_MODE);
    m_lower = named(new QLineEdit(this), IDC_LOWER);
    m_upper = named(new QLineEdit(this), IDC_UPPER);
    m_factor = named(new QLineEdit(this), IDC_FACTOR);
    m_offset = named(new QLineEdit(this), IDC_OFFSET);
    m_label = named(new QLineEdit(this), IDC_LABEL);
    m_label->setMaxLength(16);
    m_units = named(new QLineEdit(this), IDC_UNITS);
    m_units->setMaxLength(10);
    m_status = named(new QLabel(this), IDC_STATUS);
    m_status->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0)"));
    m_swatch = named(new QLabel(this), IDC_SWATCH);
    m_swatch->setMinimumSize(24, 16);
    m_swatch->setAutoFillBackground(true);
    m_change = named(new QPushButton(QStringLiteral("Change"), this), IDC_CHANGE);
    m_list = named(new QTreeWidget(this), IDC_LIST);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Chan"), QStringLiteral("Input Mode"), QStringLiteral("Lower Limit"),
                             QStringLiteral("Upper Limit"), QStringLiteral("Factor"), QStringLiteral("Offset"),
                             QStringLiteral("Label"), QStringLiteral("Units")});
    auto* setDefault = named(new QPushButton(QStringLiteral("Set As Default"), this), IDC_SET_DEFAULT);
    auto* update = named(new QPushButton(QStringLiteral("Update"), this), IDC_UPDATE);
    auto* ok = named(new QPushButton(QStringLiteral("OK"), this), IDC_OK);
    auto* cancel = named(new QPushButton(QStringLiteral("Cancel"), this), IDC_CANCEL);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("DAQ hardware:"), m_connectorCombo);
    form->addRow(QString(), m_adapter);
    form->addRow(QStringLiteral("Channel"), m_channel);
    form->addRow(QString(), m_on);
    form->addRow(QStringLiteral("Input Mode"), m_mode);
    form->addRow(QStringLiteral("Lower Limit (V)"), m_lower);
    form->addRow(QStringLiteral("Upper Limit (V)"), m_upper);
    form->addRow(QStringLiteral("Factor (units/volt)"), m_factor);
    form->addRow(QStringLiteral("Offset (units)"), m_offset);
    form->addRow(QStringLiteral("Label"), m_label);
    form->addRow(QStringLiteral("Units"), m_units);
    auto* colour = new QHBoxLayout;
    colour->addWidget(m_swatch);
    colour->addWidget(m_change);
    form->addRow(QStringLiteral("Plot Color"), colour);
    form->addRow(QString(), m_status);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {setDefault, update, ok, cancel})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_list);
    layout->addLayout(buttons);


    // The stored connector is clamped into the combo's three entries; m_connector keeps the
    // unclamped value read at construction.
    m_connectorCombo->setCurrentIndex(std::clamp(m_acq.daqConnector, 0, 2));
    m_adapter->setChecked(m_acq.adapterFlag != 0);
    RefreshChannelList();
    // fillChannelCombo resets the current channel to 0, so showChannel must follow it to show
    // channel 0's entries.
    fillChannelCombo();
    showChannel();

    connect(m_channel, &QComboBox::activated, this, [this] {
        // The fields are stored into the channel being left before the switch. When a limit is
        // rejected, m_current does not change.
        if (storeControls())
            selectChannel(m_channel->currentText().toInt());
    });
    connect(m_on, &QCheckBox::clicked, this, [this] { onOnOrMode(); });
    connect(m_mode, &QComboBox::activated, this, [this] { onOnOrMode(); });
    connect(m_connectorCombo, &QComboBox::activated, this, [this](int i) { onConnector(i); });
    connect(m_adapter, &QCheckBox::clicked, this, [this] { storeControls(); });
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // The row keeps its channel number in the user role, set by RefreshChannelList. Clicking
        // the current channel does nothing.
        const int channel = item->data(0, Qt::UserRole).toInt();
        if (channel >= 0 && channel != m_current && storeControls())
            selectChannel(channel);
    });
    connect(m_change, &QPushButton::clicked, this, [this] {
        StampingChannel& ch = m_format.channel(m_current);
        if (const QColor c = QColorDialog::getColor(toColor(ch.plotColor), this); c.isValid()) {
            ch.plotColor = fromColor(c);
            showChannel();
        }
    });
    connect(update, &QPushButton::clicked, this, [this] {
        if (storeControls())
            RefreshChannelList();
    });
    connect(setDefault, &QPushButton::clicked, this, [this] { this->setDefault(); });
    connect(ok, &QPushButton::clicked, this, &CDataAcquisitionSettingsDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CDataAcquisitionSettingsDlg::reject);
}

QList<int> CDataAcquisitionSettingsDlg::offeredChannels() const
{
    QList<int> out;
    // Counts up to twice the differential-channel count, also bounded by the table size. With
    // connector 0, the upper half of each bank of sixteen is left out. Example: 8 differential
    // channels offer 0 to 7 with connector 0 and 0 to 15 with any other.
    for (int c = 0; c < 2 * m_acq.differentialChannels && c < m_acq.tableSize(); ++c)
        if (m_connector != 0 || !isUpperBank(c))
            out << c;
    return out;
}

void CDataAcquisitionSettingsDlg::fillChannelCombo()
{
    m_channel->clear();
    for (int c : offeredChannels())
        m_channel->addItem(QString::number(c));
    m_current = 0;
    // An empty combo is left with no selection (index -1). Otherwise the first entry is selected,
    // which is channel 0 whenever any channel is offered.
    m_channel->setCurrentIndex(m_channel->count() ? 0 : -1);
}

void CDataAcquisitionSettingsDlg::selectChannel(int channel)
{
    // Channel numbers outside the table are ignored. A valid channel that the combo does not list
    // still becomes current, and the combo is left as it was.
    if (channel < 0 || channel >= m_acq.tableSize())
        return;
    m_current = channel;
    const int i = m_channel->findText(QString::number(channel));
    if (i >= 0)
        m_channel->setCurrentIndex(i);
    showChannel();
    RefreshChannelList();
}

void CDataAcquisitionSettingsDlg::showChannel()
{
    if (m_current >= m_acq.tableSize())
        return;
    // m_filling stays set while the fields are being filled, so onOnOrMode ignores any call made
    // meanwhile.
    m_filling = true;
    const size_t c = size_t(m_current);
    const bool upper = isUpperBank(m_current);
    // The partner of an upper-bank channel in DIFF uses it as its negative input.
    const int partner = m_current - 8;
    // For an upper-bank channel, the partner is eight below it in the same bank of sixteen. While
    // that partner is on in DIFF, this channel is switched off in the table itself, so merely
    // showing it changes the settings.
    const bool inUse = upper && partner >= 0 && m_acq.channelOn[size_t(partner)] == 1 &&
                       m_acq.inputMode[size_t(partner)] == CAcquisitionSettingsDlg::Diff;
    if (inUse)
        m_acq.channelOn[c] = 0;
    m_mode->clear();
    // Upper-bank channels are never offered DIFF, so their combo starts at RSE and its index is
    // the stored mode minus one. A stored DIFF shows as RSE. Example: an upper channel in NRSE (2)
    // shows index 1.
    for (int m = upper ? 1 : 0; m < 3; ++m)
        m_mode->addItem(QString::fromLatin1(kModes[m]));
    const int mode = m_acq.inputMode[c];
    m_mode->setCurrentIndex(upper ? std::max(0, mode - 1) : mode);
    m_on->setChecked(m_acq.channelOn[c] == 1);
    m_lower->setText(QString::number(m_acq.lowerLimit[c]));
    m_upper->setText(QString::number(m_acq.upperLimit[c]));
    const StampingChannel& f = m_format.channel(m_current);
    m_factor->setText(QString::number(double(f.factor)));
    m_offset->setText(QString::number(double(f.offset)));
    m_label->setText(f.label);
    m_units->setText(f.units);
    QPalette p = m_swatch->palette();
    p.setColor(QPalette::Window, toColor(f.plotColor));
    m_swatch->setPalette(p);
    m_status->setText(inUse ? QStringLiteral("Channel In Use") : QString());
    // While the channel is in use, every editing control is disabled. The channel combo and the
    // list stay live for moving elsewhere.
    for (QWidget* w : std::initializer_list<QWidget*>{m_on, m_mode, m_lower, m_upper, m_factor, m_offset, m_label,
                                                      m_units, m_change})
        w->setEnabled(!inUse);
    m_filling = false;
}

bool CDataAcquisitionSettingsDlg::storeControls()
{
    if (m_current >= m_acq.tableSize())
        return true;
    bool okLow = false, okHigh = false;
    const double low = m_lower->text().toDouble(&okLow);
    const double high = m_upper->text().toDouble(&okHigh);
    // Both limits must parse and lie within -10 .. 10, and the check runs before any write, so a
    // rejected call changes nothing. Focus goes to the bad field: lower "-5" with upper "12"
    // focuses the upper one.
    if (!okLow || !okHigh || low < -10.0 || low > 10.0 || high < -10.0 || high > 10.0) {
        fw::prompt().message(QString::fromLatin1(kLimitText));
        (okLow && low >= -10.0 && low <= 10.0 ? m_upper : m_lower)->setFocus();
        return false;
    }
    const size_t c = size_t(m_current);
    m_acq.channelOn[c] = m_on->isChecked() ? 1 : 0;
    const bool upper = isUpperBank(m_current);
    // Adds back the offset of one that showChannel took off for upper-bank channels.
    m_acq.inputMode[c] = m_mode->currentIndex() + (upper ? 1 : 0);
    m_acq.lowerLimit[c] = low;
    m_acq.upperLimit[c] = high;
    StampingChannel& f = m_format.channel(m_current);
    bool ok = false;
    // A factor or offset that does not parse keeps its previous value, with no message.
    if (const float v = m_factor->text().toFloat(&ok); ok)
        f.factor = v;
    if (const float v = m_offset->text().toFloat(&ok); ok)
        f.offset = v;
    f.label = m_label->text();
    f.units = m_units->text();
    m_acq.daqConnector = m_connector;
    m_acq.adapterFlag = m_adapter->isChecked() ? 1 : 0;
    return true;
}

void CDataAcquisitionSettingsDlg::RefreshChannelList()
{
    m_list->clear();
    for (int i = 0; i < m_acq.tableSize(); ++i) {
        // rowToChannel is cleared for every index and then filled in row order, so indices past
        // the last row hold -1. Example: with channels 0 and 3 on, entries 0 and 1 hold 0 and 3.
        m_acq.rowToChannel[size_t(i)] = -1;
        if (m_acq.channelOn[size_t(i)] != 1)
            continue;
        const StampingChannel& f = m_format.channel(i);
        auto* row = new QTreeWidgetItem(m_list);
        row->setText(0, QString::number(i));
        row->setText(1, QString::fromLatin1(kModes[std::clamp(m_acq.inputMode[size_t(i)], 0, 2)]));
        row->setText(2, QString::asprintf("%6.2f", m_acq.lowerLimit[size_t(i)]));
        row->setText(3, QString::asprintf("%6.2f", m_acq.upperLimit[size_t(i)]));
        row->setText(4, QString::asprintf("%8.4f", double(f.factor)));
        row->setText(5, QString::asprintf("%6.2f", double(f.offset)));
        row->setText(6, f.label);
        row->setText(7, f.units);
        row->setData(0, Qt::UserRole, i);
        m_acq.rowToChannel[size_t(m_list->topLevelItemCount() - 1)] = i;
    }
}

void CDataAcquisitionSettingsDlg::onOnOrMode()
{
    if (m_filling || !storeControls())
        return;
    RefreshChannelList();
    const int partner = m_current + 8;
    // A lower-bank channel in DIFF takes channel c + 8 as its negative input, so that channel is
    // switched off after a warning if it is on. Example: channel 3 in DIFF with channel 11 on
    // switches 11 off.
    if (!isUpperBank(m_current) && m_acq.inputMode[size_t(m_current)] == CAcquisitionSettingsDlg::Diff &&
        partner < m_acq.tableSize() && m_acq.channelOn[size_t(partner)] == 1) {
        fw::prompt().warn(QStringLiteral("Switching to differential mode has disabled channel %1.").arg(partner),
                          QStringLiteral("Warning"));
        m_acq.channelOn[size_t(partner)] = 0;
        RefreshChannelList();
    }
}

void CDataAcquisitionSettingsDlg::onConnector(int index)
{
    // Tests the connector in force before this change. Leaving connector 1 or 2, even for the
    // other of the two, switches off every upper-bank channel in the table.
    if (m_connector == 1 || m_connector == 2) {
        fw::prompt().warn(QStringLiteral("Changing hardware may disable one or more channels."),
                          QStringLiteral("Warning"));
        for (int c = 0; c < m_acq.tableSize(); ++c)
            if (isUpperBank(c))
                m_acq.channelOn[size_t(c)] = 0;
        RefreshChannelList();
    }
    // The dialog's copy and the table both take the new index. The combo is refilled for it, and
    // channel 0 becomes current.
    m_connector = index;
    m_acq.daqConnector = index;
    fillChannelCombo();
    showChannel();
}

void CDataAcquisitionSettingsDlg::setDefault()
{
    if (!storeControls())
        return;
    RefreshChannelList();
    // Stores and rebuilds first so the saved defaults include the fields as they stand now. Both
    // tables are written to the same settings store.
    fw::Settings s = fw::Settings::tavro();
    m_acq.SaveSettings(s);
    m_format.save(s);
}

void CDataAcquisitionSettingsDlg::accept()
{
    if (!storeControls())
        return;
    // A rejected limit keeps the dialog open. UpdateMaxChannelRate runs only once the dialog has
    // closed with stored values.
    QDialog::accept();
    m_acq.UpdateMaxChannelRate();
}
