/*
 * Builds and runs the Tracking Mount window: a form of serial and collection settings on the left,
 * and a grid of named value labels, a status line and buttons on the right. Go calls Connect,
 * which builds a MountReader from the controls and starts it. The reader's callback posts each
 * notice to this window's thread as a queued call, guarded by a QPointer and a collection number.
 * Stop, a Finished notice, Save after the reader has ended, and closing all join the reader and
 * copy its ring into m_ring, which the lookups and Save read. At most one reader exists at a time,
 * and Connect refuses while one is running.
 */
#include "externaldata/timing/TrackingMountDlg.h"

#include "platform/widgets/FileDialogs.h"
#include "platform/framework/Prompt.h"
#include "platform/io/FileSync.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using mount::MountReader;
using mount::TrackerRecord;

namespace {
// The order matters: the constructor selects index 4, the "19200" entry.
const QStringList kBauds {QStringLiteral("1200"),  QStringLiteral("2400"),  QStringLiteral("4800"),
                          QStringLiteral("9600"),  QStringLiteral("19200"), QStringLiteral("38400"),
                          QStringLiteral("57600"), QStringLiteral("115200")};
// Object names of the value labels, row for row with the captions in the constructor; value()
// finds the labels by these names, so both arrays must keep 14 entries in step.
const char* const kValues[] = {"azimuth", "elevation", "azimuthVelocity", "elevationVelocity", "mode", "faultBits",
                               "statusBits", "latency", "totalBytes", "word1", "word2", "word3", "packetRate",
                               "sendReceiveLatency"};

// Text that does not parse, including empty text, gives the fallback unclamped; parsed text is
// clamped, so "-5" with a minimum of 0 gives 0 and "abc" gives the fallback.
int intOf(const QLineEdit* edit, int fallback, int minimum, int maximum)
{
    bool ok = false;
    const int v = edit->text().trimmed().toInt(&ok);
    return ok ? std::clamp(v, minimum, maximum) : fallback;
}

} // namespace

QString AskMountSavePath()
{
    // A name typed without its extension is the .dat file: that one is asked about when it exists.
    return ChooseSavePath(QApplication::activeWindow(), QString(), QStringLiteral("dat"),
                          QStringLiteral("Data Files (*.dat);;All Files (*.*)"));
}

// Every control gets an object name so that value() and the accessors can reach it.
CTrackingMountDlg::CTrackingMountDlg(QStringList ports, std::function<QString()> askSavePath, QWidget* parent)
    : QDialog(parent), askSavePath(std::move(askSavePath))
{
    setWindowTitle(QStringLiteral("Tracking Mount"));
    setModal(false);
    auto* top = new QHBoxLayout(this);
    auto* form = new QFormLayout;
    m_baud = new QComboBox(this);
    m_baud->setObjectName(QStringLiteral("baud"));
    m_baud->addItems(kBauds);
    m_baud->setCurrentIndex(4);
    m_port = new QComboBox(this);
    m_port->setObjectName(QStringLiteral("port"));
    m_port->addItems(ports);
    // With no ports the box stays empty, currentText is empty, and Connect then answers 3.
    m_port->setCurrentIndex(0);
    const auto line = [this](const QString& name, const QString& text) {
        auto* e = new QLineEdit(text, this);
        e->setObjectName(name);
        return e;
    };
    m_packets = line(QStringLiteral("packets"), QStringLiteral("0"));
    m_pause = line(QStringLiteral("pause"), QStringLiteral("0"));
    m_timeout = line(QStringLiteral("timeout"), QStringLiteral("50"));
    m_fillTime = new QLabel(this);
    m_fillTime->setObjectName(QStringLiteral("fillTime"));
    form->addRow(QStringLiteral("Baud Rate"), m_baud);
    form->addRow(QStringLiteral("COM Port"), m_port);
    form->addRow(QStringLiteral("Packets to Record"), m_packets);
    form->addRow(QStringLiteral("Estimated Time To Fill Buffer"), m_fillTime);
    form->addRow(QStringLiteral("Time Pause"), m_pause);
    form->addRow(QStringLiteral("Time Out"), m_timeout);
    const auto box = [this, form](const QString& name, const QString& text, bool on) {
        auto* b = new QCheckBox(text, this);
        b->setObjectName(name);
        b->setChecked(on);
        form->addRow(b);
        return b;
    };
    m_alignment = box(QStringLiteral("alignment"), QStringLiteral("Check Packet Alignment"), true);
    m_testLoop = box(QStringLiteral("testLoop"), QStringLiteral("Test Loop"), false);
    m_resetFirst = box(QStringLiteral("resetFirst"), QStringLiteral("Send Reset First"), false);
    m_restart = box(QStringLiteral("restart"), QStringLiteral("Restart Serial on Failure"), true);
    m_updateDisplay = box(QStringLiteral("updateDisplay"), QStringLiteral("Update Display"), false);
    top->addLayout(form);

    auto* right = new QVBoxLayout;
    auto* values = new QGridLayout;
    const QString captions[] = {QStringLiteral("Azimuth"), QStringLiteral("Elevation"), QStringLiteral("Az. Velocity"),
                                QStringLiteral("El. Velocity"), QStringLiteral("Mode"), QStringLiteral("Fault Bits"),
                                QStringLiteral("Status Bits"), QStringLiteral("Latency"), QStringLiteral("Total Bytes"),
                                QString(), QString(), QString(), QStringLiteral("Average Packet Rate"),
                                QStringLiteral("Send-Receive Latency")};
    // row indexes captions in step with kValues, and is also the grid row.
    int row = 0;
    for (const char* name : kValues) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        values->addWidget(new QLabel(captions[row], this), row, 0);
        values->addWidget(label, row, 1);
        ++row;
    }
    right->addLayout(values);
    m_status = new QLabel(QStringLiteral("Status OK"), this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);
    right->addWidget(m_status);
    auto* buttons = new QHBoxLayout;
    m_go = new QPushButton(QStringLiteral("Go!"), this);
    m_go->setObjectName(QStringLiteral("go"));
    m_stop = new QPushButton(QStringLiteral("Stop"), this);
    m_stop->setObjectName(QStringLiteral("stop"));
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_save->setObjectName(QStringLiteral("save"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("close"));
    for (QPushButton* b : {m_go, m_stop, m_save, close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    right->addLayout(buttons);
    top->addLayout(right);

    // Texts shown before the first sample arrives.
    value(QStringLiteral("mode"))->setText(QStringLiteral("Unknown"));
    for (const char* name : {"faultBits", "statusBits"})
        value(QString::fromLatin1(name))->setText(QStringLiteral("000000000000"));
    for (const char* name : {"totalBytes", "word1", "word2", "word3"})
        value(QString::fromLatin1(name))->setText(QStringLiteral("0x00000000"));

    connect(m_go, &QPushButton::clicked, this, &CTrackingMountDlg::OnGo);
    // Stop hands the packets over before it returns: a Save pressed at once saves them rather
    // than finding none while the reader winds down.
    connect(m_stop, &QPushButton::clicked, this, &CTrackingMountDlg::StopCollection);
    connect(m_save, &QPushButton::clicked, this, &CTrackingMountDlg::OnSave);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_packets, &QLineEdit::textEdited, this, &CTrackingMountDlg::updateFillTime);
    connect(m_pause, &QLineEdit::textEdited, this, &CTrackingMountDlg::updateFillTime);
    connect(m_baud, &QComboBox::currentIndexChanged, this, &CTrackingMountDlg::updateFillTime);
    // Run once here so the estimate is not blank before the first edit; the timeout edit is not
    // connected because the estimate does not use it.
    updateFillTime();
}

// stop comes before join so that join returns; a queued notice that arrives after this window is
// gone finds the QPointer null and does nothing.
CTrackingMountDlg::~CTrackingMountDlg()
{
    if (m_reader) {
        m_reader->stop();
        m_reader->join();
    }
}

// Patterns are searched in order USB, ACM, then S, and each pattern's matches are sorted by name.
// QDir::System is needed because device nodes are not regular files. The results are full paths
// such as "/dev/ttyUSB0".
QStringList CTrackingMountDlg::AvailablePorts()
{
    QStringList ports;
    const QDir dev(QStringLiteral("/dev"));
    for (const QString& pattern : {QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*"), QStringLiteral("ttyS*")})
        for (const QString& name : dev.entryList({pattern}, QDir::System | QDir::Files, QDir::Name))
            ports << dev.filePath(name);
    return ports;
}

// Callers here use the result directly, so any name passed must be one set in the constructor.
QLabel* CTrackingMountDlg::value(const QString& name) const
{
    return findChild<QLabel*>(name);
}

QString CTrackingMountDlg::statusText() const
{
    return m_status->text();
}

// Bad packet or pause text counts as 0; the baud rate comes from the combo's text.
void CTrackingMountDlg::updateFillTime()
{
    const int packets = intOf(m_packets, 0, 0, 100000000);
    const int pause = intOf(m_pause, 0, 0, 1000000);
    const int baud = m_baud->currentText().toInt();
    m_fillTime->setText(QString::number(mount::estimatedFillSeconds(packets, pause, baud), 'f', 3));
}

// A packet count of 0 or less becomes 1. Pause and timeout are read again from their edits, and
// bad timeout text falls back to 50.
mount::ReaderSettings CTrackingMountDlg::settingsFromControls(int baud, const QString& path, int packets) const
{
    mount::ReaderSettings s;
    s.path = path.toStdString();
    s.baud = baud;
    s.packets = std::max(1, packets);
    s.checkAlignment = m_alignment->isChecked();
    s.testLoop = m_testLoop->isChecked();
    s.sendResetFirst = m_resetFirst->isChecked();
    s.pauseMs = intOf(m_pause, 0, 0, 1000000);
    s.restartOnFailure = m_restart->isChecked();
    s.updateDisplay = m_updateDisplay->isChecked();
    s.timeoutMs = intOf(m_timeout, 50, 0, 1000000);
    return s;
}

int CTrackingMountDlg::Connect(int baud, const QString& path, int packets)
{
    // Code 5 means refused because a reader is still running.
    if (collecting()) {
        m_status->setText(QStringLiteral("You must stop the previous data collection first."));
        return 5;
    }
    // A reader that has ended but not been joined is finished here; its samples land in m_ring.
    if (m_reader)
        finishCollection();
    // The early return with code 3 leaves m_ring holding the previous collection's samples.
    if (path.isEmpty()) {
        m_status->setText(QStringLiteral("No connection to Serial Device"));
        return 3;
    }
    for (const char* name : {"word1", "word2", "word3", "totalBytes"})
        value(QString::fromLatin1(name))->setText(QStringLiteral("0x00000000"));
    m_ringPackets = packets;
    // The ring is emptied so that lookups and Save do not return the previous collection's samples
    // once a new one starts.
    m_ring = mount::TrackerRing(1);
    QPointer<CTrackingMountDlg> self(this);
    // Each notice carries this number; onNotice drops notices whose number no longer matches, so a
    // late notice from an older reader cannot end the new one.
    const quint64 collection = ++m_collection;
    m_reader = std::make_unique<MountReader>(settingsFromControls(baud, path, packets), [self, collection](MountReader::Notice n) {
        // From the reader's thread: a queued call, handled by this window's thread.
        QMetaObject::invokeMethod(
            self.data(),
            [self, n, collection] {
                // Checked again when the call runs, because the window may be destroyed between
                // the post and its handling.
                if (self)
                    self->onNotice(n, collection);
            },
            Qt::QueuedConnection);
    });
    m_status->setText(QStringLiteral("Status OK"));
    m_reader->start();
    return 1;
}

int CTrackingMountDlg::Connect(int baud)
{
    // Bad packet text gives 0 from toInt, which settingsFromControls raises to 1.
    return Connect(baud, m_port->currentText(), m_packets->text().toInt());
}

void CTrackingMountDlg::OnGo()
{
    Connect(m_baud->currentText().toInt(), m_port->currentText(), m_packets->text().toInt());
}

// Does nothing without a reader. A second call after the window closes returns here at once,
// because finishCollection has already reset m_reader.
void CTrackingMountDlg::StopCollection()
{
    if (!m_reader)
        return;
    m_reader->stop();
    finishCollection();
}

// The order matters. Joining first stops the reader thread before its ring is copied. showCounters
// needs m_reader, so it runs before the reset. After the reset, onNotice drops any notice still
// queued.
void CTrackingMountDlg::finishCollection()
{
    if (!m_reader)
        return;
    m_reader->join();
    m_ring = m_reader->ring();
    showCounters();
    m_reader.reset();
}

// While a reader exists the copy comes from it; otherwise it comes from m_ring.
mount::TrackerRing CTrackingMountDlg::ring() const
{
    return m_reader ? m_reader->ring() : m_ring;
}

// The lookups read only m_ring, which is filled when a collection is finished; during a collection
// they see the ring Connect emptied.
int CTrackingMountDlg::FindRecordAtTime(double ms, TrackerRecord& out) const
{
    return m_ring.FindRecordAtTime(ms, out);
}

bool CTrackingMountDlg::FindPointingAtTime(double ms, Pointing& out) const
{
    TrackerRecord r;
    // A negative result from the ring means no record was found for that time.
    if (m_ring.FindRecordAtTime(ms, r) < 0)
        return false;
    out = {r.azimuth, r.elevation, r.azimuthVelocity, r.elevationVelocity};
    return true;
}

bool CTrackingMountDlg::GetRecord(int i, TrackerRecord& out) const
{
    return m_ring.record(i, out);
}

void CTrackingMountDlg::onNotice(MountReader::Notice notice, quint64 collection)
{
    // The reader that sent it has been joined already; the one now running is not ended by it.
    if (!m_reader || collection != m_collection)
        return;
    // A Status notice updates the status line only. A Sample notice shows the newest record only
    // when Update Display is checked and the reader has one, and always refreshes the counters. A
    // Finished notice joins the reader.
    switch (notice) {
    case MountReader::Notice::Status:
        m_status->setText(m_reader->counters().status);
        break;
    case MountReader::Notice::Sample: {
        TrackerRecord r;
        if (m_updateDisplay->isChecked() && m_reader->newest(r))
            showSample(r);
        showCounters();
        break;
    }
    case MountReader::Notice::Finished:
        finishCollection();
        break;
    }
}

void CTrackingMountDlg::showSample(const TrackerRecord& r)
{
    value(QStringLiteral("mode"))->setText(mount::modeText(r.mode));
    value(QStringLiteral("faultBits"))->setText(mount::bitsText(r.faultBits));
    value(QStringLiteral("statusBits"))->setText(mount::bitsText(r.statusBits));
    const std::pair<const char*, double> numbers[] = {{"azimuth", r.azimuth},
                                                      {"elevation", r.elevation},
                                                      {"azimuthVelocity", r.azimuthVelocity},
                                                      {"elevationVelocity", r.elevationVelocity},
                                                      {"latency", r.latency}};
    // Width 8 with 3 decimals, so 12.5 is shown as "  12.500".
    for (const auto& [name, v] : numbers)
        value(QString::fromLatin1(name))->setText(QString::asprintf("%8.3f", v));
}

void CTrackingMountDlg::showCounters()
{
    if (!m_reader)
        return;
    const mount::ReaderCounters c = m_reader->counters();
    m_status->setText(c.status);
    // Eight zero-padded hex digits, so 300 bytes is shown as "0x0000012c". The packet rate gets
    // one decimal and the latency three.
    value(QStringLiteral("totalBytes"))->setText(QString::asprintf("0x%08llx", static_cast<unsigned long long>(c.totalBytes)));
    value(QStringLiteral("packetRate"))->setText(QString::number(c.packetRate, 'f', 1));
    value(QStringLiteral("sendReceiveLatency"))->setText(QString::number(c.latencyMs, 'f', 3));
    if (m_updateDisplay->isChecked())
        for (int i = 0; i < 3; ++i)
            value(QStringLiteral("word%1").arg(i + 1))->setText(QString::asprintf("0x%8x", c.lastWords[size_t(i)]));
}

void CTrackingMountDlg::OnSave()
{
    // A reader that has ended hands its samples over even before its last notice is handled.
    if (m_reader && !m_reader->running())
        finishCollection();
    // The messages are checked in this order, so packet text of "0" gives the first message even
    // while a collection runs.
    if (m_ring.count() == 0 || collecting()) {
        if (m_packets->text().toInt() == 0)
            m_status->setText(QStringLiteral("You must specify a non-zero number of packets to record if you wish to save."));
        else if (collecting())
            m_status->setText(QStringLiteral("You must stop data collection before you can save."));
        else
            m_status->setText(QStringLiteral("You must collect the data first before you can save it."));
        return;
    }
    // The samples asked to be saved: the next recording may start a collection while the dialog
    // is up, and that one's samples are not these.
    const mount::TrackerRing saving = m_ring;
    // An empty path means the dialog was cancelled, and nothing is written.
    QString path = askSavePath();
    if (path.isEmpty())
        return;
    // "run1" becomes "run1.dat", while "run1.txt" is kept as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".dat");
    // The text is converted to Latin-1 and written in one piece. On failure a warning is shown and
    // the status line is left unchanged.
    if (!filesync::writeWhole(path, saving.datText().toLatin1())) {
        fw::prompt().show(QStringLiteral("The file %1 could not be written.").arg(path), QStringLiteral("Save"),
                          fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
        return;
    }
    fw::prompt().show(QStringLiteral("%1 data points saved to file %2.").arg(saving.count()).arg(path),
                      QStringLiteral("Save Done"), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Information);
}

void CTrackingMountDlg::done(int result)
{
    // Every wait of the reader ends on stop, so this returns promptly.
    StopCollection();
    // The reader has already been stopped and joined by the time the dialog hides.
    QDialog::done(result);
}

void CTrackingMountDlg::closeEvent(QCloseEvent* event)
{
    // Also covers closing through the window frame; if this leads on to done, the second
    // StopCollection there returns at once.
    StopCollection();
    QDialog::closeEvent(event);
}
