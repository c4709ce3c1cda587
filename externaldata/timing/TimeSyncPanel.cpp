/*
 * Builds the page once, with both layouts in one stack, then drives it from a one-second timer and
 * from the controller's queued posted signal. OnInitDialog starts the card and the tick. The first
 * tick reads the card's timing mode and picks the layout and mode entry. Later ticks refresh the
 * lamps and the time, and every tenth tick reads position and levels when in GPS mode, polling is
 * on and nothing is armed. Receiver reads run on the controller's card worker; their callbacks are
 * guarded by a QPointer, and a flag per read keeps only one in flight. The TimingLink calls pass
 * the recording's settings to the controller and gate the page through m_armed.
 */
#include "externaldata/timing/TimeSyncPanel.h"

#include "externaldata/timing/TimeCardDialogs.h"
#include "platform/framework/Prompt.h"
#include "core/FrameLink.h"

#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace timing;

namespace {
// The indicator lamps: lit (bit set) and dark.
QIcon lamp(bool lit)
{
    // A 14-pixel transparent square holding a 12-pixel circle inset by one pixel, so the
    // antialiased edge is not clipped.
    QPixmap p(14, 14);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(lit ? QColor(0, 190, 0) : QColor(150, 150, 150));
    painter.setPen(Qt::black);
    painter.drawEllipse(1, 1, 12, 12);
    return QIcon(p);
}
} // namespace

CTimeSyncPanel::CTimeSyncPanel(FrameLink* frame, QWidget* parent)
    : CPanelDlg(IDD_TIMESYNC, parent), m_frame(frame), m_controller(this)
{
    setWindowTitle(QStringLiteral("GPS/IRIG"));
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, &CTimeSyncPanel::OnTimer);
    // Queued, so onPosted always runs from the panel's event loop rather than inside the
    // controller's emit.
    connect(&m_controller, &CTimeCardController::posted, this, &CTimeSyncPanel::onPosted, Qt::QueuedConnection);
}

CTimeSyncPanel::~CTimeSyncPanel() = default;

bool CTimeSyncPanel::buildPage(int templateId)
{
    // Any other template builds nothing and returns false.
    if (templateId != IDD_TIMESYNC && templateId != IDD_IRIG && templateId != IDD_GPS)
        return false;
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("mode"));
    grid->addWidget(new QLabel(QStringLiteral("Mode"), this), 0, 0);
    grid->addWidget(m_mode, 0, 1);
    m_dateTime = new QLabel(this);
    m_dateTime->setObjectName(QStringLiteral("dateTime"));
    grid->addWidget(new QLabel(QStringLiteral("Date and Time"), this), 1, 0);
    grid->addWidget(m_dateTime, 1, 1);
    m_lastTrigger = new QLabel(this);
    m_lastTrigger->setObjectName(QStringLiteral("lastTrigger"));
    grid->addWidget(new QLabel(QStringLiteral("Last Trigger"), this), 2, 0);
    grid->addWidget(m_lastTrigger, 2, 1);
    top->addLayout(grid);

    // Each button is parented to the panel and gets an object name as well as its text.
    const auto button = [this](const QString& text, const QString& name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        return b;
    };
    auto* buttons = new QHBoxLayout;
    m_setTime = button(QStringLiteral("Set Time..."), QStringLiteral("setTime"));
    m_settings = button(QStringLiteral("Settings..."), QStringLiteral("settings"));
    buttons->addWidget(m_setTime);
    buttons->addWidget(m_settings);
    top->addLayout(buttons);

    auto* lamps = new QHBoxLayout;
    // Lamp i shows bit i of the card status, as setIndicators reads it.
    const QString names[3] = {QStringLiteral("validInput"), QStringLiteral("phaseLock"), QStringLiteral("freqStable")};
    const QString texts[3] = {QStringLiteral("Valid Input"), QStringLiteral("Phase Lock"), QStringLiteral("Freq. Stable")};
    for (int i = 0; i < 3; ++i) {
        m_indicators[i] = button(texts[i], names[i]);
        m_indicators[i]->setIcon(lamp(false));
        m_indicators[i]->setFlat(true);
        lamps->addWidget(m_indicators[i]);
    }
    top->addLayout(lamps);

    // The GPS layout adds the receiver's position and signal levels below; the IRIG one has none.
    m_layouts = new QStackedWidget(this);
    m_layouts->setObjectName(QStringLiteral("layouts"));
    // Index 0 is the empty IRIG layout and index 1 the GPS one. shownLayout, Recreate and this
    // function all rely on that order.
    m_layouts->addWidget(new QWidget(m_layouts));
    auto* gps = new QWidget(m_layouts);
    auto* gpsLayout = new QGridLayout(gps);
    m_getPosition = button(QStringLiteral("Get Position"), QStringLiteral("getPosition"));
    // The helper parents it to the panel; it is moved into the GPS page so it shows only with that
    // layout.
    m_getPosition->setParent(gps);
    gpsLayout->addWidget(m_getPosition, 0, 0);
    const QString axes[3] = {QStringLiteral("Latitude"), QStringLiteral("Longitude"), QStringLiteral("Altitude")};
    const QString axisNames[3] = {QStringLiteral("latitude"), QStringLiteral("longitude"), QStringLiteral("altitude")};
    for (int i = 0; i < 3; ++i) {
        m_position[i] = new QLineEdit(gps);
        m_position[i]->setReadOnly(true);
        m_position[i]->setObjectName(axisNames[i]);
        gpsLayout->addWidget(new QLabel(axes[i], gps), i + 1, 0);
        gpsLayout->addWidget(m_position[i], i + 1, 1);
    }
    auto* levels = new QGroupBox(QStringLiteral("Satellites"), gps);
    auto* levelGrid = new QGridLayout(levels);
    for (int i = 0; i < 6; ++i) {
        // Shows "NA" until the first levels read.
        m_satellites[i] = new QLabel(QStringLiteral("NA"), levels);
        m_satellites[i]->setObjectName(QStringLiteral("satellite%1").arg(i));
        m_levels[i] = new QLabel(levels);
        m_levels[i]->setObjectName(QStringLiteral("level%1").arg(i));
        levelGrid->addWidget(m_satellites[i], i, 0);
        levelGrid->addWidget(m_levels[i], i, 1);
    }
    m_getLevels = new QPushButton(QStringLiteral("Get"), levels);
    m_getLevels->setObjectName(QStringLiteral("getLevels"));
    levelGrid->addWidget(m_getLevels, 6, 0, 1, 2);
    gpsLayout->addWidget(levels, 0, 2, 4, 1);
    m_gpsConfig = new QPushButton(QStringLiteral("GPS Config..."), gps);
    m_gpsConfig->setObjectName(QStringLiteral("gpsConfig"));
    gpsLayout->addWidget(m_gpsConfig, 4, 0, 1, 3);
    m_layouts->addWidget(gps);
    // IDD_TIMESYNC and IDD_IRIG both start on the empty layout.
    m_layouts->setCurrentIndex(templateId == IDD_GPS ? 1 : 0);
    top->addWidget(m_layouts);

    auto* tests = new QHBoxLayout;
    auto* testArm = button(QStringLiteral("Arm"), QStringLiteral("testArm"));
    auto* testPost = button(QStringLiteral("Post 1000"), QStringLiteral("testPost"));
    tests->addWidget(testArm);
    tests->addWidget(testPost);
    top->addLayout(tests);
    m_events = new QListWidget(this);
    m_events->setObjectName(QStringLiteral("events"));
    top->addWidget(m_events);

    connect(m_mode, &QComboBox::activated, this, &CTimeSyncPanel::OnModeChange);
    connect(m_setTime, &QPushButton::clicked, this, &CTimeSyncPanel::OnSetTime);
    connect(m_settings, &QPushButton::clicked, this, &CTimeSyncPanel::OnSettings);
    connect(m_gpsConfig, &QPushButton::clicked, this, &CTimeSyncPanel::OnGpsConfig);
    connect(m_getPosition, &QPushButton::clicked, this, &CTimeSyncPanel::OnGetPosition);
    connect(m_getLevels, &QPushButton::clicked, this, &CTimeSyncPanel::OnGetSignalLevels);
    connect(testArm, &QPushButton::clicked, this, &CTimeSyncPanel::Arm);
    // Test button: sets a 1000 ms post-trigger time and logs it in the events list.
    connect(testPost, &QPushButton::clicked, this, [this] {
        m_controller.setPostTriggerTime(1000);
        m_events->addItem(QStringLiteral("1000"));
    });
    return true;
}

void CTimeSyncPanel::OnInitDialog()
{
    m_firstTick = true;
    m_ticks = 0;
    // Without a card the tick is never started, so OnTimer never polls, and UpdateControls greys
    // every card control.
    if (!m_controller.StartCard()) {
        m_cardPresent = false;
        m_mode->setEnabled(false);
        m_frame->setTimeSyncCardPresent(false);
        fw::prompt().show(QStringLiteral("Unable to find the Time Sync hardware. Check to see if the Time Sync card has "
                                         "been installed properly."),
                          QStringLiteral("Tavro"), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
        UpdateControls();
        return;
    }
    m_cardPresent = true;
    m_frame->setTimeSyncCardPresent(true);
    // The entries follow kTimeSyncModes order, so a combo index is a mode index such as kModeGps.
    m_mode->clear();
    for (const TimeSyncMode& mode : kTimeSyncModes)
        m_mode->addItem(QString::fromLatin1(mode.text));
    m_tick.start();
    UpdateControls();
}

int CTimeSyncPanel::shownLayout() const
{
    // Before buildPage has run there is no stack, and IRIG is reported.
    return m_layouts && m_layouts->currentIndex() == 1 ? IDD_GPS : IDD_IRIG;
}

void CTimeSyncPanel::Recreate(int templateId)
{
    if (m_layouts)
        m_layouts->setCurrentIndex(templateId == IDD_GPS ? 1 : 0);
}

void CTimeSyncPanel::setIndicators(int status)
{
    for (int i = 0; i < 3; ++i) {
        // For example, status 5 (binary 101) lights Valid Input and Freq. Stable and leaves Phase
        // Lock dark.
        const bool lit = (status >> i) & 1;
        m_indicators[i]->setIcon(lamp(lit));
        m_indicators[i]->setProperty("lit", lit);
    }
}

void CTimeSyncPanel::OnTimer()
{
    // Ticks that arrive while the window is gone do nothing.
    if (!windowExists())
        return;
    // Because of short-circuiting, TakeStartedFlag is not called when a status change is taken.
    // Its flag then waits for a later tick.
    if (m_controller.TakeStatusChanged() || m_controller.TakeStartedFlag())
        setIndicators(m_controller.lastDistinctStatus());
    uint32_t s = 0, us = 0;
    // A nonzero result leaves the previous time text shown.
    if (m_controller.ReadTime(s, us) == 0)
        m_dateTime->setText(FormatCardTime(s, us));
    // Only on the first tick after init does the page follow the card's mode. OnModeChange then
    // writes that mode back and updates the controls.
    if (m_firstTick) {
        m_firstTick = false;
        const int mode = m_controller.GetTimingMode();
        if (mode == kModeGps)
            Recreate(IDD_GPS);
        m_mode->setCurrentIndex(mode);
        OnModeChange();
    }
    // ++m_ticks runs on every tick, so the reads come every kPollDivisor ticks (10 s at kTickMs
    // 1000). They pass false, so a silent receiver shows only in the fields.
    if (++m_ticks % kPollDivisor == 0 && !m_armed && m_signalPolling && m_mode->currentText() == QStringLiteral("GPS")) {
        readPosition(false);
        readLevels(false);
    }
}

void CTimeSyncPanel::OnModeChange()
{
    // While armed the pick is ignored; UpdateControls also disables the combo.
    if (m_armed)
        return;
    const int current = m_controller.GetTimingMode();
    const int chosen = m_mode->currentIndex();
    // The layout swaps only when GPS is entered or left. For example, IRIG-B DC (0) to GPS (4)
    // swaps it, while IRIG-B DC to IRIG-A AM (3) does not.
    if (chosen != current && (chosen == kModeGps || current == kModeGps))
        Recreate(chosen == kModeGps ? IDD_GPS : IDD_IRIG);
    m_controller.SetTimingMode(chosen);
    // The combo then shows the mode the controller reports after the set, not simply the user's
    // pick.
    m_mode->setCurrentIndex(m_controller.GetTimingMode());
    UpdateControls();
}

void CTimeSyncPanel::UpdateControls()
{
    if (!windowExists())
        return;
    // Time source class 1 is what timeSourceClass gives GPS and unrecognised card modes.
    m_setTime->setEnabled(m_cardPresent && m_controller.GetTimeSourceClass() != 1);
    m_mode->setEnabled(m_cardPresent && !m_armed);
    for (QPushButton* b : {m_settings, m_gpsConfig})
        b->setEnabled(m_cardPresent);
    // A read's button stays grey while that read is in flight.
    m_getPosition->setEnabled(m_cardPresent && !m_readingPosition);
    m_getLevels->setEnabled(m_cardPresent && !m_readingLevels);
}

void CTimeSyncPanel::OnSetTime()
{
    CDateTimeAdjustDlg dlg(this);
    const QDateTime now = QDateTime::currentDateTime();
    dlg.SetDateTime(now.date(), now.time());
    // Class 4 is a time-code mode. There the dialog is limited to the year, and only the year is
    // sent.
    const bool yearOnly = m_controller.GetTimeSourceClass() == 4;
    dlg.SetYearOnly(yearOnly);
    if (dlg.DoModal() != QDialog::Accepted)
        return;
    const QDate d = dlg.date();
    const QTime t = dlg.time();
    if (yearOnly)
        m_controller.SetCardYear(d.year());
    else
        m_controller.SetCardTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

void CTimeSyncPanel::OnSettings()
{
    CTimeCardSettingsDlg dlg(this);
    dlg.SetController(&m_controller);
    dlg.DoModal();
}

void CTimeSyncPanel::OnGpsConfig()
{
    // The receiver reads start before exec, so their answers fill the fields while the dialog is
    // modal.
    CGpsConfigDlg dlg(&m_controller, this);
    dlg.OnInitDialog();
    dlg.exec();
    // Receiver reads still queued are not wanted once the dialog is gone.
    if (!dlg.receiverRead())
        m_controller.cancelCardWork(&dlg);
}

void CTimeSyncPanel::readPosition(bool tellFailure)
{
    // A second request while one is in flight is dropped. The flag is cleared by the callback or
    // by Arm.
    if (m_readingPosition)
        return;
    m_readingPosition = true;
    UpdateControls();
    // The panel may be gone before the worker answers; the callback checks self first.
    QPointer<CTimeSyncPanel> self(this);
    m_controller.GetPosition([self, tellFailure](int answered) {
        if (!self)
            return;
        // The flag is cleared before the window check, so a later read can still start after the
        // window has closed.
        self->m_readingPosition = false;
        if (!self->windowExists())
            return;
        self->UpdateControls();
        // Without an answer the last position read stays (-1 before the first).
        float v[3];
        // The cached position is shown whether or not the receiver answered, with six decimals.
        self->m_controller.GetCachedPosition(v[0], v[1], v[2]);
        for (int i = 0; i < 3; ++i)
            self->m_position[i]->setText(QString::asprintf("%6.6f", double(v[i])));
        if (!answered && tellFailure)
            fw::prompt().warn(QStringLiteral("The GPS receiver did not answer: no position was read. The last "
                                             "position read is shown."));
    });
}

void CTimeSyncPanel::showLevels(const _GPSSigLevelData& levels)
{
    for (int i = 0; i < 6; ++i) {
        m_satellites[i]->setText(QString::asprintf("%d", levels.pairs[i].satellite));
        m_levels[i]->setText(QString::asprintf("%.2f", double(levels.pairs[i].level)));
    }
}

void CTimeSyncPanel::readLevels(bool tellFailure)
{
    if (m_readingLevels)
        return;
    m_readingLevels = true;
    UpdateControls();
    QPointer<CTimeSyncPanel> self(this);
    // Shared ownership keeps the buffer alive for both the worker lambda and the callback,
    // whichever runs last.
    auto levels = std::make_shared<_GPSSigLevelData>();
    m_controller.onCardLater([levels] { return gpsReqSigLevel(levels.get()); }, [self, levels, tellFailure](int ok) {
        if (!self)
            return;
        self->m_readingLevels = false;
        if (!self->windowExists())
            return;
        self->UpdateControls();
        // A result other than 1 blanks every pair to satellite 0 and level -1, so "0" and "-1.00"
        // replace stale levels.
        if (ok != 1)
            for (auto& pair : levels->pairs)
                pair = {0, -1.0f};
        self->showLevels(*levels);
        if (ok != 1 && tellFailure)
            fw::prompt().warn(QStringLiteral("The GPS receiver did not answer: no signal levels were read."));
    }, this);
}

void CTimeSyncPanel::onPosted(int message, int, int lParam)
{
    switch (message) {
    case WM_TIMESYNC_INTERRUPT:
        // The interrupt's lParam goes to the controller to handle.
        m_controller.OnTimeSyncInterrupt(lParam);
        break;
    case WM_TIMESYNC_TRIGGER:
        m_frame->postTimeSyncMessage(WM_TRIGGER_ACTIVATED);
        break;
    case WM_TIMESYNC_EVENT_TIME: {
        // Clearing the flag here lets UpdateControls below re-enable the mode box.
        m_armed = false;
        uint32_t s = 0, us = 0;
        m_controller.GetTriggerEventTime(s, us);
        // A recording stopped by hand had no trigger to show.
        if (windowExists() && m_controller.triggerSeen())
            m_lastTrigger->setText(FormatCardTime(s, us));
        UpdateControls();
        m_frame->postTimeSyncMessage(WM_TIMESYNC_FINISHED);
        break;
    }
    default:
        break;
    }
}

// ---- Timing object of a synchronised recording ----

int CTimeSyncPanel::SetPostTriggerTime(int ms)
{
    // 100 ms is the floor: 50 stores 100, while 2500 stays 2500. The caller gets the stored value
    // back.
    const int stored = std::max(ms, 100);
    m_controller.setPostTriggerTime(stored);
    return stored;
}

int CTimeSyncPanel::SetTriggerEdge(int edge)
{
    // Any value other than 2 is stored as 1; for example, 0 or 3 become 1.
    const int stored = edge == 2 ? 2 : 1;
    m_controller.setTriggerEdge(stored);
    return stored;
}

int CTimeSyncPanel::SetHeartbeatRate(int rate)
{
    // A rate with no divider pair returns 0 and leaves the controller unchanged.
    const auto dividers = heartbeatDividers(rate);
    if (!dividers)
        return 0;
    m_controller.SetHeartbeat(dividers->first, dividers->second);
    return 1;
}

bool CTimeSyncPanel::Arm()
{
    // Setting armed stops the tick's receiver polling and locks the mode box.
    m_armed = true;
    // Receiver work would only compete with the acquisition's mailbox use.
    m_controller.cancelCardWork();
    // The flags are cleared along with the cancel, so the read buttons are enabled again.
    m_readingPosition = m_readingLevels = false;
    m_controller.Start();
    // The result is whether the card answered the heartbeat-on request.
    const bool answered = m_controller.HeartbeatOn();
    UpdateControls();
    return answered;
}

bool CTimeSyncPanel::IsRateSupported(int rate, int limit) const
{
    return isRateSupported(rate, limit);
}

void CTimeSyncPanel::ArmTrigger()
{
    m_controller.ArmTrigger();
}

void CTimeSyncPanel::ArmStopNow()
{
    // 100 ms is the same floor SetPostTriggerTime applies, so the stop finishes as early as
    // allowed.
    m_controller.setPostTriggerTime(100);
    m_controller.StopNow();
}

void CTimeSyncPanel::Disarm()
{
    // Restarts the card as OnInitDialog does, after the controller's poll timer is stopped.
    m_armed = false;
    m_controller.clearArmed();
    m_controller.StopPollTimer();
    m_controller.StartCard();
    UpdateControls();
}

bool CTimeSyncPanel::EnableSignalPolling(bool on)
{
    // Returns the previous setting. A change first matters on the next tenth tick.
    return std::exchange(m_signalPolling, on);
}
