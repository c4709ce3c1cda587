// The card access library. State is process-global (one card per process). The windows are held
// as shared pointers so a stop on one thread never frees a window another thread is using; the
// mailbox is serialised by its own lock, held across a command's post and wait.
#include "timecard/zqcard/zqcard.h"

#include "emulators/timecard/ZqDriver.h"
#include "timecard/zqcard/CardWorker.h"
#include "timecard/zqcard/ZqReplies.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Offsets into the register window; kAck is also the doorbell: postAndWait writes the post code
// there and waits for bit 0 to read back set.
constexpr uint32_t kControl = 0x10, kAck = 0x14, kMask = 0x18, kIntStat = 0x1C;
constexpr uint32_t kTime1 = 0x30, kTime0 = 0x34, kEvent1 = 0x38, kEvent0 = 0x3C;
constexpr uint8_t kPostCommand = 0x81, kPostGps = 0x85;
// Each poll pauses about 1 ms, so a command gives up after roughly 1.1 s and a GPS relay after
// roughly 2.1 s.
constexpr int kCommandPolls = 1100, kGpsPolls = 2100;

// The library's own emulator: two plain blocks, so a written doorbell reads back as acknowledged.
class MemoryWindow : public zq::Window {
public:
    // A read whose four bytes would pass the end of the block returns 0, and such a write is
    // dropped, so an offset taken from the card's table cannot reach outside the array.
    uint32_t read32(uint32_t off) override
    {
        std::lock_guard l(m);
        uint32_t v = 0;
        if (off + 4 <= zq::kWindowBytes)
            std::memcpy(&v, &bytes[off], 4);
        return v;
    }
    void write32(uint32_t off, uint32_t v) override
    {
        std::lock_guard l(m);
        if (off + 4 <= zq::kWindowBytes)
            std::memcpy(&bytes[off], &v, 4);
    }
    uint8_t read8(uint32_t off) override
    {
        std::lock_guard l(m);
        return off < zq::kWindowBytes ? bytes[off] : 0;
    }
    void write8(uint32_t off, uint8_t v) override
    {
        std::lock_guard l(m);
        if (off < zq::kWindowBytes)
            bytes[off] = v;
    }

private:
    std::mutex m;
    std::array<uint8_t, zq::kWindowBytes> bytes {};
};

// Guarded by m; each getter below copies one field under the lock, and callers then use the copy
// without holding the lock.
struct State {
    std::mutex m;
    std::shared_ptr<zq::Handle> handle;
    bool open = false;
    int card = 0;
    zqPciConfigData config {};
    std::shared_ptr<zq::Window> regs, dp;
    zqDPOffsets offsets {};
    bool emulator = false;
    bool debug = false;
    // These blocks are created once and are not reset by zqStopPCI, so emulator contents last
    // across stops and restarts.
    std::shared_ptr<MemoryWindow> emuRegs = std::make_shared<MemoryWindow>();
    std::shared_ptr<MemoryWindow> emuDp = std::make_shared<MemoryWindow>();
};

State& st()
{
    // The function-local static is built on first use, and that initialisation is thread-safe in
    // C++11.
    static State s;
    return s;
}

std::recursive_mutex& mailbox()
{
    // It is recursive because zqSetPciCard holds it while calling zqReqManufData and command,
    // which lock it again.
    static std::recursive_mutex m;
    return m;
}

std::shared_ptr<zq::Window> regs()
{
    std::lock_guard l(st().m);
    return st().regs;
}

std::shared_ptr<zq::Window> dpram()
{
    std::lock_guard l(st().m);
    return st().dp;
}

zqDPOffsets offsets()
{
    std::lock_guard l(st().m);
    return st().offsets;
}

bool emulatorOn()
{
    std::lock_guard l(st().m);
    return st().emulator;
}

bool debugOn()
{
    std::lock_guard l(st().m);
    return st().debug;
}

// Big-endian: the bytes 0x12, 0x34 give 0x1234.
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Appends the low 16 bits high byte first; put32 sends the high half first, so 0x01020304 becomes
// 01 02 03 04 and -5 as 16 bits becomes FF FB.
void put16(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(uint8_t(x >> 8));
    v.push_back(uint8_t(x));
}

void put32(std::vector<uint8_t>& v, uint32_t x)
{
    put16(v, x >> 16);
    put16(v, x);
}

// The windows and input area of one command, taken under one lock.
struct Mailbox {
    std::shared_ptr<zq::Window> regs, dp;
    uint32_t input = 0;
};

// Taking all three under one lock means a concurrent remap cannot pair one mapping's window with
// another's input offset.
Mailbox mailboxView()
{
    std::lock_guard l(st().m);
    return {st().regs, st().dp, st().offsets.input};
}

// The id goes at the input offset and the parameters follow it; unless the whole command fits
// inside the window, nothing is written.
int writeCommand(const Mailbox& mb, uint8_t id, const std::vector<uint8_t>& params)
{
    if (!mb.dp || mb.input + 1 + params.size() > zq::kWindowBytes)
        return -1;
    mb.dp->write8(mb.input, id);
    for (size_t i = 0; i < params.size(); ++i)
        mb.dp->write8(uint32_t(mb.input + 1 + i), params[i]);
    return 0;
}

int writeCommand(uint8_t id, const std::vector<uint8_t>& params)
{
    return writeCommand(mailboxView(), id, params);
}

// Returns -1 when there is no window, when the poll budget runs out, or when the worker's current
// job is cancelled; the driver is only looked up once the first poll misses.
int postAndWait(const Mailbox& mb, uint8_t post, int polls)
{
    if (!mb.regs)
        return -1;
    mb.regs->write32(kAck, post);
    zq::Driver* drv = nullptr;
    for (int i = 0; i < polls; ++i) {
        if (mb.regs->read32(kAck) & 1)
            return 0;
        if (zq::cancelled())
            return -1;
        if (!drv)
            drv = &zq::driver();
        drv->pause(std::chrono::milliseconds(1));
    }
    return -1;
}

int postAndWait(uint8_t post, int polls)
{
    return postAndWait(mailboxView(), post, polls);
}

// The mailbox lock is held across the write, the post and the wait, and one view serves both
// steps, so the post goes to the same windows the command was written into.
int command(uint8_t id, const std::vector<uint8_t>& params = {})
{
    std::lock_guard l(mailbox());
    const Mailbox mb = mailboxView();
    if (writeCommand(mb, id, params) != 0)
        return -1;
    return postAndWait(mb, kPostCommand, kCommandPolls);
}

// Reads `count` bytes of the output area into `out` (an area of the window, copied first so the
// checks see one consistent snapshot).
std::vector<uint8_t> snapshot(uint32_t at, size_t count)
{
    // Count is clamped to the end of the window, so the result can be shorter than asked for; it
    // is empty when nothing is mapped or `at` lies outside. Callers rely on the take functions to
    // check the size.
    std::vector<uint8_t> bytes;
    auto dp = dpram();
    if (!dp || at >= zq::kWindowBytes)
        return bytes;
    count = std::min<size_t>(count, zq::kWindowBytes - at);
    bytes.resize(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = dp->read8(uint32_t(at + i));
    return bytes;
}

int requestData(uint8_t id, uint8_t* out, size_t count)
{
    std::lock_guard l(mailbox());
    // A data-request reply begins with the echoed id, so 1 + count bytes are read from the output
    // area.
    if (writeCommand(0x19, {id}) != 0 || postAndWait(kPostCommand, kCommandPolls) != 0)
        return -1;
    const auto area = snapshot(offsets().output, 1 + count);
    return zq::takeDataReply(area.data(), area.size(), id, out, count) ? 0 : -1;
}

int gpsReply(zqGPSPacket* reply, uint8_t wantId, size_t capacity)
{
    // Reads the largest possible reply (length, id and up to 254 data bytes) and lets takeGpsReply
    // check it against the caller's capacity.
    const auto area = snapshot(offsets().gps, 2 + zq::kMaxGpsData);
    return zq::takeGpsReply(area.data(), area.size(), wantId, capacity, *reply) ? 0 : -1;
}

// The expected length byte counts the id (data bytes + 1); 0 takes a reply of any length.
size_t capacityOf(const zqGPSPacket* reply)
{
    // Example: length 9 allows 8 data bytes, and length 0 allows 254.
    return reply->length ? reply->length - 1u : zq::kMaxGpsData;
}

bool validPosition(int pos) { return pos >= 0 && pos < int(zq::kWindowBytes); }

// zqStartPCI clears errno first, so this returns the errno a failing step set, or -1 when none
// did, and never 0.
int failCode()
{
    return errno ? errno : -1;
}

} // namespace

extern "C" {

int zqOpen(int card)
{
    State& s = st();
    // Only card numbers 0 to 4 are accepted.
    if (card < 0 || card > 4) {
        errno = ENODEV;
        return -1;
    }
    if (emulatorOn()) {
        std::lock_guard l(s.m);
        s.open = true;
        return 1;
    }
    // The driver open runs outside the state lock, so a slow open does not block the getters.
    auto h = zq::driver().open(card);
    std::lock_guard l(s.m);
    if (!h) {
        errno = ENOENT;
        return -1;
    }
    s.handle = std::move(h);
    s.open = true;
    return 1;
}

int zqClose(void)
{
    State& s = st();
    std::shared_ptr<zq::Handle> h;
    {
        std::lock_guard l(s.m);
        // The handle is moved out under the lock and closed after the lock is released; threads
        // that copied the shared pointer keep their object until they drop it.
        h = std::move(s.handle);
        s.handle.reset();
        s.open = false;
    }
    if (h)
        h->close();
    return 0;
}

// Returns the error code as well as setting errno, because zqStartPCI uses the return value as its
// result. In emulator mode both windows point at the library's blocks and the config is not used.
int zqMapPCI(void)
{
    State& s = st();
    std::lock_guard l(s.m);
    if (s.emulator) {
        s.regs = s.emuRegs;
        s.dp = s.emuDp;
        return 0;
    }
    if (!s.handle) {
        errno = EBADF;
        return EBADF;
    }
    // The register window's base comes from config value 5 and the dual-port window's from value
    // 11, and each is kWindowBytes long; the second is mapped only if the first succeeded.
    s.regs = s.handle->map(s.config.values[5], zq::kWindowBytes);
    s.dp = s.regs ? s.handle->map(s.config.values[11], zq::kWindowBytes) : nullptr;
    if (!s.regs || !s.dp) {
        errno = EIO;
        return EIO;
    }
    return 0;
}

int zqUnMapPCI(void)
{
    State& s = st();
    std::lock_guard l(s.m);
    // Windows are unmapped through the handle only while one is open, but the pointers are dropped
    // either way.
    if (s.handle) {
        if (s.regs)
            s.handle->unmap(s.regs);
        if (s.dp)
            s.handle->unmap(s.dp);
    }
    s.regs.reset();
    s.dp.reset();
    return 0;
}

int zqStopPCI(void)
{
    // The order matters: the windows are unmapped while the handle still exists, then the handle
    // is closed, and config and offsets are cleared last.
    zqUnMapPCI();
    zqClose();
    std::lock_guard l(st().m);
    st().config = {};
    st().offsets = {};
    return 0;
}

// Returns 0 or an errno-style code; on any failure zqStopPCI tears everything down, so a failed
// start leaves no mapping or handle behind.
int zqStartPCI(int card)
{
    State& s = st();
    {
        std::lock_guard l(s.m);
        s.card = card;
    }
    // Cleared so that failCode can tell whether zqOpen set errno.
    errno = 0;
    int code = 0;
    if (zqOpen(card) < 0) {
        code = failCode();
    } else {
        bool emulator;
        {
            std::lock_guard l(s.m);
            emulator = s.emulator;
            // The emulator gets a fixed config; its values 5 and 11 are not read, because zqMapPCI
            // ignores the config in emulator mode.
            if (emulator) {
                s.config = {};
                s.config.first = 2;
                s.config.second = 21;
                s.config.values[0] = 5;
                s.config.values[5] = 1;  // stand-ins for the two internal blocks
                s.config.values[11] = 2;
            } else {
                uint8_t raw[zq::kConfigBytes];
                // The raw block holds two 16-bit fields and then 52 bytes of values, copied in
                // host byte order.
                if (!s.handle->getConfig(raw)) {
                    errno = EIO;
                    code = failCode();
                } else {
                    std::memcpy(&s.config.first, raw, 2);
                    std::memcpy(&s.config.second, raw + 2, 2);
                    std::memcpy(s.config.values, raw + 4, 52);
                }
            }
        }
        if (!code)
            code = zqMapPCI();
        if (!code) {
            // Any table is taken as the card gives it; each access checks its bytes against the
            // window instead.
            zqDPOffsets o {};
            // Loads the dual-port offset table from the freshly mapped window into the state for
            // later commands.
            zqPCICfgOffs(&o);
        }
    }
    if (code)
        zqStopPCI();
    return code;
}

int zqEmulatorOnOff(int on)
{
    // zqOpen and zqMapPCI read the mode, so it must change between the teardown and the restart on
    // the last card number.
    zqStopPCI();
    int card;
    {
        std::lock_guard l(st().m);
        st().emulator = on != 0;
        card = st().card;
    }
    zqStartPCI(card);
    return 0;
}

int zqDebugOnOff(int on)
{
    std::lock_guard l(st().m);
    st().debug = on != 0;
    return 0;
}

int zqPCICfg(zqPciConfigData* out)
{
    if (!out)
        return -1;
    std::lock_guard l(st().m);
    *out = st().config;
    return 0;
}

int zqPCICfgOffs(zqDPOffsets* out)
{
    // The table is four big-endian 16-bit values in window bytes 2040 to 2047, taken in reverse:
    // the pair at 2046 fills the first member and the pair at 2040 the last. A null `out` returns
    // before the state changes.
    const auto t = snapshot(2040, 8);
    if (t.size() != 8 || !out)
        return -1;
    zqDPOffsets o {be16(&t[6]), be16(&t[4]), be16(&t[2]), be16(&t[0])};
    {
        std::lock_guard l(st().m);
        st().offsets = o;
    }
    *out = o;
    return 0;
}

int zqReqDPOffs(void* out16)
{
    if (!dpram() || !out16)
        return -1;
    const zqDPOffsets o = offsets();
    // The struct is copied as it is, so the caller's buffer must hold sizeof(zqDPOffsets) bytes.
    std::memcpy(out16, &o, sizeof o);
    return 0;
}

// ---- time and registers ----

int zqReadBinTime(uint32_t* seconds, uint32_t* microseconds, uint8_t* status)
{
    auto r = regs();
    if (!r || !seconds || !microseconds || !status)
        return -1;
    // The 1 is written to register 0 before the reads. Example: if kTime1 reads 0x03012345,
    // microseconds is 0x12345 (74565) from the low 20 bits, and status is 3 from bits 24 to 27.
    r->write32(0x00, 1);
    *seconds = r->read32(kTime0);
    const uint32_t t1 = r->read32(kTime1);
    *microseconds = t1 & 0xFFFFF;
    *status = uint8_t((t1 >> 24) & 0xF);
    return 0;
}

int zqReadDecTime(struct tm* out, uint32_t* microseconds, uint8_t* status)
{
    auto r = regs();
    auto dp = dpram();
    const uint32_t y = offsets().year;
    if (!r || !dp || !out || !microseconds || !status || y + 2 > zq::kWindowBytes)
        return -1;
    r->write32(0x00, 1);
    const uint32_t t0 = r->read32(kTime0), t1 = r->read32(kTime1);
    out->tm_sec = int(t0 & 0xFF);
    out->tm_min = int((t0 >> 8) & 0xFF);
    out->tm_hour = int((t0 >> 16) & 0xFF);
    // The day of year spans both words: the top 4 bits of kTime1 sit above the top byte of kTime0,
    // so a nibble of 1 and a byte of 0x2C give 256 + 44 = 300.
    out->tm_yday = int((t1 >> 28) * 256 + (t0 >> 24));
    // The year is two big-endian bytes at the card's year offset, which was checked against the
    // window above; for example, 07 E8 gives 2024, so tm_year is 124.
    out->tm_year = int(uint16_t(dp->read8(y) << 8 | dp->read8(y + 1))) - 1900;
    *microseconds = t1 & 0xFFFFF;
    *status = uint8_t((t1 >> 24) & 0xF);
    return 0;
}

int zqReadEventTime(uint32_t* seconds, uint32_t* microseconds)
{
    auto r = regs();
    if (!r || !seconds || !microseconds)
        return -1;
    *seconds = r->read32(kEvent0);
    *microseconds = r->read32(kEvent1) & 0xFFFFF;
    return 0;
}

int zqPCIRdTm(uint32_t* word0, uint32_t* word1)
{
    auto r = regs();
    if (!r || !word0 || !word1)
        return -1;
    // The same two words as zqReadBinTime, but with 0xA5 written first and both words returned
    // unsplit.
    r->write32(0x00, 0xA5);
    *word0 = r->read32(kTime0);
    *word1 = r->read32(kTime1);
    return 0;
}

int zqGetReg(int offset, uint32_t* value)
{
    auto r = regs();
    if (!r || !value || !validPosition(offset))
        return -1;
    *value = r->read32(uint32_t(offset) & ~3u);
    return 0;
}

int zqSetReg(int offset, uint32_t* value)
{
    auto r = regs();
    if (!r || !value || !validPosition(offset))
        return -1;
    r->write32(uint32_t(offset) & ~3u, *value);
    return 0;
}

int zqPCIRdCtls(uint32_t* control, uint32_t* ack, uint32_t* mask, uint32_t* intstat)
{
    auto r = regs();
    if (!r || !control || !ack || !mask || !intstat)
        return -1;
    *control = r->read32(kControl);
    *ack = r->read32(kAck);
    *mask = r->read32(kMask);
    *intstat = r->read32(kIntStat);
    return 0;
}

int zqPCIWrCtls(uint32_t control, uint32_t ack, uint32_t mask, uint32_t intstat)
{
    auto r = regs();
    if (!r)
        return -1;
    r->write32(kControl, control);
    r->write32(kAck, ack);
    r->write32(kMask, mask);
    r->write32(kIntStat, intstat);
    return 0;
}

int zqGetDPReg(int position, uint8_t* value)
{
    auto dp = dpram();
    if (!dp || !value || !validPosition(position))
        return -1;
    *value = dp->read8(uint32_t(position));
    return 0;
}

int zqSetDPReg(int position, uint8_t* value)
{
    auto dp = dpram();
    if (!dp || !value || !validPosition(position))
        return -1;
    dp->write8(uint32_t(position), *value);
    return 0;
}

// ---- commands ----

int zqSetMode(int mode)
{
    // Modes 0 to 3 and 6 are sent; any other mode is returned as it is instead of -1.
    if (mode < 0 || (mode > 3 && mode != 6))
        return mode;
    return command(0x10, {uint8_t(mode)});
}

int zqSetTmFmt(int format) { return command(0x11, {uint8_t(format)}); }

int zqSetBinTime(uint32_t seconds)
{
    std::vector<uint8_t> p;
    put32(p, seconds);
    return command(0x12, p);
}

int zqSetBCDTime(struct tm t)
{
    std::vector<uint8_t> p;
    // The parameters are the year and the day of year as 16 bits each, then hour, minute and
    // second as one byte each, under the same command id as zqSetBinTime.
    put16(p, uint32_t(t.tm_year + 1900));
    put16(p, uint32_t(t.tm_yday));
    p.push_back(uint8_t(t.tm_hour));
    p.push_back(uint8_t(t.tm_min));
    p.push_back(uint8_t(t.tm_sec));
    return command(0x12, p);
}

int zqSetYear(int year)
{
    std::vector<uint8_t> p;
    put16(p, uint32_t(year));
    return command(0x13, p);
}

int zqSetHbt(int mode, int divider1, int divider2)
{
    // The dividers travel as 16 bits; the rate's caller keeps them in range.
    if (mode != 0 && mode != 1)
        return -1;
    std::vector<uint8_t> p {uint8_t(mode)};
    put16(p, uint32_t(divider1));
    put16(p, uint32_t(divider2));
    return command(0x14, p);
}

int zqSetTcIn(char format, char modulation)
{
    // A bad modulation fails after the format is set, as callers of the card expect.
    if (!format || !std::strchr("ABCINX", format))
        return -1;
    if (command(0x15, {uint8_t(format)}) != 0)
        return -1;
    if (modulation != 'D' && modulation != 'M')
        return -1;
    return command(0x16, {uint8_t(modulation)});
}

int zqSetPDelay(int32_t delay)
{
    // The delay is sent as 32-bit two's complement, so -1 goes as FF FF FF FF.
    if (delay < -9999999 || delay > 9999999)
        return -1;
    std::vector<uint8_t> p;
    put32(p, uint32_t(delay));
    return command(0x17, p);
}

int zqCommand(int sub)
{
    if (sub < 1 || sub > 5)
        return -1;
    return command(0x1A, {uint8_t(sub)});
}

int zqSetGenCode(char code)
{
    if (code != 'B' && code != 'I')
        return -1;
    return command(0x1B, {uint8_t(code)});
}

static int offsetCommand(uint8_t id, int hours, int halfHour)
{
    // Hours go as 16 bits, so -5 is sent as FF FB, followed by halfHour as a single byte, which is
    // not range-checked.
    if (hours < -16 || hours > 16)
        return -1;
    std::vector<uint8_t> p;
    put16(p, uint32_t(hours));
    p.push_back(uint8_t(halfHour));
    return command(id, p);
}

int zqSetGenOff(int hours, int halfHour) { return offsetCommand(0x1C, hours, halfHour); }
int zqSetLocOff(int hours, int halfHour) { return offsetCommand(0x1D, hours, halfHour); }

int zqSetLeapEvent(int flag, uint32_t time)
{
    if (flag < -1 || flag > 1)
        return -1;
    // A flag of -1 is sent as 0xFF.
    std::vector<uint8_t> p {uint8_t(flag)};
    put32(p, time);
    return command(0x1E, p);
}

int zqSetClkSrc(char source)
{
    if (source != 'E' && source != 'I')
        return -1;
    return command(0x20, {uint8_t(source)});
}

int zqSetJam(int value) { return command(0x21, {uint8_t(value)}); }
int zqForceJam(void) { return command(0x22); }
int zqSetDis(int value) { return command(0x23, {uint8_t(value)}); }

int zqSetDac(int value)
{
    std::vector<uint8_t> p;
    put16(p, uint32_t(value));
    return command(0x24, p);
}

int zqSetGain(int value)
{
    std::vector<uint8_t> p;
    put16(p, uint32_t(value));
    return command(0x25, p);
}

int zqSyncRtc(void) { return command(0x27); }
int zqDisRtcBatt(void) { return command(0x28); }

int zqAdjustClock(int32_t amount)
{
    std::vector<uint8_t> p;
    put32(p, uint32_t(amount));
    return command(0x29, p);
}

int zqSetUtcCtl(int value) { return command(0x33, {uint8_t(value)}); }

static int flagCommand(uint8_t id, int flag)
{
    if (flag != 0 && flag != 1)
        return -1;
    return command(id, {uint8_t(flag)});
}

int zqGPSOperMode(int mode) { return flagCommand(0x34, mode); }
int zqSetLocalFlag(int flag) { return flagCommand(0x40, flag); }
int zqSetDayLightFlag(int flag) { return flagCommand(0x41, flag); }
int zqYearAutoInc(int flag) { return flagCommand(0x42, flag); }

int zqSpecialBoot(int value)
{
    std::vector<uint8_t> p;
    put16(p, uint32_t(value));
    return command(0xFB, p);
}

// With a handle, the wait runs as a driver run-list entry and can fail; without one, as in
// emulator mode, the driver's pause is used and 0 is always returned.
static int driverWait(uint32_t ms)
{
    std::shared_ptr<zq::Handle> h;
    {
        std::lock_guard l(st().m);
        h = st().handle;
    }
    zq::RunListEntry e {zq::kRunWait, ms, 0};
    if (h)
        return h->runList(e) ? 0 : -1;
    zq::driver().pause(std::chrono::milliseconds(ms));
    return 0;
}

int zqSetPciCard(int type, uint32_t value, uint16_t value16)
{
    // The lock is held across the read-back, the write, the wait and the follow-up, so no other
    // thread's command lands in between; being recursive, it lets the nested calls lock it again.
    std::lock_guard l(mailbox());
    zqManufData before {};
    // The model's fifth byte before the write is kept so a change can be detected; if it cannot be
    // read, '5' is assumed.
    const char fifth = zqReqManufData(&before) == 0 ? before.model[4] : '5';
    std::vector<uint8_t> p {uint8_t(type)};
    put32(p, value);
    put16(p, value16);
    // The card takes its time only over a write it took; the read-back below tells the rest.
    if (command(0xFE, p) == 0)
        driverWait(5000);
    // Type 3 stops after the write and the wait, whatever the command returned.
    if (type == 3)
        return 0;
    zqManufData after {};
    // Only type 4 goes on, and only when the card now reports a different fifth model byte; every
    // other case returns -1.
    if (zqReqManufData(&after) != 0 || type != 4 || after.model[4] == fifth)
        return -1;
    // The follow-up's last parameter byte is 0 when the new fifth byte is '5' and 6 otherwise.
    if (command(0xFB, {2, 0, uint8_t(after.model[4] == '5' ? 0 : 6)}) != 0)
        return -1;
    driverWait(3000);
    zqCommand(1);
    return 0;
}

int zqSetRTC(void) { return -1; }

// ---- data requests ----

int zqReqOtherData(zqOtherData* out)
{
    if (!out)
        return -1;
    // Debug mode fills fixed values without touching the card.
    if (debugOn()) {
        *out = {6, 0, 0xFFFF, 0x8000, 10, 1, 0, 1, 0};
        return 0;
    }
    uint8_t mode, hb[5];
    uint32_t control = 0;
    // Each request takes the mailbox lock on its own, so another thread's command can fall between
    // two of them; the chain stops at the first failure.
    if (requestData(0x10, &mode, 1) || requestData(0x14, hb, 5) || zqGetReg(int(kControl), &control))
        return -1;
    // Bits 6 and 7 choose the rate: 0 gives 10, 1 gives 5, and 2 or 3 give 1. The flag fields hold
    // the masked bit, not 1; for example, control 0x4C gives rate 5 and flags 8, 4, 0, 0.
    const uint32_t code = (control >> 6) & 3;
    *out = {mode, hb[0], be16(&hb[1]), be16(&hb[3]), code == 0 ? 10 : code == 1 ? 5 : 1,
            int32_t(control & 0x08), int32_t(control & 0x04), int32_t(control & 0x01), int32_t(control & 0x02)};
    return 0;
}

int zqReqTimeCodeData(zqTimeCodeData* out)
{
    if (!out)
        return -1;
    if (debugOn()) {
        *out = {'B', 'M', 'B', 0, 0};
        return 0;
    }
    uint8_t fmt, mod, gen, off[3];
    if (requestData(0x15, &fmt, 1) || requestData(0x16, &mod, 1) || requestData(0x1B, &gen, 1) ||
        requestData(0x1C, off, 3))
        return -1;
    *out = {fmt, mod, gen, int16_t(be16(off)), off[2]};
    return 0;
}

int zqReqTimeData(zqTimeData* out)
{
    if (!out)
        return -1;
    if (debugOn()) {
        *out = {1, 1970, 0, 1, 0, 0, 1234567890, 0, 0, -9999999, 0, 1};
        return 0;
    }
    uint8_t fmt, year[2], r18[7], loc[3], delay[4], flags;
    // Request 0x18 returns seven bytes, three single bytes followed by a big-endian 32-bit value;
    // of the flags byte only bits 0 and 3 are kept.
    if (requestData(0x11, &fmt, 1) || requestData(0x13, year, 2) || requestData(0x18, r18, 7) ||
        requestData(0x1D, loc, 3) || requestData(0x17, delay, 4) || requestData(0x41, &flags, 1))
        return -1;
    *out = {fmt,        be16(year),          0,
            r18[0],     r18[1],              r18[2],
            int32_t(be32(&r18[3])), int16_t(be16(loc)), loc[2],
            int32_t(be32(delay)),   flags & 0x01,        (flags >> 3) & 1};
    return 0;
}

int zqReqOscData(zqOscData* out)
{
    if (!out)
        return -1;
    if (debugOn()) {
        *out = {1, 'I', 1, 0.99f, -2, 0x8001, 1, 10000, 0, 2, 0};
        return 0;
    }
    uint8_t r26, src, dis, gain[2], dac[2], jam, adj[4];
    if (requestData(0x26, &r26, 1) || requestData(0x20, &src, 1) || requestData(0x23, &dis, 1) ||
        requestData(0x25, gain, 2) || requestData(0x24, dac, 2) || requestData(0x21, &jam, 1) ||
        requestData(0x29, adj, 4))
        return -1;
    *out = {r26, src, dis, 0.0f, int16_t(be16(gain)), be16(dac), jam, 0, 0, 0, int32_t(be32(adj))};
    return 0;
}

int zqReqVerData(zqVerData* out)
{
    if (!out)
        return -1;
    if (debugOn()) {
        *out = {{1, 234, 10, 27}, 1997, {}};
        return 0;
    }
    uint8_t v[6], ext[11] = {};
    if (requestData(0x1F, v, 6))
        return -1;
    *out = {{v[0], v[1], v[2], v[3]}, be16(&v[4]), {}};
    if (requestData(0x4F, ext, 11) == 0)  // older cards lack the extended block
        std::memcpy(out->extended, ext, 11);
    return 0;
}

int zqReqManufData(zqManufData* out)
{
    if (!out)
        return -1;
    if (debugOn()) {
        *out = {0, 12043, 12042, -1, {'Z', 'Q', 'X', 'C', 'A', 'R', 'D', 'S'}};
        return 0;
    }
    uint8_t f1[2], f4[2], f5[2], id[4], model[8];
    // The fields are big-endian except the model, whose 8 bytes are copied unchanged.
    if (requestData(0xF1, f1, 2) || requestData(0xF4, f4, 2) || requestData(0xF5, f5, 2) ||
        requestData(0xFE, id, 4) || requestData(0xF6, model, 8))
        return -1;
    *out = {be16(f1), be16(f4), be16(f5), int32_t(be32(id)), {}};
    std::memcpy(out->model, model, 8);
    return 0;
}

int zqReqIrigSymbol(zqIrigSymbolData* out)
{
    uint8_t symbols[100];
    if (!out || requestData(0x50, symbols, 100))
        return -1;
    *out = zq::decodeIrigSymbols(symbols);
    return 0;
}

// ---- receiver relay ----

int zqGPSSnd(zqGPSPacket* packet)
{
    // The packet goes out as length, id and then length - 1 data bytes; a length of 0 or 1 sends
    // no data and needs no buffer. It is posted as an ordinary command with the shorter budget.
    if (!packet || (packet->length > 1 && !packet->data))
        return -1;
    std::vector<uint8_t> p {packet->length, packet->id};
    if (packet->length > 1)
        p.insert(p.end(), packet->data, packet->data + packet->length - 1);
    std::lock_guard l(mailbox());
    if (writeCommand(0x30, p))
        return -1;
    return postAndWait(kPostCommand, kCommandPolls);
}

int zqGPSReq(zqGPSPacket* reply)
{
    if (!reply || !reply->data)
        return -1;
    std::lock_guard l(mailbox());
    // The reply's id is both what is asked for and what the echo must match, and its length on
    // entry sets how much data the buffer takes; the reply is then filled in place.
    if (writeCommand(0x31, {reply->id}) || postAndWait(kPostGps, kGpsPolls))
        return -1;
    return gpsReply(reply, reply->id, capacityOf(reply));
}

int zqGPSMan(zqGPSPacket* send, zqGPSPacket* reply)
{
    if (!send || !reply || !reply->data || (send->length > 1 && !send->data))
        return -1;
    // The parameters are the expected reply length and id, then the outgoing packet laid out as in
    // zqGPSSnd.
    std::vector<uint8_t> p {reply->length, reply->id, send->length, send->id};
    if (send->length > 1)
        p.insert(p.end(), send->data, send->data + send->length - 1);
    std::lock_guard l(mailbox());
    if (writeCommand(0x32, p) || postAndWait(kPostGps, kGpsPolls))
        return -1;
    return gpsReply(reply, reply->id, capacityOf(reply));
}

// ---- diagnostics ----

int zqPCIdpad(void)
{
    auto dp = dpram();
    if (!dp)
        return -1;
    // Each byte gets the low 8 bits of its address, so the pattern repeats every 256 bytes;
    // zqPCIdpadc writes the complement.
    for (uint32_t q = 0; q < zq::kWindowBytes; ++q)
        dp->write8(q, uint8_t(q));
    return 0;
}

int zqPCIdpadc(void)
{
    auto dp = dpram();
    if (!dp)
        return -1;
    for (uint32_t q = 0; q < zq::kWindowBytes; ++q)
        dp->write8(q, uint8_t(~q));
    return 0;
}

int zqPCIdpW1000(int* position, int* value)
{
    auto dp = dpram();
    if (!dp || !position || !value || !validPosition(*position))
        return -1;
    for (int i = 0; i < 1000; ++i)
        dp->write8(uint32_t(*position), uint8_t(*value));
    return 0;
}

int zqPCIdpw1(int* position, int* value)
{
    auto dp = dpram();
    if (!dp || !position || !value || !validPosition(*position))
        return -1;
    dp->write8(uint32_t(*position), uint8_t(*value));
    *value = dp->read8(uint32_t(*position));
    return 0;
}

int zqPCIdpw1r2(int* position, int* value, int* readBack)
{
    auto dp = dpram();
    if (!dp || !position || !value || !readBack || !validPosition(*position))
        return -1;
    dp->write8(uint32_t(*position), uint8_t(*value));
    *value = uint8_t(*value);
    *readBack = dp->read8(uint32_t(*position));
    return 0;
}

int zqPCITestHarv(int* repeatAndLastRead, int* writePosition, int* readPosition)
{
    auto dp = dpram();
    if (!dp || !repeatAndLastRead || !writePosition || !readPosition)
        return -1;
    // The input is the number of extra reads allowed per byte, so 2 gives up to 3 reads before a
    // byte counts as mismatched.
    const int repeats = std::max(*repeatAndLastRead, 0) + 1;
    // After each write, every byte written so far is read again, so the work grows with the square
    // of the window size. The last byte of the window is never written. On a mismatch, the two
    // positions are reported and the last byte read stays in *repeatAndLastRead.
    for (uint32_t q = 0; q < zq::kWindowBytes - 1; ++q) {
        dp->write8(q, uint8_t(q));
        for (uint32_t r = 0; r <= q; ++r) {
            bool matched = false;
            for (int i = 0; i < repeats && !matched; ++i) {
                *repeatAndLastRead = dp->read8(r);
                matched = *repeatAndLastRead == int(uint8_t(r));
            }
            if (!matched) {
                *writePosition = int(q);
                *readPosition = int(r);
                return -1;
            }
        }
    }
    return 0;
}

int zqPCIDPTest(int test, int* a, int* b, int* c)
{
    switch (test) {
    case 0: return zqPCIdpad();
    case 1: return zqPCIdpadc();
    case 2: return zqPCIdpW1000(a, b);
    case 3: return zqPCIdpw1r2(a, b, c);
    case 4: return zqPCIdpw1(a, b);
    // Test 5 takes its repeat count from b, reports the write position in a and the read position
    // in c.
    case 5: return zqPCITestHarv(b, a, c);
    default: return -1;
    }
}

int zqTestPktTime(uint32_t* seconds, uint32_t* microseconds, int requestId)
{
    uint32_t s0, u0, s1, u1;
    uint8_t status;
    // Times a round trip: the binary time is read, a data request is posted by hand, the ack is
    // busy-polled, and the binary time is read again.
    if (!seconds || !microseconds || zqReadBinTime(&s0, &u0, &status))
        return -1;
    std::lock_guard l(mailbox());
    auto r = regs();
    if (!r || writeCommand(0x19, {uint8_t(requestId)}))
        return -1;
    r->write32(kAck, kPostCommand);
    // The emulator's memory block reads back the posted value, whose bit 0 is set, so no wait is
    // needed there.
    if (!emulatorOn()) {
        // Busy poll, bounded by the mailbox's longest wait so a dead card cannot hold us.
        zq::Driver& drv = zq::driver();
        const int64_t until = drv.hostNowUs() + 2100000;
        long polls = 0;
        while (!(r->read32(kAck) & 1)) {
            // The wait ends after 2.1 million polls, 2.1 s of host time, or a cancel, whichever
            // comes first.
            if (++polls > 2100000 || drv.hostNowUs() > until || zq::cancelled())
                return -1;
        }
    }
    if (zqReadBinTime(&s1, &u1, &status))
        return -1;
    // A microsecond borrow: going from 5 s 999900 µs to 6 s 100 µs, u1 becomes 1000100 and s1
    // becomes 5, which gives 0 s 200 µs.
    if (u1 < u0) {
        u1 += 1000000;
        --s1;
    }
    *seconds = s1 - s0;
    *microseconds = u1 - u0;
    return 0;
}

int zqRdPciCfgSp(zqPciCfgSpaceData* out)
{
    std::shared_ptr<zq::Handle> h;
    {
        std::lock_guard l(st().m);
        h = st().handle;
    }
    if (!out || !h)
        return -1;
    uint32_t d[16];
    // Reads the first 16 dwords of config space, dword i at offset 4i, and the driver returns each
    // one in op2; any failed entry stops the read with -1.
    for (uint32_t i = 0; i < 16; ++i) {
        zq::RunListEntry e {zq::kRunPciRead, i * 4, 0};
        if (!h->runList(e))
            return -1;
        d[i] = e.op2;
    }
    *out = {int32_t(d[0] & 0xFFFF), int32_t(d[0] >> 16), int32_t(d[1] & 0xFFFF), int32_t(d[1] >> 16),
            int32_t(d[2] & 0xFF),   int32_t(d[2] >> 8),  int32_t(d[11] & 0xFFFF), int32_t(d[11] >> 16),
            int32_t(d[15] & 0xFF),  int32_t((d[15] >> 8) & 0xFF)};
    return 0;
}

int zqWrtPciCfgSp(int offset, uint32_t value)
{
    std::shared_ptr<zq::Handle> h;
    {
        std::lock_guard l(st().m);
        h = st().handle;
    }
    if (!h)
        return -1;
    // The offset and value reach the driver unchanged.
    zq::RunListEntry e {zq::kRunPciWrite, uint32_t(offset), value};
    return h->runList(e) ? 0 : -1;
}

} // extern "C"
