#pragma once
// The camera library's exports for one camera. Every export that needs a camera returns -1 when
// none is connected and -3 for a null pointer or an argument out of range; a positive result is the
// grabber's own, passed through.
#include "sorn/Event.h"
#include "sorn/SornTypes.h"
#include "sorn/VANTThread.h"

#include <cstddef>
#include <cstdint>

// Link and registers.
_VANTStatus VANTLoadConfigFile(const char* path);
_VANTStatus VANTOpenSetupLink(const char* ipAddress, const char* adapterId);
_VANTStatus VANTDisconnect();
_VANTStatus VANTReset();
// buffer holds at least 4 bytes; length receives the register's width.
_VANTStatus VANTReadUserRegister(unsigned char reg, unsigned char* buffer, unsigned int* length);
_VANTStatus VANTWriteUserRegister(unsigned char reg, const unsigned char* bytes);
_VANTStatus VANTWriteSensorRegister(unsigned char address, unsigned short value);
_VANTStatus VANTGetDeviceAttributes(_VANTModelConfig* config);
_VANTStatus VANTWriteCameraConfigToEEPROM(const _VANTModelConfig* config);
bool VANTIsColorCamera();
_VANTStatus VANTGetModelName(char* buffer, int size);
_VANTStatus VANTGetFirmwareVersion(unsigned char* version);
// The unsized forms write at most 128 bytes, the NUL included; the sized ones cut to their size.
_VANTStatus VANTGetCameraName(char* buffer);
_VANTStatus VANTGetCameraName(char* buffer, std::size_t size);
_VANTStatus VANTGetMACAddress(char* buffer);
_VANTStatus VANTGetMACAddress(char* buffer, std::size_t size);
_VANTStatus VANTGetHostAdapterId(char* buffer);
_VANTStatus VANTGetHostAdapterId(char* buffer, std::size_t size);
_VANTStatus VANTGetIPAddress(char* buffer);
_VANTStatus VANTGetIPAddress(char* buffer, std::size_t size);
_VANTStatus EEPROM_Test();

// A status shown to the user: the host installs how (the default writes to standard error).
using VANTMessageHandler = int (*)(void* owner, const wchar_t* text, const wchar_t* caption, unsigned int type);
void VANTSetMessageHandler(VANTMessageHandler handler);
int VANTMessageBox(void* owner, const wchar_t* text, const wchar_t* caption, unsigned int type, int status);
int VANTMessageBoxMC(void* owner, const wchar_t* text, const wchar_t* caption, unsigned int type, int status);

// Camera settings record and gamma.
_VANTStatus VANTReadCameraSettings(_VANTCameraSettings* settings);
_VANTStatus VANTWriteCameraSettings(const _VANTCameraSettings* settings);
_VANTStatus VANTSetGamma(int tenths);
void VANTSetGamma(float gamma);
void VANTGetGamma(int* tenths);

// Image processing (flag bits in sorn/Processing.h). The library's work buffer is shared: callers
// serialise their calls. Images hold at most 640 x 480 pixels.
_VANTStatus VANTProcessImage(const unsigned char* source, int x, int y, int width, int height,
                             const unsigned char* darkFrame, const unsigned char* gammaTable, unsigned char* output,
                             unsigned int flags, const int (*matrix)[3]);
// The connected camera's window, dark frame, gamma table and current preset.
_VANTStatus VANTProcessImage(const unsigned char* source, char* output, unsigned int flags);
// The caller's window; flags 31 are taken as 47 and 47 as 63.
_VANTStatus VANTProcessImage(const unsigned char* source, int x, int y, int width, int height, char* output,
                             unsigned int flags);

// The dark frame: a full 640 x 480 sensor image, subtracted where the window sits.
_VANTStatus VANTSetDarkFrame(const unsigned char* bytes, unsigned long length);
_VANTStatus VANTGetDarkFrame(unsigned char* bytes, unsigned long* length);  // bytes holds 307200
_VANTStatus VANTClearDarkFrame();
_VANTStatus VANTSaveDarkFrame(const char* path, unsigned long length);
_VANTStatus VANTLoadDarkFrame(const char* path, unsigned long length);
// Thread procedure: averages 32 live frames into the dark frame and saves it as <MAC>.dat in the
// library's data folder. 0; 1 when the camera gave no frames (the dark frame is then unchanged); 2
// when the file could not be written (the dark frame is taken, but not kept for the next connect).
unsigned int FixedPatternNoiseProc(void* unused);

// Colour-balance presets; matrices are 3 x 3 in 1/64 units.
_VANTStatus VANTSetColorBalance(_VANTColorBalance preset, const int (*matrix)[3]);
_VANTStatus VANTGetColorBalance(_VANTColorBalance* preset, int (*matrix)[3]);
_VANTStatus VANTResetColorBalance(_VANTColorBalance preset);
_VANTStatus VANTResetAllColorBalance();
void _VANTEnableMfgFunctionsSC();

// Modes, triggers, timing.
_VANTStatus VANTSetCameraMode(_VANTMode mode);
_VANTStatus VANTGetCameraMode(_VANTMode* mode);
_VANTStatus VANTSetPlaybackFrame(long frame);
_VANTStatus VANTSetPlaybackRate(long rate);
_VANTStatus VANTTriggerCamera();
_VANTStatus VANTEnableExtTrigger(bool enable);
bool VANTIsExtTriggerEnabled();
bool VANTIsTriggered();
_VANTStatus VANTIsTriggerProcessed(_VANTTriggerState* state);
_VANTStatus VANTSetTriggerSync(sorn::Event* event);
// The owner of an event registered above calls this before the event goes away.
void VANTForgetTriggerSync(sorn::Event* event);
_VANTStatus VANTInitInternalTriggerThread();
_VANTStatus VANTGetTriggerFrameNum(long* frame, unsigned int* second, unsigned int* size);
_VANTStatus VANTGetTriggerLastFrameNum(long* frame, unsigned int* second, unsigned int* size);
_VANTStatus VANTSetImageFormat(_VANTImageFormat format);
_VANTStatus VANTGetImageFormat(_VANTImageFormat* format);
_VANTStatus VANTGetWindow(unsigned int* left, unsigned int* top, unsigned int* right, unsigned int* bottom);
unsigned int VANTGetWindowWidth();
unsigned int VANTGetWindowHeight();
_VANTStatus VANTSetRecordRate(_VANTRecordSpeed rate);
_VANTStatus VANTGetRecordRate(_VANTRecordSpeed* rate);
_VANTStatus VANTGetMaxRecordRate(_VANTRecordSpeed* rate);
_VANTStatus VANTSetShutter(_VANTShutterPercent percent);
_VANTStatus VANTGetShutter(_VANTShutterPercent* percent);
_VANTStatus VANTSetSyncMode(_VANTSyncMode mode);
_VANTStatus VANTGetSyncMode(_VANTSyncMode* mode);
_VANTStatus VANTSetSlaveExposureTime(unsigned short value);
_VANTStatus VANTGetSlaveExposureTime(unsigned short* value);
_VANTStatus VANTSetTriggerPosition(_VANTTriggerPosition position);
_VANTStatus VANTGetTriggerPosition(_VANTTriggerPosition* position);
_VANTStatus VANTSetRecordMode(_VANTRecordSpeed rate, _VANTShutterPercent shutter, _VANTTriggerPosition position);
_VANTStatus VANTSetTriggerDelay(unsigned int frames);
_VANTStatus VANTGetTriggerDelay(unsigned int* frames);
_VANTStatus VANTEnableTestPattern(bool on);

// Memory and readout.
_VANTStatus VANTGetMaxFrameCount(std::int64_t* count);
_VANTStatus VANTGetMovieSize(int* first, int* last, int* total);
_VANTStatus VANTGetFrame(long frame, unsigned char* buffer);
_VANTStatus VANTGetStreamFrame(unsigned char* buffer, unsigned long* length);
_VANTStatus VANTGetStreamFrame(unsigned char* buffer, unsigned long* length, int tries);
// Thread procedure over a VANTDownloadParams: 0 done, 1 no frames in memory, 2 stopped after more
// than 10 failed reads.
unsigned int DownloadFramesThreadProc(void* params);

// Recorded frames from startFrame on to "<baseName>001.avi", "<baseName>002.avi", ... (32-bit,
// 60 frames per second; 300, 600, 360 or 1200 frames a file by sensor mode). Returns when the export
// has ended: 0, -3 for no name or a count of 0, -14 while another export runs, -12 when the memory
// holds no frames, -13 after more than 10 failed reads, -7 when a file could not be written.
_VANTStatus VANTSaveAVI(const char* baseName, unsigned int startFrame, unsigned int count);
// Thread procedure over a VANTSaveParams: 0 done, 1 no frames in memory, 2 stopped after more than
// 10 failed reads, 3 a file could not be written.
unsigned int SaveVideoThreadProc(void* params);
