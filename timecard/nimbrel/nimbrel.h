#pragma once
// The GPS receiver library: one function per receiver packet over the card's relay, and six
// record functions converting the receiver's big-endian radians to degree records.
// Buffers: an ask's reply lands in the caller's buffer, which must hold the reply's data count
// from the table in nimbrel.cpp (254 bytes for zqGPSReqSigLevel, whose reply length varies).
#include <cstdint>

struct _GPSOperParData {
    int32_t dynamics;
    float elevation;
    float signalLevel;
    float pdopMask;
    float pdopSwitch;
};

struct _GPSPositionLLAData {
    float latitude;
    float longitude;
    float altitude;
};

struct _GPSSigLevelData {
    struct {
        int32_t satellite;
        float level;
    } pairs[6];
};

struct _GPSFixData {
    int32_t mode;
    int32_t small[4];
    int32_t values[4];
};

// Record layer: 1 success, 0 failure (gpsReqOperPar: 0 success, -1 failure).
int gpsReqOperPar(_GPSOperParData* data);
int gpsSetOperPar(const _GPSOperParData* data, bool flag);
int gpsReqSigLevel(_GPSSigLevelData* data);
int gpsReqLLAPos(_GPSPositionLLAData* data);
int gpsSetLLAPos(const _GPSPositionLLAData* data, bool flag);
int gpsReqFixMode(_GPSFixData* data);

class CNimbrel {
public:
    CNimbrel() = default;
    CNimbrel& operator=(const CNimbrel&) = default;
};

extern "C" {

extern int nNimbrel;
int fnNimbrel(void);

int zqGPSReqOperPar(uint8_t* dynamics, float* elevation, float* signalLevel, float* pdopMask, float* pdopSwitch);
int zqGPSSetOperPar(uint8_t* buffer);
int zqGPSQueryHealth(uint8_t* buffer);
int zqGPSQueryPos(uint8_t* buffer);
int zqGPSQueryPosition(uint8_t* buffer);
int zqGPSQueryPosition84(uint8_t* buffer);
int zqGPSReqPosXYZ(uint8_t* buffer);
int zqGPSReqPosENU(uint8_t* buffer);
int zqGPSQuerySoftwareVersion(uint8_t* buffer);
int zqGPSStoreAlmanac(uint8_t* buffer);
int zqGPSStoreAlmanacHealth(uint8_t* buffer);
int zqGPSStoreIonosphere(uint8_t* buffer);
int zqGPSStoreUTC(uint8_t* buffer);
int zqGPSLoadAlmanac(uint8_t* buffer);
int zqGPSLoadAlmanacHealth(uint8_t* buffer);
int zqGPSLoadIonosphere(uint8_t* buffer);
int zqGPSLoadUTC(uint8_t* buffer);
int zqGPSReqFixMode(uint8_t* buffer);
int zqGPSReqFixMode6D(uint8_t* buffer);
int zqGPSSet1SVMode(uint8_t* buffer);
int zqGPSSet3SVMode(uint8_t* buffer);
int zqGPSSet4SVMode(uint8_t* buffer);
int zqGPSSetAutoMode(uint8_t* buffer);
int zqGPSReqSatHealth1(uint8_t* buffer);
int zqGPSSoftReset(uint8_t* buffer);
int zqGPSClearBatt(uint8_t* buffer);
int zqGPSClearOsc(uint8_t* buffer);
int zqGPSReqRecMode(uint8_t* buffer);
int zqGPSSetBest4Mode(uint8_t* buffer);
int zqGPSSetOverMode(uint8_t* buffer);
int zqGPSReqIO(uint8_t* buffer);
int zqGPSSetOptions(uint8_t* buffer);
int zqGPSReqOscOff(uint8_t* buffer);
int zqGPSReqUtcInfo(uint8_t* buffer);
int zqGPSReqAlm(uint8_t* buffer);
int zqGPSSetInitPosition(uint8_t* buffer);
int zqGPSReqMacID(uint8_t* buffer);
int zqGPSSetAccPos(uint8_t* buffer);
int zqGPSSetPosLLA(uint8_t* buffer);
int zqGPSSatNum1SV(uint8_t* buffer);
int zqGPSSatNumEphem(uint8_t* buffer);
int zqGPSReqTrackStat(uint8_t* buffer);
int zqGPSReqGPSTime(uint8_t* buffer);
int zqGPSSetGPSTime(uint8_t* buffer);
int zqGPSReqSigLevel(uint8_t* buffer);
int zqGPSSetAlt2DMode(uint8_t* buffer);
int zqGPSSetVel(uint8_t* buffer);

} // extern "C"
