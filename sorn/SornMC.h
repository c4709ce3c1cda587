#pragma once
// The multi-camera exports: the single-camera operations keyed by a camera index, each camera an
// object of its own. An unknown index gives -1 (0 for the window width and height). Calls on
// different cameras are serialised for their whole duration.
#include "sorn/DeviceList.h"
#include "sorn/Sorn.h"

// Management.
_VANTStatus VANTInitMCSystem(const char* xmlPath);
_VANTStatus VANTExitMCSystem();
// index receives the new camera's index (from 0), -1 when the connect fails.
_VANTStatus VANTOpenSetupLink(const char* ipAddress, const char* adapterId, int* index);
_VANTStatus VANTDisconnect(int index);
_VANTStatus VANTReset(int index);
int VANTGetCurrentCameraIndex();
int VANTGetConnectionCount();
void _VANTEnableMfgFunctions();

// Identity and model; the texts hold at most 128 bytes with the NUL, the model name 12.
_VANTStatus VANTGetMACAddress(int index, char* buffer);
_VANTStatus VANTGetIPAddress(int index, char* buffer);
_VANTStatus VANTGetCameraName(int index, char* buffer);
_VANTStatus VANTGetHostAdapterId(int index, char* buffer);
_VANTStatus VANTGetDeviceAttributes(int index, _VANTModelConfig* config);
_VANTStatus VANTGetModelName(int index, char* buffer);
_VANTStatus VANTGetFirmwareVersion(int index, unsigned char* version);
_VANTStatus VANTIsColorCamera(int index, bool* colour);

// Timing, modes and triggers.
_VANTStatus VANTGetMaxRecordRate(int index, _VANTRecordSpeed* rate);
_VANTStatus VANTGetRecordRate(int index, _VANTRecordSpeed* rate);
_VANTStatus VANTSetRecordRate(int index, _VANTRecordSpeed rate);
_VANTStatus VANTSetSyncMode(int index, _VANTSyncMode mode);
_VANTStatus VANTGetSyncMode(int index, _VANTSyncMode* mode);
_VANTStatus VANTSetSlaveExposureTime(int index, unsigned short value);
_VANTStatus VANTGetSlaveExposureTime(int index, unsigned short* value);
_VANTStatus VANTGetMaxFrameCount(int index, std::int64_t* count);
_VANTStatus VANTSetTriggerDelay(int index, unsigned int frames);
_VANTStatus VANTGetTriggerDelay(int index, unsigned int* frames);
_VANTStatus VANTSetImageFormat(int index, _VANTImageFormat format);
_VANTStatus VANTGetImageFormat(int index, _VANTImageFormat* format);
_VANTStatus VANTSetShutter(int index, _VANTShutterPercent percent);
_VANTStatus VANTGetShutter(int index, _VANTShutterPercent* percent);
_VANTStatus VANTSetCameraMode(int index, _VANTMode mode);
_VANTStatus VANTGetCameraMode(int index, _VANTMode* mode);
_VANTStatus VANTSetTriggerSync(int index, sorn::Event* event);
_VANTStatus VANTTriggerCamera(int index);
_VANTStatus VANTSetTriggerPosition(int index, _VANTTriggerPosition position);
_VANTStatus VANTGetTriggerPosition(int index, _VANTTriggerPosition* position);
_VANTStatus VANTIsTriggerProcessed(int index, _VANTTriggerState* state);
_VANTStatus VANTSetTriggerType(int index, int bit0, int bit4);
_VANTStatus VANTGetTriggerType(int index, int* bit0, int* bit4);

// Window, memory and frames.
_VANTStatus VANTGetWindow(int index, unsigned int* left, unsigned int* top, unsigned int* right, unsigned int* bottom);
unsigned int VANTGetWindowWidth(int index);
unsigned int VANTGetWindowHeight(int index);
_VANTStatus VANTGetMovieSize(int index, int* first, int* last, int* total);
_VANTStatus VANTGetStreamFrame(int index, unsigned char* buffer, unsigned long* length);
_VANTStatus VANTGetFrame(int index, long frame, unsigned char* buffer);

// Gamma, colour, settings record and dark frame.
_VANTStatus VANTSetGamma(int index, int tenths);
_VANTStatus VANTGetGamma(int index, int* tenths);
_VANTStatus VANTGetGammaTable(int index, unsigned char* table);  // 256 bytes
_VANTStatus VANTSetColorBalance(int index, _VANTColorBalance preset, const int (*matrix)[3]);
_VANTStatus VANTGetColorBalance(int index, _VANTColorBalance* preset, int (*matrix)[3]);
_VANTStatus VANTResetColorBalance(int index, _VANTColorBalance preset);
_VANTStatus VANTResetAllColorBalance(int index);
_VANTStatus VANTWriteCameraSettings(int index, const _VANTCameraSettings* settings);
_VANTStatus VANTReadCameraSettings(int index, _VANTCameraSettings* settings);
_VANTStatus VANTGetDarkFrame(int index, unsigned char* bytes, int* length);
_VANTStatus VANTSetDarkFrame(int index, const unsigned char* bytes, int length);
_VANTStatus VANTClearDarkFrame(int index);
_VANTStatus VANTSaveDarkFrame(int index, const char* path, int length);
_VANTStatus VANTLoadDarkFrame(int index, const char* path, int length);
