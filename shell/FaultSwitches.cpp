/*
 * Watches the settings file and, for each [Emulation] switch whose value changed, drives the
 * emulated timing card, trigger line, mount, camera heads or boards, or the application's
 * full-disk flag. read gives each switch one spelling per kind, apply compares it with m_thrown
 * and calls change only on a difference, and change routes by key, with setCamera taking the
 * per-camera switches. File and folder changes both come back through rewatch, which watches the
 * file again and applies.
 */
#include "shell/FaultSwitches.h"

#include "emulators/bench/EmulatedBench.h"
#include "emulators/mount/EmuMount.h"
#include "emulators/timecard/EmuCard.h"
#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"
#include "shell/TavroApp.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <set>

namespace {

namespace k = fw::keys::Emulation;

// How a switch's setting is spelt and read: a camera list, an on/off number, a GPS fault word, or
// a pulse value where each change to a non-empty value gives one pulse.
enum class Kind { Cameras, Flag, Word, Pulse };
struct Switch {
    const char* key;
    Kind kind;
};
constexpr Switch kSwitches[] = {
    {k::UnpluggedCameras, Kind::Cameras},  {k::StoppedCameraClocks, Kind::Cameras},
    {k::LostCameraReplies, Kind::Cameras}, {k::GarbledCameraReplies, Kind::Cameras},
    {k::TimingCardTimeOut, Kind::Flag},    {k::TimingCardClockStopped, Kind::Flag},
    {k::MountSilent, Kind::Flag},          {k::FullDisk, Kind::Flag},
    {k::GpsReplyFault, Kind::Word},        {k::TimingCardEventPulse, Kind::Pulse},
    {k::HandSwitchPulse, Kind::Pulse},     {k::HandSwitchHeld, Kind::Flag},
};

// The GPS receiver's reply faults by the word the setting gives.
struct ReplyFaultWord {
    const char* word;
    zq::emu::ReplyFault fault;
};
constexpr ReplyFaultWord kReplyFaults[] = {
    {"silent", zq::emu::ReplyFault::Silent}, {"empty", zq::emu::ReplyFault::Empty},
    {"short", zq::emu::ReplyFault::Short},   {"junk", zq::emu::ReplyFault::Junk},
    {"checksum", zq::emu::ReplyFault::BadChecksum},
};

std::set<int> cameraNumbers(const QString& list)
{
    std::set<int> numbers;
    // Empty parts, non-numbers and numbers outside 1..8 are dropped and repeats collapse:
    // "3,,1,x,9,3" gives {1,3}.
    for (const QString& part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.toInt(&ok);
        if (ok && n >= 1 && n <= 8)
            numbers.insert(n);
    }
    return numbers;
}

// A switch's value in a single spelling, so that only a real change acts: "" is off.
QString normalised(Kind kind, const QString& raw)
{
    const QString text = raw.trimmed().toLower();
    switch (kind) {
    case Kind::Flag:
        // Any non-zero number is on, spelt "1"; text that is no number reads as 0, so "yes" is
        // off.
        return text.toInt() != 0 ? QStringLiteral("1") : QString();
    case Kind::Word:
        for (const ReplyFaultWord& w : kReplyFaults)
            if (text == QLatin1String(w.word))
                return text;
        // An unknown word is off.
        return {};
    case Kind::Pulse:
        return text;
    case Kind::Cameras:
        break;
    }
    QStringList numbers;
    // Spaces count as separators and the set sorts, so "3 1" and "1,3,3" both become "1,3".
    for (const int n : cameraNumbers(QString(text).replace(QLatin1Char(' '), QLatin1Char(','))))
        numbers << QString::number(n);
    return numbers.join(QLatin1Char(','));
}

} // namespace

CFaultSwitches::CFaultSwitches(CTavroApp& app, std::shared_ptr<emu::EmulatedBench> bench)
    : QObject(&app), m_app(app), m_bench(std::move(bench)), m_file(fw::Settings::tavro().fileName())
{
    // The folder too: a settings file written anew replaces the one watched.
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    m_watcher.addPath(QFileInfo(m_file).absolutePath());
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { rewatch(); });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { rewatch(); });
    // A pulse value left from an earlier run is where the count stands, not a pulse now. One
    // read serves both: the file is parsed on the road to the first frame.
    const std::map<QString, QString> now = read();
    // Seeding the pulse entries makes apply(now) see no change for them; every other switch starts
    // as "" in m_thrown, so one already on in the file is thrown at start. read gives every key a
    // value, so at() finds each one.
    for (const Switch& s : kSwitches)
        if (s.kind == Kind::Pulse)
            m_thrown[QString::fromLatin1(s.key)] = now.at(QString::fromLatin1(s.key));
    watchFile();
    apply(now);
}

CFaultSwitches::~CFaultSwitches()
{
    // Each other switch still on is changed to "", so the card, mount, trigger line and cameras
    // are left off.
    for (const auto& [key, value] : m_thrown)
        if (!value.isEmpty() && key != QLatin1String(k::FullDisk) &&  // the program is going
            key != QLatin1String(k::TimingCardEventPulse) && key != QLatin1String(k::HandSwitchPulse))  // over at once
            change(key, value, QString());
}

void CFaultSwitches::watchFile()
{
    // The file may not exist yet, and QFileSystemWatcher drops a file that is removed or replaced;
    // the folder watch brings control back here, and the file is added again only when it is not
    // already watched.
    if (QFileInfo::exists(m_file) && !m_watcher.files().contains(m_file))
        m_watcher.addPath(m_file);
}

void CFaultSwitches::rewatch()
{
    watchFile();
    apply();
}

std::map<QString, QString> CFaultSwitches::read() const
{
    // Read as text: a list written by hand without quotes comes back as a list.
    QSettings ini(m_file, QSettings::IniFormat);
    ini.beginGroup(QString::fromLatin1(k::Group));
    std::map<QString, QString> values;
    for (const Switch& s : kSwitches) {
        const QString key = QString::fromLatin1(s.key);
        // A missing key gives an empty value, which every kind reads as off.
        const QVariant value = ini.value(key);
        const QString raw = value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                                      : value.toString();
        values[key] = normalised(s.kind, raw);
    }
    return values;
}

void CFaultSwitches::apply() { apply(read()); }

void CFaultSwitches::apply(const std::map<QString, QString>& values)
{
    for (const auto& [key, now] : values) {
        // A key seen for the first time enters m_thrown as "", so its first non-empty value acts.
        QString& was = m_thrown[key];
        if (now == was)
            continue;
        // change runs before was is updated, so it sees the old value, which the camera switches
        // need in order to find which cameras changed.
        change(key, was, now);
        was = now;
    }
}

QString CFaultSwitches::thrown(const QString& key) const
{
    const auto it = m_thrown.find(key);
    return it == m_thrown.end() ? QString() : it->second;
}

void CFaultSwitches::change(const QString& key, const QString& from, const QString& to)
{
    const bool on = !to.isEmpty();
    zq::emu::EmuCard& card = zq::emu::EmuCard::instance();
    if (key == QLatin1String(k::TimingCardTimeOut)) {
        card.setNoAck(on);
    } else if (key == QLatin1String(k::TimingCardClockStopped)) {
        card.stopClock(on);
    } else if (key == QLatin1String(k::GpsReplyFault)) {
        zq::emu::ReplyFault fault = zq::emu::ReplyFault::None;
        for (const ReplyFaultWord& w : kReplyFaults)
            if (to == QLatin1String(w.word))
                fault = w.fault;
        card.setReplyFault(fault);
    } else if (key == QLatin1String(k::TimingCardEventPulse) || key == QLatin1String(k::HandSwitchPulse)) {
        // Only a change to a non-empty value pulses; going back to "" does nothing. The hand
        // switch pulses the trigger line and then the card's event input, the card's own switch
        // only the latter.
        if (on && key == QLatin1String(k::HandSwitchPulse))
            m_bench->triggerLine()->Pulse();
        if (on)
            card.pulseEventInput();
    } else if (key == QLatin1String(k::HandSwitchHeld)) {
        m_bench->triggerLine()->SetLevel(on);
    } else if (key == QLatin1String(k::MountSilent)) {
        if (emu::EmuMount* mount = m_bench->mount()) {
            // A fresh script each time, so every field but silent takes the Script's defaults.
            emu::EmuMount::Script script;
            script.silent = on;
            mount->setScript(script);
        }
    } else if (key == QLatin1String(k::FullDisk)) {
        m_app.emulatedFullDisk = on;
    } else {
        // Only cameras whose membership differs are touched: from "1,3" to "3,4" turns camera 1
        // off and camera 4 on (slots 0 and 3) and leaves camera 3 alone.
        const std::set<int> before = cameraNumbers(from), after = cameraNumbers(to);
        for (int n = 1; n <= 8; ++n)
            if (before.count(n) != after.count(n))
                setCamera(key, n - 1, after.count(n) != 0);
    }
}

void CFaultSwitches::setCamera(const QString& key, int index, bool on)
{
    // A camera number past the bench's slots is ignored.
    if (index >= int(m_bench->cameraSlots().size()))
        return;
    const CameraSlot slot = m_bench->cameraSlots()[size_t(index)];
    const std::shared_ptr<emu::CameraHead> head = m_bench->Head(slot.type, slot.number);
    if (!head)
        return;
    if (key == QLatin1String(k::UnpluggedCameras)) {
        // Unplugged now; plugged back, it answers again with its memory as it was.
        if (!on) {
            head->Reconnect();
            return;
        }
        emu::HeadFaults f = head->Faults();
        f.disconnectAtFrame = 0;
        head->SetFaults(f);
    } else if (key == QLatin1String(k::StoppedCameraClocks)) {
        emu::HeadFaults f = head->Faults();
        f.clockStopped = on;
        head->SetFaults(f);
    } else if (slot.type == 2 && slot.number < m_bench->boardSystem().count()) {
        // Replies are the boards' own: a camera of the control kind has none to lose.
        emu::EmulatedBoard& board = m_bench->boardSystem().Board(slot.number);
        // Lost replies set lostReply and garbled ones badSum on the board with the slot's number;
        // a slot number past the board count does nothing.
        emu::BoardFaults f = board.Faults();
        (key == QLatin1String(k::LostCameraReplies) ? f.lostReply : f.badSum) = on;
        board.SetFaults(f);
    }
}
