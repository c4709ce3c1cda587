/*
 * Runs frame-grabber boards through a device handle. Initialisation opens device 0, reads its
 * driver text and the board count from the configuration block, and sets the initialised flag.
 * Each command then maps the addressed board's register window if it is not the current one,
 * writes a framed command through the port and polls for a reply, which is parsed into m_reply.
 * Public calls number boards from 1, and 0 means every board through eachBoard; internal indices
 * start at 0. All commands share m_command, m_reply and m_words, so a caller copies out what it
 * needs from a reply before the next send.
 */
#include "camera/veloxa/BoardLibrary.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace board {

namespace {

constexpr int64_t kSecond = 1000000000;

} // namespace

// Nanoseconds on the monotonic steady clock; only differences between two readings mean anything.
int64_t SteadyClock::nowNs() const
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SteadyClock::sleepNs(int64_t ns) { std::this_thread::sleep_for(std::chrono::nanoseconds(ns)); }

// Reads a fixed byte layout: six single bytes, then 16 32-bit words from offset 6 and 16 more from
// offset 70, the maximum at 138 and a 16-bit word at 144.
BoardStatus BoardStatus::From(const uint8_t* d)
{
    BoardStatus s;
    s.status0 = d[0];
    s.status1 = d[1];
    s.state = d[2];
    s.captures = d[3];
    s.headPresent = d[4];
    s.overheated = d[5];
    for (int i = 0; i < 16; ++i) {
        s.frames[i] = Get32(d + 6 + 4 * i);
        s.second[i] = Get32(d + 70 + 4 * i);
    }
    s.maxFrames = Get32(d + 138);
    s.invalid = Get16(d + 144);
    return s;
}

BoardConfig BoardConfig::From(const uint8_t* d)
{
    BoardConfig c;
    c.word0 = Get16(d);
    c.memory = Get32(d + 2);
    c.word6 = Get16(d + 6);
    c.sensorCode = d[8];
    c.flags = d[9];
    c.maxRate = Get16(d + 10);
    c.word12 = Get16(d + 12);
    std::memcpy(c.matrix, d + 16, sizeof c.matrix);
    return c;
}

// Zeroes the whole block first, so bytes 0 and 1, 22 and 23, and everything from 38 on are always
// 0. From reads back the same offsets. The delay is written as the bit pattern of a signed 32-bit
// value.
void BoardSetupBlock::ToBytes(uint8_t out[kSetupBytes]) const
{
    std::memset(out, 0, kSetupBytes);
    Put16(out + 2, period);
    Put16(out + 4, x);
    Put16(out + 6, y);
    Put16(out + 8, width);
    Put16(out + 10, height);
    Put16(out + 12, aeX);
    Put16(out + 14, aeY);
    Put16(out + 16, aeWidth);
    Put16(out + 18, aeHeight);
    Put16(out + 20, exposure_us);
    out[24] = aeFlag1;
    out[25] = aeFlag2;
    Put16(out + 26, gain);
    Put16(out + 28, prescaler);
    Put32(out + 30, uint32_t(delay));
    Put32(out + 34, length);
}

BoardSetupBlock BoardSetupBlock::From(const uint8_t* d)
{
    BoardSetupBlock b;
    b.period = Get16(d + 2);
    b.x = Get16(d + 4);
    b.y = Get16(d + 6);
    b.width = Get16(d + 8);
    b.height = Get16(d + 10);
    b.aeX = Get16(d + 12);
    b.aeY = Get16(d + 14);
    b.aeWidth = Get16(d + 16);
    b.aeHeight = Get16(d + 18);
    b.exposure_us = Get16(d + 20);
    b.aeFlag1 = d[24];
    b.aeFlag2 = d[25];
    b.gain = Get16(d + 26);
    b.prescaler = Get16(d + 28);
    b.delay = int32_t(Get32(d + 30));
    b.length = Get32(d + 34);
    return b;
}

// Codes 0 to 5 index the table; code 2, for example, gives 512 x 512. Any other code leaves both
// outputs as they were and returns false, and validate relies on that to keep its 1280 x 1024
// default.
bool SensorSize(int sensorCode, int* width, int* height)
{
    static const int sizes[6][2] = {{1280, 1024}, {1024, 1024}, {512, 512}, {256, 256}, {128, 128}, {128, 64}};
    if (sensorCode < 0 || sensorCode > 5)
        return false;
    *width = sizes[sensorCode][0];
    *height = sizes[sensorCode][1];
    return true;
}

// Keeps references to the system and the clock, so both have to outlive the library; the message
// sink may be null.
CBoardLibrary::CBoardLibrary(IBoardSystem& system, IClock& clock, IMessageSink* messages)
    : m_system(system), m_clock(clock), m_messages(messages)
{
}

CBoardLibrary::~CBoardLibrary() = default;

void CBoardLibrary::CAMGetVersion(char text[8]) { std::strcpy(text, kSecondVersion); }

// Returns the number of seconds CAMWaitReply allows for each command's reply. On top of its 5
// seconds, reset (0x02) also gets a 2-second sleep in CAMSendCommand before polling starts.
int CBoardLibrary::ReplyTimeout(uint8_t cmd)
{
    switch (cmd) {
    case 0x02: return 5;
    case 0x64: case 0x69: return 35;
    case 0x65: return 15;
    case 0x66: case 0x67: return 5;
    default: return 1;
    }
}

// The order matters: state is cleared, device 0 is opened, the driver text is read, and then the
// configuration is read. The initialised flag is set only once the configuration succeeds, and
// check needs that flag. When freeBuffers is set, a failed clear on any board turns the result
// into ClearFailed, but the board count and the initialised flag stay set.
int CBoardLibrary::CAMInitialize(bool freeBuffers, bool showErrors, int* boardCount, char driverVersion[16],
                                 char libraryVersion[8])
{
    m_current = -1;
    m_port = nullptr;
    std::memset(driverVersion, 0, 16);
    m_showErrors = showErrors;
    std::memset(m_config, 0xFF, sizeof m_config);
    std::strcpy(libraryVersion, kLibraryVersion);
    int result = CAMOpenDevice();
    if (result == code::Ok) {
        CAMGetDriverInfo(driverVersion);  // a failure leaves the version empty
        result = CAMGetBoardConfig();
    }
    if (result == code::Ok) {
        *boardCount = m_boardCount;
        m_initialized = true;
        if (freeBuffers)
            for (int b = 1; b <= m_boardCount; ++b)
                if (CAMFreeBuffer(b, 0) != code::Ok)
                    result = code::ClearFailed;
    }
    CAMShowError(result, 0);
    return result;
}

int CBoardLibrary::CAMOpenDevice()
{
    // Device 0 is the first handle, used for the driver text and the configuration; CAMSelectBoard
    // replaces it later.
    m_device = m_system.open(DeviceName(0));
    return m_device ? code::Ok : code::DeviceDriver;
}

bool CBoardLibrary::CAMGetDriverInfo(char driverVersion[16])
{
    char info[ctl::kDriverInfoBytes] = {};
    size_t got = 0;
    if (!m_device->control(ctl::DriverInfo, nullptr, 0, info, sizeof info, &got))
        return false;
    // The version text is cut to what the caller's 16 bytes hold.
    for (int i = 0; i < 15 && info[i]; ++i)
        driverVersion[i] = info[i];
    return true;
}

// The count is the first 32-bit word of the block. A count above 16 is taken as 16, and 0 counts
// as no board found.
int CBoardLibrary::CAMGetBoardConfig()
{
    size_t got = 0;
    if (!m_device->control(ctl::BoardConfig, nullptr, 0, m_config, sizeof m_config, &got))
        return code::BoardNotFound;
    const uint32_t count = Get32(m_config);
    m_boardCount = count > 16 ? 16 : int(count);
    return m_boardCount == 0 ? code::BoardNotFound : code::Ok;
}

// Valid board numbers run from 1 to the board count, plus 0 only when allowAll is set. For
// example, with two boards, 3 and -1 give BoardNotFound, and 0 also does unless every board is
// allowed.
int CBoardLibrary::check(int board, bool allowAll) const
{
    if (!m_initialized)
        return code::NotInitialized;
    if (board < 0 || board > m_boardCount || (board == 0 && !allowAll))
        return code::BoardNotFound;
    return code::Ok;
}

// one receives a 0-based index, while each error is shown with the 1-based board number.
template <class F>
int CBoardLibrary::eachBoard(int board, F&& one)
{
    if (int c = check(board, true); c != code::Ok) {
        CAMShowError(c, board);
        return c;
    }
    if (board != 0) {
        const int c = one(board - 1);
        CAMShowError(c, board);
        return c;
    }
    // Every board; the first failure is the answer, so a later success cannot hide it.
    int first = code::Ok;
    // Every board still gets the command after an earlier one failed.
    for (int i = 0; i < m_boardCount; ++i) {
        const int c = one(i);
        CAMShowError(c, i + 1);
        if (first == code::Ok)
            first = c;
    }
    return first;
}

// Releases the current mapping by sending back the six saved mapping words, then opens the chosen
// board's device and maps its window. m_port is cleared before the switch, so a switch that fails
// never leaves a window to the previous board. A failed mapping sets the words to -1.
int CBoardLibrary::CAMSelectBoard(int index)
{
    if (m_device) {
        uint8_t request[ctl::kMapBytes] = {};
        // Thirteen words of mapping state: the six the map answered, the rest 0.
        for (int i = 0; i < 6; ++i)
            Put32(request + 24 + 4 * i, uint32_t(m_mapping[i]));
        size_t got = 0;
        if (!m_device->control(ctl::ReleaseBoard, request, sizeof request, nullptr, 0, &got))
            return code::ReleaseFailed;
    }
    m_port = nullptr;
    std::unique_ptr<IBoardDevice> next = m_system.open(DeviceName(index));
    if (!next)
        return code::OpenFailed;
    m_device = std::move(next);
    uint8_t request[ctl::kMapBytes] = {}, answer[ctl::kMapBytes] = {};
    size_t got = 0;
    if (!m_device->control(ctl::MapBoard, request, sizeof request, answer, sizeof answer, &got) ||
        got < ctl::kMapWordsOffset + 24) {
        for (int32_t& w : m_mapping)
            w = -1;
        return code::MapFailed;
    }
    for (int i = 0; i < 6; ++i)
        m_mapping[i] = int32_t(Get32(answer + ctl::kMapWordsOffset + 4 * i));
    // The third mapping word is what the system turns into the register window.
    m_port = m_system.window(uint32_t(m_mapping[2]));
    if (!m_port) {
        for (int32_t& w : m_mapping)
            w = -1;
        return code::MapFailed;
    }
    return code::Ok;
}

// Switches boards only when the index differs from m_current. A failed switch sets m_current to
// -1, so the next call tries the switch again. The header is bytes 0 to 7: the command in byte 2,
// the reply flag in byte 3 and the rest 0. Callers put the payload from byte 8 on before calling.
int CBoardLibrary::CAMSendCommand(int index, uint8_t cmd, size_t payload, bool reply)
{
    if (index != m_current) {
        if (index < 0 || index >= m_boardCount || CAMSelectBoard(index) != code::Ok) {
            m_current = -1;
            return code::BoardNotFound;
        }
        m_current = index;
    }
    m_command[0] = m_command[1] = 0;
    m_command[2] = cmd;
    m_command[3] = reply ? 1 : 0;
    std::memset(m_command + 4, 0, 4);
    const size_t n = FrameBody(m_command, 8 + payload, m_framed);
    for (size_t i = 0; i < n; ++i)
        m_words[i] = m_framed[i];
    m_port->write32(0, 0);
    m_port->writeWords(8, m_words, n);
    // Clearing the echo means a reply left over from an earlier command cannot pass the echo check
    // below.
    m_reply[kReplyEcho] = 0;
    if (!reply)
        return code::Ok;
    if (cmd == 0x02)
        m_clock.sleepNs(2 * kSecond);
    if (!CAMWaitReply(ReplyTimeout(cmd)))
        return code::LostCommunication;
    // Busy is tested before the echo, so a busy answer is reported as Busy whatever it echoed.
    if (m_reply[kReplyAck] == kAckBusy)
        return code::Busy;
    if (m_reply[kReplyEcho] != cmd || m_reply[kReplyAck] != kAckAccepted)
        return code::CommandError;
    return code::Ok;
}

// A trace with seconds = 1. The first poll finds nothing and sets deadline = now + 1 s without
// sleeping. After that, words that can be read but do not end the reply are taken until deadline +
// 1 s. Words counted but not yet readable also get until deadline + 1 s, and an empty queue gives
// up at the deadline itself. Once kFreePolls idle polls have passed, each further idle poll sleeps
// kPollSleepNs.
bool CBoardLibrary::CAMWaitReply(int seconds)
{
    // The deadline starts at the first poll that does not end the reply: one already queued whole,
    // the usual case, costs no look at the clock.
    int64_t deadline = 0;
    bool timing = false;
    m_parser.Reset();
    bool ok = false;
    int idlePolls = 0;
    for (;;) {
        // The clock is read before the port: a reply that came while this thread was off the core
        // past the deadline is taken by the poll after it, not given up for lost.
        const int64_t now = timing ? m_clock.nowNs() : 0;
        const uint32_t status = m_port->read32(0);
        // Bits 16 to 24 count the queued words (up to 511), and bit 0 says they can be read.
        const bool queued = (status & 0x01FF0000u) != 0;
        const bool ready = queued && (status & 1u);
        if (ready) {
            // The queued words in one burst; a board still sending stops it early.
            const size_t want = std::min<size_t>((status >> 16) & 0x1FF, std::size(m_words));
            const size_t got = m_port->readWords(8, m_words, want);
            const ReplyParser::Step step = m_parser.FeedWords(m_words, got);
            if (step != ReplyParser::Step::More) {
                ok = step == ReplyParser::Step::Done;
                break;
            }
        }
        if (!timing) {
            timing = true;
            deadline = m_clock.nowNs() + seconds * kSecond;
            continue;
        }
        if (ready) {
            if (now > deadline + kSecond)
                break;
            continue;
        }
        // Words still on their way get one more second.
        if (now > deadline + (queued ? kSecond : 0))
            break;
        // A prompt reply is caught by the first polls; a slow one is waited for off the core.
        if (++idlePolls > kFreePolls)
            m_clock.sleepNs(kPollSleepNs);
    }
    // Past the body the reply reads as zeros; a lost one reads as zeros throughout.
    const size_t size = ok ? m_parser.size() : 0;
    std::memcpy(m_reply, m_parser.body(), size);
    std::memset(m_reply + size, 0, sizeof m_reply - size);
    return ok;
}

// Sends the status command with a 16-bit argument of 0. The block is parsed even when the command
// failed, so callers look at the returned code before trusting it.
int CBoardLibrary::readStatus(int index, BoardStatus* status)
{
    Put16(m_command + 8, 0);
    const int c = CAMSendCommand(index, 0x0E, 2, true);
    *status = BoardStatus::From(m_reply + kReplyData);
    return c;
}

// Sends idle (0x01), then reads the status. A board still reporting a state other than 0 gives
// NotIdle.
int CBoardLibrary::CAMIdle(int board)
{
    return eachBoard(board, [this](int i) {
        int c = CAMSendCommand(i, 0x01, 0, true);
        BoardStatus st;
        if (c == code::Ok && (c = readStatus(i, &st)) == code::Ok && st.state != 0)
            c = code::NotIdle;
        return c;
    });
}

// Sends reset (0x02) and runs the same status check as idle; the reset's own 2-second pause and
// 5-second timeout come from CAMSendCommand.
int CBoardLibrary::CAMReset(int board)
{
    return eachBoard(board, [this](int i) {
        int c = CAMSendCommand(i, 0x02, 0, true);
        BoardStatus st;
        if (c == code::Ok && (c = readStatus(i, &st)) == code::Ok && st.state != 0)
            c = code::NotIdle;
        return c;
    });
}

// Reads the configuration with 0x14 to get the sensor size; any failure of that command is
// reported as CommandError. The width must be at least 128 and a multiple of 16, x must be a
// multiple of 16, and the height must be at least 4. Example for a 512 x 512 sensor: x = 384 with
// width 128 ends at 512 and passes, while x = 392 fails because 392 % 16 = 8. The auto-exposure
// window is checked only when either flag is set, and must lie inside both the image window and
// the sensor.
int CBoardLibrary::validate(int index, const BoardSetupBlock& s)
{
    if (CAMSendCommand(index, 0x14, 0, true) != code::Ok)
        return code::CommandError;
    const BoardConfig config = BoardConfig::From(m_reply + kReplyData);
    int sw = 1280, sh = 1024;
    SensorSize(config.sensorCode, &sw, &sh);
    if (s.width < 128 || s.height < 4 || s.x + s.width > sw || s.y + s.height > sh || s.x % 16 || s.width % 16)
        return code::InvalidImageSize;
    if (s.aeFlag1 || s.aeFlag2) {
        if (s.aeX < s.x || s.aeY < s.y || s.aeX + s.aeWidth > s.x + s.width || s.aeY + s.aeHeight > s.y + s.height ||
            s.aeX + s.aeWidth > sw || s.aeY + s.aeHeight > sh)
            return code::InvalidAutoExposure;
    }
    return code::Ok;
}

// Only validates; the setup is written to the board in CAMSetup.
int CBoardLibrary::CAMSetupWrite(int board, const BoardSetupBlock& setup)
{
    if (int c = check(board, false); c != code::Ok)
        return c;
    return validate(board - 1, setup);
}

// Checks made before any board is touched. Delay -5 with length 4 fails as InvalidDelay, because 5
// > 4. Delay -5 with length 6 leaves 1 frame, below 2, so it fails as InvalidDelayDuration. A
// delay of 0 needs a length of at least 2, and a positive delay needs at least 1. A gain above 3
// is refused.
int CBoardLibrary::CAMSetup(int board, const BoardSetupBlock& s)
{
    int c = code::Ok;
    const int64_t length = s.length;
    if (!m_initialized)
        c = code::NotInitialized;
    else if (s.delay < 0 && -int64_t(s.delay) > length)
        c = code::InvalidDelay;
    else if (s.gain > 3)
        c = code::InvalidGain;
    else if ((s.delay == 0 && length < 2) || (s.delay > 0 && length < 1) || (s.delay < 0 && length + s.delay < 2))
        c = code::InvalidDelayDuration;
    if (c != code::Ok) {
        CAMShowError(c, board);
        return c;
    }
    return eachBoard(board, [&](int i) {
        const int v = CAMSetupWrite(i + 1, s);
        if (v != code::Ok)
            return v;
        // The setup bytes go into the payload only after validation, whose configuration command
        // goes through the same m_command buffer.
        s.ToBytes(m_command + 8);
        return CAMSendCommand(i, 0x06, kSetupBytes, true);
    });
}

// Reads the status first, so a board without a sensor head gets NoHead instead of the command; the
// depth code is sent as the 16-bit argument of 0x08.
int CBoardLibrary::CAMPreview(int board, uint16_t depthCode)
{
    return eachBoard(board, [&](int i) {
        BoardStatus st;
        if (int c = readStatus(i, &st); c != code::Ok)
            return c;
        if (!st.headPresent)
            return code::NoHead;
        Put16(m_command + 8, depthCode);
        return CAMSendCommand(i, 0x08, 2, true);
    });
}

// Trigger rules checked once for all boards. If bit 8 is set with mode 1, the top byte must be 3:
// 0x03000100 passes and 0x01000100 gives InvalidBroc. If bit 20 is set, bits 16 to 18 must hold 1
// or 2. For each board, a head must be present and fewer than 16 captures recorded.
int CBoardLibrary::CAMRecord(int board, uint32_t trigger, uint32_t mode)
{
    int c = code::Ok;
    if ((trigger & 0x100) && mode == 1 && (trigger >> 24) != 3)
        c = code::InvalidBroc;
    else if ((trigger & 0x100000) && ((trigger >> 16) & 7) != 1 && ((trigger >> 16) & 7) != 2)
        c = code::InvalidTrigger;
    if (c != code::Ok) {
        CAMShowError(c, board);
        return c;
    }
    return eachBoard(board, [&](int i) {
        BoardStatus st;
        if (int r = readStatus(i, &st); r != code::Ok)
            return r;
        if (!st.headPresent)
            return code::NoHead;
        if (st.captures >= 16)
            return code::MaxCaptures;
        Put32(m_command + 8, trigger);
        Put32(m_command + 12, mode);
        return CAMSendCommand(i, 0x0A, 8, true);
    });
}

// Needs a state of at least 3, then sends 0x17 and reads the status again so that a board that did
// not return to state 0 is reported as NotIdle.
int CBoardLibrary::CAMStopRecord(int board)
{
    return eachBoard(board, [this](int i) {
        BoardStatus st;
        if (int c = readStatus(i, &st); c != code::Ok)
            return c;
        if (st.state < 3)
            return code::NoRecord;
        if (int c = CAMSendCommand(i, 0x17, 0, true); c != code::Ok)
            return c;
        if (int c = readStatus(i, &st); c != code::Ok)
            return c;
        return st.state != 0 ? code::NotIdle : code::Ok;
    });
}

int CBoardLibrary::CAMFreeBuffer(int board, int8_t which)
{
    return eachBoard(board, [&](int i) {
        BoardStatus st;
        if (int c = readStatus(i, &st); c != code::Ok)
            return c;
        if (st.captures == 0)
            return code::NoCapture;
        // The signed selector is widened with its sign, so -1 is sent as 0xFFFF.
        Put16(m_command + 8, uint16_t(int16_t(which)));
        return CAMSendCommand(i, 0x10, 2, true);
    });
}

int CBoardLibrary::CAMTrigger(int board)
{
    return eachBoard(board, [this](int i) { return CAMSendCommand(i, 0x13, 0, true); });
}

// Unlike readStatus, sends an argument of 1 and hands back the raw bytes instead of a parsed
// block.
int CBoardLibrary::CAMStatus(int board, uint8_t out[kStatusBytes])
{
    int c = check(board, false);
    if (c == code::Ok) {
        Put16(m_command + 8, 1);
        c = CAMSendCommand(board - 1, 0x0E, 2, true);
        std::memcpy(out, m_reply + kReplyData, kStatusBytes);
    }
    CAMShowError(c, board);
    return c;
}

int CBoardLibrary::CAMSetupStatus(int board, uint8_t out[kSetupBytes])
{
    int c = check(board, false);
    if (c == code::Ok) {
        c = CAMSendCommand(board - 1, 0x12, 0, true);
        std::memcpy(out, m_reply + kReplyData, kSetupBytes);
    }
    CAMShowError(c, board);
    return c;
}

int CBoardLibrary::CAMConfigStatus(int board, uint8_t out[kConfigBytes])
{
    int c = check(board, false);
    if (c == code::Ok) {
        c = CAMSendCommand(board - 1, 0x14, 0, true);
        std::memcpy(out, m_reply + kReplyData, kConfigBytes);
    }
    CAMShowError(c, board);
    return c;
}

int CBoardLibrary::CAMHeadStatus(int board, uint8_t subCode, uint8_t out[kHeadStatusBytes])
{
    int c = check(board, false);
    if (c == code::Ok) {
        m_command[8] = subCode;
        m_command[9] = 0;
        c = CAMSendCommand(board - 1, 0x16, 2, true);
        std::memcpy(out, m_reply + kReplyData, kHeadStatusBytes);
    }
    CAMShowError(c, board);
    return c;
}

int CBoardLibrary::CAMHeadConfig(int board, const uint8_t in[kConfigBytes])
{
    int c = check(board, false);
    if (c == code::Ok) {
        std::memcpy(m_command + 8, in, kConfigBytes);
        c = CAMSendCommand(board - 1, 0x1F, kConfigBytes, true);
    }
    CAMShowError(c, board);
    return c;
}

// Checks made before any byte is read. A nonzero frame needs a capture no higher than the board's
// capture count, and a frame no higher than that capture's frame count. Frame 0 with a nonzero
// capture needs either a capture or a state of at least 3, and then asks for the size with 0xFFFF
// in place of the capture. Capture 0 with frame 0 skips the status read. The 0x0C request expects
// no reply, and the picture is read by readFrames.
int CBoardLibrary::CAMDownload(int board, uint8_t capture, uint32_t frame, void* dst, uint32_t* bytes, RowLayout rows)
{
    int c = check(board, false);
    const int i = board - 1;
    BoardStatus st;
    uint16_t geometryOf = capture;
    if (c == code::Ok && frame != 0 && capture == 0)
        c = code::NoCapture;
    if (c == code::Ok && capture != 0)
        c = readStatus(i, &st);
    if (c == code::Ok && capture != 0) {
        if (frame != 0) {
            if (capture > st.captures)
                c = code::NoCapture;
            else if (frame > st.frames[capture - 1])
                c = code::InvalidFrame;
        } else if (st.captures == 0 && st.state < 3) {
            c = code::NoCapture;
        } else {
            geometryOf = 0xFFFF;
        }
    }
    if (c == code::Ok) {
        Put16(m_command + 8, geometryOf);
        c = CAMSendCommand(i, 0x0D, 2, true);
    }
    if (c == code::Ok) {
        // Width and height at data offsets 8 and 10.
        const uint32_t width = Get16(m_reply + kReplyData + 8), height = Get16(m_reply + kReplyData + 10);
        // One byte per pixel: the row span below counts width bytes per row.
        const uint32_t size = width * height;
        if (rows.pitch == 0)
            rows.pitch = width;
        // The destination's capacity always bounds the read; an unknown capacity reads nothing.
        const uint64_t span = size == 0 ? 0 : uint64_t(rows.pitch) * (height - 1) + width;
        if (!dst || *bytes < span || size == 0 || rows.pitch < width) {
            c = code::InvalidBufferSize;
        } else {
            *bytes = size;
            Put16(m_command + 8, capture);
            Put32(m_command + 10, frame);
            c = CAMSendCommand(i, 0x0C, 6, false);
            if (c == code::Ok)
                c = readFrames(static_cast<uint8_t*>(dst), bytes, width, rows);
        }
    }
    CAMShowError(c, board);
    return c;
}

int CBoardLibrary::CAMReadFrames(void* dst, uint32_t* bytes)
{
    // Passes the byte count as the width with no row layout, so readImage does one plain read.
    return readFrames(static_cast<uint8_t*>(dst), bytes, *bytes, {});
}

int CBoardLibrary::CAMReadImage(void* dst, uint32_t* bytes)
{
    return readImage(static_cast<uint8_t*>(dst), bytes, *bytes, {});
}

// Bit 1 of the status word marks a picture ready to read. Otherwise it polls for up to one second,
// sleeping between polls after kFreePolls of them.
int CBoardLibrary::readFrames(uint8_t* dst, uint32_t* bytes, uint32_t width, RowLayout rows)
{
    if (!m_port)
        return code::DriverNotOpen;
    // As for replies: the clock before the port, so a picture ready by the last look is taken; a
    // picture ready at the first look costs no clock.
    if (m_port->read32(0) & 2u)
        return readImage(dst, bytes, width, rows);
    const int64_t deadline = m_clock.nowNs() + kSecond;
    for (int polls = 0;; ++polls) {
        const bool late = m_clock.nowNs() > deadline;
        if (m_port->read32(0) & 2u)
            break;
        if (late)
            return code::LostCommunication;
        if (polls > kFreePolls)
            m_clock.sleepNs(kPollSleepNs);
    }
    return readImage(dst, bytes, width, rows);
}

// The request counts 4096-byte pages, rounded up: 65536 bytes is 16 pages, and 65537 is 17. A
// plain read is used when there is no layout, or when the rows are packed and not reversed.
// Otherwise the height is bytes / width, and a reversed layout starts at the last row and steps
// back by the pitch, so the picture lands bottom-up.
int CBoardLibrary::readImage(uint8_t* dst, uint32_t* bytes, uint32_t width, RowLayout rows)
{
    if (!m_device)
        return code::DriverNotOpen;
    uint8_t pages[4];
    Put32(pages, (*bytes + 4095) / 4096);
    size_t got = 0;
    if (!m_device->control(ctl::ImageRequest, pages, sizeof pages, nullptr, 0, &got))
        return code::ImageRequestFailed;
    bool read = false;
    if (rows.pitch == 0 || (rows.pitch == width && !rows.reversed) || width == 0) {
        read = m_device->read(dst, *bytes, &got);
    } else {
        const size_t height = *bytes / width;
        const ptrdiff_t pitch = ptrdiff_t(rows.pitch);
        read = m_device->readRows(rows.reversed ? dst + pitch * ptrdiff_t(height - 1) : dst, width, height,
                                  rows.reversed ? -pitch : pitch, &got);
    }
    if (!read || got != *bytes) {
        // A short read is as much a failure as a refused one: the frame is incomplete.
        if (m_messages)
            m_messages->show(QStringLiteral("CAMReadImage ReadFile failure %1")
                                 .arg(read ? QStringLiteral("%1 of %2 bytes read").arg(got).arg(*bytes)
                                           : QStringLiteral("the device refused the read")));
        return code::ImageReadFailed;
    }
    return code::Ok;
}

// Codes with a text give "Error [c] Board [b]... text"; any other code gives the I/O error form
// with both numbers.
QString CBoardLibrary::ErrorText(int c, int board)
{
    const char* text = nullptr;
    switch (c) {
    case 1: text = "API Not Initialized"; break;
    case 2: text = "Board Not Found"; break;
    case 3: text = "Board Command Error"; break;
    case 4: text = "Camera not Idle"; break;
    case 5: text = "Lost Communication With PCI Board"; break;
    case 6: text = "Could Not Clear Image Memory"; break;
    case 7: text = "Device Driver"; break;
    case 8: text = "Sensor Head Not Found"; break;
    case 9: text = "Pci Board Busy"; break;
    case 10: text = "Invalid Command"; break;
    case 100: text = "Invalid Image Size"; break;
    case 101: text = "Invalid Auto Exposure Image Size"; break;
    case 104: text = "Invalid Gain Setting"; break;
    case 106: text = "Invalid Delay Setting"; break;
    case 108: text = "Invalid Frame Number"; break;
    case 109: text = "No Capture Done"; break;
    case 110: text = "Not In Capture Mode"; break;
    case 111: text = "Maximum number of Captures Done"; break;
    case 112: text = "Invalid Download Buffer Size"; break;
    case 113: text = "Invalid Trigger Type"; break;
    case 114: text = "No Record in Progress"; break;
    case 115: text = "Invalid Delay/Duration Setup"; break;
    case 116: text = "Invalid BROC Setup"; break;
    case 1000: text = "Invalid DAC"; break;
    case 1001: text = "Invalid DAC Preset"; break;
    case 1002: text = "Could Not Erase Flash Memory"; break;
    case 1003: text = "Flash Memory Error"; break;
    default: break;
    }
    if (!text)
        return QStringLiteral("I/O Error Type[%1] Board [%2]").arg(c).arg(board);
    return QStringLiteral("Error [%1] Board [%2]... %3").arg(c).arg(board).arg(QLatin1String(text));
}

void CBoardLibrary::CAMShowError(int c, int board)
{
    // Shows nothing for Ok, when showErrors was not set at initialisation, or when there is no
    // message sink.
    if (c != code::Ok && m_showErrors && m_messages)
        m_messages->show(ErrorText(c, board));
}

} // namespace board
