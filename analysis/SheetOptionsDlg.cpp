/*
 * Builds the spreadsheet analysis's two option dialogs and moves their values between the settings
 * and the controls. The spreadsheet values read and write six of their fields under the analysis
 * group; displayCrosshair is never loaded or saved. The spreadsheet dialog's exec puts its values
 * into the controls and copies them back only when accepted, and saving is left to the caller. The
 * tracking dialog loads its values from the given settings in its constructor. Its Track and
 * Update buttons go through finish, which records the button, copies the controls into the values
 * and writes them back to those settings.
 */
#include "analysis/SheetOptionsDlg.h"

#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

namespace a = fw::keys::Analysis;
const QString kAnalysis = QString::fromLatin1(a::Group);
const QString kTrack = QString::fromLatin1(a::TrackGroup);

// Button ids run from 0 in the order of texts, so a stored value is the index of its radio button
// and checkedId returns it. The group is owned by owner, not by the box.
QButtonGroup* radios(QWidget* owner, QVBoxLayout* into, const QString& title, std::initializer_list<const char*> texts)
{
    auto* box = new QGroupBox(title, owner);
    auto* lay = new QVBoxLayout(box);
    auto* group = new QButtonGroup(owner);
    int id = 0;
    for (const char* t : texts) {
        auto* b = new QRadioButton(QString::fromUtf8(t), box);
        group->addButton(b, id++);
        lay->addWidget(b);
    }
    into->addWidget(box);
    return group;
}

// An id with no button checks nothing, so a stored value out of range leaves the group with no
// checked button.
void check(QButtonGroup* g, int id)
{
    if (QAbstractButton* b = g->button(id))
        b->setChecked(true);
}

} // namespace

// Each current value is passed as the default, so a key that is absent keeps the field as it was.
// The bools are stored as integers and any nonzero value reads as true.
void SpreadsheetOptionValues::load(const fw::Settings& s)
{
    exportUnits = s.readInt(kAnalysis, a::UseUnits, exportUnits);
    selectionMode = s.readInt(kAnalysis, a::SingleClick, selectionMode);
    drawLines = s.readInt(kAnalysis, a::UseLines, drawLines) != 0;
    frameRate = s.readInt(kAnalysis, a::FrameRate, frameRate);
    autoAdvance = s.readInt(kAnalysis, a::AutoAdvance, autoAdvance) != 0;
    autoAdvanceFrame = s.readInt(kAnalysis, a::AutoAdvanceFrame, autoAdvanceFrame) != 0;
}

// Writes the same six keys that load reads, with the bools as 1 or 0.
void SpreadsheetOptionValues::save(fw::Settings& s) const
{
    s.writeInt(kAnalysis, a::FrameRate, frameRate);
    s.writeInt(kAnalysis, a::AutoAdvance, autoAdvance);
    s.writeInt(kAnalysis, a::AutoAdvanceFrame, autoAdvanceFrame);
    s.writeInt(kAnalysis, a::UseUnits, exportUnits);
    s.writeInt(kAnalysis, a::SingleClick, selectionMode);
    s.writeInt(kAnalysis, a::UseLines, drawLines);
}

void AutoTrackOptionValues::load(const fw::Settings& s)
{
    stopCondition = s.readInt(kTrack, a::StopCondition, stopCondition);
    whichFeature = s.readInt(kTrack, a::WhichFeature, whichFeature);
    startFrame = s.readInt(kTrack, a::StartFrame, startFrame);
}

void AutoTrackOptionValues::save(fw::Settings& s) const
{
    s.writeInt(kTrack, a::StopCondition, stopCondition);
    s.writeInt(kTrack, a::WhichFeature, whichFeature);
    s.writeInt(kTrack, a::StartFrame, startFrame);
}

CSpreadsheetOptionsDlg::CSpreadsheetOptionsDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Spreadsheet Analysis Options"));
    auto* lay = new QVBoxLayout(this);
    m_select = radios(this, lay, QStringLiteral("Select Feature Options"),
                      {"One-Step Selection: Single Left Mouse Click",
                       "Two-Step Selection: Left Click + (\"Select Feature\" or Right Click)"});
    auto* display = new QGroupBox(QStringLiteral("Display Options"), this);
    auto* dl = new QVBoxLayout(display);
    m_crosshair = new QCheckBox(QStringLiteral("Display Crosshair"), display);
    m_lines = new QCheckBox(QStringLiteral("Draw Lines between Features"), display);
    m_advance = new QCheckBox(QStringLiteral("Auto Advance to Next Feature"), display);
    m_advanceFrame = new QCheckBox(QStringLiteral("Auto Advance to Next Frame"), display);
    for (QCheckBox* c : {m_crosshair, m_lines, m_advance, m_advanceFrame})
        dl->addWidget(c);
    lay->addWidget(display);
    m_export = radios(this, lay, QStringLiteral("Export Options"), {"Export pixel values", "Export unit values"});
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(buttons);
}

int CSpreadsheetOptionsDlg::exec()
{
    // The controls are reset from values on each call, so edits made in a cancelled run do not
    // carry over to the next one.
    check(m_select, values.selectionMode);
    check(m_export, values.exportUnits);
    m_crosshair->setChecked(values.displayCrosshair);
    m_lines->setChecked(values.drawLines);
    m_advance->setChecked(values.autoAdvance);
    m_advanceFrame->setChecked(values.autoAdvanceFrame);
    const int r = QDialog::exec();
    if (r == QDialog::Accepted) {
        // With no radio button checked, checkedId gives -1, and that value is stored.
        values.selectionMode = m_select->checkedId();
        values.exportUnits = m_export->checkedId();
        values.displayCrosshair = m_crosshair->isChecked();
        values.drawLines = m_lines->isChecked();
        values.autoAdvance = m_advance->isChecked();
        values.autoAdvanceFrame = m_advanceFrame->isChecked();
    }
    return r;
}

CAutoTrackOptionsDlg::CAutoTrackOptionsDlg(fw::Settings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings)
{
    setWindowTitle(QStringLiteral("Auto Tracking Options"));
    values.load(settings);
    auto* lay = new QVBoxLayout(this);
    m_which = radios(this, lay, QStringLiteral("Which feature(s) to track."), {"All features", "Current feature"});
    m_start = radios(this, lay, QStringLiteral("Take template(s) from frame..."),
                     {"First frame with Region Selected.", "Last frame with Region Selected.",
                      "Current frame if Region Selected."});
    m_stop = radios(this, lay, a::StopCondition,
                    {"Natural (Abort, End of video)", "Next Frame with Region Selected."});
    // Track and Update are connected through their clicked signals, so their roles do not close
    // the dialog by themselves; finish does.
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* track = buttons->addButton(QStringLiteral("Track"), QDialogButtonBox::AcceptRole);
    QPushButton* update = buttons->addButton(QStringLiteral("Update Options"), QDialogButtonBox::ApplyRole);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    track->setObjectName(QStringLiteral("track"));
    update->setObjectName(QStringLiteral("update"));
    connect(track, &QPushButton::clicked, this, [this] { finish(Track); });
    connect(update, &QPushButton::clicked, this, [this] { finish(Update); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Cancel records Cancelled before rejecting, so the caller can tell it from Track and Update.
    connect(cancel, &QPushButton::clicked, this, [this] {
        result = Cancelled;
        reject();
    });
    lay->addWidget(buttons);
}

int CAutoTrackOptionsDlg::exec()
{
    check(m_stop, values.stopCondition);
    check(m_which, values.whichFeature);
    check(m_start, values.startFrame);
    // Reset before each run, so a dialog closed with Escape, or with OK (which accepts without
    // passing through finish), reports Cancelled and its values stay unchanged and unsaved.
    result = Cancelled;
    return QDialog::exec();
}

// Accepts only after the values are saved, so the caller reads values that are already in the
// settings, and result says which button was pressed.
void CAutoTrackOptionsDlg::finish(int how)
{
    result = how;
    values.stopCondition = m_stop->checkedId();
    values.whichFeature = m_which->checkedId();
    values.startFrame = m_start->checkedId();
    values.save(m_settings);
    accept();
}
