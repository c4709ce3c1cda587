/*
 * Checks the tracking mount's serial protocol, the ring of pointing samples and the reader thread
 * that fills it, and then the collection window that drives the reader and saves the ring to a
 * file. The protocol tests pin commands, checksums, 24-bit ones' complement angles and packet
 * decoding with fixed bytes. The ring tests compare the time lookup with a linear walk and with
 * std::lower_bound. The reader and window tests run against an emulated mount on a
 * pseudo-terminal, script faults on the line and check the counters, status text and Finished
 * notices that the reader reports.
 */
#include "externaldata/timing/MountProtocol.h"
#include "externaldata/timing/MountReader.h"
#include "externaldata/timing/TrackingMountDlg.h"

#include "common/FileSizeLimit.h"
#include "common/TestFiles.h"
#include "emulators/mount/EmuMount.h"
#include "platform/framework/RecordingPrompt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace mount;

TEST(MountProtocol, CommandsCarryTheirChecksum)
{
    // Each command is three bytes: 0xAA, the command byte and its checksum; raising the command by
    // 3 lowers the checksum byte by 3.
    EXPECT_EQ(command(kStatusRequest), (std::array<uint8_t, 3> {0xAA, 0x00, 0xD4}));
    EXPECT_EQ(command(kReset), (std::array<uint8_t, 3> {0xAA, 0x03, 0xD1}));
    const uint8_t one[] = {0xAA};
    EXPECT_EQ(checksum(one, 1), 0);
    // The mount's own packets check out with the same sum.
    const auto packet = emu::EmuMount::statusPacket(5, 12.5, -3.25);
    EXPECT_EQ(checksum(packet.data(), packet.size()), packet[22]);
}

TEST(MountProtocol, AnglesAreOnesComplement)
{
    // A set top bit marks a negative value stored inverted, so 0xFFFFFF is 0 and 0x800000 is
    // -8388607, and the range is symmetric.
    struct Case {
        std::array<uint8_t, 3> bytes;
        int32_t value;
    } cases[] = {{{0x00, 0x00, 0x01}, 1},
                 {{0xFF, 0xFF, 0xFE}, -1},
                 {{0xFF, 0xFF, 0xFF}, 0},
                 {{0x80, 0x00, 0x00}, -8388607},
                 {{0x7F, 0xFF, 0xFF}, 8388607}};
    for (const Case& c : cases)
        EXPECT_EQ(signed24(c.bytes.data()), c.value);
    // Fields sit at fixed offsets: the mode at 1, azimuth in 2..4, elevation in 5..7, azimuth
    // velocity ending at 13, fault bits at 18 and the byte at 21 that becomes the latency.
    Packet p {};
    p[0] = kSync;
    p[1] = 7;
    p[4] = 0x01;                    // azimuth 1
    p[5] = p[6] = 0xFF, p[7] = 0xFE;  // elevation -1
    p[13] = 0x02;                   // azimuth velocity 2
    p[18] = 0x05;                   // fault bits
    p[21] = 3;
    const TrackerRecord r = decode(p);
    // One count of azimuth or elevation is 360 / 2^23; the latency is 3 × 0.05 with the rounding
    // of doubles.
    EXPECT_DOUBLE_EQ(r.azimuth, 4.291534423828125e-05);
    EXPECT_DOUBLE_EQ(r.elevation, -4.291534423828125e-05);
    EXPECT_DOUBLE_EQ(r.azimuthVelocity, 2 * 0.00021457672119140625);
    EXPECT_DOUBLE_EQ(r.latency, 0.15000000000000002);
    // Mode 7 has no name, so it is shown with its number.
    EXPECT_EQ(modeText(r.mode), QStringLiteral("Unknown - 7"));
    EXPECT_EQ(modeText(32), QStringLiteral("Joystick"));
    // Bits are written lowest first over twelve places, so 0x05 gives a 1 at places 0 and 2.
    EXPECT_EQ(bitsText(r.faultBits), QStringLiteral("101000000000"));
}

TEST(MountProtocol, LoopBackPacketMovesADegreeEach)
{
    Packet p {};
    p[22] = 0x77;
    // Only bytes before the last are written: mode byte 0x20, a position of 2 for index 2, and the
    // byte at 21; the byte at 22 keeps 0x77.
    testPacket(2, p);
    EXPECT_EQ(p[1], 0x20);
    EXPECT_NEAR(signed24(&p[2]) * kPositionScale, 2.0, 1e-4);
    EXPECT_EQ(p[21], 0xCE);
    EXPECT_EQ(p[22], 0x77) << "the last byte keeps what it held";
}

TEST(MountProtocol, FillTimeInSeconds)
{
    // 100 packets at 38 400 baud (3490 bytes a second) with a 10 ms pause.
    EXPECT_NEAR(estimatedFillSeconds(100, 10, 38400), 1.0 + 100.0 / 3490, 1e-9);
    // A zero rate gives 0 rather than dividing by it.
    EXPECT_EQ(estimatedFillSeconds(100, 0, 0), 0.0);
}

namespace {
// Requests are 10 ms apart from 1000 ms and each is received 4 ms later; the azimuth is the
// sample's index, so it tells which sample a lookup returned.
TrackerRing ringOf(int capacity, int samples)
{
    TrackerRing ring(capacity);
    for (int i = 0; i < samples; ++i) {
        TrackerRecord r;
        r.requestMs = 1000.0 + 10 * i;
        r.receptionMs = r.requestMs + 4;
        r.azimuth = i;
        r.mode = 5;
        ring.push(r);
    }
    return ring;
}
} // namespace

TEST(TrackerRing, OrderWrapAndLookUp)
{
    // t is relative to the newest reception, so with three samples the receptions sit at -20, -10
    // and 0. The lookup returns the sample before the first one, from index 1 on, received at or
    // after t: t = 0 finds index 2 and returns 1, and t = -10 finds index 1 and returns 0. A ring
    // of 4 given 6 keeps samples 2..5, so t = -25 returns index 0, azimuth 2.
    struct Case {
        int capacity, samples;
        double t;
        int index;       // -1: no sample
        double azimuth;  // of the sample found
    } cases[] = {
        {4, 0, 0, -1, 0},      // nothing stored is no sample, not a zero pointing
        {4, 1, 0, 0, 0},       // one sample is a sample
        {4, 1, -50, 0, 0},
        {4, 3, 0, 1, 1},       // the one before the newest reception at or after t
        {4, 3, -10, 0, 0},
        {4, 3, -1000, 0, 0},   // before everything: the oldest
        {4, 6, 0, 2, 4},       // wrapped: samples 2..5 kept
        {4, 6, -25, 0, 2},
        {4, 6, -10, 1, 3},
        {1, 5, 0, 0, 4},
    };
    for (const Case& c : cases) {
        const TrackerRing ring = ringOf(c.capacity, c.samples);
        EXPECT_EQ(ring.count(), std::min(c.capacity, c.samples));
        TrackerRecord r;
        // The 99 must be overwritten even when no sample is found, since the empty case expects
        // azimuth 0.
        r.azimuth = 99;
        EXPECT_EQ(ring.FindRecordAtTime(c.t, r), c.index) << c.capacity << "/" << c.samples << " at " << c.t;
        EXPECT_EQ(r.azimuth, c.azimuth) << c.capacity << "/" << c.samples << " at " << c.t;
    }
    // record counts from the oldest sample kept and fails one past the newest.
    const TrackerRing wrapped = ringOf(4, 6);
    for (int i = 0; i < 4; ++i) {
        TrackerRecord r;
        ASSERT_TRUE(wrapped.record(i, r));
        EXPECT_EQ(r.azimuth, i + 2);
    }
    TrackerRecord r;
    EXPECT_FALSE(wrapped.record(4, r));
}

// The lookup by halves against the walk it stands for, at every fill and wrap of a small ring.
TEST(TrackerRing, LookUpAgreesWithTheWalk)
{
    // A ring of 5 fed 1 to 13 samples passes through partial fill and several wraps; t runs in
    // half steps from before the oldest kept sample to past the newest, so it lands both on sample
    // times and between them.
    for (int samples = 1; samples <= 13; ++samples) {
        const TrackerRing ring = ringOf(5, samples);
        TrackerRecord newest, r;
        ring.record(ring.count() - 1, newest);
        for (double t = -140; t <= 5; t += 0.5) {
            // If no later sample was received at or after t, the answer is the newest.
            int walked = ring.count() - 1;
            for (int i = 1; i < ring.count(); ++i) {
                ring.record(i, r);
                if (r.receptionMs - newest.receptionMs >= t) {
                    walked = i - 1;
                    break;
                }
            }
            ASSERT_EQ(ring.FindRecordAtTime(t, r), walked) << samples << " samples at " << t;
            TrackerRecord expected;
            ring.record(walked, expected);
            EXPECT_EQ(r.azimuth, expected.azimuth);
        }
    }
}

// Reception times as a steady clock gives them (large, uneven, some equal, now and then a long
// silence) in rings of every fill: the lookup answers what std::lower_bound over the times
// relative to the newest answers, also where t falls on a sample, between two doubles' rounding,
// or past either end.
TEST(TrackerRing, LookUpAgreesWithLowerBoundOnClockTimes)
{
    // A fixed seed gives the same times on every run.
    std::mt19937_64 random(21);
    std::uniform_real_distribution<double> gap(0.0, 9.0);
    // Large starting clocks make the differences between receptions round off, which is what the
    // probes on neighbouring doubles exercise.
    for (const double start : {0.0, 1.0e6 + 0.1, 8.6e10 / 3.0}) {
        for (const auto& [capacity, samples] : {std::pair{1, 3}, {7, 5}, {7, 7}, {7, 16}, {64, 200}, {1000, 2500}}) {
            TrackerRing ring(capacity);
            double clock = start;
            for (int i = 0; i < samples; ++i) {
                TrackerRecord r;
                // Now and then two in the same instant, or a pause of the line.
                clock += i % 5 == 3 ? 0.0 : i % 97 == 0 ? 400.0 * gap(random) : gap(random);
                r.receptionMs = clock;
                r.azimuth = i;
                ring.push(r);
            }
            std::vector<double> relative;
            TrackerRecord newest, r;
            ring.record(ring.count() - 1, newest);
            for (int i = 0; i < ring.count(); ++i) {
                ring.record(i, r);
                relative.push_back(r.receptionMs - newest.receptionMs);
            }
            std::vector<double> probes = {0.0, -0.0, 1.0, -1.0e9, std::numeric_limits<double>::infinity(),
                                          -std::numeric_limits<double>::infinity()};
            for (const double at : relative)
                probes.insert(probes.end(), {at, std::nextafter(at, -1.0e300), std::nextafter(at, 1.0e300)});
            for (int i = 0; i < 50; ++i)
                probes.push_back(-gap(random) * samples);
            for (const double t : probes) {
                // Searching from index 1 and subtracting 1 maps a t at or before the second sample
                // to 0 and a t past the newest, +infinity included, to count − 1; a ring of one
                // gives 0 for every t.
                const int expected = int(std::lower_bound(relative.begin() + 1, relative.end(), t) - relative.begin()) - 1;
                const int found = ring.FindRecordAtTime(t, r);
                ASSERT_EQ(found, expected) << capacity << "/" << samples << " from " << start << " at " << t;
                TrackerRecord want;
                ring.record(found, want);
                ASSERT_EQ(r.azimuth, want.azimuth);
            }
        }
    }
    // A time that is no number finds the oldest sample.
    TrackerRecord r;
    EXPECT_EQ(ringOf(5, 8).FindRecordAtTime(std::nan(""), r), 0);
}

TEST(TrackerRing, DatTextNewestFirst)
{
    // Three of the four samples are kept and printed newest first. Each line starts with the
    // request and reception times relative to the newest reception, in seconds, then the 4 ms
    // latency, the mode and the azimuth; the newest was requested at 1020 and received at 1024,
    // which gives -0.004 and 0.000.
    const TrackerRing ring = ringOf(3, 4);
    EXPECT_EQ(ring.datText(),
              QStringLiteral(" -0.004000   0.000000   0.004000   5       3.000     0.000      0.000     0.000     0.000\n"
                             " -0.014000  -0.010000   0.004000   5       2.000     0.000      0.000     0.000     0.000\n"
                             " -0.024000  -0.020000   0.004000   5       1.000     0.000      0.000     0.000     0.000\n"));
    EXPECT_TRUE(TrackerRing(3).datText().isEmpty());
}

// The reader against the emulated mount on its pseudo-terminal.
class MountReaderTest : public ::testing::Test {
protected:
    // Opened in SetUp; cases that need a script of their own open their own device.
    emu::EmuMount mountDevice;
    // Counts Finished notices from the reader's callback; it is atomic because the test reads it
    // while the reader runs.
    std::atomic<int> finished {0};

    void SetUp() override { ASSERT_TRUE(mountDevice.open()); }
    std::unique_ptr<MountReader> reader(ReaderSettings s, const emu::EmuMount* device = nullptr)
    {
        // The reader gets the given device or the fixture's, and always 38400 baud.
        s.path = (device ? device : &mountDevice)->devicePath();
        s.baud = 38400;
        return std::make_unique<MountReader>(s, [this](MountReader::Notice n) {
            if (n == MountReader::Notice::Finished)
                ++finished;
        });
    }
    // Polls every 2 ms until the limit and then returns one last check, so a success at the limit
    // still counts.
    static bool waitFor(const std::function<bool()>& done, int ms = 5000)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return done();
    }
};

TEST_F(MountReaderTest, FaultsOnTheLine)
{
    // Each case scripts one kind of fault on the line and states the counters and status text the
    // reader must end with; the two short-packet cases differ only in restartOnFailure.
    struct Case {
        const char* name;
        emu::EmuMount::Script script;
        bool restart;
        int timeouts, badChecksums;
        const char* status;
    } cases[] = {
        {"clean", {}, true, 0, 0, "Status OK"},
        {"junk before each packet", {.junkBytes = 2}, true, 0, 0, "Status OK"},
        {"short packet, line restarted", {.shortAnswers = 1}, true, 1, 0,
         "Time out error, incomplete buffer... read 22/23 bytes. [1]"},
        {"short packet, queue emptied", {.shortAnswers = 1}, false, 1, 0,
         "Time out error, incomplete buffer... read 22/23 bytes. [1]"},
        {"bad checksum", {.badChecksums = 2}, true, 0, 2, "Checksum error, packet skipped. [2]"},
    };
    for (const Case& c : cases) {
        // A mount of its own: the last request of the case before, still on its line, cannot take
        // this case's script.
        emu::EmuMount device;
        ASSERT_TRUE(device.open()) << c.name;
        device.setScript(c.script);
        device.setPointing(10.0, 5.0, 0.5);
        ReaderSettings s;
        s.packets = 8;
        s.restartOnFailure = c.restart;
        // Long enough that a loaded machine never times out a whole packet; a short one still does.
        s.timeoutMs = 2000;
        auto r = reader(s, &device);
        r->start();
        // Collection runs until 8 packets are counted; the reader is then stopped and joined
        // before its counters are read.
        ASSERT_TRUE(waitFor([&] { return r->counters().packets >= 8; })) << c.name;
        r->stop();
        r->join();
        const ReaderCounters counters = r->counters();
        EXPECT_EQ(counters.timeouts, c.timeouts) << c.name;
        EXPECT_EQ(counters.badChecksums, c.badChecksums) << c.name;
        EXPECT_EQ(counters.status, QString::fromLatin1(c.status)) << c.name;
        // The samples kept are whole packets with rising azimuth, none spoiled.
        const TrackerRing ring = r->ring();
        ASSERT_EQ(ring.count(), 8) << c.name;
        TrackerRecord previous, sample;
        ring.record(0, previous);
        // Rising azimuth, steady elevation, mode 5 and no reception before its request show that
        // no faulty packet got into the ring.
        for (int i = 1; i < ring.count(); ++i) {
            ring.record(i, sample);
            EXPECT_GT(sample.azimuth, previous.azimuth) << c.name;
            EXPECT_NEAR(sample.elevation, 5.0, 1e-3) << c.name;
            EXPECT_EQ(sample.mode, 5) << c.name;
            EXPECT_GE(sample.receptionMs, sample.requestMs) << c.name;
            previous = sample;
        }
    }
}

TEST_F(MountReaderTest, ResetFirstNeedsAnAnswer)
{
    ReaderSettings s;
    s.packets = 2;
    // With a 60 ms timeout and a mount that ignores the reset, the reader ends by itself with the
    // error and one Finished notice, which is why join needs no stop.
    s.sendResetFirst = true;
    s.timeoutMs = 60;
    mountDevice.setScript({.ignoreReset = true});
    auto r = reader(s);
    r->start();
    r->join();
    EXPECT_EQ(r->counters().status, QStringLiteral("Error in receiving response from reset command."));
    EXPECT_EQ(finished.load(), 1);

    mountDevice.setScript({});
    auto ok = reader(s);
    ok->start();
    ASSERT_TRUE(waitFor([&] { return ok->counters().packets >= 2; }));
    // Both readers sent a reset, the ignored one included, so the mount counts 2.
    EXPECT_EQ(mountDevice.resets(), 2u);
}

TEST_F(MountReaderTest, StopDuringAPauseJoinsAtOnce)
{
    ReaderSettings s;
    s.packets = 4;
    // A pause of 1 000 000 ms: stopping must cut it short, join within 500 ms and still give one
    // Finished notice.
    s.pauseMs = 1000000;
    auto r = reader(s);
    r->start();
    ASSERT_TRUE(waitFor([&] { return r->counters().packets >= 1; }));
    QElapsedTimer t;
    t.start();
    r->stop();
    r->join();
    EXPECT_LT(t.elapsed(), 500);
    EXPECT_EQ(finished.load(), 1);
}

TEST_F(MountReaderTest, SilentMountIsAMissingLineNotAHang)
{
    // The silent mount lets every request time out after 20 ms, and the reader keeps counting
    // timeouts rather than blocking.
    mountDevice.setScript({.silent = true});
    ReaderSettings s;
    s.packets = 4;
    s.timeoutMs = 20;
    auto r = reader(s);
    r->start();
    ASSERT_TRUE(waitFor([&] { return r->counters().timeouts >= 3; })) << r->counters().status.toStdString() << " " << r->counters().packets;
    QElapsedTimer t;
    t.start();
    // Destroying the running reader must end it within 500 ms.
    r.reset();
    EXPECT_LT(t.elapsed(), 500);
}

TEST(MountReaderPort, MissingLineEndsTheCollection)
{
    std::atomic<int> finished {0};
    ReaderSettings s;
    // Opening the line fails, so the reader ends by itself with the connection status, one
    // Finished notice and running() false after join.
    s.path = "/nonexistent/tty";
    MountReader r(s, [&](MountReader::Notice n) { finished += n == MountReader::Notice::Finished; });
    r.start();
    r.join();
    EXPECT_EQ(r.counters().status, QStringLiteral("Could not establish serial connection."));
    EXPECT_EQ(finished.load(), 1);
    EXPECT_FALSE(r.running());
}

TEST_F(MountReaderTest, WindowCollectsStopsAndSaves)
{
    fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped {rec};
    TestDir dir;
    QString saveTo = dir.file("pointing");
    // The window gets one device path and a callback for the save path; the path is given without
    // extension and the file is written as pointing.dat.
    CTrackingMountDlg dlg({QString::fromStdString(mountDevice.devicePath())}, [&] { return saveTo; });
    dlg.updateDisplayBox()->setChecked(true);
    // Save is refused first while no packet count is set, then while nothing has been collected.
    dlg.OnSave();
    EXPECT_EQ(dlg.statusText(), QStringLiteral("You must specify a non-zero number of packets to record if you wish to save."));
    dlg.packetsEdit()->setText(QStringLiteral("5"));
    dlg.OnSave();
    EXPECT_EQ(dlg.statusText(), QStringLiteral("You must collect the data first before you can save it."));
    // Connect returns 1 when it starts a collection and 5 when one is already running, with a
    // status that says to stop it first.
    EXPECT_EQ(dlg.Connect(38400), 1);
    EXPECT_EQ(dlg.Connect(38400), 5);
    EXPECT_EQ(dlg.statusText(), QStringLiteral("You must stop the previous data collection first."));
    // Events are pumped while waiting so that the window can take in what the reader delivers.
    ASSERT_TRUE(waitFor([&] {
        QApplication::processEvents();
        return dlg.ring().count() >= 5;
    }));
    dlg.OnSave();
    EXPECT_EQ(dlg.statusText(), QStringLiteral("You must stop data collection before you can save."));
    dlg.StopCollection();
    EXPECT_FALSE(dlg.collecting());
    EXPECT_NE(dlg.value(QStringLiteral("mode"))->text(), QStringLiteral("Unknown"));
    TrackingMountLink::Pointing p;
    // After stopping, the lookup at t = 0 finds a sample with a positive azimuth.
    ASSERT_TRUE(dlg.FindPointingAtTime(0, p));
    EXPECT_GT(p.azimuth, 0);
    dlg.OnSave();
    ASSERT_EQ(rec.calls().size(), 1u);
    EXPECT_EQ(rec.calls()[0].text, QStringLiteral("5 data points saved to file %1.").arg(dir.file("pointing.dat")));
    EXPECT_EQ(rec.calls()[0].caption, QStringLiteral("Save Done"));
    QFile saved(dir.file("pointing.dat"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file holds exactly the ring's text.
    EXPECT_EQ(QString::fromLatin1(saved.readAll()), dlg.ring().datText());

    // On a full disk the file comes out short: that is a failure, not "saved".
    saveTo = dir.file("full.dat");
    // /dev/full opens but fails every write for lack of space, so the save must report failure.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), saveTo));
    rec.clear();
    dlg.OnSave();
    ASSERT_EQ(rec.calls().size(), 1u);
    EXPECT_EQ(rec.calls()[0].text, QStringLiteral("The file %1 could not be written.").arg(saveTo));

    // A save the disk cannot take whole leaves the file it was to replace as it was.
    saveTo = dir.file("pointing.dat");
    const QByteArray before = readAll(saveTo);
    rec.clear();
    // With files limited to 16 bytes the write fails partway, and the existing pointing.dat must
    // keep its earlier contents byte for byte.
    withFileSizeLimit(16, [&] { dlg.OnSave(); });
    ASSERT_EQ(rec.calls().size(), 1u);
    EXPECT_EQ(rec.calls()[0].text, QStringLiteral("The file %1 could not be written.").arg(saveTo));
    EXPECT_TRUE(readAll(saveTo) == before) << "cut to " << readAll(saveTo).size() << " bytes";
}

// The next recording may start a collection while the save dialog is up (the automatic download
// records on): the file still holds the samples the user saved, not the new collection's.
TEST_F(MountReaderTest, ACollectionStartedUnderTheSaveDialogDoesNotReplaceWhatIsSaved)
{
    fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped {rec};
    TestDir dir;
    // The save-path callback runs while the save is under way and starts a new collection there,
    // so it needs the window, which is known only after construction.
    CTrackingMountDlg* window = nullptr;
    QString expected;
    CTrackingMountDlg dlg({QString::fromStdString(mountDevice.devicePath())}, [&] {
        EXPECT_EQ(window->Connect(38400), 1);
        return dir.file("pointing.dat");
    });
    window = &dlg;
    dlg.packetsEdit()->setText(QStringLiteral("5"));
    ASSERT_EQ(dlg.Connect(38400), 1);
    ASSERT_TRUE(waitFor([&] {
        QApplication::processEvents();
        return dlg.ring().count() >= 5;
    }));
    dlg.StopCollection();
    // The text is taken right after stopping, before the save can start anything new.
    expected = dlg.ring().datText();
    dlg.OnSave();
    // Stops the collection that the callback started.
    dlg.StopCollection();
    ASSERT_EQ(rec.calls().size(), 1u);
    EXPECT_EQ(rec.calls()[0].text, QStringLiteral("5 data points saved to file %1.").arg(dir.file("pointing.dat")));
    QFile saved(dir.file("pointing.dat"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The file holds the stopped collection's samples, not the new collection's.
    EXPECT_EQ(QString::fromLatin1(saved.readAll()), expected);
}
