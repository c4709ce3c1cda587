/*
 * Implements the emulated control over a shared camera head. Each entry point takes m_lock and
 * passes through call, which logs the dispatch id and arguments and decides whether the call may
 * go on. Open installs the first rate code's size and resets the divisor, trigger position, edge
 * and mode. The setters keep these in members and push them into the head's setup through
 * applyTimingLocked. A process-wide set of opened heads makes a second control opening the same
 * head answer 2.
 */
#include "emulators/scopira/EmulatedScopira.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace scopira {

namespace {

// Heads a control has open, across every control of the process.
std::mutex g_openLock;
// Guarded by g_openLock: Open inserts a head and close erases it, so a head is held by at most one
// open control at a time.
std::set<const emu::CameraHead*> g_openHeads;

// The control's edge words are the camera interface's trigger edges.
int headTrigger(int edge)
{
    // Edge words 1, 3, 4 and 5 have their own trigger; 2, which Open sets, and any unknown word
    // fall to the falling edge.
    switch (edge) {
    case 1: return emu::kHeadRising;
    case 3: return emu::kHeadEither;
    case 4: return emu::kHeadLevelHigh;
    case 5: return emu::kHeadLevelLow;
    default: return emu::kHeadFalling;
    }
}

// The frames after the trigger are (100 - percent) percent of length, rounded down, and the rest
// come before. With length 1000 and percent 25, 75000 / 100 = 750 are after and 250 before. With
// length 7 and percent 50, 3 are after and 4 before. A length of zero or less gives 0.
int preTrigger(int percent, int length)
{
    return length <= 0 ? 0 : length - int(int64_t(100 - percent) * length / 100);
}

int arg(const int* p) { return p ? *p : kNull; }

} // namespace

EmulatedControl::EmulatedControl(ControlConfig config, std::shared_ptr<emu::CameraHead> head)
    : m_config(std::move(config)), m_head(std::move(head))
{
}

EmulatedControl::~EmulatedControl() { close(); }

void EmulatedControl::close()
{
    if (!m_open)
        return;
    m_open = false;
    std::lock_guard lock(g_openLock);
    g_openHeads.erase(m_head.get());
}

std::vector<ControlCall> EmulatedControl::Calls() const
{
    std::lock_guard lock(m_lock);
    return m_calls;
}

void EmulatedControl::ClearCalls()
{
    std::lock_guard lock(m_lock);
    m_calls.clear();
}

void EmulatedControl::SetRefusedId(int id)
{
    std::lock_guard lock(m_lock);
    m_refusedId = id;
}

// Callers hold m_lock, which guards m_calls. The call is logged before any check, so refused,
// unopened or badly argued calls still appear in Calls.
bool EmulatedControl::call(int id, std::vector<int> args, bool needsOpen)
{
    // Live frames (id 24, index -1) arrive every tick: they are not logged.
    if (!(id == 24 && !args.empty() && args[0] == kLiveFrame))
        m_calls.push_back({id, std::move(args)});
    // All three must hold: the id is not the refused one, the control is open unless the caller
    // waived that (only Open does), and the head is connected.
    return m_refusedId != id && (m_open || !needsOpen) && m_head->Connected();
}

const RateCodeSize* EmulatedControl::findCode(int code) const
{
    for (const RateCodeSize& c : m_config.codes)
        if (c.code == code)
            return &c;
    return nullptr;
}

void EmulatedControl::applyTimingLocked(emu::HeadSetup& s) const
{
    // Rate is taken as at least 1 and the result as at least 1 us: rate 1000 with divisor 4 gives
    // 1000000 / 4000 = 250 us.
    s.exposure_us = std::max(1, int(1000000LL / (int64_t(std::max(1, s.rate)) * m_divisor)));
    s.length = std::max(1, m_head->CapacityFrames());
    s.trigger = headTrigger(m_edge);
    s.burstFrames = 0;
    // The pre-trigger part is capped at length - 2. With 1000 frames, 25 percent gives a delay of
    // -250, but 100 percent gives -998 rather than -1000.
    s.delay = std::max(-preTrigger(m_percent, s.length), 2 - s.length);
}

int EmulatedControl::Open(int camera, int a, int b, int c)
{
    std::lock_guard lock(m_lock);
    if (!call(3, {camera, a, b, c}, false) || m_config.codes.empty())
        return 1;
    const emu::HeadFaults f = m_head->Faults();
    if (f.absent || f.initializeFails)
        return 1;
    // A control already open keeps its claim. Otherwise an insertion that finds the head taken
    // answers 2 with nothing changed.
    if (!m_open) {
        std::lock_guard open(g_openLock);
        if (!g_openHeads.insert(m_head.get()).second)
            return 2;  // another user has the camera
        m_open = true;
    }
    const RateCodeSize& first = m_config.codes.front();
    m_code = first.code;
    m_divisor = 1;
    m_percent = 0;
    m_edge = 2;
    m_mode = 0;
    emu::HeadSetup s = m_head->Setup();
    s.x = s.y = 0;
    s.rate = first.rate;
    s.width = first.width;
    s.height = first.height;
    s.gain = 0;
    s.slave = false;
    s.depthCode = 2;
    // The head must go idle and take the new size first. The timing step after it reads the head's
    // frame capacity, so it comes once the size is in.
    if (!m_head->Idle() || !m_head->ApplySetup(s))
        return 1;
    applyTimingLocked(s);
    return m_head->ApplySetup(s) ? 0 : 1;
}

int EmulatedControl::Command4()
{
    std::lock_guard lock(m_lock);
    return call(4, {}) ? 1 : 0;
}

int EmulatedControl::GetMode()
{
    std::lock_guard lock(m_lock);
    // The answer is -1 when the call fails and -2 when the status can't be read. Otherwise the
    // head's live and armed-or-later states win over the stored mode, and of the stored modes only
    // 2 is reported, with the rest answering 0.
    if (!call(5, {}))
        return -1;
    emu::HeadStatus st;
    if (!m_head->ReadStatus(st))
        return -2;
    if (st.state == emu::kHeadLive)
        return 1;
    if (st.state >= emu::kHeadArmed)
        return 3;
    return m_mode == 2 ? 2 : 0;
}

int EmulatedControl::Status6()
{
    std::lock_guard lock(m_lock);
    emu::HeadStatus st;
    if (!call(6, {}) || !m_head->ReadStatus(st))
        return -1;
    return st.state;
}

int EmulatedControl::Command7(int value)
{
    std::lock_guard lock(m_lock);
    return call(7, {value}) ? 1 : 0;
}

int EmulatedControl::Command13()
{
    std::lock_guard lock(m_lock);
    // The result of call is not used: this command answers 0 even when refused.
    call(13, {});
    return 0;
}

int EmulatedControl::GetRateCode()
{
    std::lock_guard lock(m_lock);
    return call(14, {}) ? m_code : 0;
}

int EmulatedControl::SetRateCode(int code)
{
    std::lock_guard lock(m_lock);
    const RateCodeSize* c = findCode(code);
    if (!call(15, {code}) || !c)
        return 0;
    emu::HeadSetup s = m_head->Setup();
    s.rate = c->rate;
    s.width = c->width;
    s.height = c->height;
    if (!m_head->ApplySetup(s))
        return 0;
    applyTimingLocked(s);
    if (!m_head->ApplySetup(s))
        return 0;
    // m_code changes only after both setups apply. A failure leaves GetRateCode answering the old
    // code, though the head may already hold the new size.
    m_code = code;
    return 1;
}

int EmulatedControl::GetMemoryFrames()
{
    std::lock_guard lock(m_lock);
    return call(16, {}) ? m_head->CapacityFrames() : 0;
}

int EmulatedControl::GetInfo(uint8_t* block, int size)
{
    std::lock_guard lock(m_lock);
    if (!call(19, {size}) || !block || size <= 0)
        return 0;
    uint8_t info[kInfoBytes] = {};
    // The model takes at most kInfoModelBytes - 1 bytes of a zeroed block, so its field keeps a
    // terminating zero. A caller's block shorter than kInfoBytes gets the leading part.
    std::memcpy(info, m_config.model.data(), std::min<size_t>(m_config.model.size(), kInfoModelBytes - 1));
    std::memcpy(info + kInfoVersionOffset, m_config.versions, sizeof m_config.versions);
    std::memcpy(block, info, size_t(std::min(size, kInfoBytes)));
    return 1;
}

int EmulatedControl::GetFrame(int index, uint8_t* dst, int size, int* flag)
{
    std::lock_guard lock(m_lock);
    if (!call(24, {index, size}))
        return 0;
    const emu::HeadSetup s = index == kLiveFrame ? m_head->Setup() : [&] {
        const auto c = m_head->Capture(0);
        return c ? c->setup : emu::HeadSetup{};
    }();
    const int bytesPerPixel = m_config.bits / 8;
    // Rows are padded to a multiple of four bytes: width 641 at 3 bytes per pixel is 1923 bytes,
    // padded to 1924.
    const int row = (s.width * bytesPerPixel + 3) / 4 * 4;
    if (!dst || size < int64_t(row) * s.height)
        return 0;
    m_raw.resize(size_t(s.width) * s.height);
    const bool ok = index == kLiveFrame ? m_head->ReadLive(m_raw.data()) : m_head->ReadFrame(0, index, m_raw.data());
    if (!ok)
        return 0;
    for (int y = 0; y < s.height; ++y) {
        const uint8_t* src = m_raw.data() + size_t(y) * s.width;
        // Rows are stored bottom-up: source row 0 lands in the last output row.
        uint8_t* out = dst + int64_t(row) * (s.height - 1 - y);
        if (bytesPerPixel == 1) {
            std::memcpy(out, src, size_t(s.width));
        } else {
            // With 24 bits, the one mosaic byte is repeated into all three channels of the pixel.
            for (int x = 0; x < s.width; ++x)
                out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = src[x];
        }
        std::fill(out + s.width * bytesPerPixel, out + row, uint8_t(0));
    }
    if (flag)
        *flag = 1;
    return 1;
}

int EmulatedControl::GetImageSize(int* width, int* height)
{
    std::lock_guard lock(m_lock);
    if (!call(25, {}) || !width || !height)
        return 0;
    const emu::HeadSetup s = m_head->Setup();
    *width = s.width;
    *height = s.height;
    return 1;
}

int EmulatedControl::GetDivisor()
{
    std::lock_guard lock(m_lock);
    return call(26, {}) ? m_divisor : -1;
}

int EmulatedControl::SetDivisor(int divisor)
{
    std::lock_guard lock(m_lock);
    if (!call(27, {divisor}) || divisor < 1)
        return 0;
    m_divisor = divisor;
    emu::HeadSetup s = m_head->Setup();
    applyTimingLocked(s);
    return m_head->ApplySetup(s) ? 1 : 0;
}

int EmulatedControl::GetTrigger(int* frames, int* edge)
{
    std::lock_guard lock(m_lock);
    if (!call(28, {}) || !frames || !edge)
        return 0;
    const emu::HeadSetup s = m_head->Setup();
    *frames = s.length - preTrigger(m_percent, s.length);  // the frames after the trigger
    *edge = m_edge;
    return 1;
}

int EmulatedControl::SetTrigger(int percent, int edge)
{
    std::lock_guard lock(m_lock);
    // Values out of range are logged but refused without touching the stored percent or edge.
    if (!call(29, {percent, edge}) || percent < 0 || percent > 100 || edge < 1 || edge > 5)
        return 0;
    m_percent = percent;
    m_edge = edge;
    emu::HeadSetup s = m_head->Setup();
    applyTimingLocked(s);
    return m_head->ApplySetup(s) ? 1 : 0;
}

int EmulatedControl::GetFramesRecorded()
{
    std::lock_guard lock(m_lock);
    if (!call(31, {}))
        return 0;
    const auto c = m_head->Capture(0);
    return c ? c->frames : 0;
}

void EmulatedControl::Command33()
{
    std::lock_guard lock(m_lock);
    call(33, {});
}

void EmulatedControl::Command36()
{
    std::lock_guard lock(m_lock);
    call(36, {});
}

int EmulatedControl::SetMode(int mode, const int* a, const int* b, const int* c)
{
    std::lock_guard lock(m_lock);
    if (!call(37, {mode, arg(a), arg(b), arg(c)}) || mode < 0 || mode > 3)
        return 0;
    // Every change passes through idle; a recording in progress ends with what it has.
    if (!m_head->Idle())
        return 0;
    m_mode = mode;
    switch (mode) {
    case 1:
        return m_head->Preview() ? 1 : 0;
    case 3: {
        // One recording in memory: a new one replaces it.
        emu::HeadSetup s = m_head->Setup();
        applyTimingLocked(s);
        return m_head->FreeAllCaptures() && m_head->ApplySetup(s) && m_head->Record() ? 1 : 0;
    }
    // Modes 0 and 2 only leave the head idle; mode 2 is remembered for GetMode.
    default:
        return 1;
    }
}

int EmulatedControl::SetSlave(int flag)
{
    std::lock_guard lock(m_lock);
    if (!call(42, {flag}))
        return 0;
    emu::HeadSetup s = m_head->Setup();
    s.slave = flag != 0;
    return m_head->ApplySetup(s) ? 1 : 0;
}

} // namespace scopira
