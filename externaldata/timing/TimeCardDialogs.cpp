/*
 * Builds the timing card's dialogs: card settings, GPS receiver configuration with its
 * initial-position subdialog, and a date and time adjuster. Each dialog fills its edits and radio
 * groups from the card or from public members, checks the user's input with helpers that warn and
 * refocus the first bad field, then sends the values through the controller's onCard, which waits
 * for the card worker. The GPS dialog's opening reads are the exception: they go through
 * onCardLater, so a slow receiver fills and enables each half of the form only when it answers,
 * while the window stays usable.
 */
#include "externaldata/timing/TimeCardDialogs.h"

#include "externaldata/timing/TimeCardController.h"
#include "platform/framework/Prompt.h"
#include "platform/widgets/OnScreen.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <memory>

namespace {

// A group of radio buttons with ids 0.. in a box; no button checked until a value is set.
QButtonGroup* radios(QWidget* owner, QBoxLayout* into, const QString& title, const QStringList& texts)
{
    auto* box = new QGroupBox(title, owner);
    auto* layout = new QVBoxLayout(box);
    // The group is parented to the dialog rather than the box. Button ids equal positions in
    // texts, and callers compare checkedId against them; it is -1 while no button is checked.
    auto* group = new QButtonGroup(owner);
    for (int i = 0; i < texts.size(); ++i) {
        auto* b = new QRadioButton(texts[i], box);
        group->addButton(b, i);
        layout->addWidget(b);
    }
    into->addWidget(box);
    return group;
}

void check(QButtonGroup* group, int id)
{
    // button() gives null for an id outside the group, so an out-of-range value leaves the
    // selection as it was. For example, a dynamics value of 0 becomes id -1 and checks nothing.
    if (QAbstractButton* b = group->button(id))
        b->setChecked(true);
}

// The framework's range check of an edit: false after its message, with the edit focused.
bool readInt(QLineEdit* edit, int minimum, int maximum, int& out)
{
    bool ok = false;
    // Empty or non-numeric text fails toInt and gets the same message as an out-of-range value.
    // For example, " 17 " against -16..16 parses to 17 and is refused.
    const int v = edit->text().trimmed().toInt(&ok);
    if (ok && v >= minimum && v <= maximum) {
        out = v;
        return true;
    }
    fw::prompt().show(QStringLiteral("Please enter an integer between %1 and %2.").arg(minimum).arg(maximum), {},
                      fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
    // Callers chain reads with &&, so the first failing field stops the others and takes the
    // focus, selected, ready to be retyped.
    edit->setFocus();
    edit->selectAll();
    return false;
}

bool readFloat(QLineEdit* edit, double minimum, double maximum, float& out, bool ranged = true)
{
    bool ok = false;
    const double v = edit->text().trimmed().toDouble(&ok);
    // When ranged is false the bounds are ignored and any parseable number passes. The position
    // dialog relies on this for latitude, longitude and altitude.
    if (ok && (!ranged || (v >= minimum && v <= maximum))) {
        out = float(v);
        return true;
    }
    fw::prompt().show(ranged ? QStringLiteral("Please enter a number between %1 and %2.").arg(minimum).arg(maximum)
                             : QStringLiteral("Please enter a number."),
                      {}, fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
    edit->setFocus();
    edit->selectAll();
    return false;
}

QLineEdit* edit(QWidget* owner, QFormLayout* form, const QString& label, const QString& name)
{
    auto* e = new QLineEdit(owner);
    e->setObjectName(name);
    form->addRow(label, e);
    return e;
}

// Seven significant digits in 'g' form: 12.5f shows as "12.5", and 12345678 switches to
// "1.234568e+07".
QString number(float v) { return QString::number(double(v), 'g', 7); }

} // namespace

// ---- Settings ----

CTimeCardSettingsDlg::CTimeCardSettingsDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Settings"));
    auto* top = new QVBoxLayout(this);
    auto* row1 = new QHBoxLayout;
    // In each Enable/Disable pair, Enable is id 0, which OnInitDialog and OnOK treat as true.
    m_localTime = radios(this, row1, QStringLiteral("Local Time"), {QStringLiteral("Enable"), QStringLiteral("Disable")});
    m_utc = radios(this, row1, QStringLiteral("UTC Corrections"), {QStringLiteral("Enable"), QStringLiteral("Disable")});
    m_year = radios(this, row1, QStringLiteral("Year Auto Increment"), {QStringLiteral("Enable"), QStringLiteral("Disable")});
    top->addLayout(row1);
    auto* row2 = new QHBoxLayout;
    m_dst = radios(this, row2, QStringLiteral("IEEE 1344 DST Correction"), {QStringLiteral("Enable"), QStringLiteral("Disable")});
    // Id 0 is IRIG B and id 1 is IEEE 1344. These match the 'B' and 'I' codes read and written
    // below.
    m_generator = radios(this, row2, QStringLiteral("Generator"), {QStringLiteral("IRIG B"), QStringLiteral("IEEE 1344")});
    top->addLayout(row2);
    auto* form = new QFormLayout;
    m_localOffset = edit(this, form, QStringLiteral("Local Offset (hours)"), QStringLiteral("localOffset"));
    m_localHalf = new QCheckBox(QStringLiteral("1/2 Hour"), this);
    form->addRow(QString(), m_localHalf);
    m_generatorOffset = edit(this, form, QStringLiteral("Generator Offset (hours)"), QStringLiteral("generatorOffset"));
    m_generatorHalf = new QCheckBox(QStringLiteral("1/2 Hour"), this);
    form->addRow(QString(), m_generatorHalf);
    m_delay = edit(this, form, QStringLiteral("Propagation Delay (x 10e-7 seconds)"), QStringLiteral("delay"));
    top->addLayout(form);
    auto* resets = new QHBoxLayout;
    auto* board = new QPushButton(QStringLiteral("Board Reset"), this);
    board->setObjectName(QStringLiteral("boardReset"));
    auto* receiver = new QPushButton(QStringLiteral("Receiver Reset"), this);
    receiver->setObjectName(QStringLiteral("receiverReset"));
    resets->addWidget(board);
    resets->addWidget(receiver);
    top->addLayout(resets);
    auto* buttons = new QDialogButtonBox(this);
    // Set has the accept role, so accepted runs OnOK. OnOK calls accept itself only after every
    // field passes, so a bad entry keeps the dialog open.
    buttons->addButton(QStringLiteral("Set"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("set"));
    buttons->addButton(QDialogButtonBox::Cancel);
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CTimeCardSettingsDlg::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(board, &QPushButton::clicked, this, &CTimeCardSettingsDlg::OnBoardReset);
    connect(receiver, &QPushButton::clicked, this, &CTimeCardSettingsDlg::OnReceiverReset);
}

int CTimeCardSettingsDlg::DoModal()
{
    // Without a controller nothing is shown, and 0 is returned, the same value as
    // QDialog::Rejected.
    if (!m_controller)
        return 0;
    // The card is read again before every exec, so the fields show its current values rather than
    // those of the last opening.
    OnInitDialog();
    fw::keepOnScreen(this);
    return exec();
}

void CTimeCardSettingsDlg::OnInitDialog()
{
    if (!m_controller)
        return;
    // The structs start zeroed and the request results are not checked. A failed read therefore
    // shows offsets of 0, unchecked half hours, every Disable button checked and IRIG B.
    zqTimeCodeData code {};
    zqTimeData time {};
    m_controller->ReqTimeCodeData(&code);
    m_controller->ReqTimeData(&time);
    m_localOffset->setText(QString::number(time.localOffset));
    m_localHalf->setChecked(time.localHalfHour == 1);
    check(m_localTime, time.localTime ? 0 : 1);
    check(m_dst, time.daylight ? 0 : 1);
    check(m_utc, time.utcControl ? 0 : 1);
    // Only the code 'I' selects IEEE 1344; any other code shows IRIG B.
    check(m_generator, code.generatorCode == 'I' ? 1 : 0);
    m_generatorOffset->setText(QString::number(code.generatorOffset));
    m_generatorHalf->setChecked(code.generatorHalfHour == 1);
    m_delay->setText(QString::number(time.propagationDelay));
}

void CTimeCardSettingsDlg::OnOK()
{
    int local = 0, generator = 0, delay = 0;
    // The offsets must lie in -16..16 and the delay in -10000..10000. Nothing is sent to the card
    // unless all three pass.
    if (!readInt(m_localOffset, -16, 16, local) || !readInt(m_generatorOffset, -16, 16, generator) ||
        !readInt(m_delay, -10000, 10000, delay))
        return;
    // With no button checked, checkedId is -1. That counts as Disable here and as IRIG B for the
    // generator.
    const bool localTime = m_localTime->checkedId() == 0, localHalf = m_localHalf->isChecked();
    const bool dst = m_dst->checkedId() == 0, utc = m_utc->checkedId() == 0;
    const char code = m_generator->checkedId() == 1 ? 'I' : 'B';
    const bool generatorHalf = m_generatorHalf->isChecked();
    // The lambda copies the values, so the card worker never touches widgets. The seven setters
    // run in this order within one waited job, and the job always returns 0.
    m_controller->onCard([=] {
        zqSetLocalFlag(localTime);
        zqSetLocOff(local, localHalf);
        zqSetDayLightFlag(dst);
        zqSetUtcCtl(utc);
        zqSetGenCode(code);
        zqSetGenOff(generator, generatorHalf);
        zqSetPDelay(delay);
        return 0;
    });
    accept();
}

void CTimeCardSettingsDlg::OnBoardReset()
{
    if (fw::prompt().show(QStringLiteral("This will software reset the IRIG/GPS card. Continue?"),
                          QStringLiteral("IRIG/GPS Card Reset"), fw::Prompt::Buttons::YesNo,
                          fw::Prompt::Icon::Question) != fw::Answer::Yes)
        return;
    // Any nonzero result from the card call is reported as an error; the dialog stays open either
    // way.
    if (m_controller->onCard([] { return zqCommand(1); }) != 0)
        fw::prompt().show(QStringLiteral("Error resetting card!"), QStringLiteral("Software Reset"), fw::Prompt::Buttons::Ok,
                          fw::Prompt::Icon::Warning);
}

void CTimeCardSettingsDlg::OnReceiverReset()
{
    if (fw::prompt().show(QStringLiteral("This will software reset the GPS receiver. Continue?"),
                          QStringLiteral("IRIG/GPS Receiver Reset"), fw::Prompt::Buttons::YesNo,
                          fw::Prompt::Icon::Question) != fw::Answer::Yes)
        return;
    // As with the board reset, nonzero means failure, and the user only gets a message.
    if (m_controller->onCard([] { return zqGPSSoftReset(nullptr); }) != 0)
        fw::prompt().show(QStringLiteral("Error resetting Receiver!"), QStringLiteral("Receiver Software Reset"),
                          fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
}

// ---- Set Initial Position ----

CSetPositionDlg::CSetPositionDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Set Initial Position"));
    auto* form = new QFormLayout(this);
    m_lat = edit(this, form, QStringLiteral("Latitude"), QStringLiteral("latitude"));
    m_lon = edit(this, form, QStringLiteral("Longitude"), QStringLiteral("longitude"));
    m_alt = edit(this, form, QStringLiteral("Altitude"), QStringLiteral("altitude"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int CSetPositionDlg::DoModal()
{
    // The caller sets latitude, longitude and altitude before DoModal; these become the starting
    // text.
    m_lat->setText(number(latitude));
    m_lon->setText(number(longitude));
    m_alt->setText(number(altitude));
    fw::keepOnScreen(this);
    return exec();
}

void CSetPositionDlg::accept()
{
    float lat = 0, lon = 0, alt = 0;
    // Altitude is checked first, so its error shows before the others. The public members change
    // only when all three parse, so a failed or cancelled attempt leaves the caller's values.
    if (!readFloat(m_alt, 0, 0, alt, false) || !readFloat(m_lat, 0, 0, lat, false) || !readFloat(m_lon, 0, 0, lon, false))
        return;
    latitude = lat;
    longitude = lon;
    altitude = alt;
    QDialog::accept();
}

// ---- GPS Configuration ----

CGpsConfigDlg::CGpsConfigDlg(CTimeCardController* controller, QWidget* parent) : QDialog(parent), m_controller(controller)
{
    setWindowTitle(QStringLiteral("GPS Configuration"));
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    elevationEdit = edit(this, form, QStringLiteral("Elevation Angle (radians)"), QStringLiteral("elevation"));
    pdopMaskEdit = edit(this, form, QStringLiteral("PDOP Mask"), QStringLiteral("pdopMask"));
    pdopSwitchEdit = edit(this, form, QStringLiteral("PDOP Switch"), QStringLiteral("pdopSwitch"));
    signalLevelEdit = edit(this, form, QStringLiteral("Signal Level"), QStringLiteral("signalLevel"));
    top->addLayout(form);
    auto* row = new QHBoxLayout;
    dynamicsGroup = radios(this, row, QStringLiteral("Dynamics"),
                           {QStringLiteral("Land (< 120 knots)"), QStringLiteral("Sea (< 50 knots)"),
                            QStringLiteral("Air (< 800 knots)"), QStringLiteral("Static (stationary)"),
                            QStringLiteral("Unknown")});
    fixModeGroup = radios(this, row, QStringLiteral("Fix Mode"),
                          {QStringLiteral("Automatic"), QStringLiteral("Manual 2-D Mode"), QStringLiteral("Manual 3-D Mode")});
    top->addLayout(row);
    auto* form2 = new QFormLayout;
    satellitesEdit = edit(this, form2, QStringLiteral("Number of Satellites"), QStringLiteral("satellites"));
    staticAfterTracking = new QCheckBox(QStringLiteral("Default to Static after Tracking"), this);
    form2->addRow(staticAfterTracking);
    top->addLayout(form2);
    auto* buttons = new QHBoxLayout;
    // autoDefault is off so these buttons never become the dialog's default button when focused,
    // and Enter in an edit does not send a command to the receiver.
    const auto button = [&](const QString& text, const QString& name, void (CGpsConfigDlg::*slot)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    setFixModeButton = button(QStringLiteral("Set Fix Mode"), QStringLiteral("setFixMode"), &CGpsConfigDlg::OnSetFixMode);
    setOperParButton = button(QStringLiteral("Set Parameters"), QStringLiteral("setOperPar"), &CGpsConfigDlg::OnSetOperPar);
    button(QStringLiteral("Set..."), QStringLiteral("setPosition"), &CGpsConfigDlg::OnSetPosition);
    top->addLayout(buttons);
    receiverNote = new QLabel(this);
    receiverNote->setObjectName(QStringLiteral("receiverNote"));
    top->addWidget(receiverNote);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(close);
    // The edits read "0" until the receiver's answers replace them.
    for (QLineEdit* e : {elevationEdit, pdopMaskEdit, pdopSwitchEdit, signalLevelEdit})
        e->setText(QStringLiteral("0"));
    satellitesEdit->setText(QStringLiteral("0"));
}

void CGpsConfigDlg::showFixMode(int byte)
{
    struct Row {
        int byte, satellites, choice;
    };
    // Each row maps a fix-mode byte from the receiver to a satellite count and a Fix Mode radio
    // id. For example, byte 13 shows 3 satellites with id 1 checked. A byte matching no row keeps
    // the defaults: 0 satellites and id 1.
    static constexpr Row kRows[] = {{1, 1, 0}, {3, 3, 0}, {4, 4, 0}, {11, 1, 1}, {13, 3, 1}, {14, 4, 2}};
    int satellites = 0, choice = 1;
    for (const Row& r : kRows)
        if (r.byte == byte) {
            satellites = r.satellites;
            choice = r.choice;
        }
    satellitesEdit->setText(QString::number(satellites));
    check(fixModeGroup, choice);
}

void CGpsConfigDlg::enableOperatingParameters(bool on)
{
    // Everything that feeds OnSetOperPar, including its button, is switched together, so values
    // not yet read cannot be sent.
    for (QWidget* w : {static_cast<QWidget*>(elevationEdit), static_cast<QWidget*>(pdopMaskEdit),
                       static_cast<QWidget*>(pdopSwitchEdit), static_cast<QWidget*>(signalLevelEdit),
                       static_cast<QWidget*>(staticAfterTracking), static_cast<QWidget*>(setOperParButton)})
        w->setEnabled(on);
    for (QAbstractButton* b : dynamicsGroup->buttons())
        b->setEnabled(on);
}

void CGpsConfigDlg::enableFixMode(bool on)
{
    satellitesEdit->setEnabled(on);
    setFixModeButton->setEnabled(on);
    for (QAbstractButton* b : fixModeGroup->buttons())
        b->setEnabled(on);
}

void CGpsConfigDlg::readDone()
{
    // OnInitDialog starts m_pending at 2. Only the second answer updates the note: it shows the
    // retry text if the fix-mode read failed, and clears the note otherwise.
    --m_pending;
    if (m_pending > 0)
        return;
    receiverNote->setText(m_fixModeFailed ? QStringLiteral("The GPS receiver did not report its fix mode. Close "
                                                           "this dialog and open it again to retry.")
                                          : QString());
}

void CGpsConfigDlg::OnInitDialog()
{
    // The QPointer lets each callback see whether the dialog is gone. The shared_ptrs keep the
    // output structs alive for the worker's job even after the dialog closes, because both the job
    // and the callback hold a copy.
    QPointer<CGpsConfigDlg> self(this);
    auto oper = std::make_shared<_GPSOperParData>();
    auto fix = std::make_shared<_GPSFixData>();
    // The count, the failure flag and both halves are reset before the requests, so each call
    // starts with disabled controls and a waiting note.
    m_pending = 2;
    m_fixModeFailed = false;
    enableOperatingParameters(false);
    enableFixMode(false);
    receiverNote->setText(QStringLiteral("Reading the GPS receiver's settings..."));
    // The receiver may take minutes to give up; the dialog stays open and can be closed meanwhile.
    m_controller->onCardLater([oper] { return gpsReqOperPar(oper.get()); }, [self, oper](int) {
        if (!self)
            return;
        // A receiver that does not answer leaves the library's defaults, which are sane to send.
        self->elevationEdit->setText(number(oper->elevation));
        self->pdopMaskEdit->setText(number(oper->pdopMask));
        self->pdopSwitchEdit->setText(number(oper->pdopSwitch));
        self->signalLevelEdit->setText(number(oper->signalLevel));
        // The receiver numbers dynamics from 1 and the radio ids from 0. The first value is
        // remembered so OnSetOperPar can tell whether the user changed it. For example, dynamics 4
        // checks id 3, Static.
        self->m_firstDynamics = oper->dynamics - 1;
        check(self->dynamicsGroup, self->m_firstDynamics);
        self->enableOperatingParameters(true);
        self->readDone();
    }, this);
    m_controller->onCardLater([fix] { return gpsReqFixMode(fix.get()); }, [self, fix](int answered) {
        if (!self)
            return;
        // Without an answer no mode is shown, and none can be sent that nobody chose.
        if (answered == 1) {
            // The fix-mode half is enabled only on an answer of exactly 1. Unlike the parameter
            // read, this result decides what the dialog shows.
            self->showFixMode(fix->mode);
            self->enableFixMode(true);
        } else {
            self->m_fixModeFailed = true;
        }
        self->readDone();
    }, this);
}

void CGpsConfigDlg::OnSetFixMode()
{
    const int choice = fixModeGroup->checkedId();
    // With no mode checked, nothing is sent, which is always the case when the read failed.
    if (choice < 0)
        return;
    // Radio id 0 sends 0, id 1 sends 3 and id 2 sends 4. The satellites edit plays no part.
    const uint8_t byte = choice == 1 ? 3 : choice == 2 ? 4 : 0;
    const int result = m_controller->onCard([byte] {
        // The captured copy is const inside a non-mutable lambda, and the call takes a pointer it
        // may write through, so a local copy is passed.
        uint8_t b = byte;
        return zqGPSSetAutoMode(&b);
    });
    // 0 means success; any other result asks the user to try again.
    if (result == 0)
        fw::prompt().message(QStringLiteral("The mode has been set.\n\nIt will take a few minutes for this change to take effect."));
    else
        fw::prompt().message(QStringLiteral("        Packet Not available\n\n            Please try again."));
}

bool CGpsConfigDlg::readFloats(float& elevation, float& mask, float& pdopSwitch, float& level)
{
    // These bounds apply only to sending; the values read from the receiver are shown unchecked.
    return readFloat(elevationEdit, 0.01, 0.9, elevation) && readFloat(pdopMaskEdit, 0.1, 100, mask) &&
           readFloat(pdopSwitchEdit, 0.1, 100, pdopSwitch) && readFloat(signalLevelEdit, 0.1, 100, level);
}

void CGpsConfigDlg::OnSetOperPar()
{
    _GPSOperParData d {};
    if (!readFloats(d.elevation, d.pdopMask, d.pdopSwitch, d.signalLevel))
        return;
    const int choice = dynamicsGroup->checkedId();
    // An unchanged choice sends 0; otherwise the radio id plus one goes back in the receiver's
    // numbering. For example, if Sea (id 1) is switched to Air (id 2), 3 is sent. With nothing
    // checked, both branches give 0.
    d.dynamics = choice == m_firstDynamics ? 0 : choice + 1;
    const bool flag = staticAfterTracking->isChecked();
    // The call waits, but its result is dropped, so the user gets no confirmation.
    m_controller->onCard([d, flag] { return gpsSetOperPar(&d, flag); });
}

void CGpsConfigDlg::OnSetPosition()
{
    CSetPositionDlg dlg(this);
    if (dlg.DoModal() != QDialog::Accepted)
        return;
    const _GPSPositionLLAData p {dlg.latitude, dlg.longitude, dlg.altitude};
    m_controller->onCard([p] {
        gpsSetLLAPos(&p, false);
        // The same position is sent twice in one job, first with the flag false, then true, and
        // both results are dropped.
        gpsSetLLAPos(&p, true);
        return 0;
    });
}

// ---- Date and time ----

CDateTimeAdjustDlg::CDateTimeAdjustDlg(QWidget* parent)
    : QDialog(parent), m_datePicker(new QDateEdit(this)), m_timePicker(new QTimeEdit(this)),
      m_note(new QLabel(QStringLiteral("You may adjust the Year only."), this))
{
    setWindowTitle(QStringLiteral("Date and Time Adjustment"));
    m_datePicker->setObjectName(QStringLiteral("date"));
    m_datePicker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_datePicker->setCalendarPopup(true);
    m_timePicker->setObjectName(QStringLiteral("time"));
    m_timePicker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    // The note stays hidden until SetYearOnly(true) shows it.
    m_note->hide();
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Date"), m_datePicker);
    form->addRow(QStringLiteral("Time"), m_timePicker);
    form->addRow(m_note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_datePicker, &QDateEdit::dateChanged, this, &CDateTimeAdjustDlg::onDateChanged);
}

void CDateTimeAdjustDlg::SetDateTime(const QDate& date, const QTime& time)
{
    // The values passed in are kept: onDateChanged takes its fixed month and day from m_date, and
    // accept takes its milliseconds from m_time.
    m_date = date;
    m_time = time;
    m_datePicker->setDate(date);
    m_timePicker->setTime(time);
}

void CDateTimeAdjustDlg::SetYearOnly(bool yearOnly)
{
    m_yearOnly = yearOnly;
    m_timePicker->setEnabled(!yearOnly);
    m_note->setVisible(yearOnly);
}

void CDateTimeAdjustDlg::onDateChanged(const QDate& picked)
{
    // Free date editing is allowed unless year-only is set and an original date exists to hold the
    // month and day.
    if (!m_yearOnly || !m_date.isValid())
        return;
    // Only the year moves; 29 February of a year without one becomes the 28th.
    QDate kept(picked.year(), m_date.month(), m_date.day());
    if (!kept.isValid())
        kept = QDate(picked.year(), m_date.month(), 28);
    // The QSignalBlocker stops the corrected setDate from running this slot again. For example,
    // with 15 March kept and 2 June of another year picked, the picker snaps to 15 March of that
    // year.
    if (kept != picked) {
        const QSignalBlocker block(m_datePicker);
        m_datePicker->setDate(kept);
    }
}

int CDateTimeAdjustDlg::DoModal()
{
    fw::keepOnScreen(this);
    return exec();
}

void CDateTimeAdjustDlg::accept()
{
    m_date = m_datePicker->date();
    // Hours, minutes and seconds come from the picker, but milliseconds come from the time given
    // to SetDateTime, because the HH:mm:ss picker cannot show or change them.
    m_time = QTime(m_timePicker->time().hour(), m_timePicker->time().minute(), m_timePicker->time().second(), m_time.msec());
    QDialog::accept();
}
