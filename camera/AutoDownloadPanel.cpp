/*
 * Builds and runs the automatic-download page of the control panel. buildPage creates the controls
 * and wires their signals. OnInitDialog then loads the stored choices and fills the fields, and
 * RefreshPage re-reads the frame's options and the active camera's range on each refresh unless a
 * field is being edited. DoDataExchange copies between the fields and the members in either
 * direction, and the handlers read the fields through it before acting. Range and bitmap choices
 * go to a camera's recorder and trigger and delay to the frame's options; OnActivate checks the
 * cameras before handing the rest to the frame and switching the mode on.
 */
#include "camera/AutoDownloadPanel.h"

#include "camera/CameraView.h"
#include "camera/RecordingSession.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/Prompt.h"
#include "platform/widgets/FileDialogs.h"
#include "core/AutoDownloadOptions.h"
#include "core/FrameLink.h"
#include "core/PlaybackLinks.h"
#include "core/RecordOptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace {

// An OK-only prompt; the icon defaults to none.
void say(const QString& text, const QString& caption, fw::Prompt::Icon icon = fw::Prompt::Icon::None)
{
    fw::prompt().show(text, caption, fw::Prompt::Buttons::Ok, icon);
}

} // namespace

CCameraView* ActiveCameraView(FrameLink* frame)
{
    // A null frame, a frame window that is not a main frame, or an active view that is not a
    // camera view all give null.
    auto* main = frame ? dynamic_cast<fw::MainFrame*>(frame->frameWindow()) : nullptr;
    return main ? qobject_cast<CCameraView*>(main->activeView()) : nullptr;
}

QString ChooseDownloadDestination(const QString& initial)
{
    // The save dialog asks for a .tql file; an empty result means Cancel, which OnAdd treats as no
    // change.
    return ChooseSavePath(QApplication::activeWindow(), QStringLiteral("Select Destination for Log and Media Files"),
                          QStringLiteral("tql"), QStringLiteral(" (*.tql)"), initial);
}

CAutoDownloadPanel::CAutoDownloadPanel(FrameLink* frame, CRecordingSession& session,
                                       std::function<QString(const QString&)> chooseDestination, QWidget* parent)
    : CPanelDlg(IDD, parent), chooseDestination(std::move(chooseDestination)), m_frame(frame), m_session(session)
{
}

template <class T>
T* CAutoDownloadPanel::ctl(int id) const
{
    return fw::control<T>(this, id);
}

bool CAutoDownloadPanel::buildPage(int templateId)
{
    // The page's two layouts hold the same controls.
    if (templateId != IDD && templateId != IDD_FIRST_LAYOUT)
        return false;
    auto* grid = new QGridLayout(this);
    // Labels pass id 0 and are left unnamed; other widgets get the name fw::ctrlName gives their
    // id.
    const auto place = [this, grid](QWidget* w, int id, int row, int column, int span = 1) {
        if (id)
            w->setObjectName(fw::ctrlName(id));
        grid->addWidget(w, row, column, 1, span);
        return w;
    };
    // Each edit field reports focus to eventFilter, which marks an edit in progress and remembers
    // the camera it began on. On editingFinished it hands its id to fieldLeft, which ends the
    // edit.
    const auto edit = [this, place](int id, int row, int column) {
        auto* e = new QLineEdit(this);
        place(e, id, row, column);
        e->installEventFilter(this);
        connect(e, &QLineEdit::editingFinished, this, [this, id] { fieldLeft(id); });
        return e;
    };
    const auto text = [this, place](const char* t, int row, int column) {
        place(new QLabel(QString::fromLatin1(t), this), 0, row, column);
    };
    text("Base File Name:", 0, 0);
    edit(IDC_BASE_NAME, 0, 1);
    auto* continuous = new QRadioButton(QStringLiteral("Continuous Reset"), this);
    auto* reset = new QRadioButton(QStringLiteral("Reset"), this);
    place(continuous, IDC_CONTINUOUS, 1, 0);
    place(reset, IDC_RESET, 2, 0);
    edit(IDC_RESET_TIMES, 2, 1);
    text("times", 2, 2);
    // The reset and range radios are two groups, kept apart by hand.
    auto* all = new QRadioButton(QStringLiteral("All"), this);
    auto* range = new QRadioButton(QStringLiteral("Range"), this);
    // Radio buttons with one parent are auto-exclusive in Qt, which would make all four a single
    // group. With that off, the radios lambda below checks the clicked button and unchecks its
    // partner by hand.
    all->setAutoExclusive(false);
    range->setAutoExclusive(false);
    continuous->setAutoExclusive(false);
    reset->setAutoExclusive(false);
    place(all, IDC_ALL, 3, 0);
    place(range, IDC_RANGE, 4, 0);
    text("From:", 4, 1);
    edit(IDC_FROM, 4, 2);
    text("To:", 4, 3);
    edit(IDC_TO, 4, 4);
    place(new QCheckBox(QStringLiteral("Auto-Trigger"), this), IDC_AUTO_TRIGGER, 5, 0);
    place(new QCheckBox(QStringLiteral("Delayed Reset:"), this), IDC_DELAYED_RESET, 6, 0);
    edit(IDC_DELAY_SECONDS, 6, 1);
    text("sec", 6, 2);
    place(new QCheckBox(QStringLiteral("Save frames as bitmap sequence"), this), IDC_BITMAPS, 7, 0, 3);
    place(new QListWidget(this), IDC_FOLDERS, 8, 0, 4);
    place(new QPushButton(QStringLiteral("Add..."), this), IDC_ADD, 9, 0);
    place(new QPushButton(QStringLiteral("Remove"), this), IDC_REMOVE, 9, 1);
    place(new QPushButton(QStringLiteral("Activate"), this), IDC_ACTIVATE, 10, 0, 2);

    // A click on either radio of a pair sets the pair and reads every field back through
    // DoDataExchange, so m_rangeChoice and the reset choice follow the radios. Only then does it
    // run the pair's action.
    const auto radios = [this](int chosen, int other, auto apply) {
        connect(ctl<QRadioButton>(chosen), &QRadioButton::clicked, this, [this, chosen, other, apply] {
            ctl<QRadioButton>(chosen)->setChecked(true);
            ctl<QRadioButton>(other)->setChecked(false);
            DoDataExchange(true);
            apply();
        });
    };
    // The All/Range choice is also stored in the active camera's download choice; with no active
    // camera only the field enabling changes.
    const auto rangeChosen = [this] {
        if (CCameraRecorder* r = activeCamera()) {
            CCameraRecorder::DownloadChoice choice = r->downloadChoice();
            choice.range = m_rangeChoice == 1;
            r->SetDownloadChoice(choice);
        }
        applyChoices();
    };
    radios(IDC_ALL, IDC_RANGE, rangeChosen);
    radios(IDC_RANGE, IDC_ALL, rangeChosen);
    radios(IDC_CONTINUOUS, IDC_RESET, [this] { applyChoices(); });
    radios(IDC_RESET, IDC_CONTINUOUS, [this] { applyChoices(); });
    // These two checkboxes write straight into the frame's options, shared by every camera; the
    // bitmap box writes to the active camera only.
    connect(ctl<QCheckBox>(IDC_AUTO_TRIGGER), &QCheckBox::clicked, this,
            [this](bool on) { m_frame->autoDownloadOptions().autoTrigger = on; });
    connect(ctl<QCheckBox>(IDC_DELAYED_RESET), &QCheckBox::clicked, this,
            [this](bool on) { m_frame->autoDownloadOptions().delayedReset = on; });
    connect(ctl<QCheckBox>(IDC_BITMAPS), &QCheckBox::clicked, this, [this](bool on) {
        if (CCameraRecorder* r = activeCamera()) {
            CCameraRecorder::DownloadChoice choice = r->downloadChoice();
            choice.singleFrames = on;
            r->SetDownloadChoice(choice);
        }
    });
    connect(ctl<QPushButton>(IDC_ADD), &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(ctl<QPushButton>(IDC_REMOVE), &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(ctl<QPushButton>(IDC_ACTIVATE), &QPushButton::clicked, this, [this] { OnActivate(); });
    return true;
}

void CAutoDownloadPanel::OnInitDialog()
{
    // applyChoices at the end overrides these initial states from the loaded choices.
    ctl(IDC_FROM)->setEnabled(false);
    ctl(IDC_TO)->setEnabled(false);
    ctl(IDC_RESET_TIMES)->setEnabled(true);
    // The stored choices must be loaded before the fields are filled from them.
    m_stored.Load();
    DoDataExchange(false);
    applyChoices();
}

bool CAutoDownloadPanel::DoDataExchange(bool save)
{
    // Before buildPage has made the controls there is nothing to exchange, and success is reported
    // anyway.
    if (!ctl(IDC_BASE_NAME))
        return true;
    auto* name = ctl<QLineEdit>(IDC_BASE_NAME);
    auto* times = ctl<QLineEdit>(IDC_RESET_TIMES);
    auto* from = ctl<QLineEdit>(IDC_FROM);
    auto* to = ctl<QLineEdit>(IDC_TO);
    auto* delay = ctl<QLineEdit>(IDC_DELAY_SECONDS);
    if (save) {
        m_baseName = name->text().trimmed();
        m_stored.resetChoice = ctl<QRadioButton>(IDC_CONTINUOUS)->isChecked() ? 0 : 1;
        m_rangeChoice = ctl<QRadioButton>(IDC_RANGE)->isChecked() ? 1 : 0;
        // A field that does not parse as a whole number leaves its member as it was. Reset times
        // is raised to at least 1, so "0" or "-3" becomes 1.
        bool ok = false;
        if (const int v = times->text().toInt(&ok); ok)
            m_stored.resetTimes = std::max(v, 1);
        if (const int v = from->text().toInt(&ok); ok)
            m_from = v;
        if (const int v = to->text().toInt(&ok); ok)
            m_to = v;
        if (const int v = delay->text().toInt(&ok); ok)
            m_delaySeconds = v;
        return true;
    }
    // The base name is not rewritten while it has focus, so a refresh does not undo what is being
    // typed.
    if (!name->hasFocus())
        name->setText(m_baseName);
    ctl<QRadioButton>(IDC_CONTINUOUS)->setChecked(m_stored.resetChoice == 0);
    ctl<QRadioButton>(IDC_RESET)->setChecked(m_stored.resetChoice != 0);
    ctl<QRadioButton>(IDC_ALL)->setChecked(m_rangeChoice == 0);
    ctl<QRadioButton>(IDC_RANGE)->setChecked(m_rangeChoice == 1);
    times->setText(QString::number(m_stored.resetTimes));
    from->setText(QString::number(m_from));
    to->setText(QString::number(m_to));
    delay->setText(QString::number(m_delaySeconds));
    return true;
}

bool CAutoDownloadPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Focus entering any of the page's edit fields starts an edit, and RefreshPage stops
    // overwriting the fields. The camera active now is remembered by chain position, or -1 when
    // there is none.
    if (event->type() == QEvent::FocusIn && qobject_cast<QLineEdit*>(watched)) {
        const CCameraRecorder* r = activeCamera();
        m_editPosition = r ? r->settings().chainPosition : -1;
        m_editing = true;
    }
    return CPanelDlg::eventFilter(watched, event);
}

CCameraRecorder* CAutoDownloadPanel::activeCamera() const
{
    auto* main = m_frame ? dynamic_cast<fw::MainFrame*>(m_frame->frameWindow()) : nullptr;
    fw::View* active = main ? main->activeView() : nullptr;
    // A playback of a camera's memory, the window a recording leaves active, stands for its camera,
    // as on the Record page: the range typed beside it is that camera's.
    if (const auto* video = dynamic_cast<const PlaybackViewLink*>(active))
        if (const int position = video->linkedCameraPosition(); position >= 0)
            return m_session.recorder(position);
    // Otherwise the active camera window's own recorder, or null.
    const auto* v = qobject_cast<const CCameraView*>(active);
    return v ? v->recorder() : nullptr;
}

CCameraRecorder* CAutoDownloadPanel::editedCamera() const
{
    // Uses the camera remembered at focus-in, so a range typed while another window becomes active
    // still lands on the camera it was typed for. Without one, it uses the active camera.
    return m_editPosition >= 0 ? m_session.recorder(m_editPosition) : activeCamera();
}

void CAutoDownloadPanel::fieldLeft(int id)
{
    // Every field is read back first, whichever one was left.
    DoDataExchange(true);
    switch (id) {
    case IDC_FROM:
        if (CCameraRecorder* r = editedCamera()) {
            CCameraRecorder::DownloadChoice choice = r->downloadChoice();
            choice.from = m_from;
            r->SetDownloadChoice(choice);
        }
        break;
    case IDC_TO:
        if (CCameraRecorder* r = editedCamera()) {
            CCameraRecorder::DownloadChoice choice = r->downloadChoice();
            choice.to = m_to;
            r->SetDownloadChoice(choice);
        }
        break;
    case IDC_DELAY_SECONDS:
        // The delay is clamped by autodl::ClampDelaySeconds and stored in the frame's options. It
        // is then written back so the field shows the value in use.
        m_delaySeconds = autodl::ClampDelaySeconds(m_delaySeconds);
        m_frame->autoDownloadOptions().delayedResetSeconds = m_delaySeconds;
        ctl<QLineEdit>(IDC_DELAY_SECONDS)->setText(QString::number(m_delaySeconds));
        break;
    default:
        break;
    }
    // Ends the edit, letting RefreshPage update the fields again.
    m_editing = false;
}

void CAutoDownloadPanel::applyChoices()
{
    // From and To are editable only with Range chosen, and the reset count only with Reset (choice
    // 1).
    ctl(IDC_FROM)->setEnabled(m_rangeChoice == 1);
    ctl(IDC_TO)->setEnabled(m_rangeChoice == 1);
    ctl(IDC_RESET_TIMES)->setEnabled(m_stored.resetChoice == 1);
}

void CAutoDownloadPanel::RefreshPage()
{
    if (!windowExists())
        return;
    // The four advanced controls are enabled only when the frame's record options have advancedAdl
    // set. Their enabling is touched only when it differs.
    const bool advanced = m_frame->recordOptions().advancedAdl != 0;
    for (int id : {IDC_AUTO_TRIGGER, IDC_DELAYED_RESET, IDC_DELAY_SECONDS, IDC_BITMAPS})
        if (ctl(id)->isEnabled() != advanced)
            ctl(id)->setEnabled(advanced);
    // During an edit the members and fields are left alone. Otherwise the delay and the two
    // checkboxes come from the frame's options, and the range and bitmap choice from the active
    // camera's defaults. Without an active camera the previous range stays.
    if (!m_editing) {
        const AutoDownloadOptions& o = m_frame->autoDownloadOptions();
        m_delaySeconds = o.delayedResetSeconds;
        ctl<QCheckBox>(IDC_AUTO_TRIGGER)->setChecked(o.autoTrigger);
        ctl<QCheckBox>(IDC_DELAYED_RESET)->setChecked(o.delayedReset);
        if (const CCameraRecorder* r = activeCamera()) {
            const CameraDefaults& d = r->settings().defaults;
            m_from = d.rangeFrom;
            m_to = d.rangeTo;
            m_rangeChoice = d.rangeFlag ? 1 : 0;
            ctl<QCheckBox>(IDC_BITMAPS)->setChecked(d.singleFramesToFiles);
        }
        DoDataExchange(false);
    }
    applyChoices();
}

QStringList CAutoDownloadPanel::folders() const
{
    QStringList out;
    // No list control, or an empty list, gives an empty result.
    if (auto* list = ctl<QListWidget>(IDC_FOLDERS))
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
    return out;
}

void CAutoDownloadPanel::OnAdd()
{
    DoDataExchange(true);
    // The base name is needed first because it completes the dialog's initial path: directory
    // "/data/" and base name "run" start the dialog at "/data/run".
    if (m_baseName.isEmpty()) {
        say(QStringLiteral("Please enter a Base File Name"), QStringLiteral("Tavro"));
        return;
    }
    const QString chosen = chooseDestination(m_stored.destinationDirectory + m_baseName);
    if (chosen.isEmpty())
        return;
    m_lastPath = chosen;
    // Only the chosen file's folder is kept, with a trailing slash, and it becomes the next
    // initial directory. Adding the same folder again adds a second entry.
    m_stored.destinationDirectory = QFileInfo(chosen).absolutePath() + QLatin1Char('/');
    ctl<QListWidget>(IDC_FOLDERS)->addItem(m_stored.destinationDirectory);
}

void CAutoDownloadPanel::OnRemove()
{
    auto* list = ctl<QListWidget>(IDC_FOLDERS);
    // Nothing happens when no entry is current. The removed item is deleted here because takeItem
    // hands it over.
    if (QListWidgetItem* item = list->currentItem())
        delete list->takeItem(list->row(item));
}

bool CAutoDownloadPanel::checksPass()
{
    // The camera at chain position 0 is the first camera. The checks run in order, and the first
    // failing one stops with its message.
    const CCameraRecorder* master = m_session.recorder(0);
    if (master && master->isRecording()) {
        say(QStringLiteral("Auto-Download cannot be activated while a camera is recording."), QStringLiteral("Notice"),
            fw::Prompt::Icon::Warning);
        return false;
    }
    if (m_baseName.isEmpty()) {
        say(QStringLiteral("Please enter a Base File Name"), QStringLiteral("Tavro"));
        return false;
    }
    if (const QString problem = autodl::BaseNameProblem(m_baseName); !problem.isEmpty()) {
        say(problem, QStringLiteral("Tavro"), fw::Prompt::Icon::Warning);
        return false;
    }
    if (folders().isEmpty()) {
        say(QStringLiteral("Please select a Destination Directory"), QStringLiteral("Tavro"));
        return false;
    }
    // Each camera's recorder by chain position, with the window that shows it.
    std::vector<std::pair<CCameraRecorder*, CameraWindowLink*>> cameras;
    // Positions 0 to 7 are asked for, and positions without a recorder are skipped.
    for (int p = 0; p < 8; ++p)
        if (CCameraRecorder* r = m_session.recorder(p))
            cameras.emplace_back(r, m_session.window(p));
    if (cameras.empty() || !master) {
        say(QStringLiteral("Please open a camera"), QStringLiteral("Tavro"));
        return false;
    }
    // The first camera records on trigger into one buffer.
    const CameraSettings& first = master->settings();
    const CameraCapabilities& caps = first.caps;
    QStringList modes;
    if (caps.multiBuffer && first.multipleBuffers && !first.replaceMode)
        modes << QStringLiteral("The first camera is currently in multi-buffer increment mode.\nYou must put the first "
                                "camera into single-buffer mode to activate.");
    if (caps.triggerPosition && first.burstMode)
        modes << QStringLiteral("The first camera is currently in burst record (BROC) mode.\nYou must put the first "
                                "camera into record on trigger (ROT) mode to activate.");
    if (caps.levelRecord && (first.triggerEdge == kRecordOnHigh || first.triggerEdge == kRecordOnLow))
        modes << QStringLiteral("The first camera is currently set to high/low level triggering (ROC).\nYou must put "
                                "the first camera into record on trigger (ROT) mode to activate.");
    // Every mode that stands in the way is reported, one prompt each, before refusing.
    for (const QString& m : modes)
        say(m, QStringLiteral("Notice"));
    if (!modes.isEmpty())
        return false;
    // Cameras are checked in chain order. A warning or a refusal from one ends the loop, so later
    // cameras go unchecked.
    for (const auto& [r, window] : cameras) {
        const CameraSettings& s = r->settings();
        const CameraDefaults& d = s.defaults;
        autodl::CameraForCheck c;
        c.label = s.label;
        c.cameraType = s.cameraType;
        c.colour = s.isColor;
        c.depthMode = r->depthModeWord();
        c.width = s.imageWidth;
        c.height = s.imageHeight;
        c.recordLength = s.recordLength;
        c.triggerPercent = s.triggerPercent;
        c.saveRange = d.rangeFlag;
        c.from = d.rangeFrom;
        c.to = d.rangeTo;
        c.bitmapSequence = d.singleFramesToFiles;
        const autodl::CameraCheck check = autodl::CheckCamera(c);
        if (check.kind == autodl::CameraCheck::Warning) {
            say(check.text, QStringLiteral("Warning"));
            return true;  // on, but unprepared: the user looks at the range first
        }
        if (check.kind == autodl::CameraCheck::Refused) {
            say(check.text, QStringLiteral("Tavro"));
            return false;
        }
    }
    // A camera saved as one video keeps its colour settings while the mode is on.
    for (const auto& [r, window] : cameras)
        if (!r->settings().defaults.singleFramesToFiles && window)
            window->HideColorAdjust();
    return true;
}

bool CAutoDownloadPanel::OnActivate()
{
    // The fields are read before the checks, which use the base name.
    DoDataExchange(true);
    if (!checksPass())
        return false;
    // The options are written before the frame switches the mode on, and the stored choices are
    // saved only after the switch.
    AutoDownloadOptions& o = m_frame->autoDownloadOptions();
    o.folders = folders();
    o.baseName = m_baseName;
    o.continuous = m_stored.resetChoice == 0;
    o.resetTimes = m_stored.resetTimes;
    o.destinationDirectory = m_stored.destinationDirectory;
    m_frame->setAutoDownloadMode(true);
    SaveSettings();
    return true;
}

void CAutoDownloadPanel::SaveSettings()
{
    m_stored.Save();
}
