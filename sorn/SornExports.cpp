// The single-camera exports over the library's one camera object, and the emulator inside.
#include "sorn/LOstrel.h"
#include "sorn/Sorn.h"
#include "sorn/SornBackend.h"
#include "sorn/SornEmulator.h"

#include "emulators/sorncam/EmulatedNetwork.h"

#include <atomic>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// Function-local static: built on the first call from any export and, from C++11 on, constructed
// exactly once even when threads race to it.
sorncam::EmulatedNetwork& network()
{
    static sorncam::EmulatedNetwork instance;
    return instance;
}

// Built after the network, so destroyed before it: the camera unlinks while the link still exists.
LOstrel& camera()
{
    // The lambda calls network() before it defines single, so the network's construction completes
    // first and, since statics are destroyed in reverse order of completion, it outlives the
    // camera; instance then binds to single once.
    static LOstrel& instance = [] () -> LOstrel& {
        network();
        static LOstrel single(network());
        return single;
    }();
    return instance;
}

// A plain cast, so every integer the camera object returns, positive grabber codes included,
// reaches the caller unchanged.
_VANTStatus status(int r) { return static_cast<_VANTStatus>(r); }

// Null text or caption prints as empty, and the type bits are ignored.
int defaultMessage(void*, const wchar_t* text, const wchar_t* caption, unsigned int)
{
    std::fprintf(stderr, "%ls: %ls\n", caption ? caption : L"", text ? text : L"");
    return 0;
}

// Atomic so one thread can install a handler while another is showing a message; VANTMessageBox
// loads it once per call.
std::atomic<VANTMessageHandler> g_messageHandler{&defaultMessage};

}  // namespace

// Both accessors return the same emulated network, bound once as the grabber backend and once as
// the emulator's control interface, so a test panel steers exactly the object the library talks
// to.
ipx::Backend& SornBackend() { return network(); }
sorncam::Control& SornEmulator() { return network(); }
void SornSetPickedCamera(int index) { network().setPickedCamera(index); }

// Every export below forwards to the one camera object and casts its int result to _VANTStatus;
// the camera's methods, not these wrappers, apply the -1 and -3 rules.
_VANTStatus VANTLoadConfigFile(const char* path) { return status(camera().loadConfigFile(path)); }
_VANTStatus VANTOpenSetupLink(const char* ip, const char* adapter) { return status(camera().openSetupLink(ip, adapter)); }
_VANTStatus VANTDisconnect() { return status(camera().disconnect()); }
_VANTStatus VANTReset() { return status(camera().reset()); }
_VANTStatus VANTReadUserRegister(unsigned char reg, unsigned char* buffer, unsigned int* length) { return status(camera().readUserRegister(reg, buffer, length)); }
_VANTStatus VANTWriteUserRegister(unsigned char reg, const unsigned char* bytes) { return status(camera().writeUserRegister(reg, bytes)); }
_VANTStatus VANTWriteSensorRegister(unsigned char address, unsigned short value) { return status(camera().writeSensorRegister(address, value)); }
_VANTStatus VANTGetDeviceAttributes(_VANTModelConfig* config) { return status(camera().getDeviceAttributes(config)); }
_VANTStatus VANTWriteCameraConfigToEEPROM(const _VANTModelConfig* config) { return status(camera().writeCameraConfigToEEPROM(config)); }
bool VANTIsColorCamera() { return camera().isColorCamera(); }
_VANTStatus VANTGetModelName(char* buffer, int size) { return status(camera().getModelName(buffer, size)); }
_VANTStatus VANTGetFirmwareVersion(unsigned char* version) { return status(camera().getFirmwareVersion(version)); }

// Generates the two overloads per identity string: the unsized one passes LOstrel::kTextMax as the
// buffer size, the sized one passes the caller's size.
#define SORN_IDENTITY(name, which)                                                                          \
    _VANTStatus name(char* buffer) { return status(camera().getIdentity(LOstrel::Identity::which, buffer, LOstrel::kTextMax)); } \
    _VANTStatus name(char* buffer, std::size_t size) { return status(camera().getIdentity(LOstrel::Identity::which, buffer, size)); }
SORN_IDENTITY(VANTGetCameraName, Name)
SORN_IDENTITY(VANTGetMACAddress, Mac)
SORN_IDENTITY(VANTGetHostAdapterId, Adapter)
SORN_IDENTITY(VANTGetIPAddress, Ip)
#undef SORN_IDENTITY

_VANTStatus EEPROM_Test() { return status(camera().eepromTest()); }

// A null handler restores the default, so the stored pointer is never null and VANTMessageBox can
// call it without a check.
void VANTSetMessageHandler(VANTMessageHandler handler) { g_messageHandler = handler ? handler : &defaultMessage; }

// Appends status in decimal straight after text with no separator: text L"Failed " and status -3
// show as L"Failed -3". The handler's return value is discarded and the result is always 0.
int VANTMessageBox(void* owner, const wchar_t* text, const wchar_t* caption, unsigned int type, int status)
{
    // ORed into the caller's type bits, so this flag is always set whatever type the caller asked
    // for.
    constexpr unsigned int kIconExclamation = 0x30;
    wchar_t number[16];
    // Sixteen wide characters hold any 32-bit int (at most 11 characters plus the NUL); if
    // formatting fails nothing is shown.
    if (std::swprintf(number, 16, L"%d", status) < 0)
        return 0;
    std::wstring shown = std::wstring(text ? text : L"") + number;
    g_messageHandler.load()(owner, shown.c_str(), caption, type | kIconExclamation);
    return 0;
}

// Behaves exactly as VANTMessageBox.
int VANTMessageBoxMC(void* owner, const wchar_t* text, const wchar_t* caption, unsigned int type, int status)
{
    return VANTMessageBox(owner, text, caption, type, status);
}

_VANTStatus VANTReadCameraSettings(_VANTCameraSettings* settings) { return status(camera().readCameraSettings(settings)); }
_VANTStatus VANTWriteCameraSettings(const _VANTCameraSettings* settings) { return status(camera().writeCameraSettings(settings)); }
_VANTStatus VANTSetGamma(int tenths) { return status(camera().setGamma(tenths)); }
// Rounds to tenths by adding 0.5 and truncating: 2.26 gives 22.6 + 0.5 = 23.1, so 23. The camera's
// status is dropped, as this overload returns nothing.
void VANTSetGamma(float gamma) { camera().setGamma(int(gamma * 10.0f + 0.5f)); }
void VANTGetGamma(int* tenths)
{
    // A null tenths pointer means the camera is never asked.
    if (tenths)
        *tenths = camera().getGamma();
}

_VANTStatus VANTSetCameraMode(_VANTMode mode) { return status(camera().setCameraMode(mode)); }
_VANTStatus VANTGetCameraMode(_VANTMode* mode) { return status(camera().getCameraMode(mode)); }
// The frame and rate arguments are ignored; both calls only report whether a camera is connected.
_VANTStatus VANTSetPlaybackFrame(long) { return status(camera().ifConnected()); }
_VANTStatus VANTSetPlaybackRate(long) { return status(camera().ifConnected()); }
_VANTStatus VANTTriggerCamera() { return status(camera().triggerCamera()); }
_VANTStatus VANTEnableExtTrigger(bool enable) { return status(camera().enableExtTrigger(enable)); }
bool VANTIsExtTriggerEnabled() { return camera().isExtTriggerEnabled(); }
bool VANTIsTriggered() { return camera().isTriggered(); }
_VANTStatus VANTIsTriggerProcessed(_VANTTriggerState* state) { return status(camera().isTriggerProcessed(state)); }
_VANTStatus VANTSetTriggerSync(sorn::Event* event) { return status(camera().setTriggerSync(event)); }
void VANTForgetTriggerSync(sorn::Event* event) { camera().forgetTriggerSync(event); }
_VANTStatus VANTInitInternalTriggerThread() { return status(camera().initInternalTriggerThread()); }
// Both trigger queries share one camera method; the first argument, false here and true below,
// chooses the first or the last triggered frame.
_VANTStatus VANTGetTriggerFrameNum(long* frame, unsigned int* second, unsigned int* size) { return status(camera().getTriggerFrame(false, frame, second, size)); }
_VANTStatus VANTGetTriggerLastFrameNum(long* frame, unsigned int* second, unsigned int* size) { return status(camera().getTriggerFrame(true, frame, second, size)); }
_VANTStatus VANTSetImageFormat(_VANTImageFormat format) { return status(camera().setImageFormat(format)); }
_VANTStatus VANTGetImageFormat(_VANTImageFormat* format) { return status(camera().getImageFormat(format)); }
_VANTStatus VANTGetWindow(unsigned int* left, unsigned int* top, unsigned int* right, unsigned int* bottom) { return status(camera().getWindow(left, top, right, bottom)); }
unsigned int VANTGetWindowWidth() { return camera().windowWidth(); }
unsigned int VANTGetWindowHeight() { return camera().windowHeight(); }
_VANTStatus VANTSetRecordRate(_VANTRecordSpeed rate) { return status(camera().setRecordRate(rate)); }
_VANTStatus VANTGetRecordRate(_VANTRecordSpeed* rate) { return status(camera().getRecordRate(rate)); }
_VANTStatus VANTGetMaxRecordRate(_VANTRecordSpeed* rate) { return status(camera().getMaxRecordRate(rate)); }
_VANTStatus VANTSetShutter(_VANTShutterPercent percent) { return status(camera().setShutter(percent)); }
_VANTStatus VANTGetShutter(_VANTShutterPercent* percent) { return status(camera().getShutter(percent)); }
_VANTStatus VANTSetSyncMode(_VANTSyncMode mode) { return status(camera().setSyncMode(mode)); }
_VANTStatus VANTGetSyncMode(_VANTSyncMode* mode) { return status(camera().getSyncMode(mode)); }
_VANTStatus VANTSetSlaveExposureTime(unsigned short value) { return status(camera().setSlaveExposureTime(value)); }
_VANTStatus VANTGetSlaveExposureTime(unsigned short* value) { return status(camera().getSlaveExposureTime(value)); }
_VANTStatus VANTSetTriggerPosition(_VANTTriggerPosition position) { return status(camera().setTriggerPosition(position)); }
_VANTStatus VANTGetTriggerPosition(_VANTTriggerPosition* position) { return status(camera().getTriggerPosition(position)); }
// Only the trigger position reaches the camera; the rate and shutter arguments are ignored.
_VANTStatus VANTSetRecordMode(_VANTRecordSpeed, _VANTShutterPercent, _VANTTriggerPosition position) { return status(camera().setRecordMode(position)); }
_VANTStatus VANTSetTriggerDelay(unsigned int frames) { return status(camera().setTriggerDelay(frames)); }
_VANTStatus VANTGetTriggerDelay(unsigned int* frames) { return status(camera().getTriggerDelay(frames)); }
// Returns VANT_OK whatever the camera does with the request.
_VANTStatus VANTEnableTestPattern(bool on)
{
    camera().enableTestPattern(on);
    return VANT_OK;
}

_VANTStatus VANTGetMaxFrameCount(std::int64_t* count) { return status(camera().getMaxFrameCount(count)); }
_VANTStatus VANTGetMovieSize(int* first, int* last, int* total) { return status(camera().getMovieSize(first, last, total)); }
_VANTStatus VANTGetFrame(long frame, unsigned char* buffer) { return status(camera().getFrame(frame, buffer)); }
// The two-argument form tries LOstrel::kStreamGrabAttempts times and passes false; the
// three-argument form takes the caller's count and passes true.
_VANTStatus VANTGetStreamFrame(unsigned char* buffer, unsigned long* length) { return status(camera().getStreamFrame(buffer, length, LOstrel::kStreamGrabAttempts, false)); }
_VANTStatus VANTGetStreamFrame(unsigned char* buffer, unsigned long* length, int tries) { return status(camera().getStreamFrame(buffer, length, tries, true)); }
// params must point to a VANTDownloadParams; the void* signature lets it serve as a thread
// procedure.
unsigned int DownloadFramesThreadProc(void* params) { return camera().downloadFrames(static_cast<VANTDownloadParams*>(params)); }

_VANTStatus VANTProcessImage(const unsigned char* source, int x, int y, int width, int height, const unsigned char* darkFrame,
                             const unsigned char* gammaTable, unsigned char* output, unsigned int flags, const int (*matrix)[3])
{
    return status(camera().processImage(source, x, y, width, height, darkFrame, gammaTable, output, flags, matrix));
}

// Takes the window position and size from the camera's current window; the char buffer is handed
// on as bytes.
_VANTStatus VANTProcessImage(const unsigned char* source, char* output, unsigned int flags)
{
    LOstrel& c = camera();
    return status(c.processImage(source, int(c.windowLeft()), int(c.windowTop()), int(c.windowWidth()),
                                 int(c.windowHeight()), reinterpret_cast<unsigned char*>(output), flags));
}

_VANTStatus VANTProcessImage(const unsigned char* source, int x, int y, int width, int height, char* output, unsigned int flags)
{
    // Only these two exact values are remapped, and the else-if keeps it one step, so 31 never
    // goes on to 63. 31 (0x1F) sets Dark, Normalise, Gamma, Mirror and Colour with no output
    // format; 47 (0x2F) keeps the first four and swaps Colour for Out32; 63 (0x3F) has both Colour
    // and Out32.
    if (flags == 31)
        flags = 47;
    else if (flags == 47)
        flags = 63;
    return status(camera().processImage(source, x, y, width, height, reinterpret_cast<unsigned char*>(output), flags));
}

_VANTStatus VANTSetDarkFrame(const unsigned char* bytes, unsigned long length) { return status(camera().setDarkFrame(bytes, length)); }
_VANTStatus VANTGetDarkFrame(unsigned char* bytes, unsigned long* length) { return status(camera().getDarkFrame(bytes, length)); }
_VANTStatus VANTClearDarkFrame()
{
    // Reports VANT_OK whatever clearDarkFrame does.
    camera().clearDarkFrame();
    return VANT_OK;
}
_VANTStatus VANTSaveDarkFrame(const char* path, unsigned long length) { return status(camera().saveDarkFrame(path, length)); }
_VANTStatus VANTLoadDarkFrame(const char* path, unsigned long length) { return status(camera().loadDarkFrame(path, length)); }
// The thread argument is unused; the result is acquireDarkFrame's 0, 1 or 2 as documented in the
// header.
unsigned int FixedPatternNoiseProc(void*) { return camera().acquireDarkFrame(); }

_VANTStatus VANTSetColorBalance(_VANTColorBalance preset, const int (*matrix)[3]) { return status(camera().setColorBalance(preset, matrix)); }
_VANTStatus VANTGetColorBalance(_VANTColorBalance* preset, int (*matrix)[3]) { return status(camera().getColorBalance(preset, matrix)); }
_VANTStatus VANTResetColorBalance(_VANTColorBalance preset) { return status(camera().resetColorBalance(preset)); }
_VANTStatus VANTResetAllColorBalance()
{
    // Reports VANT_OK whatever resetAllColorBalance does.
    camera().resetAllColorBalance();
    return VANT_OK;
}
// A static call with false, so it needs no camera instance and does not build one.
void _VANTEnableMfgFunctionsSC() { LOstrel::enableMfgFunctions(false); }

// Runs the export on the calling thread and returns only once it ends; SaveVideoThreadProc below
// is the thread-procedure form over a VANTSaveParams.
_VANTStatus VANTSaveAVI(const char* baseName, unsigned int startFrame, unsigned int count) { return status(camera().saveAvi(baseName, startFrame, count)); }
unsigned int SaveVideoThreadProc(void* params) { return camera().exportAvi(static_cast<VANTSaveParams*>(params)); }
