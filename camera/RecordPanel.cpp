/*
 * Drives the Record panel: it builds its controls in code, connects them to handlers, and keeps
 * them in step with the active camera's recorder and the recording session. A user action goes to
 * an On... handler. The handler asks the session to discard open playbacks when needed, changes
 * the recorder or every recorder in the chain, then calls RefreshCameraSettings to refill lists
 * and fields through the recordpage functions and UpdateControls to set enabling. List results are
 * cached by their inputs, and widgets are touched only when something changed. m_filling marks a
 * refresh in progress and m_askingDiscard marks an open discard question; both stop nested
 * refreshes.
 */
#include "camera/RecordPanel.h"

#include "camera/CameraRecorder.h"
#include "camera/CameraView.h"
#include "camera/RecordPageModel.h"
#include "camera/RecordingSession.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/Prompt.h"
#include "platform/widgets/ValueLink.h"
#include "core/FrameLink.h"
#include "core/PlaybackLinks.h"
#include "core/RecordOptions.h"
#include "core/SampleClock.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <tuple>

using namespace recordpage;

namespace {

// Rate lists longer than this are cut to their first entries.
constexpr int kMaxListEntries = 128;

// The rate a camera is asked for: a 50 Hz camera runs its 60 as 50.
int CameraRate(const CameraSettings& s)
{
    // Example: a 50 Hz camera showing 50 is asked for 60. Any other rate is passed through.
    return s.sixtyAsFifty && s.recordRate == 50 ? 60 : s.recordRate;
}

double RecordSeconds(int frames, int rate)
{
    // Example: 1000 frames at 500 fps gives 2 s. A rate of 0 or less gives 0.
    return rate > 1e-7 ? double(frames) / rate : 0.0;
}

// The next Record in replace mode takes back the newest buffer: it has the frames that buffer's
// recording had.
bool RecordsOverLastBuffer(const CameraSettings& s)
{
    return s.caps.multiBuffer && s.bufferRecorded && s.replaceMode;
}

// The frames the next recording records.
int NextRecordingFrames(const CameraSettings& s)
{
    return RecordsOverLastBuffer(s) ? s.lastBufferFrames : s.recordLength;
}

// A list refilled only when its entries changed (shown: what it was last filled with), a field
// only when its text did: a refresh that finds everything as it was costs no widget work.
void setItems(QComboBox* combo, const QStringList& texts, int selected, QStringList& shown)
{
    // A missing combo is ignored. The count comparison is a quick test before comparing the lists.
    if (!combo)
        return;
    if (combo->count() != texts.size() || shown != texts) {
        combo->clear();
        combo->addItems(texts);
        shown = texts;
    }
    // The index is set only when it differs. Handlers are connected to activated, which Qt emits
    // only for user choices, so this never runs a handler.
    if (combo->currentIndex() != selected)
        combo->setCurrentIndex(selected);
}

// The last answer of a list builder and what it was built from: the same inputs give it again
// without formatting its texts anew.
template <class Key, class Value>
struct LastFill {
    std::optional<Key> key;
    Value value;
    QStringList shown;
    template <class Build>
    const Value& get(const Key& k, Build build)
    {
        // The first call always builds. A later call rebuilds only when the whole key differs,
        // compared by value. The returned reference holds until the next rebuild.
        if (!key || *key != k) {
            value = build();
            key = k;
        }
        return value;
    }
};

// Samples per frame a camera at `rate` frames a second can take of `mostPerSecond`.
int SamplesPerFrameLimit(int mostPerSecond, int rate)
{
    // Example: 100,000 per second at 1000 fps gives 100. A rate of 0 or less gives 1.
    return rate > 0 ? mostPerSecond / rate : 1;
}

void setText(QLineEdit* edit, const QString& text)
{
    // Unchanged text is left alone, so the cursor and the edit's signals are not disturbed on
    // every refresh.
    if (edit && edit->text() != text)
        edit->setText(text);
}

} // namespace

// One cache per list. Each key tuple holds every input its builder reads, so a cached answer is
// reused only for the same inputs.
struct CRecordPanel::Fills {
    LastFill<std::tuple<int, int, int, bool, std::vector<int>, bool>, recordpage::ShutterList> shutters;
    LastFill<std::tuple<std::vector<int>, int, bool, std::vector<bool>>, ComboFill> rates;
    LastFill<std::tuple<std::vector<std::pair<int, int>>, int, int>, ComboFill> sizes;
    LastFill<std::tuple<int, int, int>, TriggerList> triggers;
};

CRecordPanel::CRecordPanel(FrameLink* frame, CRecordingSession& session, QWidget* parent)
    : CPanelDlg(IDD, parent), m_frame(frame), m_session(session), m_fills(std::make_unique<Fills>())
{
}

// Children's signals are cut from this panel before the base class destroys them, so no handler
// runs on a half-destroyed panel.
CRecordPanel::~CRecordPanel()
{
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

template <class T>
T* CRecordPanel::ctl(int id) const
{
    // Lookups are cached by id. The QPointer turns null when its widget is deleted, and the next
    // call looks the widget up again. A widget of another type gives null.
    QPointer<QWidget>& known = m_controls[id];
    if (!known)
        known = fw::control<QWidget>(this, id);
    return qobject_cast<T*>(known.data());
}

bool CRecordPanel::buildPage(int templateId)
{
    // Only the main page and the data page templates are built here; any other id is left to the
    // caller.
    if (templateId != IDD && templateId != IDD_DATA)
        return false;
    // The cached pointers belong to the controls being replaced.
    m_controls.clear();
    // The new samples list starts empty: the next fill fills it whatever it was filled for before.
    m_samplesListRate = -1;
    m_samplesListMax = -1;
    // The object name made from the id is what ctl() later matches, so every control the panel
    // drives must be named through this.
    auto named = [](QWidget* w, int id) {
        w->setObjectName(fw::ctrlName(id));
        return w;
    };
    auto field = [&](int id, bool readOnly) {
        auto* edit = new QLineEdit;
        edit->setReadOnly(readOnly);
        named(edit, id);
        return edit;
    };
    auto button = [&](int id, const QString& text) { return static_cast<QPushButton*>(named(new QPushButton(text), id)); };
    auto combo = [&](int id) { return static_cast<QComboBox*>(named(new QComboBox, id)); };
    auto* page = new QVBoxLayout(this);

    auto* video = new QGroupBox(QStringLiteral("Video"));
    auto* v = new QGridLayout(video);
    int row = 0;
    v->addWidget(new QLabel(QStringLiteral("Frame Rate")), row, 0);
    v->addWidget(combo(IDC_RATE), row, 1);
    v->addWidget(new QLabel(QStringLiteral("fps")), row++, 2);
    v->addWidget(new QLabel(QStringLiteral("Resolution")), row, 0);
    v->addWidget(combo(IDC_SIZE), row, 1);
    v->addWidget(button(IDC_ACTIVE_AREA, QStringLiteral("Resolution")), row++, 2);
    v->addWidget(new QLabel(QStringLiteral("Shutter Speed")), row, 0);
    v->addWidget(combo(IDC_SHUTTER), row, 1);
    v->addWidget(new QLabel(QStringLiteral("sec")), row++, 2);
    v->addWidget(new QLabel(QStringLiteral("Exposure Time")), row, 0);
    v->addWidget(field(IDC_EXPOSURE, true), row, 1);
    v->addWidget(new QLabel(QStringLiteral("usec")), row++, 2);
    v->addWidget(new QLabel(QStringLiteral("Max. Rec. Time")), row, 0);
    v->addWidget(field(IDC_RECORD_TIME, true), row, 1);
    v->addWidget(new QLabel(QStringLiteral("sec")), row++, 2);
    v->addWidget(new QLabel(QStringLiteral("Max. Frames")), row, 0);
    v->addWidget(field(IDC_FRAMES, true), row, 1);
    v->addWidget(button(IDC_MAX_FRAMES, QStringLiteral("Max. Frames")), row++, 2);
    v->addWidget(new QLabel(QStringLiteral("Current Buffer")), row, 0);
    v->addWidget(field(IDC_BUFFER, true), row, 1);
    v->addWidget(button(IDC_BUFFER_CONFIG, QStringLiteral("Buffer Config.")), row++, 2);
    // Built but hidden, so its handler stays connected and its id can still be found.
    QPushButton* additional = button(IDC_ADDITIONAL, QStringLiteral("Additional Settings"));
    additional->hide();
    v->addWidget(additional, row++, 0, 1, 3);
    page->addWidget(video);

    auto* data = static_cast<QGroupBox*>(named(new QGroupBox(QStringLiteral("Data")), IDC_DATA_GROUP));
    auto* d = new QGridLayout(data);
    QLineEdit* samples = field(IDC_SAMPLES, false);
    // Typed samples must be 1 to 2^30. Both the field and its spin start hidden.
    samples->setValidator(new QIntValidator(1, 1 << 30, samples));
    samples->hide();
    auto* spin = static_cast<QSpinBox*>(named(new QSpinBox, IDC_SAMPLES_SPIN));
    spin->hide();
    d->addWidget(samples, 0, 3);
    d->addWidget(spin, 0, 4);
    d->addWidget(named(new QLabel(QStringLiteral("Samples/frame")), IDC_SAMPLES_LABEL), 0, 0);
    d->addWidget(combo(IDC_SAMPLES_LIST), 0, 1);
    d->addWidget(button(IDC_DATA_SETUP, QStringLiteral("Setup")), 0, 2);
    d->addWidget(named(new QLabel(QStringLiteral("Samples/sec")), IDC_RATE_LABEL), 1, 0);
    d->addWidget(field(IDC_SAMPLE_RATE, true), 1, 1);
    d->addWidget(named(new QLabel(QStringLiteral("Max. Samples/ch.")), IDC_MAX_LABEL), 2, 0);
    d->addWidget(field(IDC_MAX_SAMPLES, true), 2, 1);
    page->addWidget(data);

    auto* trigger = new QGroupBox(QStringLiteral("Trigger Adjust"));
    auto* t = new QGridLayout(trigger);
    auto* slide = static_cast<QSlider*>(named(new QSlider(Qt::Horizontal), IDC_SLIDE));
    // The slide and the percent field cover 0..100 %.
    slide->setRange(0, 100);
    t->addWidget(slide, 0, 0, 1, 2);
    QLineEdit* percent = field(IDC_PERCENT, false);
    t->addWidget(percent, 0, 2);
    // What is typed is checked once the edit is left (a number outside 0..100 is refused there).
    new fw::ValueLink(slide, percent, fw::ValueLink::Follow::OnLeave, fw::ValueLink::Outside::KeepForCheck);
    t->addWidget(new QLabel(QStringLiteral("%")), 0, 3);
    t->addWidget(new QLabel(QStringLiteral("<time>")), 1, 1);
    t->addWidget(new QLabel(QStringLiteral("<frames>")), 1, 2);
    t->addWidget(new QLabel(QStringLiteral("Pre-trigger")), 2, 0);
    t->addWidget(field(IDC_PRE_TIME, true), 2, 1);
    t->addWidget(field(IDC_PRE_FRAMES, true), 2, 2);
    t->addWidget(new QLabel(QStringLiteral("Post-trigger")), 3, 0);
    t->addWidget(field(IDC_POST_TIME, true), 3, 1);
    t->addWidget(field(IDC_POST_FRAMES, true), 3, 2);
    // Edge radios are built hidden; the trigger type list chooses the edge instead.
    QWidget* rising = named(new QRadioButton(QStringLiteral("Rising Edge")), IDC_RISING);
    QWidget* falling = named(new QRadioButton(QStringLiteral("Falling Edge")), IDC_FALLING);
    rising->hide();
    falling->hide();
    t->addWidget(rising, 4, 0);
    t->addWidget(falling, 4, 1);
    t->addWidget(named(new QLabel(QStringLiteral("Trigger Type")), IDC_TRIGGER_LABEL), 5, 0);
    t->addWidget(combo(IDC_TRIGGER_TYPE), 5, 1, 1, 2);
    page->addWidget(trigger);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(IDC_LIVE, QStringLiteral("Live")));
    buttons->addWidget(button(IDC_RECORD, QStringLiteral("Record")));
    buttons->addWidget(button(IDC_TRIGGER_STOP, QStringLiteral("Trigger Stop")));
    buttons->addWidget(button(IDC_STOP, QStringLiteral("Stop")));
    QPushButton* reset = button(IDC_RESET_CAM, QStringLiteral("Reset Cam"));
    // Built disabled and hidden.
    reset->setEnabled(false);
    reset->hide();
    buttons->addWidget(reset);
    page->addLayout(buttons);
    page->addStretch();
    // Tight rows: on a laptop's screen the whole page, down to the buttons a recording runs on,
    // fits the panel without scrolling.
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(3);
    for (QGroupBox* group : {video, data, trigger}) {
        // Each group was given a QGridLayout above, so the cast holds.
        auto* grid = static_cast<QGridLayout*>(group->layout());
        grid->setContentsMargins(6, 2, 6, 4);
        grid->setVerticalSpacing(2);
    }
    return true;
}

// Sets tooltips and connects every control that buildPage made. Each lookup is guarded, so a
// control the page lacks is simply skipped. The page is refreshed at the end.
void CRecordPanel::OnInitDialog()
{
    const std::pair<int, const char*> tips[] = {
        {IDC_ACTIVE_AREA, "Set Custom Resolution and Origin"},
        {IDC_MAX_FRAMES, "Set Maximum Frames to Record"},
        {IDC_BUFFER_CONFIG, "Multiple Buffer / Record Mode Options"},
        {IDC_DATA_SETUP, "Data Setup"},
        {IDC_ADDITIONAL, "Change Camera Label and Adjust Image Settings"},
        {IDC_LIVE, "Enable Live View"},
        {IDC_RECORD, "Start Recording"},
        {IDC_TRIGGER_STOP, "Send Trigger and Stop when Recording is Completed"},
        {IDC_STOP, "Stop Recording Now"},
    };
    for (const auto& [id, tip] : tips)
        if (QWidget* w = ctl(id))
            w->setToolTip(QString::fromLatin1(tip));

    // Generic over the handler so each button can take its own lambda.
    auto click = [this](int id, auto handler) {
        if (auto* b = ctl<QPushButton>(id))
            connect(b, &QPushButton::clicked, this, handler);
    };
    click(IDC_LIVE, [this] { OnLive(); });
    click(IDC_RECORD, [this] { OnRecord(); });
    click(IDC_TRIGGER_STOP, [this] { OnTriggerStop(); });
    click(IDC_STOP, [this] { OnStop(); });
    click(IDC_MAX_FRAMES, [this] { OnMaxFrames(); });
    click(IDC_ACTIVE_AREA, [this] { OnActiveArea(); });
    click(IDC_ADDITIONAL, [this] { OnAdditionalSettings(); });
    click(IDC_BUFFER_CONFIG, [this] { OnBufferConfig(); });
    click(IDC_DATA_SETUP, [this] { OnDataSetup(); });
    auto chosen = [this](int id, auto handler) {
        // activated fires only for user choices, so refills that set the index do not run these
        // handlers.
        if (auto* c = ctl<QComboBox>(id))
            connect(c, &QComboBox::activated, this, handler);
    };
    chosen(IDC_RATE, [this] { OnSelchangeRate(); });
    chosen(IDC_SIZE, [this] { OnSelchangeResolution(); });
    chosen(IDC_SHUTTER, [this] { OnSelchangeShutter(); });
    chosen(IDC_TRIGGER_TYPE, [this] { OnSelchangeTriggerType(); });
    chosen(IDC_SAMPLES_LIST, [this] { OnSelchangeSamplesPerFrame(); });
    if (auto* spin = ctl<QSpinBox>(IDC_SAMPLES_SPIN)) {
        // The spin only steps the field: each step is a delta, the box's own value stays put.
        spin->setRange(-1, 1);
        // Setting the value back to 0 emits valueChanged(0), which returns at once. Each arrow
        // press therefore reaches OnSpinSamples exactly once as +1 or -1.
        connect(spin, &QSpinBox::valueChanged, this, [this, spin](int value) {
            if (value == 0)
                return;
            spin->setValue(0);
            OnSpinSamples(value);
        });
    }
    // The link is the one buildPage hung on the slide, and it reports whether the slide or the
    // field moved.
    if (fw::ValueLink* link = triggerLink())
        connect(link, &fw::ValueLink::changed, this, [this](int value, fw::ValueLink::By by) {
            // The slide goes in its steps; a typed percentage stands as typed.
            if (by == fw::ValueLink::By::Slider)
                OnTriggerSlideChanged(value);
            else
                applyTriggerPercent(value);
        });
    if (auto* e = ctl<QLineEdit>(IDC_PERCENT))
        connect(e, &QLineEdit::editingFinished, this, [this] {
            if (!typedTriggerPercent())
                refuseTriggerPercent();
        });
    if (auto* e = ctl<QLineEdit>(IDC_EXPOSURE))
        connect(e, &QLineEdit::editingFinished, this, [this] { OnKillfocusExposure(); });
    // Cleared so that the next RefreshPage refreshes the settings of whichever camera is active.
    m_shownRecorder = nullptr;
    UpdateControls();
}

void CRecordPanel::OnActiveArea()
{
    CCameraView* view = GetActiveCameraView();
    CCameraRecorder* recorder = view ? view->recorder() : nullptr;
    // Needs an open device, and a playback discard the user agreed to. A 0 from
    // ConfirmDiscardPlayback means refused.
    if (!recorder || !recorder->device() || ConfirmDiscardPlayback() == 0)
        return;
    // The dialog shows the live picture.
    recorder->EnterLiveMode();
    view->OnActiveAreaDialog();
    // The dialog may have changed the size or origin, so the lists are refilled.
    RefreshCameraSettings();
}

void CRecordPanel::OnAdditionalSettings()
{
    CCameraView* view = GetActiveCameraView();
    if (!view || ConfirmDiscardPlayback() == 0)
        return;
    view->OnAdditionalSettingsDialog();
    RefreshCameraSettings();
}

void CRecordPanel::OnDataSetup()
{
    if (!m_frame)
        return;
    m_frame->runAcquisitionSettings();
    // RefreshPage also refreshes settings when the active camera changed while the dialog was
    // open.
    RefreshPage();
}

void CRecordPanel::OnBufferConfig()
{
    CCameraView* view = GetActiveCameraView();
    auto* button = ctl<QPushButton>(IDC_BUFFER_CONFIG);
    if (!view || !button)
        return;
    // The menu is owned here and deleted after exec returns. It opens at the button's top-right
    // corner and blocks until it is closed.
    std::unique_ptr<QMenu> menu(view->createBufferMenu(this));
    menu->exec(button->mapToGlobal(button->rect().topRight()));
    RefreshCameraSettings();
}

void CRecordPanel::message(const QString& text, const QString& title, bool exclamation)
{
    fw::prompt().show(text, title, fw::Prompt::Buttons::Ok, exclamation ? fw::Prompt::Icon::Warning : fw::Prompt::Icon::None);
}

// Returns true only for a Yes answer.
bool CRecordPanel::askDiscard(const RecordingNotice& question)
{
    // Asked with the playbacks it is about in view, not behind another window or minimised.
    m_session.ShowPlaybacksToDiscard();
    return fw::prompt().show(question.text, question.title, fw::Prompt::Buttons::YesNo,
                             question.exclamation ? fw::Prompt::Icon::Warning : fw::Prompt::Icon::None) ==
           fw::Answer::Yes;
}

// ---- Cameras ----

fw::View* CRecordPanel::activeView() const
{
    // Null without a frame link or a main frame.
    auto* main = m_frame ? qobject_cast<fw::MainFrame*>(m_frame->frameWindow()) : nullptr;
    return main ? main->activeView() : nullptr;
}

CCameraRecorder* CRecordPanel::activeRecorder() const
{
    // A playback linked to a camera position stands for that position's recorder; otherwise a
    // camera view gives its own; anything else gives null.
    fw::View* active = activeView();
    // A video playing a camera's memory (as opens after a recording) stands for that camera.
    if (auto* video = dynamic_cast<PlaybackViewLink*>(active))
        if (const int position = video->linkedCameraPosition(); position >= 0)
            return m_session.recorder(position);
    auto* view = qobject_cast<CCameraView*>(active);
    return view ? view->recorder() : nullptr;
}

// Prefers the active window itself. For a linked playback it searches the child frames for the
// first camera view with the same recorder, and gives null when none shows it.
CCameraView* CRecordPanel::GetActiveCameraView() const
{
    fw::View* active = activeView();
    if (auto* view = qobject_cast<CCameraView*>(active))
        return view;
    // For a video of a camera's memory, the window showing that camera.
    CCameraRecorder* recorder = activeRecorder();
    auto* main = m_frame ? qobject_cast<fw::MainFrame*>(m_frame->frameWindow()) : nullptr;
    if (!recorder || !main)
        return nullptr;
    for (fw::ChildFrame* frame : main->childFrames())
        if (auto* view = qobject_cast<CCameraView*>(frame->activeView()); view && view->recorder() == recorder)
            return view;
    return nullptr;
}

std::vector<CCameraRecorder*> CRecordPanel::chainRecorders() const
{
    std::vector<CCameraRecorder*> recorders;
    // Chain positions 0 to 7 in order, with empty positions left out.
    for (int position = 0; position < 8; ++position)
        if (CCameraRecorder* recorder = m_session.recorder(position))
            recorders.push_back(recorder);
    return recorders;
}

int CRecordPanel::countCameras() const
{
    return int(chainRecorders().size());
}

CCameraRecorder* CRecordPanel::masterRecorder() const
{
    // Position 0 may be empty; callers check for null.
    return m_session.recorder(0);
}

void CRecordPanel::refitAll()
{
    for (CCameraRecorder* recorder : chainRecorders())
        recorder->refit();
}

void CRecordPanel::OnCameraLimitsCommand()
{
    if (CCameraView* view = GetActiveCameraView())
        view->DumpLastFrame();
}

int CRecordPanel::ConfirmDiscardPlayback()
{
    // The flag is true only while the question is open and is restored on every return. Refreshes
    // set off by focus changes meanwhile do nothing.
    const QScopedValueRollback asking(m_askingDiscard, true);
    if (const std::optional<RecordingNotice> question = m_session.DiscardPlaybackQuestion())
        if (!askDiscard(*question))
            return 0;
    // Reached when there is nothing to ask or the user said Yes; the session's answer is returned,
    // 0 meaning no.
    return m_session.DiscardPlayback();
}

// ---- Showing the settings ----

void CRecordPanel::RefreshPage()
{
    // A full settings refresh runs only when the active camera changed; enabling is always redone.
    if (activeRecorder() != m_shownRecorder)
        RefreshCameraSettings();
    UpdateControls();
}

void CRecordPanel::UpdateControls()
{
    if (!windowExists())
        return;
    const CCameraRecorder* recorder = activeRecorder();
    PageState state;
    // Without a usable recorder the default state disables everything.
    if (recorder && recorder->usable()) {
        const CameraSettings& s = recorder->settings();
        const CRecordOptions& options = m_frame->recordOptions();
        const CCameraRecorder* first = masterRecorder();
        state.hasView = true;
        state.cameraType = s.cameraType;
        state.recording = recorder->isRecording();
        state.edge = s.triggerEdge;
        state.burst = s.burstMode;
        state.syncData = s.dataOwner;
        // The chain's first camera decides whether a trigger came; with no first camera the active
        // one does.
        state.masterTriggered = first ? first->isTriggered() : recorder->isTriggered();
        state.triggerStopCapable = s.caps.general[1];
        state.useGpsIrig = options.useGpsIrig != 0;
        state.useTavro = options.useTavro != 0;
        state.customResolution = s.caps.general[0];
        state.maxFramesCapable = s.caps.maxFrames;
        state.multiBufferCapable = s.caps.multiBuffer;
        state.multiBuffersOn = s.multipleBuffers;
        state.camerasOpen = countCameras();
    }
    // All enabling comes from EnableRules; this method only copies its answers onto the widgets.
    const PageEnables e = EnableRules(state);
    for (int id : {int(IDC_RATE), int(IDC_SIZE), int(IDC_SHUTTER), int(IDC_EXPOSURE), int(IDC_ADDITIONAL), int(IDC_LIVE),
                   int(IDC_RECORD), int(IDC_TRIGGER_TYPE)})
        if (QWidget* w = ctl(id))
            w->setEnabled(e.settings);
    const std::pair<int, bool> rules[] = {
        {IDC_ACTIVE_AREA, e.resolutionButton}, {IDC_MAX_FRAMES, e.maxFramesButton}, {IDC_PERCENT, e.triggerPercent},
        {IDC_SLIDE, e.triggerPercent},         {IDC_TRIGGER_STOP, e.triggerStop},   {IDC_STOP, e.stop},
        {IDC_BUFFER_CONFIG, e.bufferConfig},   {IDC_SAMPLES, e.dataSettings},       {IDC_SAMPLES_LIST, e.dataSettings},
        {IDC_SAMPLES_SPIN, e.dataSettings},    {IDC_DATA_SETUP, e.dataSettings},    {IDC_DATA_GROUP, e.dataFields},
        {IDC_SAMPLES_LABEL, e.dataFields},     {IDC_RATE_LABEL, e.dataFields},      {IDC_MAX_LABEL, e.dataFields},
        {IDC_SAMPLE_RATE, e.dataFields},       {IDC_MAX_SAMPLES, e.dataFields},
    };
    for (const auto& [id, on] : rules)
        if (QWidget* w = ctl(id))
            w->setEnabled(on);
    // The step is set only when it changed.
    if (auto* slide = ctl<QSlider>(IDC_SLIDE); slide && slide->singleStep() != e.slideStep) {
        slide->setSingleStep(e.slideStep);
        slide->setPageStep(e.slideStep);
    }
    if (auto* percent = ctl<QLineEdit>(IDC_PERCENT))
        percent->setReadOnly(e.percentReadOnly);
}

// Refills the page for the active camera in a fixed order: shutter list, samples list, rate and
// size lists, record lengths of every camera, hand-over of settings, shown times, then the buffer
// field. m_shownRecorder is set before the early returns, so RefreshPage does not retry for the
// same camera. Nothing is refilled while a discard question is open, while the camera's window is
// closing, or once the master has triggered.
void CRecordPanel::RefreshCameraSettings()
{
    if (m_askingDiscard)
        return;
    CCameraRecorder* recorder = activeRecorder();
    m_shownRecorder = recorder;
    if (!windowExists() || !recorder || !recorder->usable())
        return;
    if (const CCameraView* window = GetActiveCameraView(); window && window->isClosing())
        return;
    if (const CCameraRecorder* first = masterRecorder(); first && first->isTriggered())
        return;
    const CameraSettings& s = recorder->settings();
    // Handlers run by the fill see this flag and skip a nested refresh.
    m_filling = true;
    // The shutter list is asked for the rate the camera runs, 60 on a 50 Hz camera showing 50.
    fillShutterList(*recorder, CameraRate(s));
    if (s.dataOwner)
        fillSamplesList(*recorder);
    fillRateAndSizeLists(*recorder);
    // Lengths are read before showRecordTimes, which shows them.
    recorder->ReadRecordLength();
    for (CCameraRecorder* other : chainRecorders())
        if (other != recorder)
            other->ReadRecordLength();
    // Settled settings reach the stand-alone acquisition and the rest of the chain.
    if (!recorder->isRecording()) {
        handSettingsToAcquisition();
        m_session.chain().UpdateChainTriggerDelays();
        m_session.chain().CopyTriggerEdgeToAllCameras();
    }
    showRecordTimes(*recorder);
    // The data rate shown is always the master's, whichever camera is active.
    if (const CCameraRecorder* first = masterRecorder())
        m_frame->setDaqControlDataRate(first->settings().samplesPerFrame, first->settings().recordRate);
    BufferState buffers;
    buffers.capable = s.caps.multiBuffer;
    buffers.on = s.multipleBuffers;
    buffers.current = s.recordedBuffers;
    buffers.count = s.maxBuffers;
    buffers.overwrite = s.replaceMode;
    buffers.burst = s.burstMode;
    buffers.recording = recorder->isRecording();
    buffers.bufferRecorded = s.bufferRecorded;
    setText(ctl<QLineEdit>(IDC_BUFFER), BufferText(buffers));
    m_filling = false;
}

// Skipped while the device records. The result comes from the cache when the camera, rate, shutter
// and offered exposures are unchanged.
void CRecordPanel::fillShutterList(CCameraRecorder& recorder, int rate)
{
    if (recorder.deviceRecording())
        return;
    const CCameraRecorder::ShutterChoices offered = recorder.shutterList(rate);
    const std::vector<int>& exposures = offered.exposures;
    const CameraSettings& s = recorder.settings();
    const recordpage::ShutterList list = m_fills->shutters.get(
        {s.cameraType, rate, s.shutter, s.customShutter, exposures, offered.allowsCustom}, [&] {
            return FillShutterList(s.cameraType, rate, s.shutter, s.customShutter, exposures, offered.allowsCustom);
        });
    // Without a Custom entry and with no match, the nearest entry's exposure is given to the
    // camera.
    if (list.setShutter_ns)
        recorder.TakeShutter(*list.setShutter_ns);
    // Kept in list order so selectShutter can turn an exposure into a combo index.
    m_shutterExposures = list.exposures_ns;
    setItems(ctl<QComboBox>(IDC_SHUTTER), list.texts, list.selected, m_fills->shutters.shown);
    if (auto* e = ctl<QLineEdit>(IDC_EXPOSURE))
        e->setReadOnly(!list.exposureEditable);
}

int CRecordPanel::maxSampleRate() const
{
    return CCameraView::DataSampleRateLimit(*m_frame, m_frame->recordOptions().useGpsIrig != 0);
}

int CRecordPanel::maxSamplesPerFrame(const CameraSettings& settings) const
{
    return SamplesPerFrameLimit(maxSampleRate(), settings.recordRate);
}

// Refills the samples list only when the rate, the maximum or the card option changed, then
// selects the entry for the master's samples per frame and passes the result on.
void CRecordPanel::fillSamplesList(const CCameraRecorder& recorder)
{
    auto* combo = ctl<QComboBox>(IDC_SAMPLES_LIST);
    if (!combo)
        return;
    const CameraSettings& s = recorder.settings();
    // The rate the data are timed by and the rate list judged, the one shown: a camera driven at
    // 60 for 50 still records its data as at 50.
    const int rate = s.recordRate;
    const int most = maxSampleRate();
    const bool card = m_frame->recordOptions().useGpsIrig != 0;
    // Refilled only when what the choices depend on changed.
    if (rate != m_samplesListRate || most != m_samplesListMax || card != m_samplesListCard) {
        combo->clear();
        for (int k : SamplesPerFrameList(rate, most, card))
            combo->addItem(QString::number(k));
        m_samplesListRate = rate;
        m_samplesListMax = most;
        m_samplesListCard = card;
    }
    std::vector<int> entries;
    for (int i = 0; i < combo->count(); ++i)
        entries.push_back(combo->itemText(i).toInt());
    // max(1, ...) keeps the clamp range valid when the limit is 0. Example: a stored 0 becomes 1.
    const int n = std::clamp(s.samplesPerFrame, 1, std::max(1, SamplesPerFrameLimit(most, rate)));
    // A value below every entry gives -1, which leaves nothing selected.
    combo->setCurrentIndex(SelectSamplesEntry(entries, n));
    // With no selection the master gets 1. m_filling is set during a refresh, so no nested refresh
    // follows.
    OnSelchangeSamplesPerFrame();
    m_frame->updateDaqControlSamples(s.samplesPerFrame, rate, most, card);
}

void CRecordPanel::OnSelchangeSamplesPerFrame()
{
    CCameraRecorder* first = masterRecorder();
    auto* combo = ctl<QComboBox>(IDC_SAMPLES_LIST);
    if (!first || !combo)
        return;
    // The master camera takes the value, whichever camera is active.
    first->setSamplesPerFrame(combo->currentIndex() >= 0 ? combo->currentText().toInt() : 1);
    // A fill in progress shows the value itself.
    if (!m_filling)
        RefreshCameraSettings();
}

void CRecordPanel::OnSpinSamples(int delta)
{
    CCameraRecorder* first = masterRecorder();
    auto* samples = ctl<QLineEdit>(IDC_SAMPLES);
    if (!first || !samples)
        return;
    const int now = samples->text().toInt();
    // A step that would leave 1..limit is turned into 0, so the same value is set again. Example:
    // 1 stepped by -1 stays 1.
    if (now + delta < 1 || now + delta > maxSamplesPerFrame(first->settings()))
        delta = 0;
    first->setSamplesPerFrame(now + delta);
    RefreshCameraSettings();
}

void CRecordPanel::OnSpinSamplesList(int delta)
{
    auto* combo = ctl<QComboBox>(IDC_SAMPLES_LIST);
    if (!combo)
        return;
    // A delta below 1 moves to the next entry down the list, otherwise to the one before. Past
    // either end nothing changes.
    const int next = combo->currentIndex() + (delta < 1 ? 1 : -1);
    if (next < 0 || next >= combo->count())
        return;
    combo->setCurrentIndex(next);
    OnSelchangeSamplesPerFrame();
}

// Builds the rate list from the camera's rates, offering only rates every camera and the data
// settings accept, then builds the size list for the selected rate. Both are skipped while the
// device records and are reused from the cache when their inputs are unchanged.
void CRecordPanel::fillRateAndSizeLists(CCameraRecorder& recorder)
{
    if (recorder.deviceRecording())
        return;
    const CameraSettings& s = recorder.settings();
    std::vector<int> rates = recorder.cameraRates().value_or(std::vector<int>());
    if (rates.size() > size_t(kMaxListEntries))
        rates.resize(size_t(kMaxListEntries));
    // Whether every camera takes each rate, asked once per rate as the list is built.
    std::vector<bool> taken;
    // With data recorded, a rate whose frames get no whole number of samples is not offered; with
    // the timing card, one its heartbeat cannot make.
    const CRecordOptions& options = m_frame->recordOptions();
    const bool card = options.useGpsIrig != 0;
    // Data timing applies with either option on; with neither, the sample limit is never asked.
    const bool data = options.useTavro != 0 || card;
    const int limit = data ? maxSampleRate() : 0;
    for (int q : rates) {
        // The check uses the shown rate, 50 for a 50 Hz camera's 60, as FillRateList does.
        const int rate = s.sixtyAsFifty && q == 60 ? 50 : q;
        taken.push_back(m_session.chain().AllCamerasSupportRate(rate) &&
                        (!data || sampleclock::TakesRate(rate, limit, card)) && (!card || m_session.CardPacesRate(rate)));
    }
    const ComboFill& rateFill = m_fills->rates.get({rates, s.recordRate, s.sixtyAsFifty, taken}, [&] {
        size_t i = 0;
        // FillRateList calls accepted once for each rate in order, so the counter pairs each rate
        // with its flag in taken.
        return FillRateList(rates, s.recordRate, s.sixtyAsFifty, [&](int) { return bool(taken[i++]); });
    });
    setItems(ctl<QComboBox>(IDC_RATE), rateFill.texts, rateFill.selected, m_fills->rates.shown);
    std::vector<std::pair<int, int>> sizes;
    if (rateFill.selected >= 0) {
        // Sizes are asked for the rate the camera runs: a shown 50 on a 50 Hz camera means 60.
        int selected = rateFill.texts[rateFill.selected].toInt();
        if (s.sixtyAsFifty && selected == 50)
            selected = 60;
        for (const QSize& size : recorder.sizeList(selected))
            sizes.emplace_back(size.width(), size.height());
    }
    const QSize size(s.imageWidth, s.imageHeight);
    // FillSizeList appends the current size when the camera does not list it.
    const ComboFill& sizeFill = m_fills->sizes.get({sizes, size.width(), size.height()},
                                                   [&] { return FillSizeList(sizes, size.width(), size.height()); });
    setItems(ctl<QComboBox>(IDC_SIZE), sizeFill.texts, sizeFill.selected, m_fills->sizes.shown);
}

void CRecordPanel::showRecordTimes(CCameraRecorder& recorder)
{
    const CameraSettings& s = recorder.settings();
    // The shutter is in ns and the field in µs, truncated. Example: 1,000,000 ns shows 1000.
    setText(ctl<QLineEdit>(IDC_EXPOSURE), QString::number(int64_t(s.shutter * 0.001)));
    const int memory = recorder.ReadMemoryFrames();
    const int frames = s.recordLength;
    const bool overLast = RecordsOverLastBuffer(s);
    // With the max-frames capability the field shows frames set over memory frames, using the last
    // buffer's values when the next recording replaces it.
    setText(ctl<QLineEdit>(IDC_FRAMES),
            s.caps.maxFrames ? QStringLiteral("%1/%2")
                                   .arg(overLast ? s.lastBufferFrames : frames)
                                   .arg(overLast ? s.lastBufferMemory : memory)
                             : QString::number(memory));
    int shownFrames = NextRecordingFrames(s);
    if (s.burstMode)
        shownFrames = recorder.CurrentBurst(false).current;
    setText(ctl<QLineEdit>(IDC_RECORD_TIME), QString::asprintf("%6.3f", RecordSeconds(shownFrames, s.recordRate)));
    if (s.dataOwner) {
        const int k = s.samplesPerFrame;
        ctl<QLineEdit>(IDC_SAMPLES)->setText(QString::number(k));
        // Computed in 64 bits, since rate times samples per frame can pass the int range.
        ctl<QLineEdit>(IDC_SAMPLE_RATE)->setText(QString::number(int64_t(s.recordRate) * k));
        ctl<QLineEdit>(IDC_MAX_SAMPLES)->setText(QString::number(int64_t(frames) * k));
    }
    // The kind and the list are rebuilt only when the data, sync, camera count, burst or level
    // state changes them.
    const int kind = TriggerListKind(s.dataOwner, s.timeSync, countCameras(), s.burstMode, s.levelMode);
    const TriggerList& list = m_fills->triggers.get({kind, s.cameraType, s.triggerEdge}, [&] {
        return FillTriggerTypeList(kind, s.cameraType, s.triggerEdge);
    });
    // The list may not offer the edge set: the one it shows is taken.
    recorder.setTriggerEdge(list.edge);
    setItems(ctl<QComboBox>(IDC_TRIGGER_TYPE), list.texts, list.selected, m_fills->triggers.shown);
    showTriggerPosition(recorder);
}

// Edges 4 and 5 (level) and burst mode show 0 %. The value is read back from the link, so the
// split uses what the slide and field actually show.
void CRecordPanel::showTriggerPosition(const CCameraRecorder& recorder)
{
    const CameraSettings& s = recorder.settings();
    const int edge = s.triggerEdge;
    const bool onTrigger = !s.burstMode && edge != 4 && edge != 5;
    const int percent = onTrigger ? s.triggerPercent : 0;
    fw::ValueLink* link = triggerLink();
    if (link)
        link->setValue(percent);
    const int shown = link ? link->value() : percent;
    const int frames = NextRecordingFrames(s);
    const TriggerSplit split =
        ShowTriggerPosition(RecordSeconds(frames, s.recordRate), frames, shown, s.cameraType, s.levelMode);
    setText(ctl<QLineEdit>(IDC_PRE_TIME), split.preTime);
    setText(ctl<QLineEdit>(IDC_POST_TIME), split.postTime);
    setText(ctl<QLineEdit>(IDC_PRE_FRAMES), split.preFrames);
    setText(ctl<QLineEdit>(IDC_POST_FRAMES), split.postFrames);
}

// ---- Setting handlers ----

void CRecordPanel::reselectRate(int rate)
{
    // By the rate itself: the list shows rates as numbers.
    if (auto* combo = ctl<QComboBox>(IDC_RATE))
        combo->setCurrentIndex(combo->findText(QString::number(rate)));
}

// Selects the entry for fps and applies it as a user choice would; a rate that is not listed does
// nothing.
void CRecordPanel::selectRate(int fps)
{
    auto* combo = ctl<QComboBox>(IDC_RATE);
    const int index = combo ? combo->findText(QString::number(fps)) : -1;
    if (index < 0)
        return;
    combo->setCurrentIndex(index);
    OnSelchangeRate();
}

void CRecordPanel::slowToRateEntry(int index)
{
    auto* combo = ctl<QComboBox>(IDC_RATE);
    const CCameraRecorder* active = activeRecorder();
    if (!combo || !active || index < 0 || index >= combo->count())
        return;
    // A camera already slower than the entry keeps its rate: a hot camera is not made faster.
    bool ok = false;
    // A non-numeric entry is ignored as well.
    if (const int rate = combo->itemText(index).toInt(&ok); !ok || rate >= active->settings().recordRate)
        return;
    combo->setCurrentIndex(index);
    OnSelchangeRate();
}

// Selects the first entry that parses to the size and applies it; no match does nothing.
void CRecordPanel::selectResolution(int width, int height)
{
    auto* combo = ctl<QComboBox>(IDC_SIZE);
    if (!combo)
        return;
    for (int i = 0; i < combo->count(); ++i) {
        const auto size = ParseSize(combo->itemText(i));
        if (size && size->first == width && size->second == height) {
            combo->setCurrentIndex(i);
            OnSelchangeResolution();
            return;
        }
    }
}

void CRecordPanel::selectShutter(int exposureNs)
{
    auto* combo = ctl<QComboBox>(IDC_SHUTTER);
    const auto it = std::find(m_shutterExposures.begin(), m_shutterExposures.end(), exposureNs);
    if (!combo || it == m_shutterExposures.end())
        return;
    // The combo entries and m_shutterExposures were filled in the same order, so the position is
    // the combo index.
    combo->setCurrentIndex(int(it - m_shutterExposures.begin()));
    OnSelchangeShutter();
}

// Goes through the same check as leaving the field, so a value outside 0..100 gets the warning and
// 0.
void CRecordPanel::setTriggerPercent(int percent)
{
    if (auto* e = ctl<QLineEdit>(IDC_PERCENT)) {
        e->setText(QString::number(percent));
        OnKillfocusTriggerPercent();
    }
}

// Sets the chosen rate on every camera in the chain and rescales each shutter to keep its share of
// the frame time. It refuses while any camera records and puts the old rate back when the discard
// is refused. If any camera refuses the rate, every camera goes to 60 so the chain keeps one rate.
void CRecordPanel::OnSelchangeRate()
{
    CCameraRecorder* active = activeRecorder();
    auto* combo = ctl<QComboBox>(IDC_RATE);
    if (!active || !combo)
        return;
    const CameraSettings& s = active->settings();
    // The list is greyed while the cameras record, but the overheat notice's OK chooses from it
    // too: a recording keeps the rate its frames are timed by.
    const std::vector<CCameraRecorder*> chain = chainRecorders();
    if (std::any_of(chain.begin(), chain.end(), [](const CCameraRecorder* r) { return r->isRecording(); })) {
        reselectRate(s.recordRate);
        message(QStringLiteral("The frame rate cannot be changed while recording."), QStringLiteral("Tavro"), true);
        return;
    }
    if (ConfirmDiscardPlayback() == 0) {
        reselectRate(s.recordRate);
        return;
    }
    bool ok = false;
    const int rate = combo->currentText().toInt(&ok);
    if (!ok || rate <= 0)
        return;
    // Copied before the cameras change, since s refers to the active recorder's settings.
    const int oldRate = s.recordRate;
    const std::vector<CCameraRecorder*> recorders = chainRecorders();
    bool refused = false;
    for (CCameraRecorder* recorder : recorders)
        refused = recorder->SetRecordRate(rate) != rate || refused;
    if (refused)
        for (CCameraRecorder* recorder : recorders)
            recorder->SetRecordRate(60);
    for (CCameraRecorder* recorder : recorders) {
        // Each keeps its shutter as the same fraction of the frame time, 1/1 to 1/20.
        const CameraSettings& own = recorder->settings();
        const double frameShare = double(own.shutter) * oldRate;
        // Example: 1,000,000 ns at 500 fps is half a frame, so k=2. At 1000 fps that gives 1e9 /
        // 2000 = 500,000 ns. Shares below 1/20 are held at 1/20, and a zero shutter gives k=1.
        const int k = frameShare > 0 ? int(std::clamp(std::trunc(1e9 / frameShare), 1.0, 20.0)) : 1;
        int shutter = own.shutter;
        // A custom shutter keeps its length in ns.
        if (!own.customShutter) {
            const int newRate = CameraRate(own);
            shutter = newRate > 0 ? int(1e9 / (double(newRate) * k)) : shutter;
        }
        recorder->SetShutter(shutter);
    }
    RefreshCameraSettings();
    refitAll();
    // The Scopira camera slaves to the data's clock at 8000 fps only in its smallest picture.
    if (s.cameraType == 1 && s.recordRate == 8000 && s.dataOwner) {
        // s now holds the new rate, so this checks the rate just set.
        active->SetImageSize(160, 30);
        RefreshCameraSettings();
        active->refit();
        message(QStringLiteral("This camera doesn't support Slave Mode at 8000 FPS for the selected resolution. \nSlave "
                               "Mode is required for Tavro. Your frame resolution has been adjusted."),
                QStringLiteral("Error"), false);
    }
}

void CRecordPanel::OnSelchangeResolution()
{
    CCameraRecorder* recorder = activeRecorder();
    auto* combo = ctl<QComboBox>(IDC_SIZE);
    if (!recorder || !combo)
        return;
    // A refused discard is followed by a refresh, which shows the camera's real size again.
    if (ConfirmDiscardPlayback() == 0) {
        RefreshCameraSettings();
        return;
    }
    // Text that does not parse leaves the camera unchanged, and the refresh shows its real size.
    if (const auto size = ParseSize(combo->currentText()))
        recorder->SetImageSize(size->first, size->second);
    RefreshCameraSettings();
    recorder->refit();
}

void CRecordPanel::OnSelchangeShutter()
{
    CCameraRecorder* recorder = activeRecorder();
    auto* combo = ctl<QComboBox>(IDC_SHUTTER);
    auto* exposure = ctl<QLineEdit>(IDC_EXPOSURE);
    if (!recorder || !combo || !exposure)
        return;
    // On a refused discard, the entry for the camera's current shutter is selected again, or the
    // first entry when none matches.
    if (ConfirmDiscardPlayback() == 0) {
        const int shutter = recorder->settings().shutter;
        const int index = shutter > 0 ? combo->findText(QStringLiteral("1/%1").arg(1000000000 / shutter)) : -1;
        combo->setCurrentIndex(std::max(index, 0));
        return;
    }
    const QString text = combo->currentText();
    if (text == QLatin1String("Custom")) {
        exposure->setReadOnly(false);
        // The field is made editable with its value truncated to whole µs.
        exposure->setText(QString::number(int64_t(exposure->text().toDouble())));
        recorder->setCustomShutter(true);
    } else {
        bool ok = false;
        // The denominator follows "1/". Example: "1/500" gives 2,000,000 ns.
        const int n = text.mid(2).toInt(&ok);
        if (!ok || n <= 0)
            return;
        exposure->setReadOnly(true);
        recorder->TakeShutter(1000000000 / n);
        recorder->setCustomShutter(false);
    }
    RefreshCameraSettings();
    recorder->refit();
}

// Applies a typed exposure, only while Custom is chosen and the discard was accepted.
void CRecordPanel::OnKillfocusExposure()
{
    CCameraRecorder* recorder = activeRecorder();
    auto* combo = ctl<QComboBox>(IDC_SHUTTER);
    auto* exposure = ctl<QLineEdit>(IDC_EXPOSURE);
    if (!recorder || !combo || !exposure || combo->currentText() != QLatin1String("Custom"))
        return;
    if (ConfirmDiscardPlayback() == 0)
        return;
    bool ok = false;
    const qint64 us = exposure->text().toLongLong(&ok);
    // The upper bound keeps µs × 1000 within an int, i.e. at most 2,147,483 µs.
    if (!ok || us <= 0 || us > std::numeric_limits<int>::max() / 1000)
        return;
    const int asked = int(us * 1000);
    // When the camera adjusts the value, the field shows what it took, in µs.
    if (const int shutter = recorder->SetShutter(asked); shutter != asked)
        exposure->setText(QString::number(int64_t(shutter * 0.001)));
    RefreshCameraSettings();
    recorder->refit();
}

void CRecordPanel::OnSelchangeTriggerType()
{
    auto* combo = ctl<QComboBox>(IDC_TRIGGER_TYPE);
    if (!activeRecorder() || !combo)
        return;
    // The label's edge goes to every camera in the chain, each keeping its own percentage. An
    // unknown label changes nothing.
    if (const auto edge = EdgeOfTriggerLabel(combo->currentText()))
        for (CCameraRecorder* recorder : chainRecorders()) {
            recorder->setTriggerEdge(*edge);
            recorder->sendTriggerPosition(*edge, recorder->settings().triggerPercent, -1);
        }
    RefreshCameraSettings();
}

void CRecordPanel::OnTriggerSlideChanged(int value)
{
    const CCameraRecorder* recorder = activeRecorder();
    const int type = recorder ? recorder->settings().cameraType : -1;
    const int step = type == 0 || type == 1 ? 10 : 1;
    // Rounds to the nearest step. Example with step 10: 47 gives 50 and 44 gives 40; step 1 keeps
    // the value.
    applyTriggerPercent(std::clamp((value + step / 2) / step * step, 0, 100));
}

void CRecordPanel::applyTriggerPercent(int p)
{
    CCameraRecorder* recorder = activeRecorder();
    // The slide and field show p even when no camera takes it, including in burst mode.
    if (fw::ValueLink* link = triggerLink())
        link->setValue(p);
    if (!recorder || recorder->settings().burstMode)
        return;
    recorder->setTriggerPosition(p);
    const CameraSettings& s = recorder->settings();
    // A camera further down the chain goes no lower than its predecessor allows: it is armed with
    // the position the chain left it, the one shown.
    m_session.chain().UpdateChainTriggerDelays();
    // Sent after the chain delays were worked out, with the percentage as they left it.
    recorder->sendTriggerPosition(s.triggerEdge, s.triggerPercent, -1);
    if (!recorder->isRecording())
        handSettingsToAcquisition();
    showTriggerPosition(*recorder);
}

void CRecordPanel::handSettingsToAcquisition()
{
    // Only with a master camera and the option set.
    if (RecordingCamera* first = m_session.master(); first && m_frame->recordOptions().useTavro)
        m_session.SetupStandAloneData(*first);
}

fw::ValueLink* CRecordPanel::triggerLink() const
{
    auto* slide = ctl<QSlider>(IDC_SLIDE);
    // The ValueLink is a direct child of the slide, created in buildPage.
    return slide ? slide->findChild<fw::ValueLink*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

std::optional<int> CRecordPanel::typedTriggerPercent() const
{
    auto* e = ctl<QLineEdit>(IDC_PERCENT);
    bool ok = false;
    const int value = e ? e->text().trimmed().toInt(&ok) : 0;
    // Surrounding spaces are allowed. Empty text, other text, or values outside 0..100 give none.
    return ok && value >= 0 && value <= 100 ? std::optional<int>(value) : std::nullopt;
}

void CRecordPanel::refuseTriggerPercent()
{
    fw::prompt().show(QStringLiteral("Trigger must be between 0 and 100."), QStringLiteral("Invalid Entry"),
                      fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
    // After the warning the trigger goes to 0 %.
    applyTriggerPercent(0);
}

void CRecordPanel::OnKillfocusTriggerPercent()
{
    // A typed percentage stands as typed: only the slide moves in its steps.
    if (const std::optional<int> typed = typedTriggerPercent())
        applyTriggerPercent(*typed);
    else
        refuseTriggerPercent();
}

// Asks for a maximum frame count between 1 and the camera's memory frames, offering the current
// setting. Any read failure or full memory shows a message and stops.
void CRecordPanel::OnMaxFrames()
{
    CCameraRecorder* recorder = activeRecorder();
    if (!recorder || !recorder->device() || ConfirmDiscardPlayback() == 0)
        return;
    auto error = [this](const char* text) { message(QString::fromLatin1(text), QString(), false); };
    const std::optional<int> total = recorder->memoryFrameCount();
    if (!total)
        return error("Error requesting total frames from camera.");
    const std::optional<int> maximum = recorder->maxFrameCountIfSaid();
    if (!maximum)
        return error("Error requesting maximum frames setting from camera.");
    const int memory = *total, current = *maximum;
    if (memory <= 0)
        return message(QStringLiteral("Camera memory is full.  You must clear at least one buffer in order to set a "
                                      "valid record duration."),
                       QStringLiteral("Tavro"), false);
    const std::optional<int> chosen =
        m_frame->askNumber(QStringLiteral("Frames to Record"), QStringLiteral("Enter Maximum Frames to Record"), 1, memory,
                           current);
    if (!chosen)
        return;
    // At least 3 frames are always set. Example: an entry of 1 sets 3. An unchanged value sends
    // nothing.
    const int frames = std::max(*chosen, 3);
    if (frames == current)
        return;
    if (!recorder->SetMaxFrames(frames))
        return error("Error setting maximum frames for camera.");
    RefreshCameraSettings();
}

// ---- Buttons ----

void CRecordPanel::OnLive()
{
    // Needs a master camera and a discard the user agreed to; then every camera in the chain goes
    // live.
    if (!masterRecorder() || ConfirmDiscardPlayback() == 0)
        return;
    for (CCameraRecorder* recorder : chainRecorders())
        recorder->GoLive();
    UpdateControls();
}

void CRecordPanel::OnRecord()
{
    // Record and Live are disabled before the session starts, so a second click cannot start
    // another recording.
    if (QWidget* w = ctl(IDC_RECORD))
        w->setEnabled(false);
    if (QWidget* w = ctl(IDC_LIVE))
        w->setEnabled(false);
    CRecordingSession::RecordStart start = m_session.Record();
    // When the session asks to discard playbacks, a Yes starts again with the discard confirmed.
    if (start.confirm) {
        if (!askDiscard(*start.confirm))
            return;
        start = m_session.Record(true);
    }
    if (start.refused)
        message(start.refused->text, start.refused->title, start.refused->exclamation);
    // Enabling is redone only after a start that happened.
    if (start.started)
        UpdateControls();
}

void CRecordPanel::ReinitDaqControls()
{
    // A failed reinit shows the session's message.
    if (const std::optional<RecordingNotice> failed = m_session.ReinitDaqControls())
        message(failed->text, failed->title, failed->exclamation);
}

void CRecordPanel::OnTriggerStop()
{
    m_session.TriggerStop();
}

void CRecordPanel::OnStop()
{
    // Enabling is redone only when the session reports that it stopped.
    if (m_session.Stop())
        UpdateControls();
}
