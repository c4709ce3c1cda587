/*
 * Builds the Record Options dialog in code and moves values between a CRecordOptions and its
 * controls. Each control is named after its numeric id, so button() can find it later through the
 * shared control lookup. The check boxes come from one table that binds an id, a label and an int
 * member of the options. The five record-mode radios share one exclusive button group. The
 * constructor shows the stored values; accept writes the enabled boxes and the checked mode back
 * and saves them before closing.
 */
#include "camera/RecordOptionsDlg.h"

#include "platform/framework/ControlMap.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// field is a pointer to an int member of CRecordOptions, so one loop can read and write every box.
// Values are stored as 0 or 1.
struct Check {
    int id;
    const char* text;
    int CRecordOptions::*field;
};
constexpr Check kChecks[] = {
    {CRecordOptionsDlg::IDC_ADVANCED_ADL, "Enable Advanced Auto-Download Features", &CRecordOptions::advancedAdl},
    {CRecordOptionsDlg::IDC_CAMERA_TRACKER, "Read Camera Tracker Data", &CRecordOptions::useCameraTracker},
    {CRecordOptionsDlg::IDC_LIVE_DATA, "Live Data Graphing While Recording", &CRecordOptions::liveDataOption},
    {CRecordOptionsDlg::IDC_LIVE_VIDEO, "Live Video While Recording (if supported)", &CRecordOptions::liveVideoOption},
    {CRecordOptionsDlg::IDC_FIXED_SCALE, "Live Data Graph Fixed Scale", &CRecordOptions::liveDataFixedScale},
    {CRecordOptionsDlg::IDC_OLD_BOX, "Use Tavro 1.x style Break-out box", &CRecordOptions::use1xStyleBox},
};
// The index of each text is its record mode number and matches the order of kModeButtons.
constexpr const char* kModeTexts[5] = {"Video Only", "First Camera Slave", "Use GPS/IRIG Source",
                                       "Synchronized Data Acquisition", "GPS/IRIG and Synchronized Data"};

// The object name made from the id is what fw::control later matches, so every control that
// button() looks up must pass through here.
template <class W>
W* named(W* w, int id)
{
    w->setObjectName(fw::ctrlName(id));
    return w;
}

} // namespace

CRecordOptionsDlg::CRecordOptionsDlg(CRecordOptions& options, double viewZoom, QWidget* parent, bool liveDataHeld)
    : QDialog(parent), m_options(options), m_viewZoom(viewZoom)
{
    setWindowTitle(QStringLiteral("Record Options"));
    auto* layout = new QVBoxLayout(this);
    auto* mode = new QGroupBox(this);
    auto* modeLayout = new QVBoxLayout(mode);
    auto* group = new QButtonGroup(this);
    // The group id of each radio is its mode number. The group is exclusive, so checking one radio
    // unchecks the others.
    for (int i = 0; i < 5; ++i) {
        auto* radio = named(new QRadioButton(QString::fromLatin1(kModeTexts[i]), mode), kModeButtons[i]);
        group->addButton(radio, i);
        modeLayout->addWidget(radio);
    }
    modeLayout->addWidget(named(new QLabel(QStringLiteral("First Camera in Chain is slaved."), mode), IDC_SLAVED_TEXT));
    layout->addWidget(mode);
    auto* extra = new QGroupBox(QStringLiteral("Additional Options"), this);
    auto* extraLayout = new QVBoxLayout(extra);
    auto* old = new QGroupBox(QStringLiteral("Backward Compatibility: Pre-Tavro 2.0"), this);
    auto* oldLayout = new QVBoxLayout(old);
    // The old-style box goes into the backward-compatibility group and every other box into the
    // additional options. Adding a box to a layout gives it its parent.
    for (const Check& c : kChecks)
        (c.id == IDC_OLD_BOX ? oldLayout : extraLayout)->addWidget(named(new QCheckBox(QString::fromLatin1(c.text)), c.id));
    layout->addWidget(extra);
    layout->addWidget(old);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    for (const Check& c : kChecks)
        button(c.id)->setChecked(m_options.*c.field != 0);
    // recordMode() indexes kModeButtons directly, so it must lie in 0..4.
    button(kModeButtons[m_options.recordMode()])->setChecked(true);
    // A disabled box is skipped by accept, so the stored option keeps its value.
    button(IDC_LIVE_DATA)->setEnabled(!liveDataHeld);
}

QAbstractButton* CRecordOptionsDlg::button(int id) const
{
    return fw::control<QAbstractButton>(this, id);
}

int CRecordOptionsDlg::DoModal()
{
    return exec();
}

void CRecordOptionsDlg::accept()
{
    // Only enabled boxes are written back; a greyed box keeps the option as it was.
    for (const Check& c : kChecks)
        if (button(c.id)->isEnabled())
            m_options.*c.field = button(c.id)->isChecked() ? 1 : 0;
    // Exactly one radio is checked in the exclusive group, so setRecordMode runs once.
    for (int i = 0; i < 5; ++i)
        if (button(kModeButtons[i])->isChecked())
            m_options.setRecordMode(i);
    // Saved before QDialog::accept closes the dialog. The view zoom given at construction goes
    // with it.
    m_options.SaveRecordingSettings(m_viewZoom);
    QDialog::accept();
}
