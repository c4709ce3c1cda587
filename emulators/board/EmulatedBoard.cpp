/*
 * Emulates a camera board in front of one CameraHead, speaking a byte-framed command protocol over
 * two registers. A write to offset 0 starts a command. Bytes written to offset 8 feed a parser,
 * whose checked frames run handleFrame and queue a framed reply. The host reads that reply a word
 * at a time from offset 8 while polling status at offset 0. A transfer command picks a picture
 * that ReadImage or ReadImageRows later makes straight into the host's buffer, and BoardFaults
 * switches bend replies and reads. EmulatedBoardDevice is the driver handle that
 * EmulatedBoardSystem::open hands out; it answers control codes and forwards reads to its board.
 */
#include "emulators/board/EmulatedBoard.h"

#include "platform/io/BoardProtocol.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace emu {

namespace {

// The board's timing clock in Hz. A rate is kBoardClock / period / prescaler, so 1000 fps with
// prescaler 40 is period 600.
constexpr int64_t kBoardClock = 24000000;

// Upper-case hex, zero-padded to at least digits places, for log and error text: hex(0x0C) gives
// "0C".
std::string hex(uint32_t v, int digits = 2)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, v);
    return text;
}

// Payload bytes each command carries; -1 for a byte the board does not know.
int payloadBytes(uint8_t cmd)
{
    // handleFrame rejects a frame whose payload is not exactly this length. The largest payload,
    // 52, sets the parser's body cap of 8 + 52.
    switch (cmd) {
    case 0x01: case 0x02: case 0x12: case 0x13: case 0x14: case 0x17: return 0;
    case 0x06: return 38;
    case 0x08: case 0x0D: case 0x0E: case 0x10: case 0x16: return 2;
    case 0x0A: return 8;
    case 0x0C: return 6;
    case 0x1F: return 52;
    default: return -1;
    }
}

// A size not in the table gives code 0, the same as the first entry.
int sensorCode(int width, int height)
{
    static const int sizes[6][2] = {{1280, 1024}, {1024, 1024}, {512, 512}, {256, 256}, {128, 128}, {128, 64}};
    for (int i = 0; i < 6; ++i)
        if (sizes[i][0] == width && sizes[i][1] == height)
            return i;
    return 0;
}

} // namespace

EmulatedBoard::EmulatedBoard(int index, std::shared_ptr<CameraHead> head) : m_index(index), m_head(std::move(head))
{
    // The rate is clamped to at least 1 so the division is never by zero. With prescaler 40, a 500
    // fps head starts at period 24000000 / 500 / 40 = 1200.
    const int rate = std::max(1, m_head->Setup().rate);
    m_prescaler = 40;
    m_period = uint16_t(kBoardClock / rate / 40);
}

BoardFaults EmulatedBoard::Faults() const
{
    std::lock_guard lock(m_lock);
    return m_faults;
}

void EmulatedBoard::SetFaults(const BoardFaults& faults)
{
    std::lock_guard lock(m_lock);
    m_faults = faults;
}

// Stops the clock through the head's own fault switch, not the board's, so every user of the head
// sees it.
void EmulatedBoard::SetClockStopped(bool stopped)
{
    HeadFaults f = m_head->Faults();
    f.clockStopped = stopped;
    m_head->SetFaults(f);
}

// Each log accessor returns a copy taken under the lock, so a test can read it while the board
// runs.
std::vector<std::vector<uint8_t>> EmulatedBoard::Frames() const
{
    std::lock_guard lock(m_lock);
    return m_frames;
}

std::vector<std::string> EmulatedBoard::Commands() const
{
    std::lock_guard lock(m_lock);
    return m_commands;
}

std::vector<std::string> EmulatedBoard::ProtocolErrors() const
{
    std::lock_guard lock(m_lock);
    return m_errors;
}

void EmulatedBoard::ClearLogs()
{
    std::lock_guard lock(m_lock);
    m_frames.clear();
    m_commands.clear();
    m_errors.clear();
}

// Every caller here already holds m_lock.
void EmulatedBoard::error(const std::string& text)
{
    // Bounded: a flood of noise must not grow without end.
    if (m_errors.size() < 1000)
        m_errors.push_back(text);
}

uint32_t EmulatedBoard::read32(uint32_t offset)
{
    std::lock_guard lock(m_lock);
    // Offset 0 is the status register. Value 2 says a picture is ready, bit 0 says a reply word
    // can be read, and bits 16 and up hold the queued word count, capped at 0x1FF.
    if (offset == 0) {
        // A live picture waiting for its frame is tried again on each status poll, so it turns
        // ready on the first poll after the head makes one.
        if (m_livePending && prepareImage(m_pendingCapture, 0)) {
            m_livePending = false;
            m_imageReady = true;
        }
        uint32_t status = m_imageReady ? 2u : 0u;
        if (!m_rx.empty()) {
            const uint32_t queued = uint32_t(std::min<size_t>(m_rx.size(), 0x1FF)) << 16;
            // Each poll while words are held back uses up one held poll; bit 0 shows only after
            // they run out.
            if (m_holdPolls > 0) {
                --m_holdPolls;
                // A reply under way shows its queue but no word yet; a slow one shows nothing.
                return status | (m_trickling ? queued : 0u);
            }
            status |= 1u | queued;
        }
        return status;
    }
    // Offset 8 is the data register. A read with nothing available returns 0 and logs an error.
    if (offset == 8) {
        uint32_t word = 0;
        if (!popWord(&word))
            error("data read with an empty queue");
        return word;
    }
    error("read of register " + hex(offset));
    return 0;
}

// Refuses while polls are held. After each word taken with more left, the next is held for
// tricklePolls polls; with tricklePolls 0 nothing is held.
bool EmulatedBoard::popWord(uint32_t* word)
{
    if (m_rx.empty() || m_holdPolls > 0)
        return false;
    *word = m_rx.front();
    m_rx.pop_front();
    if (!m_rx.empty()) {
        m_holdPolls = m_faults.tricklePolls;
        m_trickling = true;
    }
    return true;
}

size_t EmulatedBoard::readWords(uint32_t offset, uint32_t* dst, size_t n)
{
    std::lock_guard lock(m_lock);
    if (offset != 8) {
        error("burst read of register " + hex(offset));
        return 0;
    }
    size_t k = 0;
    // With no fault active, the fast path copies min(n, queued) words at once. Otherwise words
    // come one by one through popWord and stop at the first held one, so a slow reply gives none
    // and a trickling one gives one word.
    if (m_holdPolls == 0 && m_faults.tricklePolls == 0) {
        // Nothing holds words back: the burst takes what is queued at once.
        k = std::min(n, m_rx.size());
        m_rx.take(dst, k);
        if (!m_rx.empty())
            m_trickling = true;
    } else {
        while (k < n && popWord(dst + k))
            ++k;
    }
    if (k == 0 && n != 0)
        error("data read with an empty queue");
    return k;
}

void EmulatedBoard::write32(uint32_t offset, uint32_t value)
{
    std::lock_guard lock(m_lock);
    writeLocked(offset, value);
}

void EmulatedBoard::writeWords(uint32_t offset, const uint32_t* src, size_t n)
{
    std::lock_guard lock(m_lock);
    // Burst writes to any register but the data register act as that many single writes.
    if (offset != 8) {
        for (size_t i = 0; i < n; ++i)
            writeLocked(offset, src[i]);
        return;
    }
    // A command's bytes, one a word, straight to the parser.
    for (size_t i = 0; i < n; ++i) {
        if (src[i] > 0xFF)
            error("data write " + hex(src[i], 8) + " wider than a byte");
        feed(uint8_t(src[i]));
    }
}

void EmulatedBoard::writeLocked(uint32_t offset, uint32_t value)
{
    if (offset == 0) {
        // A command starts: what the host has not read is dropped and the parser starts afresh.
        if (value != 0)
            error("status write " + hex(value, 8));
        // A non-zero value or a frame still being parsed is only logged; the reset below happens
        // anyway.
        if (m_txState != 0)
            error("frame cut off by a new command");
        m_rx.clear();
        m_holdPolls = 0;
        // A live picture still waiting for its frame is forgotten too, so a new command cancels
        // that transfer.
        m_livePending = false;
        m_txState = 0;
        m_txRaw.clear();
        return;
    }
    if (offset != 8) {
        error("write of register " + hex(offset));
        return;
    }
    // Bits above the low byte are logged and dropped; the low byte still reaches the parser.
    if (value > 0xFF)
        error("data write " + hex(value, 8) + " wider than a byte");
    feed(uint8_t(value));
}

void EmulatedBoard::feed(uint8_t b)
{
    // The frame as written is kept only for the log.
    if (m_logging)
        m_txRaw.push_back(b);
    // State 0 waits for DLE, 1 for STX, 2 collects the body, 3 follows a DLE inside the body, and
    // any other value takes the checksum byte. Each framing error logs and goes back to state 0,
    // dropping the frame.
    switch (m_txState) {
    case 0:
        if (b == board::kDle)
            m_txState = 1;
        else
            error("byte " + hex(b) + " before DLE STX");
        return;
    case 1:
        if (b == board::kStx) {
            m_txBody.clear();
            m_txState = 2;
        } else {
            error("DLE followed by " + hex(b) + " instead of STX");
            m_txState = 0;
        }
        return;
    // The body is capped at 60 bytes, the 8-byte header plus the longest payload; a longer frame
    // is dropped.
    case 2:
        if (b == board::kDle)
            m_txState = 3;
        else if (m_txBody.size() < 8 + 52)
            m_txBody.push_back(b);
        else {
            error("frame body too long");
            m_txState = 0;
        }
        return;
    case 3:
        // DLE DLE inside the body stands for one DLE byte, and DLE ETX ends the body.
        if (b == board::kDle) {
            m_txBody.push_back(b);
            m_txState = 2;
        } else if (b == board::kEtx) {
            m_txState = 4;
        } else {
            error("DLE followed by " + hex(b) + " inside the body");
            m_txState = 0;
        }
        return;
    default:
        // The checksum is the byte sum of the unstuffed body modulo 256: body bytes 0x10 and 0xF5
        // sum to 0x05. The raw frame is logged even when the checksum fails.
        m_txState = 0;
        uint8_t sum = 0;
        for (uint8_t v : m_txBody)
            sum = uint8_t(sum + v);
        if (m_logging && m_frames.size() < kLogLimit)
            m_frames.push_back(m_txRaw);
        m_txRaw.clear();
        if (sum != b) {
            error("checksum " + hex(b) + ", body sums to " + hex(sum));
            return;
        }
        handleFrame();
    }
}

// With onlyCommand below 0 the reply faults apply to every command; otherwise they apply only to
// that one.
bool EmulatedBoard::replyFault(uint8_t cmd) const
{
    return m_faults.onlyCommand < 0 || m_faults.onlyCommand == cmd;
}

void EmulatedBoard::reply(uint8_t cmd, uint8_t ack, const uint8_t* data, size_t n)
{
    // A disconnected board, or a lost-reply fault on a matching command, queues nothing.
    if (m_faults.disconnected)
        return;
    const bool hit = replyFault(cmd);
    if (hit && m_faults.lostReply)
        return;
    // Scratch kept between replies: a reply allocates nothing once they have grown.
    std::vector<uint8_t>& body = m_replyBody;
    // The body is the 8-byte reply header, with ack and echoed command at their protocol offsets,
    // followed by the data.
    body.assign(8 + n, 0);
    body[board::kReplyAck] = hit && m_faults.busy ? board::kAckBusy : ack;
    // The bad-echo fault flips bit 6 of the echoed command, so 0x0E comes back as 0x4E.
    body[board::kReplyEcho] = hit && m_faults.badEcho ? uint8_t(cmd ^ 0x40) : cmd;
    if (n)
        std::memcpy(body.data() + 8, data, n);
    if (hit && m_faults.oversizeBody)
        body.resize(board::kMaxReplyBody + 28, 0x11);
    // Framed after room for the leading pad bytes, which are put in once the length is known.
    constexpr size_t kPadRoom = 3;
    std::vector<uint8_t>& framed = m_replyFramed;
    // The scratch buffer grows only when too small. It is sized for twice the body plus the
    // framing bytes and the pad room.
    if (framed.size() < kPadRoom + 4 + 2 * body.size() + 5)
        framed.resize(kPadRoom + 4 + 2 * body.size() + 5);
    size_t k = kPadRoom;
    // Garbage bytes go before the frame, inside what the host reads.
    if (hit && m_faults.garbage)
        for (uint8_t g : {0x55, 0x10, 0x7E, 0x03})
            framed[k++] = g;
    k += board::FrameBody(body.data(), body.size(), framed.data() + k);
    // The bad-sum fault bumps the last framed byte, the checksum.
    if (hit && m_faults.badSum)
        framed[k - 1] = uint8_t(framed[k - 1] + 1);
    // Leading pad bytes: the checksum ends the last word.
    const size_t length = k - kPadRoom;
    // A 10-byte frame needs 2 pad bytes. The zeros go at offsets 1 and 2, before the frame at 3,
    // and (10 + 2) / 4 = 3 words are queued from offset 1, with the checksum in the last byte.
    const size_t pad = (4 - length % 4) % 4;
    const size_t first = kPadRoom - pad;
    std::fill_n(framed.begin() + std::ptrdiff_t(first), pad, uint8_t(0));
    m_rx.append(framed.data() + first, (length + pad) / 4);
    // A slow-reply fault holds the whole reply for slowPolls status polls and, unlike a trickle,
    // hides the queue count until then.
    m_holdPolls = hit ? m_faults.slowPolls : 0;
    m_trickling = false;
}

void EmulatedBoard::fillStatus(uint8_t* out, const HeadFaults& headFaults)
{
    std::memset(out, 0, 156);
    HeadStatus st;
    HeadCaptureSummary captures[16];
    // If the head does not answer its status, or the no-head fault is set, the state, capture
    // count and presence bytes stay zero and no counts are written.
    const bool headOk = m_head->ReadStatus(st, captures) && !m_faults.noHead;
    out[0] = 0x14;  // firmware
    out[1] = 0x03;  // software
    out[2] = uint8_t(headOk ? st.state : 0);
    out[3] = uint8_t(headOk ? st.captures : 0);
    out[4] = headOk ? 1 : 0;
    out[5] = headOk && headFaults.overheated ? 1 : 0;  // the head's heat warning
    if (headOk) {
        // Up to 16 captures are reported: frame counts at byte 6 + 4i and postFrames at 70 + 4i.
        // The free frame count at 138 never goes below 0.
        for (int i = 0; i < st.captures && i < 16; ++i) {
            board::Put32(out + 6 + 4 * i, uint32_t(captures[i].frames));
            board::Put32(out + 70 + 4 * i, uint32_t(captures[i].postFrames));
        }
        board::Put32(out + 138, uint32_t(std::max(0, st.freeFrames)));
    }
}

void EmulatedBoard::fillConfig(uint8_t* out) const
{
    std::memset(out, 0, 52);
    const HeadConfig& c = m_head->config();
    board::Put16(out + 0, uint32_t(1000 + m_index));
    // Memory is reported in MiB, the byte count shifted right by 20.
    board::Put32(out + 2, uint32_t(c.memoryBytes >> 20));
    // The word at 6 is 0 when the board's config fault or the head's initialize fault is set, else
    // 1.
    board::Put16(out + 6, m_faults.noConfig || m_head->Faults().initializeFails ? 0 : 1);
    out[8] = uint8_t(sensorCode(c.sensorWidth, c.sensorHeight));
    // Bit 0 marks colour and bit 1 the extended rate table.
    out[9] = uint8_t((c.colour ? 1 : 0) | (c.extended ? 2 : 0));
    board::Put16(out + 10, uint32_t(c.maxRate));
    board::Put16(out + 12, uint32_t(2000 + m_index));
    // A factory matrix a little off the identity, so "factory" can be told from "current".
    const float matrix[9] = {1.25f, -0.15f, -0.1f, -0.2f, 1.3f, -0.1f, -0.05f, -0.3f, 1.35f};
    std::memcpy(out + 16, matrix, sizeof matrix);
}

void EmulatedBoard::fillSetup(uint8_t* out) const
{
    std::memset(out, 0, 38);
    const HeadSetup s = m_head->Setup();
    // A slave head reports period 0 and prescaler 1. applySetup reads period 0 back as slave, so
    // the pair round-trips.
    board::Put16(out + 2, s.slave ? 0 : m_period);
    board::Put16(out + 4, uint32_t(s.x));
    board::Put16(out + 6, uint32_t(s.y));
    board::Put16(out + 8, uint32_t(s.width));
    board::Put16(out + 10, uint32_t(s.height));
    board::Put16(out + 20, uint32_t(s.exposure_us));
    board::Put16(out + 26, uint32_t(s.gain));
    board::Put16(out + 28, s.slave ? 1 : m_prescaler);
    board::Put32(out + 30, uint32_t(s.delay));
    board::Put32(out + 34, uint32_t(s.length));
}

bool EmulatedBoard::applySetup(const uint8_t* p)
{
    HeadSetup s = m_head->Setup();
    // Period 0 makes the head slaved, and only a master setup changes the rate and the stored
    // period and prescaler. Period 600 with prescaler 40 gives 24000000 / 600 / 40 = 1000 fps.
    const uint32_t period = board::Get16(p + 2), prescaler = board::Get16(p + 28);
    s.slave = period == 0;
    if (!s.slave) {
        if (prescaler == 0) {
            error("setup with prescaler 0");
            return false;
        }
        s.rate = int(kBoardClock / period / prescaler);
        m_period = uint16_t(period);
        m_prescaler = uint16_t(prescaler);
    }
    s.x = int(board::Get16(p + 4));
    s.y = int(board::Get16(p + 6));
    s.width = int(board::Get16(p + 8));
    s.height = int(board::Get16(p + 10));
    s.exposure_us = int(board::Get16(p + 20));
    s.gain = int(board::Get16(p + 26));
    s.delay = int32_t(board::Get32(p + 30));
    s.length = int(board::Get32(p + 34));
    const HeadConfig& c = m_head->config();
    // The window must be at least 128 by 4, start and span on 16-pixel columns, and fit in the
    // sensor. A 1280-wide sensor takes x 1152 with width 128, but not x 1160.
    if (s.width < 128 || s.height < 4 || s.x % 16 || s.width % 16 || s.x + s.width > c.sensorWidth ||
        s.y + s.height > c.sensorHeight) {
        error("setup window outside the sensor");
        return false;
    }
    // The head has the last word, and its refusal fails the command.
    return m_head->ApplySetup(s);
}

bool EmulatedBoard::geometry(int capture, int* width, int* height)
{
    // Capture 0 and 0xFFFF both mean the current setup. Capture n means the head's capture n - 1,
    // and gives false when the head has none.
    if (capture == 0 || capture == 0xFFFF) {
        const HeadSetup s = m_head->Setup();
        *width = s.width;
        *height = s.height;
        return true;
    }
    const std::optional<HeadCaptureSummary> c = m_head->CaptureSummary(capture - 1);
    if (!c)
        return false;
    *width = c->setup.width;
    *height = c->setup.height;
    return true;
}

bool EmulatedBoard::prepareImage(int capture, uint32_t frame)
{
    // The picture is chosen when the board takes the transfer command and made when it is read,
    // straight into the reader's buffer: a head that changes state in between (a recording ending
    // by itself) still gives the picture the command asked for.
    int w = 0, h = 0;
    // Frame numbers count from 1, and frame 0 asks for the live picture.
    if (frame != 0) {
        // A recorded frame, in the window its capture was recorded with.
        const std::optional<HeadCaptureSummary> c =
            capture >= 1 && capture <= 16 ? m_head->CaptureSummary(capture - 1) : std::nullopt;
        // A frame past the capture's count, or a capture outside 1 to 16, gives no picture.
        if (!c || int64_t(frame) > c->frames)
            return false;
        m_imageLive = -1;
        w = c->setup.width;
        h = c->setup.height;
    } else {
        if (!geometry(0, &w, &h))
            return false;
        m_imageLive = -1;
        int64_t newest = -1;
        // A head making live frames gives its newest frame number, which is kept with the setup it
        // was made in.
        if (m_head->ReadLive(nullptr, &newest)) {
            m_imageLive = newest;
            m_imageSetup = m_head->Setup();
            w = m_imageSetup.width;
            h = m_imageSetup.height;
        } else {
            // The live picture of a recording that has just ended is its last frame, still in memory;
            // otherwise an idle head makes no pictures.
            const std::optional<HeadCaptureSummary> c =
                capture >= 1 ? m_head->CaptureSummary(capture - 1) : std::nullopt;
            if (!c || c->frames <= 0 || m_head->State() != kHeadIdle || c->setup.width != w ||
                c->setup.height != h)
                return false;
            frame = uint32_t(c->frames);
        }
    }
    m_imageCapture = capture;
    m_imageFrame = frame;
    // One byte a pixel: readImage demands at least w * h bytes.
    m_imageBytes = size_t(w) * size_t(h);
    m_imageWidth = size_t(w);
    return true;
}

void EmulatedBoard::handleFrame()
{
    const std::vector<uint8_t>& b = m_txBody;
    // Bytes 2 and 3 of the header are the command and the reply flag, and the other six must be
    // zero. A bad header is logged, but the command still runs.
    if (b.size() < 8) {
        error("frame of " + std::to_string(b.size()) + " bytes has no header");
        return;
    }
    const uint8_t cmd = b[2], wantsReply = b[3];
    const int expected = payloadBytes(cmd);
    std::string name = m_logging ? hex(cmd) : std::string();
    // Commands that name a capture have it logged, with 0xFFFF shown as -1.
    if (m_logging && (cmd == 0x0E || cmd == 0x0D || cmd == 0x10) && b.size() >= 10)
        name += "(" + std::to_string(board::Get16(&b[8]) == 0xFFFF ? -1 : int(board::Get16(&b[8]))) + ")";
    if (m_logging && m_commands.size() < kLogLimit)
        m_commands.push_back(name);
    if (b[0] || b[1] || b[4] || b[5] || b[6] || b[7] || wantsReply > 1)
        error("header of " + hex(cmd) + " not 00 00 cmd flag 00 00 00 00");
    if (expected < 0) {
        error("unknown command " + hex(cmd));
        return;
    }
    if (int(b.size()) - 8 != expected) {
        error("command " + hex(cmd) + " with " + std::to_string(b.size() - 8) + " payload bytes, not " +
              std::to_string(expected));
        return;
    }
    // Command 0x0C must ask for no reply and every other command must ask for one. A mismatch is
    // only logged, and the flag still decides whether a reply is queued.
    if ((cmd == 0x0C) == (wantsReply == 1))
        error("command " + hex(cmd) + (wantsReply ? " asks for a reply" : " asks for no reply"));
    const uint8_t* p = b.data() + 8;
    // The head's own switches act through the board: a head that answers nothing leaves the board
    // without a reply (but for its own configuration and the head query, which says "no head"); a
    // busy one makes the board busy.
    bool connected = false;
    const HeadFaults headFaults = m_head->Faults(&connected);
    // Commands 0x14 and 0x16 are still handled with no head connected; 0x0E is dropped under the
    // poll-timeout fault.
    if (m_faults.disconnected || (cmd != 0x14 && cmd != 0x16 && !connected) || (cmd == 0x0E && headFaults.pollTimeout))
        return;
    uint8_t data[156] = {};
    size_t n = 0;
    bool ok = true;
    switch (cmd) {
    case 0x01:
    case 0x02:
        // Playback and idle both start by going idle: a head refusing either refuses this.
        ok = (cmd == 0x02 || (headFaults.refuseMode != 2 && headFaults.refuseMode != 5)) && m_head->Idle();
        break;
    case 0x06:
        ok = applySetup(p);
        break;
    case 0x08: {
        HeadSetup s = m_head->Setup();
        s.depthCode = int(board::Get16(p));
        ok = headFaults.refuseMode != 1 && m_head->ApplySetup(s) && m_head->Preview();
        break;
    }
    case 0x0A: {
        const uint32_t trig = board::Get32(p), mode = board::Get32(p + 4);
        HeadSetup s = m_head->Setup();
        // Trigger word: the low byte is the depth code, bits 16 to 23 the trigger (0x11 and 0x12
        // read as 1 and 2), and bit 8 turns the mode word into a burst frame count. 0x00120103
        // with mode 50 gives depth 3, trigger 2 and 50 burst frames.
        s.depthCode = int(trig & 0xFF);
        int t = int((trig >> 16) & 0xFF);
        if (t == 0x11 || t == 0x12)
            t -= 0x10;
        s.trigger = t;
        s.burstFrames = (trig & 0x100) ? int(mode) : 0;
        ok = headFaults.refuseMode != 3 && m_head->ApplySetup(s) && m_head->Record();
        break;
    }
    case 0x0C:
        // Ready means readImage can make the picture as soon as it is called.
        m_imageReady = prepareImage(int(board::Get16(p)), board::Get32(p + 2));
        // A live picture asked for before a recording's first frame is made comes with that frame,
        // as the board's image-ready bit does; the host's own deadline still applies.
        m_livePending = !m_imageReady && board::Get32(p + 2) == 0 && m_head->State() != kHeadIdle;
        if (m_livePending) {
            // The picture is the one the board latches as the frame is made, not when the host
            // next polls: a recording that ends before a slow host looks again still gives its
            // last frame. A request naming no capture waits on the recording under way.
            m_pendingCapture = board::Get16(p) != 0 ? int(board::Get16(p)) : m_head->CaptureCount() + 1;
            // No reply and no error while waiting; read32 keeps trying on each status poll.
            return;
        }
        // A transfer that has no picture now and will not wait is logged, and the host sees the
        // ready bit stay clear.
        if (!m_imageReady)
            error("transfer of capture " + std::to_string(board::Get16(p)) + " frame " + std::to_string(board::Get32(p + 2)) +
                  " has no picture");
        return;
    case 0x0D: {
        int w = 0, h = 0;
        // Width and height are still written when geometry fails, as 0.
        ok = geometry(int(board::Get16(p)), &w, &h);
        // Width and height at data offsets 8 and 10.
        board::Put16(data + 8, uint32_t(w));
        board::Put16(data + 10, uint32_t(h));
        n = 12;
        break;
    }
    case 0x0E:
        fillStatus(data, headFaults);
        n = 156;
        break;
    case 0x10:
        // 0xFFFF frees the last capture, and any other value frees every capture.
        ok = board::Get16(p) == 0xFFFF ? m_head->FreeLastCapture() : m_head->FreeAllCaptures();
        break;
    case 0x12:
        fillSetup(data);
        n = 38;
        break;
    case 0x13:
        ok = m_head->Trigger();
        break;
    case 0x14:
        fillConfig(data);
        n = 52;
        break;
    case 0x16:
        // Byte 1: a head answers.
        data[0] = p[0];
        // The first payload byte is echoed back in a 130-byte reply.
        data[1] = m_faults.noHead || !m_head->Connected() ? 0 : 1;
        n = 130;
        break;
    case 0x17:
        ok = m_head->StopRecord();
        break;
    case 0x1F:
        // The 52-byte payload is only stored.
        std::memcpy(m_headConfig, p, sizeof m_headConfig);
        break;
    }
    // A head that did not take the command: the board reports a command error.
    if (wantsReply)
        reply(cmd, headFaults.busy ? board::kAckBusy : ok ? board::kAckAccepted : 3, data, n);
}

bool EmulatedBoard::RequestImage(uint32_t pages)
{
    std::lock_guard lock(m_lock);
    // The image-request fault or a disconnected board refuses the request. Otherwise the page
    // count is kept to check the next read against.
    if (m_faults.failControl == board::ctl::ImageRequest || m_faults.disconnected)
        return false;
    m_requestedPages = pages;
    return true;
}

bool EmulatedBoard::ReadImage(uint8_t* dst, size_t n, size_t* got)
{
    std::lock_guard lock(m_lock);
    // The packed case: no row length and no stride.
    return readImage(dst, n, 0, 0, got);
}

bool EmulatedBoard::ReadImageRows(uint8_t* first, size_t rowBytes, size_t rows, ptrdiff_t stride, size_t* got)
{
    std::lock_guard lock(m_lock);
    return readImage(first, rowBytes * rows, rowBytes, stride, got);
}

bool EmulatedBoard::readImage(uint8_t* dst, size_t n, size_t rowBytes, ptrdiff_t stride, size_t* got)
{
    *got = 0;
    if (!m_imageReady || m_faults.disconnected)
        return false;
    // The read length must round up to the requested 4096-byte pages: a 640 by 480 picture of
    // 307200 bytes needs 75 pages. A mismatch is only logged.
    if (m_requestedPages != (n + 4095) / 4096)
        error("read of " + std::to_string(n) + " bytes after a request for " + std::to_string(m_requestedPages) + " pages");
    // A short read fails and uses up the picture, so the host must send the transfer again.
    if (n < m_imageBytes) {
        error("read of " + std::to_string(n) + " bytes of a " + std::to_string(m_imageBytes) + "-byte picture");
        m_imageReady = false;
        return false;
    }
    // A stride of 0, or one equal to rowBytes, means packed rows. A padded layout must use the
    // picture's own width as its row length.
    const bool packed = stride == 0 || stride == ptrdiff_t(rowBytes);
    if (!packed && rowBytes != m_imageWidth) {
        error("read of " + std::to_string(rowBytes) + "-byte rows of a " + std::to_string(m_imageWidth) +
              "-wide picture");
        m_imageReady = false;
        return false;
    }
    bool made = false;
    if (m_imageLive >= 0) {
        // The live picture chosen when the transfer was accepted, laid out as the host asked.
        made = m_head->Connected();
        if (made)
            SynthesizeRows(m_head->config().id, 0, m_imageLive, m_imageSetup.x, m_imageSetup.y, m_imageSetup.width,
                           m_imageSetup.height, dst, packed ? m_imageSetup.width : stride);
    } else {
        // A recorded picture comes from the head's memory, with capture and frame turned back to
        // 0-based.
        made = m_head->ReadFrameRows(m_imageCapture - 1, int(m_imageFrame) - 1, dst, packed ? -1 : stride);
    }
    if (!made) {
        m_imageReady = false;
        return false;
    }
    *got = m_faults.shortRead ? m_imageBytes - 1 : m_imageBytes;
    m_imageReady = false;
    return true;
}

// ---- The driver ----

class EmulatedBoardDevice : public board::IBoardDevice {
public:
    EmulatedBoardDevice(EmulatedBoardSystem& system, int index) : m_system(system), m_index(index) {}
    ~EmulatedBoardDevice() override { m_system.log("close " + board::DeviceName(m_index)); }

    bool control(uint32_t code, const void* in, size_t inSize, void* out, size_t outSize, size_t* returned) override
    {
        if (m_system.logging())
            m_system.log("control " + hex(code, 8));
        *returned = 0;
        EmulatedBoard& b = m_system.Board(m_index);
        // The image request, once a frame, looks at its fault switch under the board's own lock.
        if (code != board::ctl::ImageRequest && b.Faults().failControl == code)
            return false;
        switch (code) {
        case board::ctl::DriverInfo: {
            // Each control code checks its exact in and out sizes; a mismatch is refused and
            // logged.
            if (outSize != board::ctl::kDriverInfoBytes || inSize != 0)
                return bad(b, code);
            std::memset(out, 0, outSize);
            std::memcpy(out, "3.1.4", 5);
            *returned = outSize;
            return true;
        }
        case board::ctl::BoardConfig: {
            if (outSize != board::ctl::kBoardConfigBytes || inSize != 0)
                return bad(b, code);
            auto* o = static_cast<uint8_t*>(out);
            // The block is 0xFF apart from its first word, the board count.
            std::memset(o, 0xFF, outSize);
            board::Put32(o, uint32_t(m_system.count()));
            *returned = outSize;
            return true;
        }
        case board::ctl::MapBoard: {
            if (inSize != board::ctl::kMapBytes || outSize != board::ctl::kMapBytes)
                return bad(b, code);
            auto* o = static_cast<uint8_t*>(out);
            std::memset(o, 0, outSize);
            // The map gives the board index and the token that EmulatedBoardSystem::window turns
            // back into this board.
            const uint32_t words[6] = {uint32_t(m_index), 16, EmulatedBoardSystem::TokenOf(m_index), 16, 0, 0};
            for (int i = 0; i < 6; ++i)
                board::Put32(o + board::ctl::kMapWordsOffset + 4 * i, words[i]);
            *returned = outSize;
            return true;
        }
        case board::ctl::ReleaseBoard:
            // Also before the first map: nothing to release is fine.
            return inSize == board::ctl::kMapBytes || bad(b, code);
        case board::ctl::ImageRequest:
            // An image request with the wrong input size always fails; it is logged as refused
            // only when its fault is not set.
            if (inSize != 4)
                return b.Faults().failControl != code && bad(b, code);
            return b.RequestImage(board::Get32(static_cast<const uint8_t*>(in)));
        default:
            return bad(b, code);
        }
    }

    bool read(void* dst, size_t n, size_t* got) override
    {
        if (m_system.logging())
            m_system.log("read " + std::to_string(n));
        return m_system.Board(m_index).ReadImage(static_cast<uint8_t*>(dst), n, got);
    }

    bool readRows(uint8_t* first, size_t rowBytes, size_t rows, ptrdiff_t stride, size_t* got) override
    {
        if (m_system.logging())
            m_system.log("read " + std::to_string(rowBytes * rows));
        return m_system.Board(m_index).ReadImageRows(first, rowBytes, rows, stride, got);
    }

private:
    // Logs the refusal and always returns false, so callers can return it directly.
    bool bad(EmulatedBoard& b, uint32_t code)
    {
        m_system.log("refused " + hex(code, 8));
        (void)b;
        return false;
    }

    EmulatedBoardSystem& m_system;
    int m_index;
};

EmulatedBoardSystem::EmulatedBoardSystem(std::vector<std::shared_ptr<CameraHead>> heads)
{
    // Board i drives heads[i] and opens under board::DeviceName(i).
    for (size_t i = 0; i < heads.size(); ++i)
        m_boards.push_back(std::make_unique<EmulatedBoard>(int(i), std::move(heads[i])));
}

EmulatedBoardSystem::~EmulatedBoardSystem() = default;

void EmulatedBoardSystem::SetLogging(bool on)
{
    // Turns the driver log and every board's command and frame logs on or off together.
    m_logging = on;
    for (auto& b : m_boards)
        b->SetLogging(on);
}

void EmulatedBoardSystem::log(std::string line)
{
    // The flag is read before the lock, and the log stops growing at 100000 lines.
    if (!m_logging)
        return;
    std::lock_guard lock(m_logLock);
    if (m_log.size() < 100000)
        m_log.push_back(std::move(line));
}

std::vector<std::string> EmulatedBoardSystem::DriverLog() const
{
    std::lock_guard lock(m_logLock);
    return m_log;
}

void EmulatedBoardSystem::ClearDriverLog()
{
    std::lock_guard lock(m_logLock);
    m_log.clear();
}

std::unique_ptr<board::IBoardDevice> EmulatedBoardSystem::open(const std::string& name)
{
    log("open " + name);
    // Only names of existing boards open, and the open-fails switch makes even those fail. Each
    // open gives a new device over the same board.
    for (int i = 0; i < count(); ++i)
        if (name == board::DeviceName(i)) {
            if (m_openFails)
                return nullptr;
            return std::make_unique<EmulatedBoardDevice>(*this, i);
        }
    return nullptr;
}

board::IRegisterWindow* EmulatedBoardSystem::window(uint32_t token)
{
    // Tokens run consecutively from TokenOf(0), so a token below it or past the last board finds
    // no window.
    const uint32_t index = token - TokenOf(0);
    return token >= TokenOf(0) && index < m_boards.size() ? m_boards[index].get() : nullptr;
}

} // namespace emu
