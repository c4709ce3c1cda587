#pragma once
// The camera board library: the board's driver opened once, the command port of one board mapped
// at a time, framed commands sent and framed replies awaited, image bytes read. All its state
// lives in one object; callers serialise every call (the board lock). Boards are numbered from 1;
// board 0 means every board for the functions that allow it. Every function answers a board
// result code (0 success) and never throws.
#include "platform/io/BoardProtocol.h"
#include "platform/io/BoardSystem.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace board {

// Monotonic time for the reply deadlines, and a short sleep between polls of the port.
class IClock {
public:
    virtual ~IClock() = default;
    virtual int64_t nowNs() const = 0;
    virtual void sleepNs(int64_t ns) = 0;
};

class SteadyClock : public IClock {
public:
    int64_t nowNs() const override;
    void sleepNs(int64_t ns) override;
};

// Where the library's own messages go (error texts, the image read failure).
class IMessageSink {
public:
    virtual ~IMessageSink() = default;
    virtual void show(const QString& text) = 0;
};

// Result codes.
namespace code {
constexpr int Ok = 0, NotInitialized = 1, BoardNotFound = 2, CommandError = 3, NotIdle = 4, LostCommunication = 5,
              ClearFailed = 6, DeviceDriver = 7, NoHead = 8, Busy = 9, InvalidCommand = 10;
constexpr int InvalidImageSize = 100, InvalidAutoExposure = 101, InvalidGain = 104, InvalidDelay = 106,
              InvalidFrame = 108, NoCapture = 109, NotCapturing = 110, MaxCaptures = 111, InvalidBufferSize = 112,
              InvalidTrigger = 113, NoRecord = 114, InvalidDelayDuration = 115, InvalidBroc = 116;
constexpr int DriverNotOpen = 10001, DriverInfoFailed = 10002, ConfigFailed = 10007, ImageRequestFailed = 10009,
              ImageReadFailed = 10010, ReleaseFailed = 10020, OpenFailed = 10021, CloseFailed = 10022,
              MapFailed = 10023;
} // namespace code

constexpr int kStatusBytes = 156;
constexpr int kConfigBytes = 52;
constexpr int kSetupBytes = 38;
constexpr int kHeadStatusBytes = 130;

// Reply data of the status command.
struct BoardStatus {
    uint8_t status0 = 0, status1 = 0, state = 0, captures = 0, headPresent = 0;
    uint8_t overheated = 0;  // byte 5: the head warns that it runs too hot
    uint32_t frames[16] = {};
    uint32_t second[16] = {};
    uint32_t maxFrames = 0;
    uint16_t invalid = 0;  // non-zero: the head state is not to be trusted
    static BoardStatus From(const uint8_t* data);
};

// Reply data of the configuration command.
struct BoardConfig {
    uint16_t word0 = 0;
    uint32_t memory = 0;
    uint16_t word6 = 0;
    uint8_t sensorCode = 0;
    uint8_t flags = 0;  // bit 0 colour, bits 1-2 extended model
    uint16_t maxRate = 0;
    uint16_t word12 = 0;
    float matrix[9] = {};
    static BoardConfig From(const uint8_t* data);
};

// The setup of command 0x06 and the reply of 0x12, 38 bytes little-endian.
struct BoardSetupBlock {
    uint16_t period = 0;  // 0: the frame clock comes from outside
    uint16_t x = 0, y = 0, width = 0, height = 0;
    uint16_t aeX = 0, aeY = 0, aeWidth = 0, aeHeight = 0;
    uint16_t exposure_us = 0;
    uint8_t aeFlag1 = 0, aeFlag2 = 0;
    uint16_t gain = 0;
    uint16_t prescaler = 0;
    int32_t delay = 0;
    uint32_t length = 0;
    void ToBytes(uint8_t out[kSetupBytes]) const;
    static BoardSetupBlock From(const uint8_t* data);
};

// Width and height of a sensor code; false for a code the board does not define.
bool SensorSize(int sensorCode, int* width, int* height);

class CBoardLibrary {
public:
    static constexpr const char* kLibraryVersion = "4.02";
    static constexpr const char* kSecondVersion = "2.20";

    // messages may be null: nothing is shown.
    CBoardLibrary(IBoardSystem& system, IClock& clock, IMessageSink* messages);
    ~CBoardLibrary();
    CBoardLibrary(const CBoardLibrary&) = delete;
    CBoardLibrary& operator=(const CBoardLibrary&) = delete;

    // driverVersion receives at most 15 characters and a terminator; libraryVersion "4.02".
    int CAMInitialize(bool freeBuffers, bool showErrors, int* boardCount, char driverVersion[16],
                      char libraryVersion[8]);
    static void CAMGetVersion(char text[8]);

    int CAMIdle(int board);
    int CAMReset(int board);
    int CAMSetup(int board, const BoardSetupBlock& setup);
    int CAMSetupWrite(int board, const BoardSetupBlock& setup);
    int CAMPreview(int board, uint16_t depthCode);
    int CAMRecord(int board, uint32_t triggerWord, uint32_t modeWord);
    int CAMStopRecord(int board);
    int CAMStatus(int board, uint8_t out[kStatusBytes]);
    int CAMFreeBuffer(int board, int8_t which);
    int CAMSetupStatus(int board, uint8_t out[kSetupBytes]);
    int CAMTrigger(int board);
    int CAMConfigStatus(int board, uint8_t out[kConfigBytes]);
    int CAMHeadStatus(int board, uint8_t subCode, uint8_t out[kHeadStatusBytes]);
    int CAMHeadConfig(int board, const uint8_t in[kConfigBytes]);
    // *bytes enters as the destination's capacity and leaves as the frame's size (its pixels).
    // The rows land where the layout puts them: packed, or pitch bytes apart, maybe bottom up.
    int CAMDownload(int board, uint8_t capture, uint32_t frame, void* dst, uint32_t* bytes, RowLayout rows = {});
    int CAMReadImage(void* dst, uint32_t* bytes);
    int CAMReadFrames(void* dst, uint32_t* bytes);
    void CAMShowError(int code, int board);
    static QString ErrorText(int code, int board);

    bool initialized() const { return m_initialized; }
    int boardCount() const { return m_boardCount; }

    // Polls of an empty port before the waits sleep between polls, and the sleep.
    static constexpr int kFreePolls = 50;
    static constexpr int64_t kPollSleepNs = 1000000;
    // The reply time-out of a command byte, in seconds.
    static int ReplyTimeout(uint8_t cmd);

private:
    // The driver steps of CAMInitialize: open board 0's device, read the driver's version text
    // (false leaves it empty), read the configuration block and its board count.
    int CAMOpenDevice();
    bool CAMGetDriverInfo(char driverVersion[16]);
    int CAMGetBoardConfig();
    int CAMSendCommand(int index, uint8_t cmd, size_t payload, bool reply);
    bool CAMWaitReply(int seconds);
    int CAMSelectBoard(int index);
    int readStatus(int index, BoardStatus* status);
    int check(int board, bool allowAll) const;
    template <class F>
    int eachBoard(int board, F&& one);
    int validate(int index, const BoardSetupBlock& setup);
    int readFrames(uint8_t* dst, uint32_t* bytes, uint32_t width, RowLayout rows);
    int readImage(uint8_t* dst, uint32_t* bytes, uint32_t width, RowLayout rows);

    IBoardSystem& m_system;
    IClock& m_clock;
    IMessageSink* m_messages;

    bool m_initialized = false;
    bool m_showErrors = false;
    std::unique_ptr<IBoardDevice> m_device;
    IRegisterWindow* m_port = nullptr;
    int m_boardCount = 0;
    int m_current = -1;
    int32_t m_mapping[6] = {-1, -1, -1, -1, -1, -1};
    uint8_t m_config[132] = {};
    uint8_t m_command[8 + kConfigBytes] = {};
    uint8_t m_reply[kMaxReplyBody] = {};
    uint8_t m_framed[2 * (8 + kConfigBytes) + 5] = {};
    // A burst to or from the port: a command's bytes one a word, or the words a reply has queued.
    uint32_t m_words[512] = {};
    ReplyParser m_parser;
};

} // namespace board
