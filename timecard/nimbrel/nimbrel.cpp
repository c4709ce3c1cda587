/*
 * Exposes one C function per receiver packet as a single call to ask, fetch or sendPacket. ask
 * sends and waits for a given reply id and length, fetch requests a report through zqGPSReq, and
 * sendPacket only sends; the last argument is the attempt count. The record layer below converts
 * those buffers into the structs of nimbrel.h. Operating parameters travel as a 17-byte block: a
 * dynamics byte followed by four floats. zqGPSReqOperPar keeps the last accepted values in a
 * mutex-guarded, process-wide Remembered, and when a reply is out of range it sends a repaired
 * block built from them.
 */
#include "timecard/nimbrel/nimbrel.h"

#include "timecard/nimbrel/GpsRecords.h"
#include "timecard/zqcard/CardWorker.h"
#include "timecard/zqcard/zqcard.h"

#include <cstring>
#include <mutex>

using gps::ask;

namespace {

int sendPacket(uint8_t* buffer, uint8_t id, uint8_t length)
{
    // A length of 1 means no data bytes, so a null buffer is accepted only in that case.
    if (length > 1 && !buffer)
        return -1;
    zqGPSPacket p {id, length, buffer};
    return zqGPSSnd(&p);
}

// `length` bounds the held report: its data bytes + 1.
int fetch(uint8_t* buffer, uint8_t id, uint8_t length, int attempts)
{
    if (!buffer)
        return -1;
    for (int i = 0; i < attempts; ++i) {
        zqGPSPacket p {id, length, buffer};
        if (zqGPSReq(&p) == 0)
            return 0;
        if (zq::cancelled())
            break;
    }
    return -1;
}

// The reply carries the whole 17-byte block (dynamics and four floats): length byte 18.
constexpr uint8_t kOperReplyLength = 18;

// These defaults fill in repairs until a reply passes the range checks and replaces them; the
// mutex covers every read and write.
struct Remembered {
    std::mutex m;
    uint8_t dynamics = 4;
    float elevation = 0.1746f, signalLevel = 6.0f, pdopMask = 12.0f, pdopSwitch = 8.0f;
};

Remembered& remembered()
{
    static Remembered r;
    return r;
}

// The offsets 0, 1, 5, 9 and 13 give 17 bytes, the data part of kOperReplyLength.
void operBlock(uint8_t* block, uint8_t dynamics, float a, float b, float c, float d)
{
    block[0] = dynamics;
    gps::putFloat(block + 1, a);
    gps::putFloat(block + 5, b);
    gps::putFloat(block + 9, c);
    gps::putFloat(block + 13, d);
}

} // namespace

extern "C" {

int nNimbrel = 0;
int fnNimbrel(void) { return 42; }

int zqGPSReqOperPar(uint8_t* dynamics, float* elevation, float* signalLevel, float* pdopMask, float* pdopSwitch)
{
    if (!dynamics || !elevation || !signalLevel || !pdopMask || !pdopSwitch)
        return -1;
    uint8_t buf[17];
    // The request block doubles as the reply buffer: ask copies it out before the reply lands in
    // buf.
    operBlock(buf, 0, -1.0f, -1.0f, -1.0f, -1.0f);  // all -1: a query
    if (ask(buf, 0x2C, 18, 0x4C, kOperReplyLength, 101) != 0) {
        *dynamics = 2;
        *elevation = 0.1745f;
        *signalLevel = 6.0f;
        *pdopMask = 12.0f;
        *pdopSwitch = 8.0f;
        // On failure the outputs get fixed defaults. These defaults are not the remembered values
        // and are not stored.
        return -1;
    }
    *dynamics = buf[0];
    *elevation = gps::floatAt(buf, 17, 1);
    *signalLevel = gps::floatAt(buf, 17, 5);
    *pdopMask = gps::floatAt(buf, 17, 9);
    *pdopSwitch = gps::floatAt(buf, 17, 13);
    // The range is open at low and closed at high: an elevation of 0.9 passes, 0.001 does not.
    auto in = [](float v, float low, float high) { return v > low && v <= high; };
    Remembered& r = remembered();
    std::unique_lock lock(r.m);
    if (in(*elevation, 0.001f, 0.9f) && in(*signalLevel, 0.1f, 100.0f) && in(*pdopMask, 0.1f, 100.0f) &&
        in(*pdopSwitch, 0.1f, 100.0f)) {
        // A dynamics value above 4 is reported and the call still returns 0, but that value is not
        // remembered.
        if (*dynamics <= 4)
            r.dynamics = *dynamics;
        r.elevation = *elevation;
        r.signalLevel = *signalLevel;
        r.pdopMask = *pdopMask;
        r.pdopSwitch = *pdopSwitch;
        return 0;
    }
    // Repair: keep what is sane, put back the remembered value for the rest, and send it.
    auto keep = [](float v, float low, float& mem) { return v > low ? (mem = v) : mem; };
    const uint8_t dyn = *dynamics > 4 ? r.dynamics : (r.dynamics = *dynamics);
    uint8_t block[17];
    // keep checks only the lower bound. An elevation of 1.2 fails the range test above (> 0.9),
    // but keep takes it (> 0.001), stores it and sends it.
    operBlock(block, dyn, keep(*elevation, 0.001f, r.elevation), keep(*signalLevel, 0.1f, r.signalLevel),
              keep(*pdopMask, 0.1f, r.pdopMask), keep(*pdopSwitch, 0.1f, r.pdopSwitch));
    // The lock is released before the exchange, which may take up to 51 attempts, so other callers
    // are not held for that time.
    lock.unlock();
    zqGPSSetOperPar(block);
    // The repair's own result is ignored: the call reports failure either way.
    return -1;
}

int zqGPSSetOperPar(uint8_t* b) { return ask(b, 0x2C, 18, 0x4C, kOperReplyLength, 51); }
int zqGPSQueryHealth(uint8_t* b) { return fetch(b, 0x46, 3, 101); }
int zqGPSQueryPos(uint8_t* b) { return fetch(b, 0x42, 17, 11); }
int zqGPSQueryPosition(uint8_t* b) { return ask(b, 0x37, 1, 0x4A, 20, 11); }
int zqGPSQueryPosition84(uint8_t* b) { return ask(b, 0x37, 1, 0x84, 36, 101); }
int zqGPSReqPosXYZ(uint8_t* b) { return ask(b, 0x37, 1, 0x43, 20, 101); }
int zqGPSReqPosENU(uint8_t* b) { return ask(b, 0x37, 1, 0x56, 20, 101); }
int zqGPSQuerySoftwareVersion(uint8_t* b) { return ask(b, 0x1F, 1, 0x45, 10, 101); }
int zqGPSStoreAlmanac(uint8_t* b) { return ask(b, 0x38, 4, 0x58, 70, 101); }
int zqGPSStoreAlmanacHealth(uint8_t* b) { return ask(b, 0x38, 4, 0x58, 41, 101); }
int zqGPSStoreIonosphere(uint8_t* b) { return ask(b, 0x38, 4, 0x58, 44, 101); }
int zqGPSStoreUTC(uint8_t* b) { return ask(b, 0x38, 4, 0x58, 43, 101); }
int zqGPSLoadAlmanac(uint8_t* b) { return sendPacket(b, 0x38, 71); }
int zqGPSLoadAlmanacHealth(uint8_t* b) { return sendPacket(b, 0x38, 42); }
int zqGPSLoadIonosphere(uint8_t* b) { return sendPacket(b, 0x38, 45); }
int zqGPSLoadUTC(uint8_t* b) { return sendPacket(b, 0x38, 44); }
int zqGPSReqFixMode(uint8_t* b) { return ask(b, 0x24, 1, 0x44, 21, 101); }

// Each try allows one attempt at one length, stepping 17, 18, … 30 and wrapping to 17. That makes
// 14 lengths, so 101 tries pass through the cycle about seven times.
static int fixMode6D(uint8_t* b, size_t* got)
{
    // The reply grows with the satellites in view: try each length from 17 to 30 in turn.
    uint8_t length = 17;
    for (int i = 0; i < 101; ++i) {
        if (ask(b, 0x24, 1, 0x6D, length, 1, got) == 0)
            return 0;
        if (zq::cancelled())
            break;
        length = length >= 30 ? 17 : uint8_t(length + 1);
    }
    return -1;
}

int zqGPSReqFixMode6D(uint8_t* b) { return fixMode6D(b, nullptr); }

// These four send the same packet id and length; only b[0], set by the caller, distinguishes the
// mode.
int zqGPSSet1SVMode(uint8_t* b) { return sendPacket(b, 0x22, 2); }
int zqGPSSet3SVMode(uint8_t* b) { return sendPacket(b, 0x22, 2); }
int zqGPSSet4SVMode(uint8_t* b) { return sendPacket(b, 0x22, 2); }
int zqGPSSetAutoMode(uint8_t* b) { return sendPacket(b, 0x22, 2); }
int zqGPSReqSatHealth1(uint8_t* b) { return ask(b, 0x29, 1, 0x49, 32, 101); }
int zqGPSSoftReset(uint8_t* b) { return sendPacket(b, 0x25, 1); }
int zqGPSClearBatt(uint8_t* b) { return sendPacket(b, 0x1E, 2); }
int zqGPSClearOsc(uint8_t* b) { return sendPacket(b, 0x1D, 2); }
int zqGPSReqRecMode(uint8_t* b) { return ask(b, 0x75, 1, 0x76, 1, 101); }
int zqGPSSetBest4Mode(uint8_t* b) { return sendPacket(b, 0x75, 2); }
int zqGPSSetOverMode(uint8_t* b) { return sendPacket(b, 0x75, 2); }
int zqGPSReqIO(uint8_t* b) { return ask(b, 0x35, 1, 0x55, 4, 101); }
int zqGPSSetOptions(uint8_t* b) { return sendPacket(b, 0x35, 5); }
int zqGPSReqOscOff(uint8_t* b) { return ask(b, 0x2D, 1, 0x4D, 4, 101); }
int zqGPSReqUtcInfo(uint8_t* b) { return ask(b, 0x2F, 1, 0x4F, 26, 101); }
int zqGPSReqAlm(uint8_t* b) { return ask(b, 0x20, 2, 0x40, 39, 101); }
int zqGPSSetInitPosition(uint8_t* b) { return sendPacket(b, 0x23, 13); }
int zqGPSReqMacID(uint8_t* b) { return ask(b, 0x26, 1, 0x4B, 3, 101); }
int zqGPSSetAccPos(uint8_t* b) { return sendPacket(b, 0x31, 13); }
int zqGPSSetPosLLA(uint8_t* b) { return sendPacket(b, 0x2B, 13); }
int zqGPSSatNum1SV(uint8_t* b) { return sendPacket(b, 0x34, 2); }
int zqGPSSatNumEphem(uint8_t* b) { return ask(b, 0x3B, 2, 0x5B, 16, 101); }
int zqGPSReqTrackStat(uint8_t* b) { return ask(b, 0x3C, 2, 0x5C, 2, 101); }
int zqGPSReqGPSTime(uint8_t* b) { return ask(b, 0x21, 1, 0x41, 10, 101); }
int zqGPSSetGPSTime(uint8_t* b) { return ask(b, 0x2E, 7, 0x4E, 1, 101); }
// A reply length of 0 accepts a reply of any length.
int zqGPSReqSigLevel(uint8_t* b) { return ask(b, 0x27, 1, 0x47, 0, 11); }
int zqGPSSetAlt2DMode(uint8_t* b) { return sendPacket(b, 0x2A, 5); }
int zqGPSSetVel(uint8_t* b) { return sendPacket(b, 0x36, 15); }

} // extern "C"

// ---- record layer ----

int gpsReqOperPar(_GPSOperParData* d)
{
    if (!d)
        return -1;
    uint8_t dyn = 0;
    // dynamics arrives as a byte and is widened into the int32 field.
    const int r = zqGPSReqOperPar(&dyn, &d->elevation, &d->signalLevel, &d->pdopMask, &d->pdopSwitch);
    d->dynamics = dyn;
    return r;
}

int gpsSetOperPar(const _GPSOperParData* d, bool flag)
{
    int ok = 0;
    if (d) {
        uint8_t block[17];
        // dynamics is narrowed to a byte, so 260 is sent as 4.
        operBlock(block, uint8_t(d->dynamics), d->elevation, d->signalLevel, d->pdopMask, d->pdopSwitch);
        ok = zqGPSSetOperPar(block) == 0;
    }
    // The operating mode is set even when d is null or the send failed; the return value reflects
    // only the send.
    zqGPSOperMode(flag ? 1 : 0);
    return ok;
}

int gpsReqSigLevel(_GPSSigLevelData* d)
{
    // 256 bytes covers the largest possible length byte, 255, which means 254 data bytes.
    uint8_t buf[256] = {};
    size_t got = 0;
    if (!d || ask(buf, 0x27, 1, 0x47, 0, 11, &got) != 0)
        return 0;
    *d = gps::decodeSigLevel(buf, got);
    return 1;
}

int gpsReqLLAPos(_GPSPositionLLAData* d)
{
    uint8_t buf[20] = {};  // a short reply leaves zeros
    if (!d || zqGPSQueryPosition(buf) != 0)
        return 0;
    *d = gps::decodeLLA(buf, sizeof buf);
    return 1;
}

int gpsSetLLAPos(const _GPSPositionLLAData* d, bool flag)
{
    if (!d)
        return 0;
    uint8_t buf[12];
    // With flag set, only the altitude is sent, through the altitude packet (4 data bytes).
    if (flag) {
        gps::putFloat(buf, d->altitude);
        return zqGPSSetAlt2DMode(buf) == 0;
    }
    // Degrees are converted back to the receiver's radians; the altitude passes through unchanged.
    gps::putFloat(buf, float(d->latitude * gps::kRadiansPerDegree));
    gps::putFloat(buf + 4, float(d->longitude * gps::kRadiansPerDegree));
    gps::putFloat(buf + 8, d->altitude);
    return zqGPSSetPosLLA(buf) == 0;
}

int gpsReqFixMode(_GPSFixData* d)
{
    uint8_t buf[32] = {};
    size_t got = 0;
    if (!d || fixMode6D(buf, &got) != 0)
        return 0;
    *d = gps::decodeFixMode(buf, got);
    return 1;
}
