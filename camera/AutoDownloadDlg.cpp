/*
 * Builds the automatic download's non-modal dialog and keeps its display in step with the cycle. A
 * 250 ms timer calls UpdateStatus, which rereads the options, the free disk space and camera 0's
 * settings, and decides which buttons are enabled. Engage and Abort go to the session's cycle, the
 * stop buttons press the Record page directly, and Exit stores the page's choices and leaves the
 * mode. CtPASPanel reuses the dialog under another title. It adds a log that the cycle's saved
 * callback fills newest first, and a Play button that opens the selected file through an injected
 * launcher.
 */
#include "camera/AutoDownloadDlg.h"

#include "camera/AutoDownload.h"
#include "camera/AutoDownloadCycle.h"
#include "camera/CameraMenuModel.h"
#include "camera/RecordingSession.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/Prompt.h"
#include "core/AcquisitionLink.h"
#include "core/AutoDownloadOptions.h"
#include "core/FrameLink.h"
#include "core/RecordOptions.h"
#include "core/RecordPageLink.h"

#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

CAutoDownloadDlg::CAutoDownloadDlg(FrameLink* frame, CRecordingSession& session, QWidget* parent, int templateId)
    : QDialog(parent), m_frame(frame), m_session(session), m_cycle(session.autoDownloadCycle()), m_templateId(templateId),
      m_cycleAlive(&m_cycle)
{
    setModal(false);
    build();
    auto* refresh = new QTimer(this);
    connect(refresh, &QTimer::timeout, this, [this] { UpdateStatus(); });
    refresh->start(250);
    // Taking over ended lets the display change as soon as the cycle stops itself, rather than at
    // the next tick.
    m_cycle.ended = [this] { UpdateStatus(); };
    // Nothing is started or stopped while the recordings are written.
    connect(&m_cycle, &CAutoDownloadCycle::savingChanged, this, [this](bool saving) {
        // Only disabling sticks here: the stop buttons come back through the next UpdateStatus,
        // which recomputes them from the recorder.
        EnableEngage(!saving);
        EnableStopButtons(!saving);
    });
}

CAutoDownloadDlg::~CAutoDownloadDlg()
{
    // Both callbacks capture this, so they are cleared while the cycle still exists, keeping it
    // from calling into the destroyed dialog.
    if (m_cycleAlive) {
        m_cycle.ended = nullptr;
        m_cycle.saved = nullptr;
    }
}

QWidget* CAutoDownloadDlg::ctl(int id) const
{
    return fw::control(this, id);
}

void CAutoDownloadDlg::setText(int id, const QString& text)
{
    // Labels are rewritten only when the text differs, since this runs four times a second.
    if (auto* label = qobject_cast<QLabel*>(ctl(id)); label && label->text() != text)
        label->setText(text);
}

void CAutoDownloadDlg::build()
{
    // The tPAS panel passes its own template id, which changes the title and several captions.
    const bool tpas = m_templateId == CtPASPanel::IDD;
    setWindowTitle(tpas ? QStringLiteral("tPAS - Tavro Production Analysis System ")
                        : QStringLiteral("Auto-Download Module"));
    auto* grid = new QGridLayout(this);
    const auto button = [this, grid](int id, const QString& text, int row, int column) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(fw::ctrlName(id));
        grid->addWidget(b, row, column);
        return b;
    };
    // Gives back the caption and unit labels of the value.
    const auto value = [this, grid](int id, const char* caption, const char* unit, int row) {
        QList<QLabel*> labels{new QLabel(QString::fromLatin1(caption), this)};
        grid->addWidget(labels.front(), row, 0);
        auto* v = new QLabel(this);
        v->setObjectName(fw::ctrlName(id));
        grid->addWidget(v, row, 1);
        if (unit) {
            labels << new QLabel(QString::fromLatin1(unit), this);
            grid->addWidget(labels.back(), row, 2);
        }
        return labels;
    };
    // The tPAS caption "Engage " keeps its trailing space. UpdateStatus builds the same strings,
    // so its text comparison stays stable.
    connect(button(IDC_ENGAGE, tpas ? QStringLiteral("Engage ") : QStringLiteral("Engage"), 0, 0), &QPushButton::clicked,
            this, [this] { OnEngage(); });
    connect(button(IDC_EXIT, tpas ? QStringLiteral("Go to Setup Mode") : QStringLiteral("Exit Auto-Download Mode"), 0, 1),
            &QPushButton::clicked, this, [this] { OnExit(); });
    connect(button(IDC_TRIGGER_STOP, QStringLiteral("Trigger Stop"), 1, 0), &QPushButton::clicked, this, [this] {
        if (RecordPageLink* page = m_frame->recordPage())
            page->TriggerStop();
    });
    connect(button(IDC_PANIC_STOP, tpas ? QStringLiteral("TestTrigger") : QStringLiteral("Panic Stop"), 1, 1),
            &QPushButton::clicked, this, [this] {
                if (RecordPageLink* page = m_frame->recordPage())
                    page->Stop();
            });
    value(IDC_BASE_NAME, "Base File Name", nullptr, 2);
    value(IDC_SAVE_LOCATION, "Current Save Location", nullptr, 3);
    value(IDC_VIDEO_RATE, "Video Record Rate", "fps", 4);
    value(IDC_SHUTTER, "Shutter", nullptr, 5);
    const QList<QLabel*> dataRateLabels = value(IDC_DATA_RATE, "Data Record Rate", "Hz", 6);
    value(IDC_TRIGGER_PERCENT, "Trigger Percentage", "%", 7);
    value(IDC_TRIGGER_COUNT, "Trigger Count", nullptr, 8);
    value(IDC_DISK_SPACE, "Disk Space Remaining", "MBytes", 9);
    // A list under IDC_LOG is created but stays hidden; the tPAS log is a separate list.
    auto* hiddenLog = new QListWidget(this);
    hiddenLog->setObjectName(fw::ctrlName(IDC_LOG));
    hiddenLog->hide();

    // The stop buttons start disabled until UpdateStatus finds a running recording.
    ctl(IDC_TRIGGER_STOP)->setEnabled(false);
    ctl(IDC_PANIC_STOP)->setEnabled(false);
    ctl(IDC_EXIT)->setEnabled(true);
    // Without synchronised data there is no data rate: its value goes and its labels grey.
    const bool data = m_frame->recordOptions().useTavro != 0;
    ctl(IDC_DATA_RATE)->setVisible(data);
    for (QLabel* label : dataRateLabels)
        label->setEnabled(data);
}

bool CAutoDownloadDlg::isEngaged() const
{
    return m_frame->autoDownloadOptions().engaged;
}

void CAutoDownloadDlg::OnEngage()
{
    // When Engage refuses (no camera or no Record page), Exit stays enabled.
    if (!isEngaged()) {
        if (m_cycle.Engage())
            ctl(IDC_EXIT)->setEnabled(false);
    } else {
        m_cycle.Abort();
        ctl(IDC_EXIT)->setEnabled(true);
    }
    UpdateStatus();
}

void CAutoDownloadDlg::OnExit()
{
    // What the page stores goes with the mode.
    const AutoDownloadOptions& o = m_frame->autoDownloadOptions();
    AutoDownloadStored stored;
    stored.Load();
    // resetChoice 0 stands for continuous reset and 1 for a counted reset, as in the stored
    // struct.
    stored.resetChoice = o.continuous ? 0 : 1;
    stored.resetTimes = o.resetTimes;
    stored.destinationDirectory = o.destinationDirectory;
    stored.Save();
    m_frame->setAutoDownloadMode(false);
}

void CAutoDownloadDlg::EnableEngage(bool on)
{
    ctl(IDC_ENGAGE)->setEnabled(on);
}

void CAutoDownloadDlg::EnableStopButtons(bool on)
{
    if (!on) {
        ctl(IDC_PANIC_STOP)->setEnabled(false);
        ctl(IDC_TRIGGER_STOP)->setEnabled(false);
    }
}

void CAutoDownloadDlg::UpdateStatus()
{
    const AutoDownloadOptions& o = m_frame->autoDownloadOptions();
    setText(IDC_BASE_NAME, o.baseName);
    setText(IDC_SAVE_LOCATION, o.destinationDirectory);
    // What is left where the next recording is written.
    const std::optional<int64_t> free = autodl::FreeMegabytes(o.destinationDirectory);
    // An empty label means the folder is empty or its disk could not be read.
    setText(IDC_DISK_SPACE, free ? QString::number(*free) : QString());
    const CCameraRecorder* first = m_session.recorder(0);
    bool panic = false, trigger = false;
    if (first) {
        const CameraSettings& s = first->settings();
        setText(IDC_VIDEO_RATE, QString::number(s.recordRate));
        // The product is taken in 64 bits, so 100 samples a frame at 10,000 fps shows 1,000,000.
        setText(IDC_DATA_RATE, QString::number(int64_t(s.samplesPerFrame) * s.recordRate));
        setText(IDC_TRIGGER_PERCENT, QString::number(s.triggerPercent));
        // The shutter value is scaled by 0.001 and truncated, so 2500 shows 2.
        setText(IDC_SHUTTER, QString::number(long(s.shutter * 0.001)));
        setText(IDC_TRIGGER_COUNT, QString::number(first->autoDownload().triggerCount));
        // Running means recording and not yet triggered; when it is false, both stop buttons stay
        // off.
        const bool running = first->isRecording() && !first->isTriggered();
        // The stand-alone acquisition, once it runs, ends the recording itself.
        const AcquisitionLink* standAlone =
            m_frame->recordOptions().useTavro ? m_frame->standAloneAcquisition() : nullptr;
        // Panic Stop is held off while the stand-alone acquisition is in use and acquiring.
        panic = running && !(standAlone && standAlone->useStandAloneData() && standAlone->IsAcquiring());
        const bool acquisition = s.dataOwner;
        // Trigger Stop needs a data-owning camera or the capability flag, and is held off for
        // data-owning switch types.
        trigger = running && (acquisition || s.caps.general[1]) && !(acquisition && IsSwitchType(s.cameraType));
    }
    ctl(IDC_PANIC_STOP)->setEnabled(panic);
    ctl(IDC_TRIGGER_STOP)->setEnabled(trigger);
    const bool engaged = isEngaged();
    auto* engage = qobject_cast<QPushButton*>(ctl(IDC_ENGAGE));
    const QString text = engaged ? QStringLiteral("Abort") : (m_templateId == CtPASPanel::IDD ? QStringLiteral("Engage ")
                                                                                            : QStringLiteral("Engage"));
    if (engage->text() != text)
        engage->setText(text);
    // Exit and the Engage caption both follow the engaged flag, so "Abort" shows only while the
    // cycle runs.
    ctl(IDC_EXIT)->setEnabled(!engaged);
}

bool StartDetachedProgram(const QString& program, const QStringList& arguments)
{
    // Gives back only whether the program could be started, not how it ran.
    return QProcess::startDetached(program, arguments);
}

CtPASPanel::CtPASPanel(FrameLink* frame, CRecordingSession& session,
                       std::function<bool(const QString& program, const QStringList& arguments)> startProgram,
                       QWidget* parent)
    : CAutoDownloadDlg(frame, session, parent, IDD), startProgram(std::move(startProgram))
{
    buildExtra();
    // Each saved path goes to the top of the log, so the newest is first.
    m_cycle.saved = [this](const QString& path) { InsertLogLine(0, path); };
    // Engaging anew starts a new log; engaging while engaged keeps it.
    auto* engage = qobject_cast<QPushButton*>(ctl(IDC_ENGAGE));
    // The base class's connection is dropped so the log is cleared before OnEngage runs, and only
    // when the click engages rather than aborts.
    engage->disconnect(this);
    connect(engage, &QPushButton::clicked, this, [this] {
        if (!isEngaged())
            log()->clear();
        OnEngage();
    });
}

QString CtPASPanel::viewerPath()
{
    // Resolves "tavro" next to the running executable.
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("tavro"));
}

void CtPASPanel::buildExtra()
{
    auto* grid = static_cast<QGridLayout*>(layout());
    auto* logBox = new QGroupBox(QStringLiteral("Log"), this);
    auto* logLayout = new QGridLayout(logBox);
    auto* list = new QListWidget(logBox);
    list->setObjectName(fw::ctrlName(IDC_TPAS_LOG));
    logLayout->addWidget(list);
    // The log and the tPAS controls take rows 10 and 11, below the base rows and spanning its
    // three columns.
    grid->addWidget(logBox, 10, 0, 1, 3);
    auto* controls = new QGroupBox(QStringLiteral("tPAS Controls"), this);
    auto* c = new QGridLayout(controls);
    auto* play = new QPushButton(QStringLiteral("Play..."), controls);
    play->setObjectName(fw::ctrlName(IDC_PLAY));
    connect(play, &QPushButton::clicked, this, [this] { OnPlay(); });
    c->addWidget(play, 0, 0);
    c->addWidget(new QLabel(QStringLiteral("Camera:"), controls), 1, 0);
    int column = 1;
    for (const auto& [id, text] : {std::pair{1002, "1"}, {1003, "2"}, {1005, "3"}}) {
        auto* b = new QPushButton(QString::fromLatin1(text), controls);
        b->setObjectName(fw::ctrlName(id));
        c->addWidget(b, 1, column++);
    }
    auto* remote = new QPushButton(QStringLiteral("Remote..."), controls);
    remote->setObjectName(fw::ctrlName(IDC_REMOTE));
    c->addWidget(remote, 2, 0);
    grid->addWidget(controls, 11, 0, 1, 3);
}

QListWidget* CtPASPanel::log() const
{
    return fw::control<QListWidget>(this, IDC_TPAS_LOG);
}

void CtPASPanel::InsertLogLine(int index, const QString& text)
{
    log()->insertItem(index, text);
}

void CtPASPanel::OnPlay()
{
    QListWidgetItem* line = log()->currentItem();
    // Play needs a line that is both current and selected.
    if (!line || !line->isSelected())
        return;
    // Saved recordings are logged with their extension.
    QString file = line->text();
    // Paths logged by the cycle already end in ".avi"; any other line gets it appended.
    if (!file.endsWith(QStringLiteral(".avi"), Qt::CaseInsensitive))
        file += QStringLiteral(".avi");
    const QString viewer = viewerPath();
    // The launcher is passed in at construction, so a test can stand in for the real process
    // start.
    if (!startProgram(viewer, {file}))
        fw::prompt().show(QStringLiteral("The viewer could not be started:\n%1").arg(viewer), QStringLiteral("Tavro"),
                          fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
}

void CtPASPanel::UpdateStatus()
{
    CAutoDownloadDlg::UpdateStatus();
    // Play is re-enabled or disabled from the selection at each refresh.
    QListWidgetItem* line = log() ? log()->currentItem() : nullptr;
    if (QWidget* play = ctl(IDC_PLAY))
        play->setEnabled(line && line->isSelected());
}
