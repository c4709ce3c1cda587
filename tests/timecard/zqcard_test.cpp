// The card access library against the emulated card: the bytes every command puts in the mailbox,
// the checks that refuse a command before anything is written, data requests, the waits and how
// each failure of the card comes back.
#include "CardFixture.h"

#include "timecard/zqcard/ZqReplies.h"

#include <algorithm>
#include <functional>

namespace {

// Drives each card library call against the emulated card from CardTest. It checks the doorbell
// bytes each call rings (post value, command id, big-endian parameters), the refusals that must
// ring nothing, and what data requests, time reads and DP-RAM tests read back. Golden pairs a call
// with the bytes its last doorbell should carry, an empty string meaning none at all. Failures are
// set up through card switches (no acknowledge, late acknowledge, wrong echo, zero GPS length,
// missing request, stuck byte, emulator and debug modes). Each failure is expected to come back as
// -1 or an error within a bounded virtual time.
struct Golden {
    const char* name;
    std::function<int()> call;
    const char* bytes;  // post value, command id, parameters
};

TEST_F(CardTest, EveryCommandRingsItsBytes)
{
    // The last Golden row rings the format command first, then tm_year 124 as 07 E8, tm_yday 245
    // as 00 F5 and 23:59:58 as 17 3B 3A. Only its last doorbell is compared.
    tm t {};
    t.tm_year = 2024 - 1900;
    t.tm_yday = 245;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 58;
    // Parameters go big-endian at their encoded width. 2024 becomes 07 E8, a divider of 100000
    // (0x186A0) keeps only 86 A0, and -1000 becomes FF FF FC 18.
    const Golden cases[] = {
        {"mode 6", [] { return zqSetMode(6); }, "81 10 06"},
        {"time format", [] { return zqSetTmFmt(0); }, "81 11 00"},
        {"binary time", [] { return zqSetBinTime(0x12345678); }, "81 12 12 34 56 78"},
        {"year", [] { return zqSetYear(2024); }, "81 13 07 E8"},
        {"heartbeat", [] { return zqSetHbt(1, 99, 4); }, "81 14 01 00 63 00 04"},
        {"heartbeat dividers go as 16 bits", [] { return zqSetHbt(1, 100000, 4); }, "81 14 01 86 A0 00 04"},
        {"delay", [] { return zqSetPDelay(9999999); }, "81 17 00 98 96 7F"},
        {"negative delay", [] { return zqSetPDelay(-2); }, "81 17 FF FF FF FE"},
        {"command", [] { return zqCommand(3); }, "81 1A 03"},
        {"generator code", [] { return zqSetGenCode('I'); }, "81 1B 49"},
        {"generator offset", [] { return zqSetGenOff(5, 1); }, "81 1C 00 05 01"},
        {"local offset", [] { return zqSetLocOff(-16, 1); }, "81 1D FF F0 01"},
        {"leap event", [] { return zqSetLeapEvent(-1, 0x01020304); }, "81 1E FF 01 02 03 04"},
        {"clock source", [] { return zqSetClkSrc('E'); }, "81 20 45"},
        {"jam", [] { return zqSetJam(1); }, "81 21 01"},
        {"force jam", [] { return zqForceJam(); }, "81 22"},
        {"disciplining", [] { return zqSetDis(0); }, "81 23 00"},
        {"dac", [] { return zqSetDac(0x8001); }, "81 24 80 01"},
        {"gain", [] { return zqSetGain(-2); }, "81 25 FF FE"},
        {"sync rtc", [] { return zqSyncRtc(); }, "81 27"},
        {"rtc battery", [] { return zqDisRtcBatt(); }, "81 28"},
        {"adjust", [] { return zqAdjustClock(-1000); }, "81 29 FF FF FC 18"},
        {"utc control", [] { return zqSetUtcCtl(2); }, "81 33 02"},
        {"gps operating mode", [] { return zqGPSOperMode(1); }, "81 34 01"},
        {"local flag", [] { return zqSetLocalFlag(1); }, "81 40 01"},
        {"daylight", [] { return zqSetDayLightFlag(0); }, "81 41 00"},
        {"year increment", [] { return zqYearAutoInc(1); }, "81 42 01"},
        {"bcd time (decimal format)", [&] { return zqSetTmFmt(1) | zqSetBCDTime(t); }, "81 12 07 E8 00 F5 17 3B 3A"},
    };
    for (const Golden& c : cases) {
        card.clearLogs();
        EXPECT_EQ(c.call(), 0) << c.name;
        const auto bells = rung();
        // An empty byte string means the call must ring nothing.
        if (!*c.bytes) {
            EXPECT_TRUE(bells.empty()) << c.name;
            continue;
        }
        ASSERT_FALSE(bells.empty()) << c.name;
        EXPECT_EQ(bells.back(), c.bytes) << c.name;
    }
}

TEST_F(CardTest, TimeCodeInputSendsFormatThenModulation)
{
    EXPECT_EQ(zqSetTcIn('A', 'D'), 0);
    EXPECT_EQ(rung(), (std::vector<std::string> {"81 15 41", "81 16 44"}));
    // A bad modulation is found after the format has gone to the card.
    card.clearLogs();
    EXPECT_EQ(zqSetTcIn('B', 'X'), -1);
    EXPECT_EQ(rung(), (std::vector<std::string> {"81 15 42"}));
}

TEST_F(CardTest, RefusedParametersWriteNothing)
{
    // Each refusal happens before the mailbox is touched. zqSetMode(4) refuses by returning 4
    // rather than -1, and register offset 2048 lies past the window.
    struct Case {
        const char* name;
        std::function<int()> call;
        int result;
    } cases[] = {
        {"mode 4 comes back as the result", [] { return zqSetMode(4); }, 4},
        {"mode -1", [] { return zqSetMode(-1); }, -1},
        {"heartbeat mode 2", [] { return zqSetHbt(2, 1, 1); }, -1},
        {"format letter", [] { return zqSetTcIn('Z', 'M'); }, -1},
        {"delay 10000000", [] { return zqSetPDelay(10000000); }, -1},
        {"delay -10000000", [] { return zqSetPDelay(-10000000); }, -1},
        {"command 0", [] { return zqCommand(0); }, -1},
        {"command 6", [] { return zqCommand(6); }, -1},
        {"generator code", [] { return zqSetGenCode('A'); }, -1},
        {"generator offset 17", [] { return zqSetGenOff(17, 0); }, -1},
        {"local offset 17", [] { return zqSetLocOff(17, 0); }, -1},
        {"local offset -17", [] { return zqSetLocOff(-17, 0); }, -1},
        {"leap flag 2", [] { return zqSetLeapEvent(2, 0); }, -1},
        {"clock source", [] { return zqSetClkSrc('X'); }, -1},
        {"operating mode 2", [] { return zqGPSOperMode(2); }, -1},
        {"local flag 2", [] { return zqSetLocalFlag(2); }, -1},
        {"daylight -1", [] { return zqSetDayLightFlag(-1); }, -1},
        {"year increment 3", [] { return zqYearAutoInc(3); }, -1},
        {"set rtc", [] { return zqSetRTC(); }, -1},
        {"register past the window", [] { uint32_t v = 0; return zqGetReg(2048, &v); }, -1},
        {"dp position negative", [] { uint8_t v = 0; return zqSetDPReg(-1, &v); }, -1},
    };
    for (const auto& c : cases) {
        card.clearLogs();
        EXPECT_EQ(c.call(), c.result) << c.name;
        EXPECT_TRUE(card.doorbells().empty()) << c.name;
    }
}

TEST_F(CardTest, DataRequestsReadBackTheSettings)
{
    ASSERT_EQ(zqSetMode(0), 0);
    ASSERT_EQ(zqSetHbt(1, 3999, 4), 0);
    ASSERT_EQ(zqSetTcIn('A', 'D'), 0);
    ASSERT_EQ(zqSetGenCode('I'), 0);
    ASSERT_EQ(zqSetGenOff(-3, 1), 0);
    ASSERT_EQ(zqSetLocOff(-5, 1), 0);
    ASSERT_EQ(zqSetPDelay(-1234), 0);
    ASSERT_EQ(zqSetDayLightFlag(1), 0);
    ASSERT_EQ(zqSetUtcCtl(3), 0);
    ASSERT_EQ(zqSetGain(-7), 0);
    ASSERT_EQ(zqAdjustClock(-40), 0);
    uint32_t control = 0x40 | 0x08 | 0x01;  // output code 1, two flags
    ASSERT_EQ(zqSetReg(0x10, &control), 0);

    card.clearLogs();
    zqOtherData o {};
    ASSERT_EQ(zqReqOtherData(&o), 0);
    // The other-data read takes two data requests, 10 and 14, each rung as command 19.
    EXPECT_EQ(rung(), (std::vector<std::string> {"81 19 10", "81 19 14"}));
    EXPECT_EQ(o.timingMode, 0);
    EXPECT_EQ(o.heartbeatMode, 1);
    EXPECT_EQ(o.heartbeatDivider1, 3999);
    EXPECT_EQ(o.heartbeatDivider2, 4);
    EXPECT_EQ(o.outputFrequency, 5);
    EXPECT_EQ(o.control08, 0x08);
    EXPECT_EQ(o.control04, 0);
    EXPECT_EQ(o.control01, 0x01);

    zqTimeCodeData tc {};
    ASSERT_EQ(zqReqTimeCodeData(&tc), 0);
    EXPECT_EQ(tc.format, 'A');
    EXPECT_EQ(tc.modulation, 'D');
    EXPECT_EQ(tc.generatorCode, 'I');
    EXPECT_EQ(tc.generatorOffset, -3);
    EXPECT_EQ(tc.generatorHalfHour, 1);

    zqTimeData td {};
    ASSERT_EQ(zqReqTimeData(&td), 0);
    // The year comes from the virtual clock started at kStartUs, which falls in 2001.
    EXPECT_EQ(td.year, 2001);
    EXPECT_EQ(td.utcControl, 3);
    EXPECT_EQ(td.localOffset, -5);
    EXPECT_EQ(td.localHalfHour, 1);
    EXPECT_EQ(td.propagationDelay, -1234);
    EXPECT_EQ(td.daylight, 1);
    EXPECT_EQ(td.localTime, 0);

    zqOscData osc {};
    ASSERT_EQ(zqReqOscData(&osc), 0);
    EXPECT_EQ(osc.gain, -7);
    EXPECT_EQ(osc.adjustment, -40);
    EXPECT_EQ(osc.clockSource, 'I');
}

TEST_F(CardTest, VersionWithoutTheExtendedBlockStillSucceeds)
{
    zqVerData v {};
    ASSERT_EQ(zqReqVerData(&v), 0);
    EXPECT_EQ(v.extended[0], 'G');
    // Without request 4F the version read still succeeds. It keeps the base fields and leaves all
    // 11 extended bytes zero.
    card.setRequestMissing(0x4F);
    v = {};
    ASSERT_EQ(zqReqVerData(&v), 0);
    EXPECT_EQ(v.year, 2021);
    EXPECT_EQ(std::string(v.extended, 11), std::string(11, '\0'));
}

TEST_F(CardTest, DecimalTimeKeepsTheCardsBcdBytes)
{
    // Day 245 (one-based on the card), 23:59:59.
    const int64_t day245 = (int64_t(11323 + 244) * 86400 + 23 * 3600 + 59 * 60 + 59) * 1000000 + 250;
    // 11323 days after the Unix epoch is 2001-01-01. Adding 244 days gives zero-based day 244,
    // which is one-based day 245, and the time also carries 250 µs.
    card.useVirtualClock(day245);
    ASSERT_EQ(zqSetTmFmt(1), 0);
    tm t {};
    t.tm_mon = 7;  // left alone
    uint32_t us = 0;
    uint8_t status = 0;
    card.setStatus(0x5);
    ASSERT_EQ(zqReadDecTime(&t, &us, &status), 0);
    // Decimal format leaves the card's BCD bytes unconverted in tm, so 59 seconds reads 0x59 and
    // day 245 reads 0x245. tm_year is converted and tm_mon is left untouched.
    EXPECT_EQ(t.tm_sec, 0x59);
    EXPECT_EQ(t.tm_min, 0x59);
    EXPECT_EQ(t.tm_hour, 0x23);
    EXPECT_EQ(t.tm_yday, 0x245);
    EXPECT_EQ(t.tm_year, 2001 - 1900);
    EXPECT_EQ(t.tm_mon, 7);
    EXPECT_EQ(us, 250u);
    EXPECT_EQ(status, 0x5);
}

TEST_F(CardTest, BinaryTimeSetAndReadWithEventRegisters)
{
    ASSERT_EQ(zqSetBinTime(1700000000), 0);
    card.advance(1500000);
    uint32_t s = 0, us = 0;
    uint8_t status = 0;
    // 1.5 s after setting 1700000000, the read gives 1700000001 s and 500000 µs.
    ASSERT_EQ(zqReadBinTime(&s, &us, &status), 0);
    EXPECT_EQ(s, 1700000001u);
    EXPECT_EQ(us, 500000u);
    EXPECT_EQ(status, 0x7);
    // Without a latch write the time words stay as latched.
    card.advance(2000000);
    uint32_t w0 = 0, w1 = 0, r = 0;
    // Register 0x34 still holds 1700000001, latched by the last read, while zqPCIRdTm latches
    // anew. It gives 1700000003 s, with the microseconds in the low 24 bits of w1 and status 7 in
    // its top byte.
    ASSERT_EQ(zqGetReg(0x34, &r), 0);
    EXPECT_EQ(r, 1700000001u);
    ASSERT_EQ(zqPCIRdTm(&w0, &w1), 0);
    EXPECT_EQ(w0, 1700000003u);
    EXPECT_EQ(w1, 500000u | 0x7u << 24);
}

TEST_F(CardTest, IrigSymbolsDecodeTheCardsSecond)
{
    const int64_t at = (int64_t(11323) * 86400 + 17 * 3600 + 42 * 60 + 39) * 1000000;
    card.useVirtualClock(at);
    zqIrigSymbolData d {};
    // Day 11323 is 2001-01-01, day 1 of the year, which shows in the day mask as mask1 = 1.
    ASSERT_EQ(zqReqIrigSymbol(&d), 0);
    EXPECT_EQ(d.marker1, 1);
    EXPECT_EQ(d.marker2, 1);
    EXPECT_EQ(d.seconds, 39);
    EXPECT_EQ(d.minutes, 42);
    EXPECT_EQ(d.hours, 17);
    EXPECT_EQ(d.mask1, 1);  // day 1
    EXPECT_EQ(d.mask2, 0);
}

TEST_F(CardTest, FailuresOfTheCardComeBackAsFailures)
{
    // No acknowledge: 1100 polls of 1 ms for a command, 2100 for the relay.
    card.setNoAck(true);
    double t0 = hostSeconds();
    EXPECT_EQ(zqSetMode(1), -1);
    EXPECT_NEAR(hostSeconds() - t0, 1.1, 0.01);
    uint8_t data[32];
    zqGPSPacket send {0x37, 1, data}, reply {0x4A, 20, data};
    t0 = hostSeconds();
    EXPECT_EQ(zqGPSMan(&send, &reply), -1);
    EXPECT_NEAR(hostSeconds() - t0, 2.1, 0.01);
    card.setNoAck(false);

    // A late acknowledge within the bound is still a success.
    card.setAckDelayUs(500000);
    EXPECT_EQ(zqSetMode(1), 0);
    card.setAckDelayUs(0);

    // A reply whose echo does not match the request fails the data request.
    card.setWrongEcho(true);
    zqOtherData o {};
    EXPECT_EQ(zqReqOtherData(&o), -1);
    card.setWrongEcho(false);

    // A zero length byte in the GPS area fails the fetch. Once it is restored, reply 46 with two
    // data bytes reads back with length 3.
    card.setGpsLengthZero(true);
    zqGPSPacket fetch {0x46, 3, data};  // length byte: two data bytes + 1
    EXPECT_EQ(zqGPSReq(&fetch), -1);
    card.setGpsLengthZero(false);
    EXPECT_EQ(zqGPSReq(&fetch), 0);
    EXPECT_EQ(fetch.length, 3);
}

TEST_F(CardTest, ReplyLongerThanTheBufferIsRefused)
{
    uint8_t area[260] = {};
    uint8_t out[8] = {0xEE};
    zqGPSPacket r {0x4A, 0, out};
    area[0] = 21;  // 20 data bytes
    area[1] = 0x4A;
    // Length byte 21 means 20 data bytes, more than the 8-byte buffer holds, so the take fails
    // before copying anything.
    EXPECT_FALSE(zq::takeGpsReply(area, sizeof area, 0x4A, 8, r));
    EXPECT_EQ(out[0], 0xEE);
    area[0] = 1;  // no data: a success that copies nothing
    // Length byte 1 is a success with no data, and r.length takes the length byte itself.
    EXPECT_TRUE(zq::takeGpsReply(area, sizeof area, 0x4A, 8, r));
    EXPECT_EQ(r.length, 1);
    EXPECT_EQ(out[0], 0xEE);
    area[1] = 0x4B;
    // A different id fails even though the length fits.
    EXPECT_FALSE(zq::takeGpsReply(area, sizeof area, 0x4A, 8, r));
    area[0] = 255;  // past the window's end
    area[1] = 0x4A;
    // Length byte 255 fits a 254-byte buffer but runs past a 100-byte window, so it is refused.
    EXPECT_FALSE(zq::takeGpsReply(area, 100, 0x4A, 254, r));
}

TEST_F(CardTest, FailedStartsReportAnError)
{
    zqStopPCI();
    EXPECT_NE(zqStartPCI(7), 0);  // no system call made, still an error
    EXPECT_NE(zqStartPCI(1), 0);  // no such card
    uint32_t s, us;
    uint8_t st;
    // After the failed starts, reads fail with -1, no window stays mapped and no handle stays
    // open.
    EXPECT_EQ(zqReadBinTime(&s, &us, &st), -1);
    EXPECT_EQ(card.mappedWindows(), 0);
    EXPECT_EQ(card.openHandles(), 0);
}

TEST_F(CardTest, AnyOffsetTableStartsAndEachAccessStaysInTheWindow)
{
    zqStopPCI();
    // Year word at 2047, the input area 24 bytes below the table: neither fits every access.
    const uint8_t table[8] = {0x07, 0xFF, 0x03, 0x00, 0x02, 0x00, 0x07, 0xE0};
    // The offset table goes into DP RAM before zqStartPCI, which then works from these offsets.
    for (int i = 0; i < 8; ++i)
        card.writeDp(uint32_t(2040 + i), table[i]);
    ASSERT_EQ(zqStartPCI(0), 0);
    card.clearLogs();
    EXPECT_EQ(zqSetBinTime(1000), 0);
    uint8_t almanac[70] = {};
    zqGPSPacket load {0x38, 71, almanac};
    EXPECT_EQ(zqGPSSnd(&load), -1);  // would run past the window: nothing is written
    EXPECT_EQ(rung(), (std::vector<std::string> {"81 12 00 00 03 E8"}));
    tm t {};
    uint32_t us;
    uint8_t st;
    // The decimal read fails because its year word at 2047 would run past the window.
    EXPECT_EQ(zqReadDecTime(&t, &us, &st), -1);
}

TEST_F(CardTest, LibraryEmulatorAndDebugModes)
{
    // Emulator mode opens no handle. Commands succeed without a doorbell, and the time reads as
    // zero.
    ASSERT_EQ(zqEmulatorOnOff(1), 0);
    EXPECT_EQ(card.openHandles(), 0);
    EXPECT_EQ(zqSetMode(1), 0);
    EXPECT_EQ(zqSetLocOff(2, 0), 0);
    EXPECT_TRUE(card.doorbells().empty());
    uint32_t s = 1, us = 1;
    uint8_t st = 1;
    EXPECT_EQ(zqReadBinTime(&s, &us, &st), 0);
    EXPECT_EQ(s, 0u);
    // All areas sit at offset 0 here: a fetch reads back its own command bytes, bounded by the
    // caller's buffer.
    uint8_t data[4];
    zqGPSPacket fetch {0x31, 4, data};
    EXPECT_EQ(zqGPSReq(&fetch), -1);
    ASSERT_EQ(zqEmulatorOnOff(0), 0);
    // Leaving emulator mode opens the card's handle again.
    EXPECT_EQ(card.openHandles(), 1);

    // Debug mode answers data requests with fixed values, such as timing mode 6 and divider
    // 0xFFFF, without ringing the card.
    zqDebugOnOff(1);
    card.clearLogs();
    zqOtherData o {};
    ASSERT_EQ(zqReqOtherData(&o), 0);
    EXPECT_EQ(o.timingMode, 6);
    EXPECT_EQ(o.heartbeatDivider1, 0xFFFF);
    zqTimeData t {};
    ASSERT_EQ(zqReqTimeData(&t), 0);
    EXPECT_EQ(t.request18Value, 1234567890);
    EXPECT_EQ(t.propagationDelay, -9999999);
    zqOscData osc {};
    ASSERT_EQ(zqReqOscData(&osc), 0);
    EXPECT_FLOAT_EQ(osc.debugFloat, 0.99f);
    EXPECT_EQ(osc.dac, 0x8001);
    EXPECT_TRUE(card.doorbells().empty());
}

TEST_F(CardTest, DpRamWalkFindsAStuckByte)
{
    int repeat = 3, wrote = -1, read = -1;
    EXPECT_EQ(zqPCITestHarv(&repeat, &wrote, &read), 0);
    // With byte 300 stuck at 0x11, test 5 fails and reuses its out-parameters: wrote and read give
    // the failing position, and repeat gives the value read.
    card.setStuckDpByte(300, 0x11);
    repeat = 3;
    EXPECT_EQ(zqPCIDPTest(5, &wrote, &repeat, &read), -1);
    EXPECT_EQ(wrote, 300);
    EXPECT_EQ(read, 300);
    EXPECT_EQ(repeat, 0x11);
    int pos = 5, value = 0x1A5, back = 0;
    // The value is written as a single byte, so 0x1A5 comes back as 0xA5 both in value and in what
    // is read back.
    EXPECT_EQ(zqPCIdpw1r2(&pos, &value, &back), 0);
    EXPECT_EQ(value, 0xA5);
    EXPECT_EQ(back, 0xA5);
    EXPECT_EQ(zqPCIDPTest(6, &pos, &value, &back), -1);
}

TEST_F(CardTest, PciConfigurationThroughTheRunList)
{
    zqPciCfgSpaceData d {};
    ASSERT_EQ(zqRdPciCfgSp(&d), 0);
    EXPECT_EQ(d.vendorId, 0x5A51);
    EXPECT_EQ(d.deviceId, 0x0021);
    EXPECT_EQ(d.classCode, 0x118000);
    EXPECT_EQ(d.interruptLine, 11);
    EXPECT_EQ(d.interruptPin, 1);
    // Writing 0x0105 at 0x3C sets the interrupt line to 5, the low byte.
    ASSERT_EQ(zqWrtPciCfgSp(0x3C, 0x0105), 0);
    ASSERT_EQ(zqRdPciCfgSp(&d), 0);
    EXPECT_EQ(d.interruptLine, 5);
    zqPciConfigData cfg {};
    ASSERT_EQ(zqPCICfg(&cfg), 0);
    EXPECT_EQ(cfg.first, 2);
    EXPECT_EQ(cfg.second, 21);
    zqDPOffsets o {};
    ASSERT_EQ(zqReqDPOffs(&o), 0);
    EXPECT_EQ(o.input, 0x010u);
    EXPECT_EQ(o.gps, 0x300u);
}

TEST_F(CardTest, ManufacturingIdentityOnlyOnTheBench)
{
    // Refused off the bench: no wait for a write that did not happen; type 3 asks no read-back,
    // type 4 finds the identity unchanged.
    double t0 = hostSeconds();
    EXPECT_EQ(zqSetPciCard(3, 0x12345678, 0x0102), 0);
    EXPECT_EQ(zqSetPciCard(4, 0x12345678, 0x0102), -1);
    EXPECT_LT(hostSeconds() - t0, 5.0);
    card.allowManufacturing(true);
    card.clearLogs();
    t0 = hostSeconds();
    EXPECT_EQ(zqSetPciCard(4, 0x12345678, 0x0102), 0);
    EXPECT_NEAR(hostSeconds() - t0, 8.0, 0.01);  // the driver's waits of 5 s and 3 s
    zqManufData m {};
    ASSERT_EQ(zqReqManufData(&m), 0);
    EXPECT_EQ(m.identity, 0x12345678);
    EXPECT_EQ(m.model[4], '6');
    const auto bells = rung();
    // The identity write is rung as command FE carrying type 4, the identity and 01 02.
    EXPECT_NE(std::find(bells.begin(), bells.end(), "81 FE 04 12 34 56 78 01 02"), bells.end());
}

TEST_F(CardTest, PacketTimeOfADataRequest)
{
    uint32_t s = 9, us = 9;
    // On the fresh card, a data request's packet time reads 0 seconds.
    EXPECT_EQ(zqTestPktTime(&s, &us, 0x10), 0);
    EXPECT_EQ(s, 0u);
    card.setNoAck(true);
    EXPECT_EQ(zqTestPktTime(&s, &us, 0x10), -1);  // bounded, no hang
}

} // namespace
