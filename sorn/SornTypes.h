#pragma once
// Results, enumerations and records of the camera library's exports.
#include <cstdint>

enum _VANTStatus : int {
    VANT_OK = 0,
    VANT_ERR_NOT_CONNECTED = -1,
    VANT_ERR_BAD_ARGUMENT = -3,
    VANT_ERR_PORT_NOT_AVAILABLE = -4,
    VANT_ERR_CONFIG_NOT_LOADED = -5,
    VANT_ERR_DEVICE_NOT_CONNECTED = -6,
    VANT_ERR_FILE = -7,
    VANT_ERR_DEVICE_LIST = -11,
    VANT_ERR_FRAME_OUT_OF_RANGE = -12,
    VANT_ERR_TIMEOUT = -13,
    VANT_ERR_BUSY = -14,
    VANT_ERR_UNKNOWN_MODEL = -16,
    VANT_ERR_UNKNOWN_RATE = -17,
    VANT_ERR_UNSUPPORTED_WINDOW = -18,
    VANT_ERR_UNKNOWN_SHUTTER = -19,
    VANT_ERR_ARMED = -20,
    VANT_ERR_I2C_BLOCKED = -21,
    VANT_ERR_WRONG_MODE = -22,
    VANT_ERR_THREAD = -23,
    VANT_ERR_NOT_INITIALIZED = -25,
    VANT_ERR_NO_MEMORY = -26,
    VANT_ERR_I2C_CONFIG = -27,
    VANT_ERR_PLC_PROGRAM = -28,
};

enum _VANTMode : int { VANT_MODE_STOP = 0, VANT_MODE_RECORD = 1, VANT_MODE_ARMED = 2, VANT_MODE_TRIGGERED = 3, VANT_MODE_UNKNOWN = 4 };

// Sensor modes: 640x478, 640x238, 440x330, 320x228.
enum _VANTImageFormat : int { VANT_FORMAT_640x478 = 0, VANT_FORMAT_640x238 = 1, VANT_FORMAT_440x330 = 2, VANT_FORMAT_320x228 = 3 };

// Frame period in microseconds.
enum _VANTRecordSpeed : int { VANT_RATE_1000US = 1000, VANT_RATE_2000US = 2000, VANT_RATE_4000US = 4000, VANT_RATE_8000US = 8000, VANT_RATE_16666US = 16666 };

// Any value 1..99 may be written; 1..5, 10, 20 and 99 are recognised when read back.
enum _VANTShutterPercent : int { VANT_SHUTTER_1 = 1, VANT_SHUTTER_2 = 2, VANT_SHUTTER_3 = 3, VANT_SHUTTER_4 = 4, VANT_SHUTTER_5 = 5, VANT_SHUTTER_10 = 10, VANT_SHUTTER_20 = 20, VANT_SHUTTER_FULL = 99 };

enum _VANTSyncMode : int { VANT_SYNC_MASTER = 0, VANT_SYNC_SLAVE = 1 };

// Percent of the memory recorded before the trigger.
enum _VANTTriggerPosition : int { VANT_TRIGGER_0 = 0, VANT_TRIGGER_25 = 25, VANT_TRIGGER_50 = 50, VANT_TRIGGER_75 = 75, VANT_TRIGGER_100 = 100 };

// Colour-balance presets: 0-2 factory calibrations (written only after the manufacturing unlock),
// 3 the user's.
enum _VANTColorBalance : int { VANT_COLOR_PRESET_0 = 0, VANT_COLOR_PRESET_1 = 1, VANT_COLOR_PRESET_2 = 2, VANT_COLOR_USER = 3 };

enum _VANTTriggerState : int { VANT_NOT_TRIGGERED = 0, VANT_TRIGGER_PROCESSING = 1, VANT_TRIGGER_PROCESSED = 2 };

// EEPROM page 0: word 1 is the model code (bits 0-3 memory code, bit 4 monochrome, bits 5-6 rate
// class); word 3 the defaults of registers 12 (bits 0-3), 11 (4-7), 9 (8) and 8 (9-10).
struct _VANTModelConfig {
    std::uint32_t words[5];
};

struct _VANTCameraSettings {
    std::int32_t gamma;  // tenths
    std::int32_t preset;
    std::int32_t matrix[4][9];  // 1/64 units, row-major
    std::int32_t triggerType;   // bits 0 and 4 choose the external-trigger program
};
static_assert(sizeof(_VANTCameraSettings) == 156);

// What DownloadFramesThreadProc works on; the caller owns it and the destination.
struct VANTDownloadParams {
    std::int32_t startFrame;
    std::uint32_t count;
    unsigned char* destination;  // count x frame bytes
    std::uint32_t frameBytes;    // written by the procedure
};

// What SaveVideoThreadProc works on; the caller owns it for the whole export.
struct VANTSaveParams {
    std::int32_t startFrame;
    std::uint32_t count;
    unsigned char* buffer;    // the procedure's frame buffer while it runs, then null
    std::uint32_t frameBytes; // written by the procedure
    const char* baseName;     // files "<baseName>001.avi", "<baseName>002.avi", ...
};
