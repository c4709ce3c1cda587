/*
 * Runs the control panel's Play page. It builds the page from its layout and wires each control
 * either to a command sent to the active video view or to a handler here. It then refreshes
 * enables, fields and sliders from that view. UpdateControls is the refresh pass: it tracks the
 * active view and, when that changes, asks the view to update its play controls and shows its
 * frame information. Read-outs count frames from the view's zero frame, while sliders and markers
 * use absolute frame numbers. Writes happen only when a value differs, and sliders and spins are
 * written with signals blocked so they do not come back as user moves.
 */
#include "video/PlayPanel.h"

#include "platform/widgets/ValueLink.h"
#include "core/ChannelDataLink.h"
#include "core/FrameLink.h"

#include "platform/framework/ControlMap.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"
#include "platform/widgets/MultiPointerSlider.h"
#include "platform/widgets/SelectionSlider.h"
#include "video/AVIView.h"
#include "video/ActiveVideo.h"
#include "video/PlayIcons.h"

#include "tavro/ui_dlg_1558_playpanel.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>


namespace {

using fw::MultiPointerSlider;
using fw::SelectionSlider;

// Rate slider positions count half frames per second, so positions 2 to 60 mean 1 to 30 fps;
// multiplying by 0.5 turns a position back into fps.
constexpr int kRateMin = 2;   // rate slider positions: half frames per second
constexpr int kRateMax = 60;
constexpr int kRatioMax = 99;
// Range of the replay-speed spin in whole frames per second; ShowPlayControls clamps the wanted
// rate into it before showing it.
constexpr int kReplayMin = 1;
constexpr int kReplayMax = 30;

// Every control of the page, for the no-video state.
constexpr int kAllControls[] = {
    2001, 2009, 2003, 2002, 2004, 2005, 2010, 1127, 1128, 1138, 1314, 2006, 1313, 2007, 1104, 1003, 1170,
    1017, 1018, 1311, 1022, 1005, 1317, 1004, 2011, 2012, 1014, 1016, 1213, 1508, 1509, 1137, 1010, 1149,
    1135, 1008, 1009, 1015, 1114, 1332, 1333, 1334, 1105, 1280, 1088, 1089,
};

// Disabled while the video plays: they would move the frame or the range under the timer.
constexpr int kStoppedOnly[] = {1138, 1127, 1128, 1317, 1003, 1170, 1114};

// Ids of the four scale labels, paired by index with the four time labels that are looked up by
// object name.
constexpr int kScaleLabels[] = {1135, 1008, 1009, 1015};
const char* const kTimeScaleNames[] = {"timeScale0", "timeScale1", "timeScale2", "timeScale3"};

// Writes only when the text differs, and skips a missing control.
void setText(QLineEdit* field, const QString& text)
{
    if (field && field->text() != text)
        field->setText(text);
}

void setText(QLabel* label, const QString& text)
{
    if (label && label->text() != text)
        label->setText(text);
}

void enableControl(QWidget* w, bool on)
{
    if (w && w->isEnabled() != on)
        w->setEnabled(on);
}

// Only checkable buttons are changed. Signals are blocked so that mirroring the view's state is
// not reported as a toggle.
void setChecked(QAbstractButton* button, bool on)
{
    if (button && button->isCheckable() && button->isChecked() != on) {
        const QSignalBlocker quiet(button);
        button->setChecked(on);
    }
}

// "%d" as typed; nothing when the text is not a whole number.
std::optional<int> typedInt(const QLineEdit* field)
{
    // Surrounding spaces are trimmed: " 12 " gives 12, while "", "1.5" or "x" give nothing.
    bool ok = false;
    const int value = field ? field->text().trimmed().toInt(&ok) : 0;
    return ok ? std::optional<int>(value) : std::nullopt;
}

// The play range as the controls show it: the markers, or the whole video where one is unset.
int rangeFirst(const CAVIView* view) { return view->rangeStart().value_or(0); }
// With no end marker the range ends at the last frame, which is -1 for a video with no frames.
int rangeLast(const CAVIView* view) { return view->rangeEnd().value_or(view->frameCount() - 1); }

// Integer division rounded toward minus infinity. For a = -3 and b = 5 it gives -1 where plain
// division gives 0, because the remainder is non-zero and the signs differ.
int floorDiv(int64_t a, int64_t b) { return int(a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0)); }

} // namespace

CPlayPanel::CPlayPanel(FrameLink* frame, QWidget* parent) : CPanelDlg(IDD, parent), m_frame(frame) {}

CPlayPanel::~CPlayPanel()
{
    // The controls outlive this part of the object while the base tears them down.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

// Finds a child control of type T by its numeric id. The result may be null, and the callers allow
// for that.
template <class T>
T* CPlayPanel::ctl(int id) const
{
    return fw::control<T>(this, id);
}

bool CPlayPanel::buildPage(int templateId)
{
    // Builds only from the page's two own template ids; any other id returns false and creates
    // nothing.
    if (templateId != IDD && templateId != IDD_PANEL)
        return false;
    Ui::PlayPanel ui;
    ui.setupUi(this);
    // The ratio spin's own field is the ratio field the videos read.
    if (QLineEdit* field = ui.c1022->findChild<QLineEdit*>())
        field->setObjectName(fw::ctrlName(IDC_RATIO_FIELD));
    return true;
}

void CPlayPanel::OnInitDialog()
{
    // Buttons whose caption gives way to a drawn picture. The loop icon starts as NOLOOPICON and
    // is swapped by setLoopChecked and UpdateControls to match the view.
    const std::pair<int, const char*> icons[] = {
        {IDC_PLAY, "PLAYICON"},   {IDC_REVERSE, "REVICON"}, {IDC_STOP, "STOPICON"},
        {IDC_REWIND, "REWICON"},  {IDC_BACK, "BACKICON"},   {IDC_STEP, "STEPICON"},
        {IDC_FORWARD, "FORWICON"}, {IDC_JUMP, "JUMPICON"},  {IDC_SET_ZERO, "SETZEROICON"},
        {IDC_LOOP_ICON, "NOLOOPICON"}, {IDC_SYNC_ICON, "NOSYNCICON"},
    };
    for (const auto& [id, name] : icons)
        if (auto* button = ctl<QAbstractButton>(id)) {
            // The picture replaces the caption, which stays for screen readers.
            button->setAccessibleName(button->text());
            button->setText(QString());
            SetPlayIcon(button, QString::fromLatin1(name));
        }

    if (auto* slide = ctl<MultiPointerSlider>(IDC_SLIDE)) {
        // Three pointers (kFramePointer, kStartPointer and kEndPointer), with the frame pointer
        // drawn above the track.
        slide->setPointerCount(3);
        slide->setPointerSide(kFramePointer, MultiPointerSlider::Side::Above);
    }
    resetSlide();
    if (auto* rate = ctl<QSlider>(IDC_RATE_SLIDER)) {
        rate->setRange(kRateMin, kRateMax);
        rate->setSingleStep(2);
        rate->setPageStep(2);
        fw::showsItsValueAlone(rate);  // the desired rate is in its tip
    }
    // m_desiredRate is in frames per second, so 20 fps puts the slider at position 40.
    setRateSliderPosition(int(m_desiredRate * 2.0));
    if (auto* spin = ctl<QSpinBox>(IDC_RATIO_SPIN)) {
        spin->setRange(1, kRatioMax);
        spin->setToolTip(QStringLiteral("Increases apparent playback speed by skipping frames"));
    }
    setPlaybackRatioField(1);
    if (auto* spin = ctl<QSpinBox>(IDC_REPLAY_SPIN)) {
        const QSignalBlocker quiet(spin);
        spin->setRange(kReplayMin, kReplayMax);
        spin->setValue(m_replaySpeed);
    }
    // Program-set fields: what is typed there goes nowhere.
    for (int id : {IDC_RATIO_SPIN, IDC_REPLAY_SPIN})
        if (auto* spin = ctl<QSpinBox>(id)) {
            // With no context menu, no drops and the key filter in eventFilter, these spins change
            // only by stepping.
            spin->setContextMenuPolicy(Qt::NoContextMenu);
            spin->setAcceptDrops(false);
        }
    if (auto* note = ctl<QLabel>(IDC_ZOOM_NOTE)) {
        // The layout's placeholder; the magnifier writes the real note.
        note->clear();
        QPalette red = note->palette();
        red.setColor(QPalette::WindowText, Qt::red);
        note->setPalette(red);
    }
    if (auto* note = ctl<QLabel>(IDC_MODE_NOTE))
        note->hide();

    // Signals are connected only after the initial values above are written, so none of those
    // writes reaches a handler.
    connectControls();
    UpdateControls();
}

void CPlayPanel::connectControls()
{
    // The view handles these commands itself: the button's id is the command id passed to
    // sendToView.
    for (int id : {IDC_PLAY, IDC_REVERSE, IDC_STOP, IDC_REWIND, IDC_BACK, IDC_STEP, IDC_FORWARD, IDC_CONTINUOUS,
                   IDC_SYNC, IDC_ZOOM_REGION})
        if (auto* b = ctl<QAbstractButton>(id))
            connect(b, &QAbstractButton::clicked, this, [this, id] { sendToView(id); });

    // Buttons handled on the page. The loop icon and loop button share one handler, as do the sync
    // icon and sync button, so either control toggles the same state.
    const std::pair<int, void (CPlayPanel::*)()> handlers[] = {
        {IDC_JUMP, &CPlayPanel::OnJump},           {IDC_SET_ZERO, &CPlayPanel::onZero},
        {IDC_SET_START, &CPlayPanel::onSetStart},  {IDC_SET_END, &CPlayPanel::onSetEnd},
        {IDC_RESET_MARKERS, &CPlayPanel::clearMarkers}, {IDC_LOOP_ICON, &CPlayPanel::onLoop},
        {IDC_SYNC_ICON, &CPlayPanel::onSync},      {IDC_LOOP_BUTTON, &CPlayPanel::onLoop},
        {IDC_SYNC_BUTTON, &CPlayPanel::onSync},    {IDC_GRAPH_BUTTON, &CPlayPanel::onGraphButton},
        {IDC_ZOOM_WINDOW, &CPlayPanel::onZoomWindow},
    };
    for (const auto& [id, handler] : handlers)
        if (auto* b = ctl<QAbstractButton>(id))
            connect(b, &QAbstractButton::clicked, this, handler);

    if (auto* field = ctl<QLineEdit>(IDC_START_FIELD))
        connect(field, &QLineEdit::editingFinished, this, &CPlayPanel::onStartTyped);
    if (auto* field = ctl<QLineEdit>(IDC_END_FIELD))
        connect(field, &QLineEdit::editingFinished, this, &CPlayPanel::onEndTyped);

    if (auto* rate = ctl<QSlider>(IDC_RATE_SLIDER)) {
        connect(rate, &QSlider::valueChanged, this, &CPlayPanel::onRateScroll);
        // valueChanged applies a step at once but skips a drag in progress; sliderReleased then
        // applies the dragged value.
        connect(rate, &QSlider::sliderReleased, this, &CPlayPanel::applyRate);
    }
    if (auto* spin = ctl<QSpinBox>(IDC_RATIO_SPIN))
        connect(spin, &QSpinBox::valueChanged, this, &CPlayPanel::onRatioStep);
    if (auto* spin = ctl<QSpinBox>(IDC_REPLAY_SPIN))
        connect(spin, &QSpinBox::valueChanged, this, &CPlayPanel::onReplaySpeedStep);
    if (auto* spin = ctl<QSpinBox>(IDC_DISPLAY_VALUE))
        connect(spin, &QSpinBox::valueChanged, this, &CPlayPanel::onDisplayValue);
    if (auto* track = ctl<SelectionSlider>(IDC_FRAME_SLIDER)) {
        // The frame field follows the video, numbered from its zero frame, not the slider.
        fw::showsItsValueAlone(track);
        // Together, pressed, moved and released let a drag both seek and leave a selection from
        // where the thumb was pressed to where it was let go.
        connect(track, &QSlider::valueChanged, this, &CPlayPanel::onFrameSliderScroll);
        connect(track, &QSlider::sliderPressed, this, &CPlayPanel::onFrameSliderPressed);
        connect(track, &QSlider::sliderReleased, this, &CPlayPanel::onFrameSliderReleased);
    }
    if (auto* slide = ctl<MultiPointerSlider>(IDC_SLIDE)) {
        connect(slide, &MultiPointerSlider::pointerValueChanged, this, &CPlayPanel::onSlideMoved);
        connect(slide, &MultiPointerSlider::doubleClicked, this, &CPlayPanel::clearMarkers);
    }
    if (auto* combo = ctl<QComboBox>(IDC_TRACKED_POINTS))
        connect(combo, &QComboBox::activated, this, &CPlayPanel::onTrackedPointsChosen);
}

bool CPlayPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int id = fw::ctrlId(watched);
        // IDC_RATIO_FIELD names the spin's inner line edit, renamed in buildPage, so keys reaching
        // either the spin or its field are filtered.
        if (id == IDC_RATIO_SPIN || id == IDC_REPLAY_SPIN || id == IDC_RATIO_FIELD) {
            // The spins step; their fields take no typing, pasting or deleting.
            switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Stepping, focus moves and Return pass on to the normal handling.
                break;
            default:
                // Any other key is consumed: digits, Backspace, Delete and paste shortcuts never
                // reach the spin or its field.
                return true;
            }
        }
    }
    return CPanelDlg::eventFilter(watched, event);
}

CAVIView* CPlayPanel::activeView() const { return GetActiveAVIView(m_frame); }

bool CPlayPanel::sendToView(int id)
{
    CAVIView* view = activeView();
    if (!view || !view->handlesCommand(id))
        return false;
    return view->executeCommand(id);
}

// ---- refresh ----

void CPlayPanel::UpdateControls()
{
    if (!windowExists())
        return;
    bool changed = false;
    // changed tells whether the tracked active view is a different one from the last pass.
    CAVIView* view = m_tracker.TrackActiveAVIView(m_frame, changed);
    for (const char* name : kTimeScaleNames)
        enableControl(findChild<QLabel*>(QLatin1String(name)), view != nullptr);
    // With no view, every listed control is disabled and the zoom note emptied. The video texts
    // are cleared only once, since m_showsVideo records whether they still show a video.
    if (!view) {
        for (int id : kAllControls)
            enableControl(ctl(id), false);
        setText(ctl<QLabel>(IDC_ZOOM_NOTE), QString());
        if (m_showsVideo)
            clearVideoInfo();
        return;
    }
    m_showsVideo = true;
    // Every control on, then the rules; each control's state is set once per pass.
    std::map<int, bool> enabled;
    for (int id : kAllControls)
        enabled[id] = true;
    const PlayEnables e = view->playEnables();
    enabled[IDC_REWIND] = e.rewind;
    enabled[IDC_PLAY] = e.play;
    enabled[IDC_STOP] = e.stop;
    enabled[IDC_BACK] = e.back;
    enabled[IDC_STEP] = e.forward;
    enabled[IDC_FORWARD] = e.fastForward;
    enabled[IDC_REVERSE] = view->reverseEnabled();
    // Loop and sync only while the whole transport is available (not while playing).
    const bool transport = e.rewind && e.play && e.fastForward;
    // If any of rewind, play or fast forward is unavailable, all six loop and sync controls are
    // disabled together.
    for (int id : {IDC_SYNC_ICON, IDC_LOOP_ICON, IDC_CONTINUOUS, IDC_SYNC, IDC_LOOP_BUTTON, IDC_SYNC_BUTTON})
        enabled[id] = transport;
    // A new region while the magnifier shows one only when no selection is under way.
    enabled[IDC_ZOOM_REGION] = transport && view->zoomSelectionAllowed();
    for (int id : kStoppedOnly)
        enabled[id] = !view->isPlaying();
    for (const auto& [id, on] : enabled)
        enableControl(ctl(id), on);

    // SetPlayIcon redraws only when the view's loop state changes the name.
    SetPlayIcon(ctl<QAbstractButton>(IDC_LOOP_ICON), view->isLooping() ? QStringLiteral("LOOPICON")
                                                                         : QStringLiteral("NOLOOPICON"));
    setChecked(ctl<QAbstractButton>(IDC_ZOOM_WINDOW), view->zoomWindowWanted());
    // On a switch of video, the display value is loaded with signals blocked so onDisplayValue
    // does not write it back to the new view. The view is then asked to refresh the page's play
    // controls.
    if (changed) {
        if (auto* spin = ctl<QSpinBox>(IDC_DISPLAY_VALUE)) {
            const QSignalBlocker quiet(spin);
            spin->setValue(view->displayValue());
        }
        view->UpdatePlayControls();
        // The frame and time fields still show the video that was active before.
        ShowFrameInfo(view);
    }

    const int first = rangeFirst(view);
    const int last = rangeLast(view);
    // A range whose start lies after its end, or a current frame outside the range, makes the
    // sliders and read-outs be rewritten from the view on this pass as well.
    if (first > last || view->currentFrame() < first || view->currentFrame() > last)
        ShowFrameInfo(view);
    updateMarkers(view);
}

void CPlayPanel::clearVideoInfo()
{
    // Clearing m_shownStart and m_shownEnd as well makes sure the next video's markers are written
    // into their fields.
    m_showsVideo = false;
    for (int id : {IDC_FRAME, IDC_TIME, IDC_AVG_RATE, IDC_PERCENT_RECORDED, IDC_RECORDED_RATE, IDC_EXPOSURE,
                   IDC_DATA_RATE, IDC_START_FIELD, IDC_END_FIELD})
        setText(ctl<QLineEdit>(id), QString());
    m_shownStart.clear();
    m_shownEnd.clear();
    setText(ctl<QLabel>(IDC_FRAME_LABEL), QStringLiteral("Current Frame"));
    setText(ctl<QLabel>(IDC_TIME_LABEL), QStringLiteral("Current Time"));
    if (auto* note = ctl<QLabel>(IDC_MODE_NOTE))
        note->hide();
    // The scale as the page starts: percentages, no times.
    const char* const percent[] = {"0", "33%", "66%", "100%"};
    for (int i = 0; i < 4; ++i) {
        setText(ctl<QLabel>(kScaleLabels[i]), QString::fromLatin1(percent[i]));
        setText(findChild<QLabel*>(QLatin1String(kTimeScaleNames[i])), QString());
    }
    m_scaleShown = true;
    m_middleScaleHidden = false;
    updateScaleLabels();
    if (auto* b = ctl<QAbstractButton>(IDC_SET_START))
        b->setText(QStringLiteral("Set Start"));
    if (auto* b = ctl<QAbstractButton>(IDC_SET_END))
        b->setText(QStringLiteral("Set End"));
    if (auto* track = ctl<SelectionSlider>(IDC_FRAME_SLIDER)) {
        const QSignalBlocker quiet(track);
        track->clearSelection();
        track->setValue(track->minimum());
    }
    resetSlide();
}

void CPlayPanel::resetSlide()
{
    if (auto* slide = ctl<MultiPointerSlider>(IDC_SLIDE)) {
        slide->setRange(0, 100);
        slide->setValue(kFramePointer, 0);
        slide->setValue(kStartPointer, 0);
        slide->setValue(kEndPointer, 100);
        slide->setToolTip(QStringLiteral("Frame: 0 [0,100]"));
    }
}

void CPlayPanel::updateMarkers(CAVIView* view)
{
    // Each marker button toggles: it reads Clear while its marker is set and Set while it is not.
    if (auto* b = ctl<QAbstractButton>(IDC_SET_START))
        b->setText(view->rangeStart() ? QStringLiteral("Clear Start") : QStringLiteral("Set Start"));
    if (auto* b = ctl<QAbstractButton>(IDC_SET_END))
        b->setText(view->rangeEnd() ? QStringLiteral("Clear End") : QStringLiteral("Set End"));
    // The fields show the markers however they were set (menu, button, slide, another video). A
    // field is written only when its marker moves, so what is being typed there stays.
    const int64_t zero = view->zeroFrame();
    // Markers are shown relative to the zero frame in 64 bits. With zero frame 100, a start marker
    // at frame 40 shows -60; an unset marker shows empty.
    const auto shown = [zero](std::optional<int> marker) {
        return marker ? QString::number(int64_t(*marker) - zero) : QString();
    };
    const std::pair<int, QString*> fields[] = {{IDC_START_FIELD, &m_shownStart}, {IDC_END_FIELD, &m_shownEnd}};
    const QString texts[] = {shown(view->rangeStart()), shown(view->rangeEnd())};
    // m_shownStart and m_shownEnd hold the last text written. A field is therefore touched only
    // when its marker's text changes, not whenever the user's text differs.
    for (int i = 0; i < 2; ++i)
        if (*fields[i].second != texts[i]) {
            *fields[i].second = texts[i];
            setText(ctl<QLineEdit>(fields[i].first), texts[i]);
        }
}

void CPlayPanel::ShowFrameInfo(CAVIView* view)
{
    if (!view || !windowExists())
        return;
    const int count = view->frameCount();
    const int current = view->currentFrame();
    const int last = std::max(count - 1, 0);
    if (auto* track = ctl<SelectionSlider>(IDC_FRAME_SLIDER)) {
        // Signals are blocked so that placing the thumb here does not seek again through
        // onFrameSliderScroll.
        const QSignalBlocker quiet(track);
        track->setRange(0, last);
        track->setValue(current);
    }
    if (auto* slide = ctl<MultiPointerSlider>(IDC_SLIDE)) {
        slide->setRange(0, last);
        slide->setValue(kFramePointer, current);
        const int start = rangeFirst(view);
        const int end = rangeLast(view);
        // The marker pointers move only for a usable range. With no frames and no end marker,
        // rangeLast is -1 and they stay where they were.
        if (start >= 0 && end >= 0) {
            slide->setValue(kStartPointer, start);
            slide->setValue(kEndPointer, end);
        }
    }
    updateSlideToolTip(view);

    const int zero = view->zeroFrame();
    const int rate = view->recordedRate();
    // The zero frame is the user's to set, anywhere: frames are counted from it in 64 bits.
    const int64_t relative = int64_t(current) - zero;
    // Without a positive recorded rate, the time falls back to the frame number itself: with rate
    // 0, frame 250 from zero reads 250.0000.
    auto perRate = [rate](double frames) { return rate > 0 ? frames / rate : frames; };
    QString frameText, frameLabel, timeText, timeLabel, note;
    // Three modes: record on level shows no time, burst mode numbers frames within their burst,
    // and otherwise frame and time count from the zero frame.
    if (view->recordOnLevel()) {
        frameText = QString::number(relative);
        frameLabel = QStringLiteral("Current Frame");
        timeText = QStringLiteral("N/A");
        timeLabel = QStringLiteral("Current Time");
        note = QStringLiteral("[Record On Level (ROC) Mode]");
    } else if (const int n = view->burstLength(); n >= 1) {
        // Floor division keeps the frame in its burst for an offset that starts before frame 0.
        const int64_t shifted = int64_t(current) + view->burstOffset();
        // Bursts are numbered from 1. With burst length 10, offset 0 and frame 25, shifted 25
        // gives burst 3 and frame 5 in it; with offset -3 and frame 1, shifted -2 gives burst 0
        // and frame 8.
        const int burst = floorDiv(shifted, n) + 1;
        const int inBurst = int(shifted - int64_t(n) * (burst - 1));
        frameText = QString::number(inBurst);
        frameLabel = QStringLiteral("Frame In Burst #%1").arg(burst);
        // Four decimals, at least five characters wide: frame 5 in its burst at 1000 fps reads
        // 0.0050.
        timeText = QString::asprintf("%5.4f", perRate(inBurst));
        timeLabel = QStringLiteral("Time In Burst #%1").arg(burst);
        note = QStringLiteral("[Burst Record (BROC) Mode]");
    } else {
        frameText = QString::number(relative);
        frameLabel = QStringLiteral("Current Frame");
        timeText = QString::asprintf("%5.4f", perRate(double(relative)));
        timeLabel = QStringLiteral("Current Time");
    }
    setText(ctl<QLineEdit>(IDC_FRAME), frameText);
    setText(ctl<QLabel>(IDC_FRAME_LABEL), frameLabel);
    setText(ctl<QLineEdit>(IDC_TIME), timeText);
    setText(ctl<QLabel>(IDC_TIME_LABEL), timeLabel);
    if (auto* label = ctl<QLabel>(IDC_MODE_NOTE)) {
        setText(label, note);
        label->setVisible(!note.isEmpty());
    }
    // The scale labels are hidden in either recording mode and shown otherwise.
    m_scaleShown = note.isEmpty();
    updateScaleLabels();
}

void CPlayPanel::updateScaleLabels()
{
    for (int i = 0; i < 4; ++i) {
        // Labels 1 and 2 are the middle ones. They hide when m_middleScaleHidden is set, and all
        // four hide when m_scaleShown is not.
        const bool middle = i == 1 || i == 2;
        const bool shown = m_scaleShown && !(middle && m_middleScaleHidden);
        if (auto* label = ctl<QLabel>(kScaleLabels[i]))
            label->setVisible(shown);
        if (auto* label = findChild<QLabel*>(QLatin1String(kTimeScaleNames[i])))
            label->setVisible(shown);
    }
}

void CPlayPanel::updateSlideToolTip(CAVIView* view)
{
    auto* slide = ctl<MultiPointerSlider>(IDC_SLIDE);
    if (!slide || !view)
        return;
    const int zero = view->zeroFrame();
    // Frame and range in the zero frame's numbering: zero frame 10, frame 25 and range 10 to 99
    // give "Frame: 15 [0, 89]".
    slide->setToolTip(QStringLiteral("Frame: %1 [%2, %3]")
                          .arg(int64_t(view->currentFrame()) - zero)
                          .arg(int64_t(rangeFirst(view)) - zero)
                          .arg(int64_t(rangeLast(view)) - zero));
}

void CPlayPanel::ShowPlayControls(const PlayControlsState& s)
{
    if (!windowExists())
        return;
    // Fields are written one by one from the state. The rate, replay and ratio controls are set
    // with signals blocked, so none of them sends a value back to the view.
    SetAvgPlaybackRate(s.averageRate, s.skip);
    SetPercentRecordedRate(s.percentRecorded);
    setRateSliderPosition(int(s.rateSlider * 2.0));
    if (auto* spin = ctl<QSpinBox>(IDC_REPLAY_SPIN)) {
        // The replay spin shows the wanted rate truncated to whole frames per second and clamped
        // to 1 to 30, so 20.5 shows 20. m_replaySpeed follows, so the next step is measured from
        // it.
        m_replaySpeed = std::clamp(int(s.rateSlider), kReplayMin, kReplayMax);
        const QSignalBlocker quiet(spin);
        spin->setValue(m_replaySpeed);
    }
    SetRecordedRate(s.recordedRate);
    SetExposureTime(s.exposureUs);
    setText(ctl<QLineEdit>(IDC_DATA_RATE), s.dataRate ? QString::asprintf("%g", *s.dataRate) : QStringLiteral("N/A"));
    enableControl(ctl(IDC_PLAY), s.playEnabled);
    setLoopChecked(s.loop);
    setSyncChecked(s.sync);
    setPlaybackRatioField(s.ratioField);
    if (auto* shown = ctl<QComboBox>(IDC_TRACKED_POINTS))
        shown->setCurrentIndex(std::clamp(s.trackedPoints, 0, shown->count() - 1));

    for (int i = 0; i < 4; ++i) {
        setText(ctl<QLabel>(kScaleLabels[i]), s.frameLabels[size_t(i)]);
        setText(findChild<QLabel*>(QLatin1String(kTimeScaleNames[i])), s.timeLabels[size_t(i)]);
    }
    m_middleScaleHidden = s.middleLabelsHidden;
    updateScaleLabels();

    const int last = std::max(s.frameCount - 1, 0);
    const int start = s.startMarker.value_or(0);
    const int end = s.endMarker.value_or(last);
    if (auto* track = ctl<SelectionSlider>(IDC_FRAME_SLIDER)) {
        const QSignalBlocker quiet(track);
        track->setRange(0, last);
        track->setValue(s.currentFrame);
        // The selection is set only when at least one marker exists; an unset one counts as 0 or
        // the last frame.
        if (s.startMarker || s.endMarker)
            track->setSelection(start, end);
    }
    if (auto* slide = ctl<MultiPointerSlider>(IDC_SLIDE)) {
        slide->setRange(0, last);
        slide->setValue(kFramePointer, s.currentFrame);
        slide->setValue(kStartPointer, start);
        slide->setValue(kEndPointer, end);
    }
}

void CPlayPanel::setLoopChecked(bool on)
{
    setChecked(ctl<QAbstractButton>(IDC_CONTINUOUS), on);
    setChecked(ctl<QAbstractButton>(IDC_LOOP_BUTTON), on);
    SetPlayIcon(ctl<QAbstractButton>(IDC_LOOP_ICON), on ? QStringLiteral("LOOPICON") : QStringLiteral("NOLOOPICON"));
}

void CPlayPanel::setSyncChecked(bool on)
{
    setChecked(ctl<QAbstractButton>(IDC_SYNC), on);
    setChecked(ctl<QAbstractButton>(IDC_SYNC_BUTTON), on);
}

void CPlayPanel::setPlaybackRatioField(int value)
{
    if (auto* spin = ctl<QSpinBox>(IDC_RATIO_SPIN)) {
        const QSignalBlocker quiet(spin);
        // Clamped to 1 to 99 and written with signals blocked, so onRatioStep does not send it to
        // the view.
        spin->setValue(std::clamp(value, 1, kRatioMax));
    }
}

int CPlayPanel::playbackRatioField() const
{
    const auto* spin = ctl<QSpinBox>(IDC_RATIO_SPIN);
    return spin ? spin->value() : 1;
}

void CPlayPanel::SetAvgPlaybackRate(double rate, int skip)
{
    // The achieved rate counts shown frames, so skipped ones are added back: 12.5 fps with skip 3
    // shows 50.0.
    setText(ctl<QLineEdit>(IDC_AVG_RATE), QString::asprintf("%.1f", (skip + 1) * rate));
}

void CPlayPanel::SetPercentRecordedRate(double value)
{
    setText(ctl<QLineEdit>(IDC_PERCENT_RECORDED),
            value <= 0.0 ? QStringLiteral("N/A") : QString::asprintf("%g", value));
}

void CPlayPanel::SetRecordedRate(int framesPerSecond)
{
    setText(ctl<QLineEdit>(IDC_RECORDED_RATE),
            framesPerSecond < 1 ? QStringLiteral("N/A") : QString::number(framesPerSecond));
}

void CPlayPanel::SetExposureTime(int microseconds)
{
    setText(ctl<QLineEdit>(IDC_EXPOSURE), microseconds < 1 ? QStringLiteral("N/A") : QString::number(microseconds));
}

// ---- rate and ratio ----

void CPlayPanel::setRateSliderPosition(int position)
{
    auto* rate = ctl<QSlider>(IDC_RATE_SLIDER);
    if (!rate)
        return;
    {
        const QSignalBlocker quiet(rate);
        // An out-of-range position is clamped to 2 to 60 and set with signals blocked, so no rate
        // is applied here; only the tooltip follows.
        rate->setValue(std::clamp(position, kRateMin, kRateMax));
    }
    updateRateToolTip();
}

void CPlayPanel::updateRateToolTip()
{
    auto* rate = ctl<QSlider>(IDC_RATE_SLIDER);
    if (!rate)
        return;
    // Position to frames per second: 60 gives 30, the slider's top.
    const double fps = rate->value() * 0.5;
    // At the top of the scale only skipping frames plays faster.
    const char* format = fps == 30.0 ? "Desired: %g fps (to playback faster, increase number of skip frames)"
                                     : "Desired: %g fps (actual rate is dependent on processor speed)";
    rate->setToolTip(QString::asprintf(format, fps));
}

void CPlayPanel::onRateScroll()
{
    updateRateToolTip();
    // Steps and jumps to the ends apply at once; a dragged thumb applies when it is let go.
    if (auto* rate = ctl<QSlider>(IDC_RATE_SLIDER); rate && !rate->isSliderDown())
        applyRate();
}

void CPlayPanel::applyRate()
{
    auto* rate = ctl<QSlider>(IDC_RATE_SLIDER);
    CAVIView* view = activeView();
    if (!rate || !view)
        return;
    m_desiredRate = rate->value() * 0.5;
    // A synchronised video restarts the main frame's rate meter instead.
    view->ApplyPlaybackRate();
}

void CPlayPanel::onRatioStep()
{
    // The video reads the field and takes value - 1 as its skip.
    sendToView(IDC_RATIO_FIELD);
}

void CPlayPanel::onReplaySpeedStep(int value)
{
    // The spin moves the view's rate by its change, not to its value: going from 20 to 21 adds one
    // frame per second to whatever rate the view has.
    const int step = value - m_replaySpeed;
    m_replaySpeed = value;
    CAVIView* view = activeView();
    if (!view || step == 0)
        return;
    view->setPlaybackRate(view->playbackRate() + step);
    view->UpdatePlayControls();
}

// ---- frame slider and slide ----

void CPlayPanel::seek(CAVIView* view, int frame)
{
    // Sets the frame, lets synchronised videos follow through the main frame's seek command, then
    // shows the frame fully.
    view->SetCurrentFrame(frame);
    if (view->isSynced())
        view->dispatchToFrame(CAVIView::kSeekSyncedCommand);
    view->ShowCurrentFrame(true);
}

void CPlayPanel::onFrameSliderScroll(int position)
{
    auto* track = ctl<SelectionSlider>(IDC_FRAME_SLIDER);
    // isSliderDown holds only while the thumb is held, so keyboard and page steps seek without
    // touching the selection.
    if (track && track->isSliderDown()) {
        // A drag under way: the old selection goes; the new one is made when the mouse is let go.
        m_trackDrag = true;
        track->clearSelection();
    }
    if (CAVIView* view = activeView())
        seek(view, position);
}

void CPlayPanel::onFrameSliderPressed()
{
    // Where the thumb was pressed becomes the selection's start if the press turns into a drag.
    if (auto* track = ctl<SelectionSlider>(IDC_FRAME_SLIDER))
        m_selStart = track->value();
    m_trackDrag = false;
}

void CPlayPanel::onFrameSliderReleased()
{
    auto* track = ctl<SelectionSlider>(IDC_FRAME_SLIDER);
    if (track && m_trackDrag)
        track->setSelection(m_selStart, track->value());
    m_trackDrag = false;
}

void CPlayPanel::onSlideMoved(int pointer, int value)
{
    auto* slide = ctl<MultiPointerSlider>(IDC_SLIDE);
    CAVIView* view = activeView();
    if (!slide || !view || value < 0)
        return;
    auto* track = ctl<SelectionSlider>(IDC_FRAME_SLIDER);
    const int start = slide->value(kStartPointer);
    const int end = slide->value(kEndPointer);
    switch (pointer) {
    case kFramePointer:
        // A frame pointer dragged outside the markers snaps back to the current frame. Inside them
        // it seeks, but not while the video plays.
        if (value < start || value > end) {
            slide->setValue(kFramePointer, view->currentFrame());
        } else if (!view->isPlaying()) {
            seek(view, value);
        }
        break;
    case kStartPointer:
        // The start marker cannot pass the end pointer: dragged to 80 with the end at 60, it stops
        // at 60, and the view, slide and frame slider all get 60.
        value = std::min(value, end);
        view->setRangeStart(value);
        slide->setValue(kStartPointer, value);
        if (track)
            track->setSelectionStart(value);
        break;
    case kEndPointer:
        value = std::max(value, start);
        view->setRangeEnd(value);
        slide->setValue(kEndPointer, value);
        if (track)
            track->setSelectionEnd(value);
        break;
    default:
        return;
    }
    updateSlideToolTip(view);
    updateMarkers(view);
}

void CPlayPanel::clearMarkers()
{
    CAVIView* view = activeView();
    if (!view)
        return;
    view->setRangeStart(std::nullopt);
    view->setRangeEnd(std::nullopt);
    if (auto* slide = ctl<MultiPointerSlider>(IDC_SLIDE)) {
        slide->setValue(kStartPointer, 0);
        slide->setValue(kEndPointer, view->frameCount() - 1);
    }
    if (auto* track = ctl<SelectionSlider>(IDC_FRAME_SLIDER))
        track->clearSelection();
    updateSlideToolTip(view);
    updateMarkers(view);
}

// ---- markers, jump, zero ----

void CPlayPanel::onSetStart()
{
    CAVIView* view = activeView();
    if (!view)
        return;
    // Toggles: a set start marker is cleared, and an unset one is placed at the current frame.
    view->setRangeStart(view->rangeStart() ? std::nullopt : std::optional<int>(view->currentFrame()));
    updateMarkers(view);
    ShowFrameInfo(view);
}

void CPlayPanel::onSetEnd()
{
    CAVIView* view = activeView();
    if (!view)
        return;
    view->setRangeEnd(view->rangeEnd() ? std::nullopt : std::optional<int>(view->currentFrame()));
    updateMarkers(view);
    ShowFrameInfo(view);
}

void CPlayPanel::onStartTyped()
{
    CAVIView* view = activeView();
    auto* field = ctl<QLineEdit>(IDC_START_FIELD);
    if (!view || !field)
        return;
    const int zero = view->zeroFrame();
    const std::optional<int> typed = typedInt(field);
    if (!typed) {
        // Passing through an empty or garbled field must not move the range.
        setText(field, view->rangeStart() ? QString::number(int64_t(*view->rangeStart()) - zero) : QString());
        return;
    }
    // The typed number counts from the zero frame and is clamped between frame 0 and the current
    // frame. With zero frame 100 and current frame 150, typing 70 gives frame 150, and the field
    // is rewritten as 50.
    const int frame = int(std::clamp<int64_t>(int64_t(*typed) + zero, 0, view->currentFrame()));
    setText(field, QString::number(int64_t(frame) - zero));
    view->setRangeStart(frame);
    updateMarkers(view);
    view->ShowCurrentFrame(true);
}

void CPlayPanel::onEndTyped()
{
    CAVIView* view = activeView();
    auto* field = ctl<QLineEdit>(IDC_END_FIELD);
    if (!view || !field)
        return;
    const int zero = view->zeroFrame();
    const std::optional<int> typed = typedInt(field);
    if (!typed) {
        setText(field, view->rangeEnd() ? QString::number(int64_t(*view->rangeEnd()) - zero) : QString());
        return;
    }
    // The frame count itself is taken as "to the end": the last frame. An end marker past the
    // last frame would never be reached, so forward playback would neither loop nor stop.
    const int last = view->frameCount() - 1;
    // Clamped between the current frame and the last frame. With zero frame 0, current frame 10
    // and 100 frames, typing 100 gives frame 99 and typing 5 gives 10.
    const int frame = int(std::clamp<int64_t>(int64_t(*typed) + zero, view->currentFrame(), std::max(last, 0)));
    setText(field, QString::number(int64_t(frame) - zero));
    view->setRangeEnd(frame);
    updateMarkers(view);
    ShowFrameInfo(view);
}

void CPlayPanel::OnJump()
{
    CAVIView* view = activeView();
    if (!view)
        return;
    const std::optional<int> typed = typedInt(ctl<QLineEdit>(IDC_JUMP_FRAME));
    // The typed frame counts from the zero frame. A result before 0 or at or past the frame count,
    // or text that is not a whole number, brings a warning and no move.
    const int64_t frame = typed ? int64_t(*typed) + view->zeroFrame() : -1;
    if (!typed || frame < 0 || frame >= view->frameCount()) {
        fw::prompt().show(QString::fromLatin1(kInvalidFrameText), QString::fromLatin1(kInvalidFrameCaption),
                          fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
        return;
    }
    view->SetCurrentFrame(int(frame));
    // The view shows the frame whole: text lines, graph cursors and notes follow, and the page.
    view->ShowCurrentFrame(true);
}

void CPlayPanel::onZero()
{
    CAVIView* view = activeView();
    if (!view)
        return;
    // Makes the current frame the zero frame, so in the normal mode the read-outs then show frame
    // 0 and time 0.0000.
    view->SetZeroFrameToCurrent();
    ShowFrameInfo(view);
}

// ---- loop, sync, graph, tracked points ----

void CPlayPanel::onLoop()
{
    // The view toggles looping through its continuous-playback command, and the buttons and icon
    // are then set from the view's actual state.
    sendToView(IDC_CONTINUOUS);
    if (CAVIView* view = activeView())
        setLoopChecked(view->isLooping());
}

void CPlayPanel::onSync()
{
    sendToView(IDC_SYNC);
    if (CAVIView* view = activeView())
        setSyncChecked(view->isSynced());
}

void CPlayPanel::onGraphButton()
{
    // A graph only of data that is there, as the main frame's own command.
    CAVIView* view = activeView();
    const ChannelDataLink* data = view ? view->channelData() : nullptr;
    // Needs a view whose channel data holds at least one scan, and the frame link.
    if (data && data->totalScans() > 0 && m_frame)
        m_frame->openDataGraph(view);
}

void CPlayPanel::onTrackedPointsChosen(int index)
{
    CAVIView* view = activeView();
    if (!view)
        return;
    view->setTrackedPointsDisplay(index);
    view->UpdatePlayControls();
}

void CPlayPanel::onZoomWindow()
{
    CAVIView* view = activeView();
    if (!view)
        return;
    view->OnToggleZoomWindow();
    // The button then shows what the view wants after the toggle, not the click's own state.
    setChecked(ctl<QAbstractButton>(IDC_ZOOM_WINDOW), view->zoomWindowWanted());
}

void CPlayPanel::onDisplayValue(int value)
{
    if (CAVIView* view = activeView())
        view->setDisplayValue(int16_t(std::clamp(value, -32768, 32767)));
}

// ---- player settings ----

void SavePlayerWindowSize(int width, int height)
{
    namespace k = fw::keys::Player;
    // Stores the player window's width and height under the player group of the application's
    // settings.
    fw::Settings settings = fw::Settings::tavro();
    settings.writeInt(QString::fromLatin1(k::Group), QString::fromLatin1(k::AviWidth), width);
    settings.writeInt(QString::fromLatin1(k::Group), QString::fromLatin1(k::AviHeight), height);
    settings.sync();  // a failure to write is not the user's concern here
}
