#pragma once
// The timing card access library: one card per process, reached through the card's driver. Every
// function returns 0 on success and -1 on failure unless its comment says otherwise.
#include <cstdint>
#include <ctime>

extern "C" {

typedef struct {
    uint16_t first;
    uint16_t second;
    uint32_t values[13];  // bytes 24-27 (values[5]) and 48-51 (values[11]) name the two windows
} zqPciConfigData;

typedef struct {
    uint32_t input;
    uint32_t output;
    uint32_t gps;
    uint32_t year;
} zqDPOffsets;

// id and length (data bytes + 1) of a receiver packet; data owned by the caller. A reply record's
// length names, on the way in, the data bytes the caller's buffer holds (0: up to 254).
typedef struct {
    uint8_t id;
    uint8_t length;
    uint8_t* data;
} zqGPSPacket;

typedef struct {
    int32_t timingMode, heartbeatMode, heartbeatDivider1, heartbeatDivider2, outputFrequency;
    int32_t control08, control04, control01, control02;
} zqOtherData;

typedef struct {
    int32_t format, modulation, generatorCode, generatorOffset, generatorHalfHour;
} zqTimeCodeData;

typedef struct {
    int32_t timeFormat, year, debugValue;
    int32_t utcControl, request18Byte1, request18Byte2, request18Value;
    int32_t localOffset, localHalfHour, propagationDelay, daylight, localTime;
} zqTimeData;

typedef struct {
    int32_t request26, clockSource, disciplining;
    float debugFloat;
    int32_t gain, dac, jam, debug1, debug2, debug3, adjustment;
} zqOscData;

typedef struct {
    int32_t values[4];
    int32_t year;
    char extended[11];
} zqVerData;

typedef struct {
    int32_t valueF1, valueF4, valueF5, identity;
    char model[8];
} zqManufData;

typedef struct {
    int32_t marker1, marker2, seconds, minutes, hours, mask1, mask2;
} zqIrigSymbolData;

typedef struct {
    int32_t vendorId, deviceId, command, status, revision, classCode, subsystemVendorId, subsystemId;
    int32_t interruptLine, interruptPin;
} zqPciCfgSpaceData;

// Binding and modes. zqStartPCI and zqMapPCI return an error code, never 0 on failure.
int zqStartPCI(int card);
int zqStopPCI(void);
int zqOpen(int card);  // the handle (> 0) or -1
int zqClose(void);
int zqMapPCI(void);
int zqUnMapPCI(void);
int zqEmulatorOnOff(int on);
int zqDebugOnOff(int on);
int zqPCICfg(zqPciConfigData* out);
int zqPCICfgOffs(zqDPOffsets* out);
int zqReqDPOffs(void* out16);

// Time and registers.
int zqReadBinTime(uint32_t* seconds, uint32_t* microseconds, uint8_t* status);
int zqReadDecTime(struct tm* out, uint32_t* microseconds, uint8_t* status);
int zqReadEventTime(uint32_t* seconds, uint32_t* microseconds);
int zqPCIRdTm(uint32_t* word0, uint32_t* word1);
int zqGetReg(int offset, uint32_t* value);
int zqSetReg(int offset, uint32_t* value);
int zqPCIRdCtls(uint32_t* control, uint32_t* ack, uint32_t* mask, uint32_t* intstat);
int zqPCIWrCtls(uint32_t control, uint32_t ack, uint32_t mask, uint32_t intstat);
int zqGetDPReg(int position, uint8_t* value);
int zqSetDPReg(int position, uint8_t* value);

// Commands. zqSetMode returns a refused mode unchanged.
int zqSetMode(int mode);
int zqSetTmFmt(int format);
int zqSetBinTime(uint32_t seconds);
int zqSetBCDTime(struct tm time);
int zqSetYear(int year);
int zqSetHbt(int mode, int divider1, int divider2);
int zqSetTcIn(char format, char modulation);
int zqSetPDelay(int32_t delay);
int zqCommand(int subCommand);
int zqSetGenCode(char code);
int zqSetGenOff(int hours, int halfHour);
int zqSetLocOff(int hours, int halfHour);
int zqSetLeapEvent(int flag, uint32_t time);
int zqSetClkSrc(char source);
int zqSetJam(int value);
int zqForceJam(void);
int zqSetDis(int value);
int zqSetDac(int value);
int zqSetGain(int value);
int zqSyncRtc(void);
int zqDisRtcBatt(void);
int zqAdjustClock(int32_t amount);
int zqSetUtcCtl(int value);
int zqGPSOperMode(int mode);
int zqSetLocalFlag(int flag);
int zqSetDayLightFlag(int flag);
int zqYearAutoInc(int flag);
int zqSpecialBoot(int value);
int zqSetPciCard(int type, uint32_t value, uint16_t value16);
int zqSetRTC(void);

// Data requests.
int zqReqOtherData(zqOtherData* out);
int zqReqTimeCodeData(zqTimeCodeData* out);
int zqReqTimeData(zqTimeData* out);
int zqReqOscData(zqOscData* out);
int zqReqVerData(zqVerData* out);
int zqReqManufData(zqManufData* out);
int zqReqIrigSymbol(zqIrigSymbolData* out);

// Receiver relay.
int zqGPSSnd(zqGPSPacket* packet);
int zqGPSReq(zqGPSPacket* reply);
int zqGPSMan(zqGPSPacket* send, zqGPSPacket* reply);

// Diagnostics.
int zqPCIDPTest(int test, int* a, int* b, int* c);
int zqPCIdpad(void);
int zqPCIdpadc(void);
int zqPCIdpW1000(int* position, int* value);
int zqPCIdpw1(int* position, int* value);
int zqPCIdpw1r2(int* position, int* value, int* readBack);
int zqPCITestHarv(int* repeatAndLastRead, int* writePosition, int* readPosition);
int zqTestPktTime(uint32_t* seconds, uint32_t* microseconds, int requestId);
int zqRdPciCfgSp(zqPciCfgSpaceData* out);
int zqWrtPciCfgSp(int offset, uint32_t value);

} // extern "C"
