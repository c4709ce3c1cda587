/*
 * Builds the control-panel page as one column of labelled rows. The channel-settings controls
 * carry CDataAcquisitionSettingsDlg's control ids, and the three samples fields carry the page's
 * own ids. The constructor only creates and lays out the controls: it fills in no values and
 * connects no signals.
 */
#include "externaldata/acquisition/DaqSettingsPage.h"

#include "externaldata/acquisition/DataAcquisitionSettingsDlg.h"
#include "platform/framework/ControlMap.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QTreeWidget>

using fw::named;

CDaqSettingsPage::CDaqSettingsPage(QWidget* parent) : QDialog(parent)
{
    setObjectName(fw::ctrlName(IDD));
    setWindowTitle(QStringLiteral("Data Acquisition Settings"));
    using D = CDataAcquisitionSettingsDlg;
    auto* form = new QFormLayout(this);
    // The three connector entries come in the same order as the settings dialog's combo, so a
    // given index names the same hardware in both.
    auto* connector = named(new QComboBox(this), D::IDC_CONNECTOR);
    connector->addItems({QStringLiteral("BNC Breakout Box(es)"), QStringLiteral("CB/SCB Terminal Block(s)"),
                         QStringLiteral("5B+ Rack")});
    form->addRow(QStringLiteral("DAQ hardware:"), connector);
    form->addRow(QString(), named(new QCheckBox(QStringLiteral("Using Tavro Cable Adapter"), this), D::IDC_ADAPTER));
    form->addRow(QStringLiteral("Channel"), named(new QComboBox(this), D::IDC_CHANNEL));
    form->addRow(QString(), named(new QCheckBox(QStringLiteral("On"), this), D::IDC_ON));
    form->addRow(QStringLiteral("Input Mode"), named(new QComboBox(this), D::IDC_MODE));
    const std::pair<int, const char*> fields[] = {
        {D::IDC_LOWER, "Lower Limit (V)"},      {D::IDC_UPPER, "Upper Limit (V)"},
        {D::IDC_FACTOR, "Factor (units/volt)"}, {D::IDC_OFFSET, "Offset (units)"},
        {D::IDC_LABEL, "Label"},                {D::IDC_UNITS, "Units"},
        {IDC_SAMPLES_PER_FRAME, "Samples/frame"}, {IDC_SAMPLES_PER_SECOND, "Samples/sec"},
        {IDC_MAX_SAMPLES, "Max. Samples/Channel"},
    };
    // Each pair gives a line edit its control id and its row label, and the table's order is the
    // order of the rows.
    for (const auto& [id, label] : fields)
        form->addRow(QString::fromLatin1(label), named(new QLineEdit(this), id));
    form->addRow(named(new QTreeWidget(this), D::IDC_LIST));
}
