#pragma once
// One camera behind the grabber seam: link, two-wire registers and EEPROM, modes and triggers,
// timing settings, memory and readout. The single-camera exports work on one process-wide instance;
// the per-camera objects of the multi-camera layer are the same class with their options.
//
// Locks: one recursive mutex per family of operations, taken for the whole operation; the register
// mutex guards the two-wire bus and is always the innermost (no other family is taken under it).
#include "emulators/sorncam/Ipx.h"
#include "sorn/Event.h"
#include "sorn/SornTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LOstrel {
public:
    struct Options {
        // The per-camera object of the multi-camera layer: its configuration is the layer's, a
        // failed bus set-up is -27, it keeps firmware and frame count from the connect and answers
        // its getters from its own copies while the external trigger blocks the bus.
        bool multiCamera = false;
        bool configLoaded = false;
    };

    // Bounds on what the camera may make the library repeat.
    static constexpr int kRegisterWriteAttempts = 5;
    static constexpr int kEepromAttempts = 5;
    static constexpr int kRecordWriteAttempts = 20;
    static constexpr int kRecordGrabAttempts = 60;
    static constexpr int kReadoutGrabAttempts = 10;
    static constexpr int kStreamGrabAttempts = 10;
    static constexpr int kPendingTriggerWaits = 50;  // x 100 ms at connect
    static constexpr int kLocateAttempts = 10;       // 100 ms apart, for the trigger thread's reads
    static constexpr int kDarkGrabAttempts = 200;    // x 5 ms per frame of a dark-frame acquisition
    static constexpr std::size_t kTextMax = 128;      // texts of the unsized getters, with the NUL

    explicit LOstrel(ipx::Backend& backend) : LOstrel(backend, Options()) {}
    LOstrel(ipx::Backend& backend, Options options);
    ~LOstrel();
    LOstrel(const LOstrel&) = delete;
    LOstrel& operator=(const LOstrel&) = delete;

    // Link and registers.
    int loadConfigFile(const char* path);
    int openSetupLink(const char* ipAddress, const char* adapterId);
    int disconnect();
    int reset();
    int readUserRegister(unsigned char reg, unsigned char* buffer, unsigned int* length);
    int writeUserRegister(unsigned char reg, const unsigned char* bytes);
    int writeSensorRegister(unsigned char address, unsigned short value);
    int getDeviceAttributes(_VANTModelConfig* config);
    int writeCameraConfigToEEPROM(const _VANTModelConfig* config);
    bool isColorCamera() const;
    int getModelName(char* buffer, int size);
    int getFirmwareVersion(unsigned char* version);
    enum class Identity { Name, Mac, Adapter, Ip };
    int getIdentity(Identity which, char* buffer, std::size_t size);
    int eepromTest();
    bool connected() const { return m_connected; }
    // The object's own mutex, for the multi-camera layer (std::lock_guard<LOstrel> works).
    void lock() { m_objectMutex.lock(); }
    void unlock() { m_objectMutex.unlock(); }

    // Camera settings record in the EEPROM, gamma.
    int readCameraSettings(_VANTCameraSettings* settings);
    int writeCameraSettings(const _VANTCameraSettings* settings);
    int setGamma(int tenths);
    int getGamma() const;
    void resetAllColorBalance();
    const unsigned char* gammaTable() const { return m_gammaTable; }
    const _VANTCameraSettings& settings() const { return m_settings; }

    // Image processing (one work buffer per camera: callers serialise their calls), dark frame and
    // colour balance.
    int processImage(const unsigned char* source, int x, int y, int width, int height, const unsigned char* dark,
                     const unsigned char* gamma, unsigned char* output, unsigned flags, const int (*matrix)[3]);
    // With this camera's dark frame, gamma table and the current preset's matrix.
    int processImage(const unsigned char* source, int x, int y, int width, int height, unsigned char* output,
                     unsigned flags);
    int setDarkFrame(const unsigned char* bytes, unsigned long length);
    int getDarkFrame(unsigned char* bytes, unsigned long* length);
    void clearDarkFrame();
    int saveDarkFrame(const char* path, unsigned long length);
    int loadDarkFrame(const char* path, unsigned long length);
    // Averages 32 live frames into the dark frame and saves it under darkFrameFile(); 0, 1 when
    // the camera gave no frames, 2 when the file could not be written.
    unsigned int acquireDarkFrame();
    // <MAC>.dat in the library's data folder; the MAC text keeps only what a MAC address holds.
    std::string darkFrameFile() const;
    int setColorBalance(int preset, const int (*matrix)[3]);
    int getColorBalance(_VANTColorBalance* preset, int (*matrix)[3]);
    int resetColorBalance(int preset);
    // The manufacturing unlock of the factory presets: one for the single camera, one shared by
    // the cameras of the multi-camera layer; on for the life of the process.
    static void enableMfgFunctions(bool multiCamera);
    int getGammaTable(unsigned char* table) const;
    // Trigger type of the settings record: bit 0 and bit 4 choose the external-trigger program.
    int setTriggerType(int bit0, int bit4);
    int getTriggerType(int* bit0, int* bit4) const;

    // Modes, triggers and timing.
    int setCameraMode(int mode);
    int getCameraMode(_VANTMode* mode);
    int ifConnected() const { return m_connected ? VANT_OK : VANT_ERR_NOT_CONNECTED; }
    int triggerCamera();
    int enableExtTrigger(bool enable);
    bool isExtTriggerEnabled() const { return m_extTrigger; }
    bool isTriggered() const { return m_triggered; }
    int isTriggerProcessed(_VANTTriggerState* state) const;
    int setTriggerSync(sorn::Event* event);
    // The event is no longer signalled, when it is the registered one.
    void forgetTriggerSync(sorn::Event* event);
    int initInternalTriggerThread();
    int getTriggerFrame(bool last, long* frame, unsigned int* second, unsigned int* size) const;
    int setImageFormat(int format);
    int getImageFormat(_VANTImageFormat* format) const;
    int getWindow(unsigned int* left, unsigned int* top, unsigned int* right, unsigned int* bottom) const;
    unsigned int windowWidth() const;
    unsigned int windowHeight() const;
    unsigned int windowLeft() const { return m_left; }
    unsigned int windowTop() const { return m_top; }
    int setRecordRate(int rate);
    int getRecordRate(_VANTRecordSpeed* rate);
    int getMaxRecordRate(_VANTRecordSpeed* rate) const;
    int setShutter(int percent);
    int getShutter(_VANTShutterPercent* percent);
    int setSyncMode(int mode);
    int getSyncMode(_VANTSyncMode* mode);
    int setSlaveExposureTime(unsigned short value);
    int getSlaveExposureTime(unsigned short* value);
    int setTriggerPosition(int position);
    int getTriggerPosition(_VANTTriggerPosition* position) const;
    int setRecordMode(int position);
    int setTriggerDelay(unsigned int frames);
    int getTriggerDelay(unsigned int* frames);
    void enableTestPattern(bool on) { m_testPattern = on; }

    // Memory and readout.
    int getMaxFrameCount(std::int64_t* count);
    int getMovieSize(int* first, int* last, int* total);
    int getFrame(long frame, unsigned char* buffer);
    int getStreamFrame(unsigned char* buffer, unsigned long* length, int tries, bool second);
    unsigned int downloadFrames(VANTDownloadParams* params);
    // Recorded frames to a series of AVI files; one export at a time (-14 while one runs). 0, -12
    // when the memory holds no frames, -13 after more than 10 failed reads, -7 when a file could
    // not be written.
    int saveAvi(const char* baseName, unsigned int startFrame, unsigned int count);
    // The export itself: 0 done, 1 no frames in memory, 2 stopped after more than 10 failed reads,
    // 3 a file could not be written.
    unsigned int exportAvi(VANTSaveParams* params);
    // The failures of the last download (it stops after more than 10).
    int lastDownloadErrors() const { return m_downloadErrors; }

    // Sleeps of the library, on the grabber's clock.
    void sleepMs(int ms) { m_backend.sleepMs(ms); }

private:
    // Two-wire primitives (register mutex).
    int configureI2C();
    int i2cWrite(std::size_t count, const unsigned char* bytes, unsigned char address);
    int i2cRead(unsigned char* buffer, unsigned int length, unsigned char address);
    int eepromReadPage(unsigned char* buffer, unsigned int address);
    int eepromWritePage(const unsigned char* bytes, unsigned int address);
    int eepromReadPageRetried(unsigned char* buffer, unsigned int address);
    int eepromWritePageRetried(const unsigned char* bytes, unsigned int address);
    int readRegister(unsigned char reg, std::uint32_t& value);
    int writeRegister(unsigned char reg, std::uint32_t value);

    int loadCameraToConfig(const char* ipAddress, const char* adapterId);
    int connectSteps(const char* ipAddress, const char* adapterId);
    void resetConnectState();
    void dropLink();
    int restoreModelDefaults(bool& stopped);
    int stopForChange(bool& stopped);

    int setToRecordMode(bool external);
    int setToStopMode();
    int configureLut(bool external);
    int switchExtTrigger(bool enable);
    int writePulse(std::int64_t p0, std::int64_t p1);
    void triggerCallback();
    void triggerThreadProc();
    // One pass at the trigger frame from the camera's registers; false when a read failed.
    bool locateTrigger();
    void stopTriggerThread();
    void drainStream();
    bool busy() const { return m_triggered && !m_processed; }
    // The common refusals, in this order: -1 without a camera, -14 while a trigger is being
    // processed (where that counts), -3 for a null output.
    int guard(const void* out, bool refuseWhenBusy = false) const
    {
        if (!m_connected)
            return VANT_ERR_NOT_CONNECTED;
        if (refuseWhenBusy && busy())
            return VANT_ERR_BUSY;
        return out ? VANT_OK : VANT_ERR_BAD_ARGUMENT;
    }
    int sensorModeFromWindow() const;
    int rowFactorFor(int rate, int sensorMode) const;
    int shutterValue(int period, int percent) const;  // sensor register 4 for a setting
    int frameUnit() const;  // pixels per frame / 10 of the sensor mode
    void buildGammaTable();

    ipx::Backend& m_backend;
    Options m_options;

    using Lock = std::lock_guard<std::recursive_mutex>;
    mutable std::recursive_mutex m_registerMutex, m_modeMutex, m_syncMutex, m_shutterMutex, m_rateMutex,
        m_formatMutex, m_colourMutex, m_gammaMutex, m_readoutMutex, m_triggerSyncMutex, m_callbackMutex,
        m_streamMutex[2], m_linkMutex;

    std::atomic<bool> m_configLoaded{false};
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_extTrigger{false};
    std::atomic<bool> m_triggered{false};
    std::atomic<bool> m_processed{false};
    std::atomic<int> m_triggerCount{0};
    std::atomic<int> m_mode{VANT_MODE_UNKNOWN};
    int m_sensorMode = 0;
    std::uint16_t m_left = 0, m_top = 0, m_right = 639, m_bottom = 479;
    int m_rowFactor = 1;
    int m_shutter = 1;
    int m_rate = 4000;
    int m_syncMode = 0;
    int m_triggerPosition = 0;
    std::uint32_t m_postTrigger = 0;
    std::atomic<long> m_triggerFrame{0};
    std::atomic<long> m_lastFrame{0};
    std::atomic<bool> m_wrapped{false};
    std::uint32_t m_model[5] = {};
    _VANTCameraSettings m_settings = {};
    bool m_settingsRead = false;  // only settings read from this camera are ever written back
    unsigned char m_gammaTable[256] = {};
    bool m_testPattern = false;
    int m_downloadErrors = 0;
    std::recursive_mutex m_objectMutex;
    // Kept by the multi-camera object for its getters while the bus is blocked.
    unsigned char m_firmware = 0;
    std::int64_t m_frameCount = 0;
    unsigned short m_slaveExposure = 0;
    bool cachedAnswers() const { return m_options.multiCamera && m_connected && m_extTrigger; }
    std::atomic<bool> m_exporting{false};

    sorn::Event* m_triggerSync = nullptr;
    sorn::Event m_internalEvent{true};
    sorn::Event m_processedEvent{true};  // set with the processed flag, for waiters
    sorn::Event m_passEvent{false};      // the trigger thread finished a pass
    std::atomic<bool> m_threadExit{false};
    std::thread m_triggerThread;

    std::unique_ptr<ipx::Grabber> m_grabber;
    ipx::DeviceEntry m_entry;
    std::vector<unsigned char> m_drainBuffer;

    mutable std::recursive_mutex m_darkMutex;
    std::vector<unsigned char> m_dark;  // the full sensor, 640 x 480
    unsigned long m_darkLength = 0;
    std::vector<unsigned char> m_work;
    std::mutex m_workMutex;  // whoever holds it processes in m_work
};
