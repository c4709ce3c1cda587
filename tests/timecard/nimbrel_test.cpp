// The receiver library over the card's relay to the emulated receiver: what each packet function
// sends, which reply it waits for and how often it tries; the record conversions; the repair of
// bad operating parameters; and the serial line's faults.
#include "CardFixture.h"

#include "emulators/timecard/EmuReceiver.h"
#include "timecard/nimbrel/GpsRecords.h"
#include "timecard/nimbrel/nimbrel.h"
#include "timecard/zqcard/CardWorker.h"

#include <chrono>
#include <cmath>
#include <functional>

namespace {

using zq::emu::ReplyFault;

// Exercises the receiver library through the card fixture. Each packet function rings a doorbell
// whose bytes carry the command, the reply id and the reply length it waits for, and then copies,
// converts or repairs what comes back. Replies are either built by the emulated receiver or laid
// straight into the card's GPS area with placeGpsArea, which lets length checks be driven byte by
// byte. Card switches (silent, empty, junk, bad checksum, short packet, closed line, receiver
// absent) drive the retry and recovery paths, and buf is the shared 256-byte packet buffer.
class ReceiverTest : public CardTest {
protected:
    uint8_t buf[256] = {};
};

TEST_F(ReceiverTest, PacketFunctionsSendTheirBytesAndNameTheirReply)
{
    // In the 85 32 rows, the third byte is the reply length tabled in RepliesOfTheTabledLengths
    // (0x14 = 20 for reply 4A) and the fourth is the reply id. For signal levels that length is
    // 00, which takes a reply of any length. After the send length come the command id and then
    // buf's leading bytes, as in almanac's 38 01 02 00.
    struct Case {
        const char* name;
        int (*call)(uint8_t*);
        const char* bytes;  // the first doorbell: post, relay command, header and data
    } cases[] = {
        {"position", zqGPSQueryPosition, "85 32 14 4A 01 37"},
        {"position 84", zqGPSQueryPosition84, "85 32 24 84 01 37"},
        {"xyz", zqGPSReqPosXYZ, "85 32 14 43 01 37"},
        {"enu", zqGPSReqPosENU, "85 32 14 56 01 37"},
        {"software version", zqGPSQuerySoftwareVersion, "85 32 0A 45 01 1F"},
        {"almanac", zqGPSStoreAlmanac, "85 32 46 58 04 38 01 02 00"},
        {"almanac health", zqGPSStoreAlmanacHealth, "85 32 29 58 04 38 01 05 00"},
        {"fix mode", zqGPSReqFixMode, "85 32 15 44 01 24"},
        {"satellite health", zqGPSReqSatHealth1, "85 32 20 49 01 29"},
        {"receiver mode", zqGPSReqRecMode, "85 32 01 76 01 75"},
        {"io options", zqGPSReqIO, "85 32 04 55 01 35"},
        {"oscillator offset", zqGPSReqOscOff, "85 32 04 4D 01 2D"},
        {"utc info", zqGPSReqUtcInfo, "85 32 1A 4F 01 2F"},
        {"almanac of a satellite", zqGPSReqAlm, "85 32 27 40 02 20 01"},
        {"mac id", zqGPSReqMacID, "85 32 03 4B 01 26"},
        {"ephemeris", zqGPSSatNumEphem, "85 32 10 5B 02 3B 01"},
        {"tracking", zqGPSReqTrackStat, "85 32 02 5C 02 3C 01"},
        {"gps time", zqGPSReqGPSTime, "85 32 0A 41 01 21"},
        {"set gps time", zqGPSSetGPSTime, "85 32 01 4E 07 2E 01 02 00 00 00 00"},
        {"signal levels (any length)", zqGPSReqSigLevel, "85 32 00 47 01 27"},
        {"health (held report)", zqGPSQueryHealth, "85 31 46"},
        {"position report", zqGPSQueryPos, "85 31 42"},
        {"load utc", zqGPSLoadUTC, "81 30 2C 38 01 02"},
        {"1 satellite mode", zqGPSSet1SVMode, "81 30 02 22 01"},
        {"soft reset", zqGPSSoftReset, "81 30 01 25"},
        {"clear battery", zqGPSClearBatt, "81 30 02 1E 01"},
        {"options", zqGPSSetOptions, "81 30 05 35 01 02 00 00"},
        {"altitude", zqGPSSetAlt2DMode, "81 30 05 2A 01 02 00 00"},
    };
    for (const auto& c : cases) {
        card.clearLogs();
        std::fill(std::begin(buf), std::end(buf), 0);
        buf[0] = 1;
        // buf[0] and buf[1] are the data the sending commands copy out. The almanac-health row
        // expects 05 in that position.
        buf[1] = c.name == std::string("almanac health") ? 5 : 2;
        EXPECT_EQ(c.call(buf), 0) << c.name;
        const auto bells = rung();
        ASSERT_EQ(bells.size(), 1u) << c.name;
        // Long sends are compared by their head.
        EXPECT_EQ(bells[0].substr(0, std::string(c.bytes).size()), c.bytes) << c.name;
    }
}

TEST_F(ReceiverTest, SilentReceiverIsAskedTheTabledNumberOfTimes)
{
    // With a 1 ms receiver wait and no reply, each attempt costs about 2.1 s of virtual time. The
    // elapsed time therefore checks the attempt count as well as the doorbells: 11 attempts take
    // about 23.1 s and 101 take about 212 s.
    card.setReceiverWaitMs(1);
    card.setReplyFault(ReplyFault::Silent);
    struct Case {
        const char* name;
        int (*call)(uint8_t*);
        size_t attempts;
    } cases[] = {{"signal levels", zqGPSReqSigLevel, 11}, {"position", zqGPSQueryPosition, 11},
                 {"software version", zqGPSQuerySoftwareVersion, 101}, {"set parameters", zqGPSSetOperPar, 51}};
    for (const auto& c : cases) {
        card.clearLogs();
        const double t0 = hostSeconds();
        EXPECT_EQ(c.call(buf), -1) << c.name;
        EXPECT_EQ(card.doorbells().size(), c.attempts) << c.name;
        EXPECT_NEAR(hostSeconds() - t0, 2.1 * double(c.attempts), 0.05 * double(c.attempts)) << c.name;
    }
}

TEST_F(ReceiverTest, FixModeReplyLengthCyclesUpToTheSatellitesInView)
{
    card.receiver().setSatellites(5);  // reply of 17 + 5 data bytes
    card.clearLogs();
    _GPSFixData fix {};
    ASSERT_EQ(gpsReqFixMode(&fix), 1);
    const auto bells = card.doorbells();
    ASSERT_EQ(bells.size(), 7u);  // up to length byte 23
    // bytes[1] is the length byte after the relay command. The asks go 17, 18, and so on up to 23,
    // and stop once 17 + 5 = 22 data bytes, with length byte 23, fit.
    for (size_t i = 0; i < bells.size(); ++i)
        EXPECT_EQ(bells[i].bytes[1], 17 + i);
    EXPECT_EQ(fix.mode, 4);  // automatic, a 3-D fix of four
    EXPECT_EQ(fix.values[0], 1);   // 1.5 truncated
    EXPECT_EQ(fix.values[3], 0);   // past the reply
}

// Replies laid into the GPS area byte by byte as the relay table gives them (length byte = data
// bytes + 1), not as the emulated receiver builds them: each function takes exactly the data bytes
// and refuses a reply one byte longer than it asked for.
TEST_F(ReceiverTest, RepliesOfTheTabledLengthsAreTakenWhole)
{
    struct Case {
        int (*call)(uint8_t*);
        uint8_t id, length;
    } cases[] = {
        {zqGPSQueryPosition, 0x4A, 20}, {zqGPSQueryPosition84, 0x84, 36}, {zqGPSReqPosXYZ, 0x43, 20},
        {zqGPSReqPosENU, 0x56, 20},     {zqGPSQuerySoftwareVersion, 0x45, 10}, {zqGPSStoreAlmanac, 0x58, 70},
        {zqGPSStoreAlmanacHealth, 0x58, 41}, {zqGPSStoreIonosphere, 0x58, 44}, {zqGPSStoreUTC, 0x58, 43},
        {zqGPSReqFixMode, 0x44, 21},    {zqGPSReqSatHealth1, 0x49, 32},        {zqGPSReqRecMode, 0x76, 1},
        {zqGPSReqIO, 0x55, 4},          {zqGPSReqOscOff, 0x4D, 4},             {zqGPSReqUtcInfo, 0x4F, 26},
        {zqGPSReqAlm, 0x40, 39},        {zqGPSReqMacID, 0x4B, 3},              {zqGPSSatNumEphem, 0x5B, 16},
        {zqGPSReqTrackStat, 0x5C, 2},   {zqGPSReqGPSTime, 0x41, 10},           {zqGPSSetGPSTime, 0x4E, 1},
        {zqGPSSetOperPar, 0x4C, 18},  // the 17-byte block: see zqGPSReqOperPar
        {zqGPSQueryHealth, 0x46, 3},    {zqGPSQueryPos, 0x42, 17},
    };
    for (const auto& c : cases) {
        const std::string name = "reply " + hex({c.id}) + " length " + std::to_string(c.length);
        // The area is the length byte, the id, and then length - 1 data bytes 0x11, 0x12 and so
        // on. For reply 4B of length 3 that is 03 4B 11 12, so buf gets 11 12 and buf[2] stays EE.
        std::vector<uint8_t> area {c.length, c.id};
        for (int i = 1; i < c.length; ++i)
            area.push_back(uint8_t(0x10 + i));
        card.placeGpsArea(area);
        std::fill(std::begin(buf), std::end(buf), 0xEE);
        ASSERT_EQ(c.call(buf), 0) << name;
        EXPECT_EQ(hex({buf, buf + c.length - 1}), hex({area.begin() + 2, area.end()})) << name;
        EXPECT_EQ(buf[c.length - 1], 0xEE) << name;

        // One more data byte (0x99), with the length byte raised to match, must be refused and
        // leave buf untouched.
        area[0] = uint8_t(c.length + 1);
        area.push_back(0x99);
        card.placeGpsArea(area);
        std::fill(std::begin(buf), std::end(buf), 0xEE);
        EXPECT_EQ(c.call(buf), -1) << name << " + 1";
        EXPECT_EQ(buf[0], 0xEE) << name << " + 1";
    }
}

TEST_F(ReceiverTest, RecordsFromRepliesOfTheTabledLengths)
{
    // place writes the length byte dataBytes + 1, the id, firstFloatAt filler bytes of 0x02 and
    // then big-endian floats. It then cuts or zero-pads the area to dataBytes data bytes, so a
    // trailing float can be cut short by the length.
    auto place = [&](uint8_t id, std::vector<float> floats, size_t dataBytes, size_t firstFloatAt = 0) {
        std::vector<uint8_t> area(2 + firstFloatAt, 0x02);
        area[0] = uint8_t(dataBytes + 1);
        area[1] = id;
        for (float f : floats)
            zq::emu::putFloatBE(area, f);
        area.resize(2 + dataBytes);
        card.placeGpsArea(area);
    };
    // Angles of 0.5 and -0.25 radians come back as 28.64789° and -14.323945°, that is, multiplied
    // by 180/π.
    place(0x4A, {0.5f, -0.25f, 120.0f, 0.0f, 0.0f}, 19);
    _GPSPositionLLAData p {};
    ASSERT_EQ(gpsReqLLAPos(&p), 1);
    EXPECT_NEAR(p.latitude, 28.64789, 1e-4);
    EXPECT_NEAR(p.longitude, -14.323945, 1e-4);
    EXPECT_FLOAT_EQ(p.altitude, 120.0f);

    // Fix mode: the length grows until the reply fits; floats past any int are held at its ends.
    place(0x6D, {-1.69477e+38f, 0.0f, 2.5f, 0.0f, 1e30f}, 22, 5);  // floats at 5, 13 and 21
    card.clearLogs();
    _GPSFixData fix {};
    ASSERT_EQ(gpsReqFixMode(&fix), 1);
    EXPECT_EQ(card.doorbells().size(), 7u);  // length bytes 17 to 23
    // small[0] reads the 0x02 filler. -1.69e38 is below any int and becomes INT32_MIN. 2.5 at byte
    // 13 truncates to 2. 1e30 at byte 21 would need bytes 21–24 but the reply has only 22 bytes,
    // so values[2] stays 0.
    EXPECT_EQ(fix.small[0], 2);
    EXPECT_EQ(fix.values[0], INT32_MIN);
    EXPECT_EQ(fix.values[1], 2);
    EXPECT_EQ(fix.values[2], 0);  // past the 22 data bytes

    // Operating parameters: the whole block, sane, is taken without a repair (the values are the
    // remembered ones, which are process-wide).
    place(0x4C, {0.1746f, 6.0f, 12.0f, 8.0f}, 17, 1);
    card.clearLogs();
    _GPSOperParData op {};
    EXPECT_EQ(gpsReqOperPar(&op), 0);
    EXPECT_FLOAT_EQ(op.pdopSwitch, 8.0f);
    EXPECT_EQ(card.doorbells().size(), 1u);
}

TEST_F(ReceiverTest, PositionInDegreesAndBack)
{
    card.receiver().setPosition(0.5f, -0.25f, 120.0f);
    _GPSPositionLLAData p {};
    ASSERT_EQ(gpsReqLLAPos(&p), 1);
    EXPECT_NEAR(p.latitude, 28.64789, 1e-4);
    EXPECT_NEAR(p.longitude, -14.323945, 1e-4);
    EXPECT_FLOAT_EQ(p.altitude, 120.0f);

    const _GPSPositionLLAData set {40.0f, -105.5f, 1600.0f};
    // With the flag false all three coordinates are set. The read-back shows the conversion from
    // degrees to radians and back holds within 1e-4.
    ASSERT_EQ(gpsSetLLAPos(&set, false), 1);
    ASSERT_EQ(gpsReqLLAPos(&p), 1);
    EXPECT_NEAR(p.latitude, 40.0, 1e-4);
    EXPECT_NEAR(p.longitude, -105.5, 1e-4);

    card.clearLogs();
    const _GPSPositionLLAData alt {1.0f, 2.0f, 250.0f};
    // With the flag true, only the altitude is relayed: packet 2A carrying 250.0 as a big-endian
    // IEEE float, 43 7A 00 00.
    ASSERT_EQ(gpsSetLLAPos(&alt, true), 1);
    const auto relayed = card.relayed();
    ASSERT_EQ(relayed.size(), 1u);
    EXPECT_EQ(relayed[0].id, 0x2A);
    EXPECT_EQ(hex(relayed[0].data), "43 7A 00 00");
}

TEST_F(ReceiverTest, BadOperatingParametersAreRepairedOnTheReceiver)
{
    zq::emu::OperatingParameters bad;
    bad.elevation = 0.0f;
    card.receiver().setOperatingParameters(bad);
    uint8_t dyn = 0;
    float el = 1, sig = 0, pdop = 0, sw = 0;
    card.clearLogs();
    // An elevation of 0 makes the query return -1 but still report the values read (el 0, sig 6).
    // The library then writes a repaired block, whose float at data byte 1 is 0.1746, back to the
    // receiver.
    EXPECT_EQ(zqGPSReqOperPar(&dyn, &el, &sig, &pdop, &sw), -1);
    EXPECT_EQ(el, 0.0f);
    EXPECT_EQ(sig, 6.0f);
    const auto relayed = card.relayed();
    ASSERT_EQ(relayed.size(), 2u);  // the query, then the repaired block
    EXPECT_EQ(hex(relayed[0].data), "00 BF 80 00 00 BF 80 00 00 BF 80 00 00 BF 80 00 00");
    EXPECT_FLOAT_EQ(gps::floatAt(relayed[1].data.data(), 17, 1), 0.1746f);
    EXPECT_FLOAT_EQ(card.receiver().operatingParameters().elevation, 0.1746f);

    _GPSOperParData rec {};
    // After the repair, the next query finds sane values and returns 0.
    EXPECT_EQ(gpsReqOperPar(&rec), 0);  // sane now
    EXPECT_EQ(rec.dynamics, 4);

    // No answer at all: the defaults come back with the failure.
    card.setReceiverWaitMs(1);
    card.setReplyFault(ReplyFault::Silent);
    // With no answer the outputs get fallback values, dynamics 2 and elevation 0.1745, which
    // differ from the repaired elevation 0.1746.
    EXPECT_EQ(zqGPSReqOperPar(&dyn, &el, &sig, &pdop, &sw), -1);
    EXPECT_EQ(dyn, 2);
    EXPECT_FLOAT_EQ(el, 0.1745f);
}

TEST_F(ReceiverTest, SetOperatingParametersAlwaysSetsTheMode)
{
    card.setReceiverPresent(false);
    const _GPSOperParData p {3, 0.2f, 5.0f, 10.0f, 7.0f};
    // With no receiver present the call still returns 0. Its last doorbell is 81 34 01, the same
    // bytes zqGPSOperMode(1) rings.
    EXPECT_EQ(gpsSetOperPar(&p, true), 0);
    const auto bells = rung();
    ASSERT_FALSE(bells.empty());
    EXPECT_EQ(bells.back(), "81 34 01");
}

TEST_F(ReceiverTest, SignalLevelsFillOnlyWhatTheReplyHolds)
{
    // Three satellites fill pairs 0 to 2, and pairs 3 onward read zero.
    card.receiver().setSatellites(3);
    _GPSSigLevelData s {};
    ASSERT_EQ(gpsReqSigLevel(&s), 1);
    EXPECT_EQ(s.pairs[0].satellite, 3);
    EXPECT_FLOAT_EQ(s.pairs[2].level, 42.0f);
    EXPECT_EQ(s.pairs[3].satellite, 0);
    EXPECT_EQ(s.pairs[5].level, 0.0f);
    // An empty reply (length byte 1) is a success without data.
    card.setReplyFault(ReplyFault::Empty, 1);
    // Pair 0 is preset to 99 so the check shows that an empty reply clears it.
    s.pairs[0].satellite = 99;
    ASSERT_EQ(gpsReqSigLevel(&s), 1);
    EXPECT_EQ(s.pairs[0].satellite, 0);
}

TEST_F(ReceiverTest, SerialLineFaults)
{
    card.setReceiverWaitMs(200);
    struct Case {
        const char* name;
        ReplyFault fault;
        int firstAttempt;  // result of an ask with one attempt
        uint64_t junk, badChecksums, shortPackets;
    } cases[] = {
        {"junk before the sync byte", ReplyFault::Junk, 0, 3, 0, 0},
        {"bad checksum", ReplyFault::BadChecksum, -1, 0, 1, 0},
        {"short packet, then the hunt restarts", ReplyFault::Short, -1, 0, 0, 1},
    };
    for (const auto& c : cases) {
        const auto before = card.receiverLineCounts();
        card.setReplyFault(c.fault, 1);
        // This is a single attempt of the position ask. Junk before the sync byte is skipped and
        // counted, so the attempt still succeeds, while a bad checksum or a short packet fails it.
        // The normal query that follows shows the line resynchronises.
        EXPECT_EQ(gps::ask(buf, 0x37, 1, 0x4A, 20, 1), c.firstAttempt) << c.name;
        EXPECT_EQ(zqGPSQueryPosition(buf), 0) << c.name;  // the line recovers
        const auto after = card.receiverLineCounts();
        EXPECT_EQ(after.junkBytes - before.junkBytes, c.junk) << c.name;
        EXPECT_EQ(after.badChecksums - before.badChecksums, c.badChecksums) << c.name;
        EXPECT_EQ(after.shortPackets - before.shortPackets, c.shortPackets) << c.name;
    }
    // A closed line fails each attempt at once instead of waiting out the mailbox.
    card.closeReceiverLine();
    card.clearLogs();
    const double t0 = hostSeconds();
    // A closed line fails each of the 11 attempts at once, so the whole call finishes in under 0.1
    // s rather than 11 × 2.1 s.
    EXPECT_EQ(zqGPSQueryPosition(buf), -1);
    EXPECT_EQ(card.doorbells().size(), 11u);
    EXPECT_LT(hostSeconds() - t0, 0.1);
}

TEST_F(ReceiverTest, SilentReceiverHoldsTheWorkerNotTheCaller)
{
    card.useVirtualClock(kStartUs);
    card.reset();  // real time: the asks would take minutes
    ASSERT_EQ(zqStartPCI(0), 0);
    card.setReceiverWaitMs(5);
    card.setReplyFault(ReplyFault::Silent);
    zq::CardWorker worker;
    const auto t0 = std::chrono::steady_clock::now();
    // submit returns a future at once. The first job blocks on the silent receiver, and the second
    // waits behind it.
    auto result = worker.submit([] {
        uint8_t b[64];
        return zqGPSQuerySoftwareVersion(b);
    });
    auto queued = worker.submit([] { return 7; });
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(20));
    EXPECT_EQ(result.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    // cancel ends the running ask with -1 within 500 ms and drops the queued job, whose future
    // also yields -1. The worker still accepts and runs new jobs afterwards.
    worker.cancel();
    ASSERT_EQ(result.wait_for(std::chrono::milliseconds(500)), std::future_status::ready);
    EXPECT_EQ(result.get(), -1);
    EXPECT_EQ(queued.get(), -1);  // dropped with the cancel
    card.setReplyFault(ReplyFault::None);
    EXPECT_EQ(worker.submit([] { uint8_t b[64]; return zqGPSQuerySoftwareVersion(b); }).get(), 0);
}

TEST(NimbrelExports, DeadExportsKeepTheirValues)
{
    EXPECT_EQ(fnNimbrel(), 42);
    EXPECT_EQ(nNimbrel, 0);
    // The two angle factors are inverses of each other to within 1e-12.
    EXPECT_NEAR(0.5 * gps::kDegreesPerRadian * gps::kRadiansPerDegree, 0.5, 1e-12);
}

} // namespace
