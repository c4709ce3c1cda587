// The multi-camera layer: a map from index to camera object under one mutex, each call then under
// the object's own mutex.
#include "sorn/LOstrel.h"
#include "sorn/SornBackend.h"
#include "sorn/SornMC.h"

#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

// Shared state of the layer: the recursive mutex guards the map, current, counter and initialised,
// and a thread that already holds it may lock it again.
struct System {
    std::recursive_mutex mutex;
    // The 17 is a starting bucket count, not a size. The map owns each camera object, so erasing
    // or clearing an entry destroys that object.
    std::unordered_map<int, std::unique_ptr<LOstrel>> cameras{17};
    int current = -1;
    // Starts at -1 because it is incremented before use, so the first opened link gets index 0.
    int counter = -1;
    bool initialised = false;
};

// A function-local static, built on first call; every entry point reaches the state only through
// this.
System& mc()
{
    static System system;
    return system;
}

// A plain cast: any int, including backend codes, becomes a _VANTStatus unchecked.
_VANTStatus status(int r) { return static_cast<_VANTStatus>(r); }

// Looks the camera up, makes it current and calls f on it under its mutex.
template <class F>
auto withCamera(int index, F&& f, decltype(f(std::declval<LOstrel&>())) absent)
{
    // The layer lock is taken first and held while f runs, so Disconnect or Exit cannot destroy
    // the camera mid-call. Every function here locks the layer before an object, never the
    // reverse.
    std::lock_guard lock(mc().mutex);
    auto it = mc().cameras.find(index);
    if (it == mc().cameras.end())
        return absent;
    // Set only when the index exists, and before f runs, so a call that then fails still makes its
    // camera current.
    mc().current = index;
    LOstrel& camera = *it->second;
    std::lock_guard objectLock(camera);
    return f(camera);
}

template <class F>
_VANTStatus indexed(int index, F&& f)
{
    // The lambda turns f's result into int so it matches the absent value. A missing index gives
    // VANT_ERR_NOT_CONNECTED.
    return status(withCamera(index, [&](LOstrel& c) { return int(f(c)); }, int(VANT_ERR_NOT_CONNECTED)));
}

}  // namespace

_VANTStatus VANTInitMCSystem(const char* xmlPath)
{
    // Checked before locking, so a null path is rejected even on an initialised layer.
    if (!xmlPath)
        return VANT_ERR_BAD_ARGUMENT;
    std::lock_guard lock(mc().mutex);
    // A second call returns OK without reloading, so a different xmlPath is ignored.
    if (mc().initialised)
        return VANT_OK;
    const int r = SornBackend().loadConfig(xmlPath);
    // A configuration that did not load leaves the layer uninitialised, so connects say so.
    if (r != ipx::kOk)
        return status(r);
    // The configuration loaded, so any cameras from before are destroyed and the layer is marked
    // ready.
    mc().cameras.clear();
    mc().initialised = true;
    return VANT_OK;
}

// Disconnects each connected camera under its own lock, then clearing the map destroys the
// objects. initialised and counter are left as they are, so a later init returns OK at once and
// new indices carry on from the old counter.
_VANTStatus VANTExitMCSystem()
{
    std::lock_guard lock(mc().mutex);
    for (auto& [index, camera] : mc().cameras) {
        std::lock_guard objectLock(*camera);
        if (camera->connected())
            camera->disconnect();
    }
    mc().cameras.clear();
    return VANT_OK;
}

_VANTStatus VANTOpenSetupLink(const char* ipAddress, const char* adapterId, int* index)
{
    // Written first, so every failure below leaves -1 for the caller.
    if (index)
        *index = -1;
    std::lock_guard lock(mc().mutex);
    // Checked before index, so an uninitialised layer reports VANT_ERR_NOT_INITIALIZED even when
    // index is null.
    if (!mc().initialised)
        return VANT_ERR_NOT_INITIALIZED;
    if (!index)
        return VANT_ERR_BAD_ARGUMENT;
    LOstrel::Options options;
    options.multiCamera = true;
    options.configLoaded = true;
    // The nothrow form makes allocation failure a status instead of an exception.
    std::unique_ptr<LOstrel> camera(new (std::nothrow) LOstrel(SornBackend(), options));
    if (!camera)
        return VANT_ERR_NO_MEMORY;
    {
        std::lock_guard objectLock(*camera);
        // On failure the unique_ptr destroys the object and the counter is untouched, so failed
        // opens use up no index.
        if (int r = camera->openSetupLink(ipAddress, adapterId))
            return status(r);
    }
    *index = ++mc().counter;
    mc().current = *index;
    // The key is always new, since the counter only rises until the map empties.
    mc().cameras.emplace(*index, std::move(camera));
    return VANT_OK;
}

_VANTStatus VANTDisconnect(int index)
{
    std::lock_guard lock(mc().mutex);
    auto it = mc().cameras.find(index);
    if (it == mc().cameras.end())
        return VANT_ERR_NOT_CONNECTED;
    int r;
    {
        std::lock_guard objectLock(*it->second);
        // The entry is erased whatever disconnect returns; its status is only passed back.
        r = it->second->disconnect();
    }
    mc().cameras.erase(it);
    // Once the last camera goes, numbering restarts at 0. current is left alone, so it may still
    // name an erased index.
    if (mc().cameras.empty())
        mc().counter = -1;
    return status(r);
}

// Ignores its index and reports OK, whether or not that camera exists.
_VANTStatus VANTReset(int) { return VANT_OK; }

int VANTGetCurrentCameraIndex()
{
    std::lock_guard lock(mc().mutex);
    // The index last made current by an open or a successful lookup, or -1 before any.
    return mc().current;
}

int VANTGetConnectionCount()
{
    std::lock_guard lock(mc().mutex);
    return int(mc().cameras.size());
}

// Changes a static on LOstrel without taking the layer lock.
void _VANTEnableMfgFunctions() { LOstrel::enableMfgFunctions(true); }

// Each expansion passes LOstrel::kTextMax as the buffer length, so the caller's buffer must hold
// that many bytes.
#define SORN_MC_IDENTITY(name, which)                                                               \
    _VANTStatus name(int index, char* buffer)                                                       \
    {                                                                                               \
        return indexed(index, [&](LOstrel& c) { return c.getIdentity(LOstrel::Identity::which, buffer, LOstrel::kTextMax); }); \
    }
SORN_MC_IDENTITY(VANTGetMACAddress, Mac)
SORN_MC_IDENTITY(VANTGetIPAddress, Ip)
SORN_MC_IDENTITY(VANTGetCameraName, Name)
SORN_MC_IDENTITY(VANTGetHostAdapterId, Adapter)
#undef SORN_MC_IDENTITY

// The twins whose arguments pass straight through to the camera object's method.
#define SORN_MC(name, method, params, args) \
    _VANTStatus name params { return indexed(index, [&](LOstrel& c) { return c.method args; }); }

SORN_MC(VANTGetDeviceAttributes, getDeviceAttributes, (int index, _VANTModelConfig* config), (config))
SORN_MC(VANTGetModelName, getModelName, (int index, char* buffer), (buffer, 12))
SORN_MC(VANTGetFirmwareVersion, getFirmwareVersion, (int index, unsigned char* version), (version))
SORN_MC(VANTGetMaxRecordRate, getMaxRecordRate, (int index, _VANTRecordSpeed* rate), (rate))
SORN_MC(VANTGetRecordRate, getRecordRate, (int index, _VANTRecordSpeed* rate), (rate))
SORN_MC(VANTSetRecordRate, setRecordRate, (int index, _VANTRecordSpeed rate), (rate))
SORN_MC(VANTSetSyncMode, setSyncMode, (int index, _VANTSyncMode mode), (mode))
SORN_MC(VANTGetSyncMode, getSyncMode, (int index, _VANTSyncMode* mode), (mode))
SORN_MC(VANTSetSlaveExposureTime, setSlaveExposureTime, (int index, unsigned short value), (value))
SORN_MC(VANTGetSlaveExposureTime, getSlaveExposureTime, (int index, unsigned short* value), (value))
SORN_MC(VANTGetMaxFrameCount, getMaxFrameCount, (int index, std::int64_t* count), (count))
SORN_MC(VANTSetTriggerDelay, setTriggerDelay, (int index, unsigned int frames), (frames))
SORN_MC(VANTGetTriggerDelay, getTriggerDelay, (int index, unsigned int* frames), (frames))
SORN_MC(VANTSetImageFormat, setImageFormat, (int index, _VANTImageFormat format), (format))
SORN_MC(VANTGetImageFormat, getImageFormat, (int index, _VANTImageFormat* format), (format))
SORN_MC(VANTSetShutter, setShutter, (int index, _VANTShutterPercent percent), (percent))
SORN_MC(VANTGetShutter, getShutter, (int index, _VANTShutterPercent* percent), (percent))
SORN_MC(VANTSetCameraMode, setCameraMode, (int index, _VANTMode mode), (mode))
SORN_MC(VANTGetCameraMode, getCameraMode, (int index, _VANTMode* mode), (mode))
SORN_MC(VANTSetTriggerSync, setTriggerSync, (int index, sorn::Event* event), (event))
SORN_MC(VANTTriggerCamera, triggerCamera, (int index), ())
SORN_MC(VANTSetTriggerPosition, setTriggerPosition, (int index, _VANTTriggerPosition position), (position))
SORN_MC(VANTGetTriggerPosition, getTriggerPosition, (int index, _VANTTriggerPosition* position), (position))
SORN_MC(VANTIsTriggerProcessed, isTriggerProcessed, (int index, _VANTTriggerState* state), (state))
SORN_MC(VANTSetTriggerType, setTriggerType, (int index, int bit0, int bit4), (bit0, bit4))
SORN_MC(VANTGetTriggerType, getTriggerType, (int index, int* bit0, int* bit4), (bit0, bit4))
SORN_MC(VANTGetWindow, getWindow, (int index, unsigned int* left, unsigned int* top, unsigned int* right, unsigned int* bottom),
        (left, top, right, bottom))
SORN_MC(VANTGetMovieSize, getMovieSize, (int index, int* first, int* last, int* total), (first, last, total))
SORN_MC(VANTGetStreamFrame, getStreamFrame, (int index, unsigned char* buffer, unsigned long* length),
        (buffer, length, LOstrel::kStreamGrabAttempts, false))
SORN_MC(VANTGetFrame, getFrame, (int index, long frame, unsigned char* buffer), (frame, buffer))
SORN_MC(VANTSetGamma, setGamma, (int index, int tenths), (tenths))
SORN_MC(VANTGetGammaTable, getGammaTable, (int index, unsigned char* table), (table))
SORN_MC(VANTSetColorBalance, setColorBalance, (int index, _VANTColorBalance preset, const int (*matrix)[3]), (preset, matrix))
SORN_MC(VANTGetColorBalance, getColorBalance, (int index, _VANTColorBalance* preset, int (*matrix)[3]), (preset, matrix))
SORN_MC(VANTResetColorBalance, resetColorBalance, (int index, _VANTColorBalance preset), (preset))
SORN_MC(VANTWriteCameraSettings, writeCameraSettings, (int index, const _VANTCameraSettings* settings), (settings))
SORN_MC(VANTReadCameraSettings, readCameraSettings, (int index, _VANTCameraSettings* settings), (settings))
SORN_MC(VANTSetDarkFrame, setDarkFrame, (int index, const unsigned char* bytes, int length),
        (bytes, static_cast<unsigned long>(std::max(length, 0))))
SORN_MC(VANTSaveDarkFrame, saveDarkFrame, (int index, const char* path, int length),
        (path, static_cast<unsigned long>(std::max(length, 0))))
SORN_MC(VANTLoadDarkFrame, loadDarkFrame, (int index, const char* path, int length),
        (path, static_cast<unsigned long>(std::max(length, 0))))
#undef SORN_MC

_VANTStatus VANTIsColorCamera(int index, bool* colour)
{
    return indexed(index, [&](LOstrel& c) {
        // Checked only after the lookup, so a missing index reports VANT_ERR_NOT_CONNECTED even
        // with a null colour.
        if (!colour)
            return int(VANT_ERR_BAD_ARGUMENT);
        *colour = c.isColorCamera();
        // colour is written before this check, so it is set even when this reports an error.
        return c.ifConnected();
    });
}

_VANTStatus VANTGetGamma(int index, int* tenths)
{
    // getGamma gives the value itself, so an existing camera always yields OK unless tenths is
    // null.
    return indexed(index, [&](LOstrel& c) {
        if (!tenths)
            return int(VANT_ERR_BAD_ARGUMENT);
        *tenths = c.getGamma();
        return int(VANT_OK);
    });
}

_VANTStatus VANTResetAllColorBalance(int index)
{
    return indexed(index, [&](LOstrel& c) {
        // The camera's method gives no status, so an existing index always reports OK.
        c.resetAllColorBalance();
        return int(VANT_OK);
    });
}

_VANTStatus VANTClearDarkFrame(int index)
{
    return indexed(index, [&](LOstrel& c) {
        // The same as above: only a missing index can fail.
        c.clearDarkFrame();
        return int(VANT_OK);
    });
}

_VANTStatus VANTGetDarkFrame(int index, unsigned char* bytes, int* length)
{
    return indexed(index, [&](LOstrel& c) {
        // n gets the dark frame's length from getDarkFrame. bytes goes through as given, null
        // included.
        unsigned long n = 0;
        if (!length)
            return int(VANT_ERR_BAD_ARGUMENT);
        int r = c.getDarkFrame(bytes, &n);
        // length is written only on success, so on failure the caller's value stays as it was.
        if (r == VANT_OK)
            *length = int(n);
        return r;
    });
}

unsigned int VANTGetWindowWidth(int index)
{
    // A missing index answers 0, since this returns a width, not a status. A found one still
    // becomes current.
    return withCamera(index, [](LOstrel& c) { return c.windowWidth(); }, 0u);
}

unsigned int VANTGetWindowHeight(int index)
{
    // The same as the width: 0 when the index is not in the map.
    return withCamera(index, [](LOstrel& c) { return c.windowHeight(); }, 0u);
}
