/*
 * Drives an emulated camera head through the CCameraAbstract interface, so the program and the
 * tests can run without hardware. Most setters follow one pattern: copy the head's current setup,
 * snap and clamp the requested values onto the sensor grid, then push the copy through apply(),
 * which pauses a live head around the change. Frames come from the captures the head holds and are
 * decoded and oriented by renderFrame into the caller's buffer. The live and event threads reach
 * the same object through static callbacks, and m_sync guards the state they share with callers.
 * Connect must come before Initialize, which takes an exclusive lock file and starts the live
 * thread; the destructor undoes both.
 */
#include "tests/common/camera/EmulatedCamera.h"

#include "camera/CameraShared.h"
#include "camera/CameraStateRules.h"
#include "camera/RateTables.h"
#include "platform/framework/MessageSink.h"
#include "platform/framework/Prompt.h"
#include "video/ColorLib.h"


#include <algorithm>
#include <cstring>

namespace {

// TriggerEdge <-> the head's trigger codes.
int headTrigger(int edge)
{
    // Unknown edges, kEdgeFalling included, map to the falling code. interfaceEdge below is the
    // inverse, so each of the five edges survives a round trip through the head's setup.
    switch (edge) {
    case kEdgeRising: return emu::kHeadRising;
    case kEdgeEither: return emu::kHeadEither;
    case kRecordOnHigh: return emu::kHeadLevelHigh;
    case kRecordOnLow: return emu::kHeadLevelLow;
    default: return emu::kHeadFalling;
    }
}

int interfaceEdge(int trigger)
{
    switch (trigger) {
    case emu::kHeadRising: return kEdgeRising;
    case emu::kHeadEither: return kEdgeEither;
    case emu::kHeadLevelHigh: return kRecordOnHigh;
    case emu::kHeadLevelLow: return kRecordOnLow;
    default: return kEdgeFalling;
    }
}

// Unchecked downcast: the thread callbacks receive the camera as CCameraAbstract*, and this
// assumes it is a CEmulatedCamera.
CEmulatedCamera* self(CCameraAbstract* camera) { return static_cast<CEmulatedCamera*>(camera); }

// Shortest shutter SetShutter accepts, in nanoseconds. It is also the floor for the longest
// shutter when the frame period is too short to allow more.
constexpr int kMinExposureNs = 2000;

} // namespace

// Only stores its arguments; the head is first queried by Connect and first changed by Initialize.
CEmulatedCamera::CEmulatedCamera(Profile profile, std::shared_ptr<emu::CameraHead> head, CameraSync& sync,
                                 QString lockPath)
    : m_profile(profile), m_head(std::move(head)), m_sync(sync), m_lockPath(std::move(lockPath))
{
}

CEmulatedCamera::~CEmulatedCamera()
{
    // The threads call back into this object: they end first, the event thread before the live one.
    EndEventThread();
    EndLiveThread();
    // The lock file is let go only after both threads have stopped, so another user cannot take
    // the camera while a callback may still read the head.
    releaseLock();
}

void CEmulatedCamera::releaseLock() { m_lock.Release(); }

int CEmulatedCamera::Connect(std::shared_ptr<fw::MessageSink> owner)
{
    // Busy is checked before absent, so a head carrying both faults reports kCameraBusy. On either
    // fault nothing is stored and the camera stays unconnected.
    const emu::HeadFaults f = m_head->Faults();
    if (f.busy)
        return kCameraBusy;
    if (f.absent)
        return kCameraFailed;
    // The owner is kept for the live and event threads, which Initialize and SetMode set up with
    // it.
    m_owner = std::move(owner);
    m_connected = true;
    return kCameraOk;
}

int CEmulatedCamera::ReadCameraInfo(int)
{
    // The argument is ignored; only the head's absent fault decides the result.
    return m_head->Faults().absent ? kCameraFailed : kCameraOk;
}

int CEmulatedCamera::Initialize(int cameraNumber)
{
    m_number = cameraNumber;
    // Stays the generic text unless the lock is reported as taken; any other lock failure also
    // shows the generic text.
    QString failure = QStringLiteral("Unable to initialize the camera");
    // Requires a successful Connect first; without it Initialize fails and shows the prompt.
    bool ok = m_connected && !m_head->Faults().initializeFails && m_head->Connected();
    if (ok) {
        // One user per camera, in this process or another: an exclusive lock on the camera's file.
        const camshared::CameraLockFile::Result locked = m_lock.Acquire(m_lockPath);
        if (locked == camshared::CameraLockFile::Result::Taken)
            failure = QStringLiteral("Unable to initialize, another program is current using this camera.");
        ok = locked == camshared::CameraLockFile::Result::Ok;
    }
    if (ok) {
        emu::HeadSetup setup = m_head->Setup();
        // A known starting setup: falling edge, the head's whole capacity as record length, zero
        // delay and no burst. It is applied only after the head has gone idle.
        setup.trigger = emu::kHeadFalling;
        setup.length = m_head->CapacityFrames();
        setup.delay = 0;
        setup.burstFrames = 0;
        setup.depthCode = 2;
        ok = m_head->Idle() && m_head->ApplySetup(setup);
        // Captures left in the head are freed, for board() only.
        if (ok && board())
            ok = m_head->FreeAllCaptures();
    }
    if (!ok) {
        // Releases the lock file in case it was taken before the head setup failed, so a failed
        // Initialize does not keep the camera reserved.
        releaseLock();
        fw::prompt().show(failure, QStringLiteral("Tavro"), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::None);
        return kCameraFailed;
    }
    {
        // Under m_sync because the live thread's callbacks read these fields through liveGeometry.
        std::lock_guard lock(m_sync);
        m_rateTable = m_head->config().extended ? ExtendedRateTable() : StandardRateTable();
        m_defaultFlipH = 0;
        m_defaultFlipV = 1;  // the head reads out bottom-up relative to a top-down buffer
        m_baseRotation = 0;
        m_percent = 0;
        m_depthMode = 2;
        m_colourDisplay = m_head->config().colour;
        // m_bits must follow m_colourDisplay; SetDepthMode keeps the two in step afterwards.
        m_bits = m_colourDisplay ? 24 : 8;
    }
    m_initialized = true;
    // Word 0: the live thread treats frames as ready only while the head is live, not while it is
    // armed (see IsFrameReady).
    configureLiveThread(0);
    return kCameraOk;
}

void CEmulatedCamera::configureLiveThread(int word)
{
    // word reaches IsFrameReady unchanged. SetMode passes the capture number plus one while
    // recording with live view, and 0 otherwise.
    SetUpLiveThread(m_owner, m_number + 1, word, &IsFrameReady, &GetFrameFormat, &CopyLiveFrame, &m_sync);
}

int CEmulatedCamera::GetModelName(QString& text)
{
    const emu::HeadConfig& c = m_head->config();
    text = board() ? QStringLiteral("Emulated Veloxa %1%2").arg(c.maxRate).arg(c.colour ? QStringLiteral(" Color") : QString())
                   : QStringLiteral("Emulated Scopira %1").arg(c.maxRate);
    return kCameraOk;
}

int CEmulatedCamera::GetCameraInfo(int info[kCameraInfoWords])
{
    const emu::HeadConfig& c = m_head->config();
    std::fill(info, info + kCameraInfoWords, 0);
    // 2 for board() and 1 otherwise, the same numbers CreateEmulatedCamera takes as its type.
    info[0] = board() ? 2 : 1;
    info[1] = c.id;
    info[2] = c.sensorWidth;
    info[3] = c.sensorHeight;
    info[4] = c.maxRate;
    info[5] = c.colour ? 1 : 0;
    // Memory in whole MiB, rounded down by the shift; every word past index 7 stays 0.
    info[6] = int(c.memoryBytes >> 20);
    info[7] = m_head->CaptureCount();
    return kCameraOk;
}

int CEmulatedCamera::IsColor(int* color)
{
    *color = m_head->config().colour ? 1 : 0;
    return kCameraOk;
}

int CEmulatedCamera::GetImageSize(int* width, int* height)
{
    // The current window from the head's setup, not the sensor size.
    const emu::HeadSetup s = m_head->Setup();
    *width = s.width;
    *height = s.height;
    return kCameraOk;
}

int CEmulatedCamera::GetImageOrigin(int* x, int* y)
{
    if (!board())
        return kCameraUnsupported;
    const emu::HeadSetup s = m_head->Setup();
    *x = s.x;
    *y = s.y;
    return kCameraOk;
}

int CEmulatedCamera::GetShutter(int* ns)
{
    *ns = m_head->Setup().exposure_us * 1000;
    return kCameraOk;
}

int CEmulatedCamera::GetRecordRate(int* fps)
{
    *fps = m_head->Setup().rate;
    return kCameraOk;
}

int CEmulatedCamera::GetTriggerPosition(int* edge, int* percent, int* frames)
{
    // The setup is read outside m_sync; only m_percent needs the lock, since SetTriggerPosition
    // writes it under m_sync.
    const emu::HeadSetup s = m_head->Setup();
    *edge = interfaceEdge(s.trigger);
    std::lock_guard lock(m_sync);
    // Only one of frames and percent is meaningful and the other reads -1, so a caller can tell
    // burst mode from a percentage trigger.
    if (s.burstFrames > 0) {
        *frames = s.burstFrames;
        *percent = -1;
    } else {
        *frames = -1;
        *percent = m_percent;
    }
    return kCameraOk;
}

int CEmulatedCamera::GetSetupFlag(int* flag)
{
    *flag = board() && m_head->Setup().slave ? 1 : 0;
    // The flag has already been written, as 0, even when kCameraUnsupported is returned.
    return board() ? kCameraOk : kCameraUnsupported;
}

int CEmulatedCamera::GetMode(int* mode)
{
    emu::HeadStatus st;
    if (!m_head->ReadStatus(st))
        return kCameraFailed;
    // Every head state from armed up to triggered counts as recording.
    if (st.state == emu::kHeadLive)
        *mode = kModeLive;
    else if (st.state >= emu::kHeadArmed && st.state <= emu::kHeadTriggered)
        *mode = kModeRecord;
    else if (st.state == emu::kHeadIdle)
        *mode = board() ? kModeIdle : 0;  // the control kind's idle reads back as 0
    else
        *mode = kModeUnknown;
    return kCameraOk;
}

int CEmulatedCamera::apply(const emu::HeadSetup& setup)
{
    emu::HeadStatus st;
    if (!m_head->ReadStatus(st))
        return kCameraFailed;
    // Only a live head is idled and restarted around the change; an idle or armed head takes the
    // setup directly.
    const bool live = st.state == emu::kHeadLive;
    if (live && !m_head->Idle())
        return kCameraFailed;
    if (!m_head->ApplySetup(setup))
        return kCameraFailed;
    if (live && !m_head->Preview())
        return kCameraFailed;
    return kCameraOk;
}

namespace {

// The window moved so it keeps its centre and stays on the sensor.
void centreWindow(emu::HeadSetup& s, int width, int height, int sensorW, int sensorH)
{
    // Keeps the centre of the old window. For example, old x 768 and width 512 (centre 1024)
    // resized to 640 gives x 704. On a 1280-wide sensor, 704 + 640 overruns, so x becomes (1280 -
    // 640) / 16 * 16 = 640, against the right edge. Only this fallback snaps, to 16 columns and 4
    // rows as SetImageOrigin does; a centred position that fits is not snapped.
    int x = std::max(0, s.x + s.width / 2 - width / 2);
    int y = std::max(0, s.y + s.height / 2 - height / 2);
    if (x + width > sensorW)
        x = std::max(0, (sensorW - width) / 16 * 16);
    if (y + height > sensorH)
        y = std::max(0, (sensorH - height) / 4 * 4);
    s.x = x;
    s.y = y;
    s.width = width;
    s.height = height;
}

} // namespace

int CEmulatedCamera::SetImageSize(int width, int height)
{
    const emu::HeadConfig& c = m_head->config();
    int w, h;
    if (board()) {
        // board() sizes are snapped down to 128 columns and 4 rows, never below 128 by 4. A
        // request of 1000 by 30 becomes 896 by 28.
        w = std::clamp(width / 128 * 128, 128, c.sensorWidth);
        h = std::clamp(height / 4 * 4, 4, c.sensorHeight);
    } else {
        // The control kind takes any size on the sensor, so frames of every width occur.
        w = std::clamp(width, 1, c.sensorWidth);
        h = std::clamp(height, 1, c.sensorHeight);
    }
    emu::HeadSetup s = m_head->Setup();
    // An unchanged window skips apply, but a request that had to be adjusted still reports
    // kCameraFailed, as below.
    if (s.width == w && s.height == h)
        return (w != width || h != height) ? kCameraFailed : kCameraOk;
    centreWindow(s, w, h, c.sensorWidth, c.sensorHeight);
    if (apply(s) != kCameraOk)
        return kCameraFailed;
    // kCameraFailed here means the snapped size was applied but differs from the request;
    // GetImageSize reads back the real size.
    return (w != width || h != height) ? kCameraFailed : kCameraOk;
}

int CEmulatedCamera::SetImageOrigin(int x, int y)
{
    if (!board())
        return kCameraUnsupported;
    emu::HeadSetup s = m_head->Setup();
    // Snapped down to 16 columns and 4 rows, so 37, 10 becomes 32, 8. The comparison comes before
    // clamping, so a request equal to the current origin leaves the head alone.
    const int nx = std::max(0, x / 16 * 16), ny = std::max(0, y / 4 * 4);
    if (s.x == nx && s.y == ny)
        return kCameraOk;
    // Clamped so the window stays on the sensor; a clamped x is not snapped again.
    s.x = std::min(nx, std::max(0, m_head->config().sensorWidth - s.width));
    s.y = std::min(ny, std::max(0, m_head->config().sensorHeight - s.height));
    return apply(s);
}

int CEmulatedCamera::SetImageWindow(int x, int y, int width, int height)
{
    if (!board())
        return kCameraUnsupported;
    const emu::HeadConfig& c = m_head->config();
    emu::HeadSetup s = m_head->Setup();
    s.x = std::max(0, x / 16 * 16);
    s.y = std::max(0, y / 4 * 4);
    // Same grid as SetImageSize: widths in steps of 128 from 128, heights in steps of 4 from 4.
    s.width = std::max(128, width / 128 * 128);
    s.height = std::max(4, height / 4 * 4);
    // A window as wide or as tall as the sensor is pinned to the sensor's edge.
    if (s.width >= c.sensorWidth) {
        s.width = c.sensorWidth;
        s.x = 0;
    }
    if (s.height >= c.sensorHeight) {
        s.height = c.sensorHeight;
        s.y = 0;
    }
    // Moves the window back so its far edge lies on the sensor.
    s.x = std::min(s.x, c.sensorWidth - s.width);
    s.y = std::min(s.y, c.sensorHeight - s.height);
    // Compares against a fresh read of the setup, since s has already been changed; an identical
    // window never touches the head.
    const emu::HeadSetup old = m_head->Setup();
    if (old.x == s.x && old.y == s.y && old.width == s.width && old.height == s.height)
        return kCameraOk;
    return apply(s);
}

int CEmulatedCamera::SetShutter(int ns)
{
    emu::HeadSetup s = m_head->Setup();
    // The longest shutter is the frame period less 5000 ns. At 1000 fps that is 995000 ns, which
    // the rounding below turns into 994000 ns, or 994 us.
    const int64_t longest = std::max<int64_t>(kMinExposureNs, 1000000000LL / std::max(1, s.rate) - 5000);
    int64_t value = std::clamp<int64_t>(ns, kMinExposureNs, longest);
    // Rounded down to whole 2000 ns steps, that is even microseconds: 3500 ns becomes 2000 ns.
    value = value / 2000 * 2000;
    // An adjusted value is still applied; kCameraFailed only tells the caller that the shutter
    // differs from the request.
    const bool adjusted = value != ns;
    const int us = int(value / 1000);
    if (us == s.exposure_us)
        return adjusted ? kCameraFailed : kCameraOk;
    s.exposure_us = us;
    if (apply(s) != kCameraOk)
        return kCameraFailed;
    return adjusted ? kCameraFailed : kCameraOk;
}

int CEmulatedCamera::SetRecordRate(int fps)
{
    const emu::HeadConfig& c = m_head->config();
    // When board() is false, the exact rate must be in the rate table. board() first clamps the
    // request to the head's maximum, so 8000 fps on a head with a maximum of 5000 becomes 5000,
    // which must then be listed.
    if (!board() && FindRate(fps) < 0)
        return kCameraFailed;
    const int rate = std::min(fps, c.maxRate);
    if (FindRate(rate) < 0)
        return kCameraFailed;
    emu::HeadSetup s = m_head->Setup();
    if (s.rate == rate)
        return kCameraOk;
    // A window the rate table does not list for the new rate is replaced by the size of the
    // table's first record for that rate, recentred on the sensor.
    if (FindRateSize(rate, s.width, s.height) < 0) {
        const RateRecord& first = m_rateTable[FindRate(rate)];
        centreWindow(s, first.width, first.height, c.sensorWidth, c.sensorHeight);
    }
    s.rate = rate;
    // The exposure cannot outlast the frame.
    const int longest_us = int(std::max<int64_t>(2, (1000000000LL / rate - 5000) / 1000));
    // At 1000 fps the limit is (1000000 - 5000) / 1000 = 995 us, rounded down to 994. An exposure
    // that is already shorter is left as it is.
    s.exposure_us = std::min(s.exposure_us, longest_us / 2 * 2);
    return apply(s);
}

int CEmulatedCamera::SetTriggerPosition(int edge, int percent, int frames)
{
    emu::HeadSetup s = m_head->Setup();
    s.trigger = headTrigger(edge);
    int storedPercent;
    if (percent >= 0) {
        s.burstFrames = 0;
        // A percentage trigger stores the pre-trigger frames as a negative delay, kept no lower
        // than 2 - s.length, which is -998 for a length of 1000.
        s.delay = std::max(-PreTriggerFrames(percent, s.length), 2 - s.length);
        storedPercent = percent;
    } else if (frames > 0) {
        s.burstFrames = frames;
        s.delay = 0;
        storedPercent = 0;
    } else {
        // A negative percent with no positive frame count is refused before the head is touched.
        return kCameraFailed;
    }
    if (apply(s) != kCameraOk)
        return kCameraFailed;
    // m_percent changes only after the head has accepted the setup, so GetTriggerPosition never
    // reports a percentage the head does not have.
    std::lock_guard lock(m_sync);
    m_percent = storedPercent;
    return kCameraOk;
}

int CEmulatedCamera::SetSlaveMode(bool slave)
{
    emu::HeadSetup s = m_head->Setup();
    s.slave = slave;
    return apply(s);
}

int CEmulatedCamera::SetMode(int mode, int, int, int liveDuringRecord)
{
    // The refuseMode fault makes one chosen mode fail before the head is idled.
    if (m_head->Faults().refuseMode == mode)
        return kCameraFailed;
    emu::HeadStatus st;
    // Going idle ends any recording in progress; its frames stay in memory.
    if (!m_head->Idle() || !m_head->ReadStatus(st))
        return kCameraFailed;
    switch (mode) {
    case kModeLive: {
        emu::HeadSetup s = m_head->Setup();
        // The record length is cut to the head's free frames, never below 1. The delay floor is
        // recomputed so it still fits the shorter length.
        s.length = std::min(s.length, std::max(1, st.freeFrames));
        s.delay = std::max(s.delay, 2 - s.length);
        if (!m_head->ApplySetup(s) || !m_head->Preview())
            return kCameraFailed;
        configureLiveThread(0);
        ResumeLiveThread();
        m_mode = kModeLive;
        return kCameraOk;
    }
    // Playback only stops the live thread; the head stays idle so its captures can be read.
    case kModePlayback:
        SuspendLiveThread();
        m_mode = kModePlayback;
        return kCameraOk;
    case kModeRecord: {
        // A recording that cannot be armed is refused, never reported as armed.
        if (st.captures >= kMaxCaptures || st.freeFrames <= 0)
            return kCameraFailed;
        emu::HeadSetup s = m_head->Setup();
        // The length is cut to the free frames; the check above guarantees at least one.
        s.length = std::min(s.length, st.freeFrames);
        s.delay = std::max(s.delay, 2 - s.length);
        if (!m_head->ApplySetup(s))
            return kCameraFailed;
        // The live picture of the recording runs again once the head is armed (below).
        SuspendLiveThread();
        // A new watch for this recording; it starts from "armed", so a trigger or even a whole
        // recording before its first poll is still reported.
        SetUpEventThread(m_owner, m_number + 1, &PollState, &OnCameraStateChange, &m_sync, emu::kHeadArmed);
        // Taken before Record so the watch can be ended if the head will not arm.
        CCameraEventThread* e = eventThread();
        if (!m_head->Record()) {
            EndEventThread();
            return kCameraFailed;
        }
        {
            std::lock_guard lock(m_sync);
            // The new capture's index is the count held before it. GetFrame and GetFrameCount read
            // this index, and it is set before the watch resumes.
            m_currentCapture = st.captures;
        }
        e->Resume();
        if (liveDuringRecord) {
            // A nonzero word lets IsFrameReady report frames while the head is armed.
            configureLiveThread(st.captures + 1);
            ResumeLiveThread();
        }
        m_mode = kModeRecord;
        return kCameraOk;
    }
    case kModeNone:
        // The head is already idle here. m_mode is left unchanged and the mode is reported as
        // unsupported.
        SuspendLiveThread();
        return kCameraUnsupported;
    default:
        SuspendLiveThread();
        m_mode = kModeIdle;
        return kCameraOk;
    }
}

int CEmulatedCamera::GetGain(double* gain)
{
    if (!board())
        return kCameraUnsupported;
    *gain = m_head->Setup().gain;
    return kCameraOk;
}

int CEmulatedCamera::GetGainList(QString& text)
{
    if (!board())
        return kCameraUnsupported;
    text = QStringLiteral("0.0|1.0|2.0||");
    return kCameraOk;
}

int CEmulatedCamera::GetDepthMode(int* mode)
{
    if (!board())
        return kCameraUnsupported;
    // The low byte comes from the stored mode. A colour head showing monochrome always reads 0x500
    // in the high byte, so 0x0302 stored with colour display off reads 0x0502.
    std::lock_guard lock(m_sync);
    *mode = (m_depthMode & 0xFF) | (m_head->config().colour && !m_colourDisplay ? 0x500 : (m_depthMode & 0xFF00));
    return kCameraOk;
}

int CEmulatedCamera::SetGain(double gain)
{
    if (!board())
        return kCameraUnsupported;
    emu::HeadSetup s = m_head->Setup();
    // Gain is kept as an int, so 1.7 is stored as 1 and compares equal to a stored 1.
    if (s.gain == int(gain))
        return kCameraOk;
    s.gain = int(gain);
    return apply(s);
}

int CEmulatedCamera::SetDepthMode(int mode)
{
    if (!board())
        return kCameraUnsupported;
    // Low-byte values from 7 up are refused; the high byte is stored as given.
    if ((mode & 0xFF) >= 7)
        return kCameraFailed;
    std::lock_guard lock(m_sync);
    m_depthMode = mode;
    if (m_head->config().colour) {
        // On a colour head, a high byte of 5 switches the display to monochrome at 8 bits per
        // pixel, and any other high byte shows colour. A monochrome head keeps 8 bits.
        m_colourDisplay = ((mode >> 8) & 0xFF) != 5;
        m_bits = m_colourDisplay ? 24 : 8;
    }
    return kCameraOk;
}

int CEmulatedCamera::Trigger()
{
    if (!board())
        return kCameraUnsupported;
    return m_head->Trigger() ? kCameraOk : kCameraFailed;
}

int CEmulatedCamera::StopRecord()
{
    if (!board())
        return kCameraUnsupported;
    // m_mode is the last mode SetMode set, so a recording not started through SetMode is not
    // stopped.
    if (m_mode != kModeRecord)
        return kCameraOk;
    return m_head->StopRecord() ? kCameraOk : kCameraFailed;
}

int CEmulatedCamera::GetFrameCount(int* frames)
{
    emu::HeadStatus st;
    // Fails only when the head's status cannot be read. A missing capture reports 0 frames
    // successfully.
    if (!m_head->ReadStatus(st))
        return kCameraFailed;
    std::lock_guard lock(m_sync);
    const std::optional<emu::HeadCapture> c = m_head->Capture(m_currentCapture);
    if (!c) {
        *frames = 0;
        return kCameraOk;
    }
    *frames = c->frames;
    // The trigger frame within the capture: 0 for a burst, the last frame when the user stopped
    // it, otherwise frames less post-trigger frames (1000 and 300 give 700). GetSettings computes
    // the same value.
    if (c->setup.burstFrames > 0)
        m_triggerIndex = 0;
    else if (c->stoppedByUser)
        m_triggerIndex = c->frames - 1;
    else
        m_triggerIndex = std::max(0, c->frames - c->postFrames);
    return kCameraOk;
}

int CEmulatedCamera::GetMaxFrameCount(int* frames)
{
    // Also a setter: a record length above the free frames, or not positive, is cut to the free
    // frames and applied to the head, with the result ignored.
    const int free = m_head->FreeFrames();
    emu::HeadSetup s = m_head->Setup();
    if (s.length > free || s.length <= 0) {
        s.length = free;
        s.delay = std::max(s.delay, 2 - s.length);
        m_head->ApplySetup(s);
    }
    *frames = s.length;
    return kCameraOk;
}

CEmulatedCamera::Geometry CEmulatedCamera::liveGeometry() const
{
    const emu::HeadSetup s = m_head->Setup();
    // Reads fields guarded by m_sync; its callers hold that lock.
    return {s.width, s.height, m_bits, m_depthMode, m_flipH, m_flipV, m_rotation};
}

int64_t CEmulatedCamera::orientedBytes(const Geometry& g) const
{
    // Quarter turns swap width and height, so a 640 by 480 frame at rotation 1 is sized as 480 by
    // 640.
    const bool swap = g.rotation == 1 || g.rotation == 3;
    return FrameByteSize(swap ? g.height : g.width, swap ? g.width : g.height, g.bits, g.depth);
}

bool CEmulatedCamera::renderFrame(const Geometry& g, const uint8_t* raw, uint8_t* dst, std::vector<uint8_t>& rgb) const
{
    if (g.bits == 24) {
        // Decoded straight into place where the orientation only moves rows.
        int64_t first = 0, stride = 0;
        // OrientRows reports whether the orientation only reorders rows; if so, first and stride
        // place each decoded row straight into dst.
        const bool inPlace = OrientRows(g.width, g.height, 24, g.depth, g.flipH, g.flipV, g.rotation, &first, &stride,
                                        m_defaultFlipH, m_defaultFlipV, m_baseRotation);
        // Otherwise the colour frame is decoded into the scratch buffer and oriented from there.
        if (!inPlace)
            rgb.resize(size_t(g.width) * g.height * 3);
        colorlib::ColorLibGuard lib;
        lib->SetColorMatrix(camshared::MatrixOf(m_matrix));
        // One frame on the calling thread: every camera has a thread of its own.
        const int threads = lib->threads();
        // The shared library's thread count is set to 1 for this frame and restored afterwards.
        lib->setThreads(1);
        const int converted = inPlace ? lib->MonoToRgb(g.width, g.height, 0, 0, true, raw, dst + first, stride)
                                      : lib->MonoToRgb(g.width, g.height, 0, 0, true, raw, rgb.data());
        lib->setThreads(threads);
        // A nonzero result from MonoToRgb fails the frame before anything is oriented.
        if (converted != 0)
            return false;
        if (!inPlace)
            ::OrientFrame(g.width, g.height, 24, g.depth, g.flipH, g.flipV, g.rotation, rgb.data(), dst,
                          m_defaultFlipH, m_defaultFlipV, m_baseRotation);
    } else {
        ::OrientFrame(g.width, g.height, 8, g.depth, g.flipH, g.flipV, g.rotation, raw, dst, m_defaultFlipH,
                      m_defaultFlipV, m_baseRotation);
    }
    return true;
}

int CEmulatedCamera::GetFrame(int index, int* size, void* buffer)
{
    std::lock_guard lock(m_sync);
    // Always the recording this camera armed last, named explicitly.
    return readCaptureFrame(m_currentCapture, index, size, buffer);
}

int CEmulatedCamera::GetBufferFrame(int buffer, int index, int* size, void* out)
{
    // When board() is false, the base class answers.
    if (!board())
        return CCameraAbstract::GetBufferFrame(buffer, index, size, out);
    std::lock_guard lock(m_sync);
    // A negative buffer number means the capture this camera armed last.
    return readCaptureFrame(buffer < 0 ? m_currentCapture : buffer - 1, index, size, out);  // buffers count from 1
}

int CEmulatedCamera::readCaptureFrame(int capture, int index, int* size, void* buffer)
{
    const std::optional<emu::HeadCapture> c = m_head->Capture(capture);
    if (!c || !size)
        return kCameraFailed;
    // Uses the capture's own window size, but the current bits, depth mode and orientation.
    const Geometry g{c->setup.width, c->setup.height, m_bits, m_depthMode, m_flipH, m_flipV, m_rotation};
    const int64_t bytes = orientedBytes(g);
    // A null buffer is a size query: only *size is set.
    if (!buffer) {
        *size = int(bytes);
        return kCameraOk;
    }
    // The buffer must hold a whole frame, and index must lie within the capture's frames.
    if (*size < bytes || index < 0 || index >= c->frames)
        return kCameraFailed;
    // A monochrome frame that is only turned upside down or not at all is made in place.
    const int turns = ((m_baseRotation + g.rotation) % 4 + 4) % 4;
    const bool mirrored = (m_defaultFlipH != 0) != (g.flipH != 0);
    // A depth high byte from 1 to 4 sends the frame through renderFrame rather than the direct row
    // copy.
    const bool picks = ((g.depth >> 8) & 0xFF) >= 1 && ((g.depth >> 8) & 0xFF) <= 4;
    if (g.bits == 8 && turns == 0 && !mirrored && !picks) {
        // Rows are padded to 4 bytes: width 641 gives (5128 + 31) / 32 * 4 = 644 bytes.
        const int64_t row = (int64_t(g.width) * 8 + 31) / 32 * 4;
        auto* out = static_cast<uint8_t*>(buffer);
        const bool upsideDown = (m_defaultFlipV != 0) != (g.flipV != 0);
        // An upside-down frame is written from the last row with a negative stride, so the head
        // fills the buffer bottom-up.
        if (!m_head->ReadFrameRows(capture, index, upsideDown ? out + row * (g.height - 1) : out,
                                   upsideDown ? -row : row))
            return kCameraFailed;
        *size = int(bytes);
        return kCameraOk;
    }
    // These scratch buffers are shared by all m_sync holders; the live thread uses m_liveRaw and
    // m_liveRgb instead.
    m_readRaw.resize(size_t(g.width) * g.height);
    if (!m_head->ReadFrame(capture, index, m_readRaw.data()))
        return kCameraFailed;
    if (!renderFrame(g, m_readRaw.data(), static_cast<uint8_t*>(buffer), m_readRgb))
        return kCameraFailed;
    *size = int(bytes);
    return kCameraOk;
}

int CEmulatedCamera::GetLiveFrame(int* size, void* buffer)
{
    if (!board())
        return kCameraUnsupported;
    // Holds m_sync for liveGeometry and the scratch buffers.
    std::lock_guard lock(m_sync);
    const Geometry g = liveGeometry();
    const int64_t bytes = orientedBytes(g);
    if (!buffer) {
        *size = int(bytes);
        return kCameraOk;
    }
    if (*size < bytes)
        return kCameraFailed;
    m_readRaw.resize(size_t(g.width) * g.height);
    if (!m_head->ReadLive(m_readRaw.data()) || !renderFrame(g, m_readRaw.data(), static_cast<uint8_t*>(buffer), m_readRgb))
        return kCameraFailed;
    *size = int(bytes);
    return kCameraOk;
}

int CEmulatedCamera::GetMemoryFrameCount(int* frames)
{
    *frames = m_head->FreeFrames();
    return kCameraOk;
}

int CEmulatedCamera::Reserved42(int* value)
{
    *value = 0;
    return kCameraOk;
}

int CEmulatedCamera::SetMaxFrames(int frames)
{
    if (!board())
        return kCameraUnsupported;
    const int free = m_head->FreeFrames();
    emu::HeadSetup s = m_head->Setup();
    // The length is clamped to between 1 and the free frames and applied directly, without
    // apply(), so a live head is not paused; the result is ignored.
    s.length = std::clamp(frames, 1, std::max(1, free));
    s.delay = std::max(s.delay, 2 - s.length);
    m_head->ApplySetup(s);
    // A request above the free frames is applied as the free frame count but reported as failed.
    return frames > free ? kCameraFailed : kCameraOk;
}

int CEmulatedCamera::IsRateSupported(int fps)
{
    // Rates above the head's maximum are refused before the table is consulted.
    if (fps > m_head->config().maxRate)
        return kCameraFailed;
    return IsRateInTable(fps);
}

int CEmulatedCamera::GetRates(int* rates, int* count, int* flag)
{
    const int result = ListRates(rates, count, flag);
    if (result != kCameraOk)
        return result;
    const int maxRate = m_head->config().maxRate;
    // The list is cut at the first rate above the head's maximum; a maximum of 10000 keeps the
    // whole list.
    if (maxRate != 10000)
        for (int i = 0; i < *count; ++i)
            if (rates[i] > maxRate) {
                *count = i;
                break;
            }
    // flag reads 1 when board() is false and 0 otherwise; GetShutterList sets it the same way.
    if (flag)
        *flag = board() ? 0 : 1;
    return kCameraOk;
}

int CEmulatedCamera::GetSizes(int fps, int* widths, int* heights, int* count, int* flag)
{
    return ListSizes(fps, widths, heights, count, flag);
}

int CEmulatedCamera::GetShutterList(int fps, int* ns, int* count, int* flag)
{
    const int result = ShutterList(fps, ns, count);
    if (flag)
        *flag = board() ? 0 : 1;
    return result;
}

int CEmulatedCamera::Reserved54(int* lengths, int* count, int* flag)
{
    if (!board())
        return kCameraUnsupported;
    *count = 0;
    *flag = 0;
    return kCameraOk;
}

int CEmulatedCamera::SetOrientation(int flipH, int flipV, int rotation)
{
    if (!board())
        return kCameraUnsupported;
    std::lock_guard lock(m_sync);
    m_flipH = flipH ? 1 : 0;
    m_flipV = flipV ? 1 : 0;
    // Rotation is kept in 0..3: -1 becomes 3 and 5 becomes 1.
    m_rotation = ((rotation % 4) + 4) % 4;
    return kCameraOk;
}

int CEmulatedCamera::GetOrientation(int* flipH, int* flipV, int* rotation)
{
    if (!board())
        return kCameraUnsupported;
    std::lock_guard lock(m_sync);
    *flipH = m_flipH;
    *flipV = m_flipV;
    *rotation = m_rotation;
    return kCameraOk;
}

int CEmulatedCamera::CopyFrame(int width, int height, int bits, int depthMode, int flipH, int flipV, int rotation,
                               const uint8_t* src, uint8_t* dst)
{
    if (!board())
        return kCameraUnsupported;
    return OrientFrame(width, height, bits, depthMode, flipH, flipV, rotation, src, dst);
}

int CEmulatedCamera::ClearAllBuffers()
{
    if (!board())
        return kCameraUnsupported;
    return m_head->FreeAllCaptures() ? kCameraOk : kCameraFailed;
}

int CEmulatedCamera::ClearLastBuffer()
{
    if (!board())
        return kCameraUnsupported;
    return m_head->FreeLastCapture() ? kCameraOk : kCameraFailed;
}

int CEmulatedCamera::GetRecordedBufferCount(int* count)
{
    if (!board())
        return kCameraUnsupported;
    // Two held captures give 3; with every buffer held, the count is negated, giving
    // -kMaxCaptures.
    const int held = m_head->CaptureCount();
    // The next buffer's number; negative once every buffer is held.
    *count = held >= kMaxCaptures ? -held : held + 1;
    return kCameraOk;
}

int CEmulatedCamera::GetMaxBuffers(int* count)
{
    if (!board())
        return kCameraUnsupported;
    *count = kMaxCaptures;
    return kCameraOk;
}

int CEmulatedCamera::GetSettings(int buffer, int record[kSettingsWords])
{
    namespace w = settingsword;
    if (!board()) {
        // When board() is false, the caller's DepthMode word survives, RecordLength gets the
        // maximum frame count, and every other word is -1.
        const int depth = record[w::DepthMode];
        std::fill(record, record + kSettingsWords, -1);
        int length = 0;
        // GetMaxFrameCount may also shorten the head's record length.
        GetMaxFrameCount(&length);
        record[w::RecordLength] = length;
        record[w::DepthMode] = depth;
        return kCameraOk;
    }
    const int count = m_head->CaptureCount();
    // A negative buffer number means the last capture held.
    const int index = buffer < 0 ? count - 1 : buffer - 1;  // buffers count from 1
    const std::optional<emu::HeadCapture> c = m_head->Capture(index);
    if (!c)
        return kCameraFailed;
    std::lock_guard lock(m_sync);
    const emu::HeadSetup& s = c->setup;
    // Counts one byte per pixel and rounds to the nearest MiB by adding half a MiB: 1000 frames of
    // 1024 by 1024 give 1000.
    record[w::SizeMiB] = int((int64_t(c->frames) * s.width * s.height + (1 << 19)) >> 20);
    record[w::Capture] = index + 1;
    record[w::Width] = s.width;
    record[w::Height] = s.height;
    record[w::Rate] = s.rate;
    // The pre-trigger share of the record length: a delay of -500 on a length of 1000 gives 50.
    record[w::TriggerPercent] = s.burstFrames > 0 ? 0 : (s.length > 0 ? 100 * -s.delay / s.length : 0);
    // Same formula as the trigger index in GetFrameCount.
    record[w::TriggerIndex] = c->setup.burstFrames > 0 ? 0 : (c->stoppedByUser ? c->frames - 1 : std::max(0, c->frames - c->postFrames));
    record[w::Edge] = interfaceEdge(s.trigger);
    record[w::ShutterNs] = s.exposure_us * 1000;
    record[w::RecordLength] = s.length;
    record[w::FramesRecorded] = c->frames;
    // Orientation and depth mode are the camera's current ones, not those in force when the
    // capture was made.
    record[w::FlipH] = m_flipH;
    record[w::FlipV] = m_flipV;
    record[w::Rotation] = m_rotation;
    record[w::BurstFrames] = s.burstFrames;
    record[w::MemoryFigure] = int(m_head->config().memoryBytes >> 20);
    record[w::StoppedByUser] = c->stoppedByUser ? 1 : 0;
    record[w::DepthMode] = m_depthMode;
    return kCameraOk;
}

int CEmulatedCamera::SetColorCoefficients(const float r[3], const float g[3], const float b[3])
{
    if (!colourOps())
        return kCameraUnsupported;
    std::lock_guard lock(m_sync);
    // Stores the three rows as the current matrix, which renderFrame loads into the colour
    // library.
    camshared::FromRows(r, g, b, m_matrix);
    return kCameraOk;
}

int CEmulatedCamera::GetColorCoefficients(float r[3], float g[3], float b[3], bool factory)
{
    if (!colourOps())
        return kCameraUnsupported;
    std::lock_guard lock(m_sync);
    // factory selects m_factory; otherwise the current matrix is returned.
    camshared::ToRows(factory ? m_factory : m_matrix, r, g, b);
    return kCameraOk;
}


int CEmulatedCamera::WhiteBalanceRegion(int left, int top, int right, int bottom, float r[3], float g[3], float b[3])
{
    if (!colourOps())
        return kCameraUnsupported;
    std::lock_guard lock(m_sync);
    const emu::HeadSetup s = m_head->Setup();
    // Works on the live picture at the current window size, decoded with the current matrix.
    m_readRaw.resize(size_t(s.width) * s.height);
    m_readRgb.resize(size_t(s.width) * s.height * 3);
    if (!m_head->ReadLive(m_readRaw.data()))
        return kCameraFailed;
    colorlib::ColorLibGuard lib;
    lib->SetColorMatrix(camshared::MatrixOf(m_matrix));
    if (lib->MonoToRgb(s.width, s.height, 0, 0, true, m_readRaw.data(), m_readRgb.data()) != 0)
        return kCameraFailed;
    // Corners may be given in either order: left 100 and right 50 give a region starting at 50 and
    // 50 wide.
    const int l = std::min(left, right), t = std::min(top, bottom);
    if (lib->WhiteBalanceRegion(l, t, std::abs(right - left), std::abs(bottom - top), m_readRgb.data()) ==
        colorlib::kRegionOutside)
        return kCameraFailed;
    // The library's user matrix is both returned and kept as the camera's current matrix.
    camshared::ToRows(lib->GetUserMatrix(), r, g, b);
    camshared::FromRows(r, g, b, m_matrix);
    return kCameraOk;
}

int CEmulatedCamera::ApplyGrayBalance(int red, int green, int blue, float r[3], float g[3], float b[3])
{
    if (!colourOps())
        return kCameraUnsupported;
    std::lock_guard lock(m_sync);
    camshared::GrayBalance(m_matrix, red, green, blue, r, g, b);
    return kCameraOk;
}

int CEmulatedCamera::GetColorAdjustment(int* red, int* green, int* blue)
{
    if (!colourOps())
        return kCameraUnsupported;
    colorlib::ColorLibGuard lib;
    // Read from the colour library itself, without m_sync.
    lib->GetWhiteBalance(red, green, blue);
    return kCameraOk;
}

int CEmulatedCamera::AdjustColorChannels(int red, int green, int blue, float r[3], float g[3], float b[3])
{
    if (!colourOps())
        return kCameraUnsupported;
    std::lock_guard lock(m_sync);
    camshared::AdjustChannels(m_matrix, red, green, blue, r, g, b);
    return kCameraOk;
}

// ---- Thread callbacks ----

int CEmulatedCamera::IsFrameReady(CameraSync* sync, int, int word, CCameraAbstract* camera, int* ready)
{
    std::lock_guard lock(*sync);
    emu::HeadStatus st;
    // Ready while live, or from armed onwards when word is nonzero, so with word 0 a recording
    // yields no live frames. A return of 0 means the status could not be read.
    if (!self(camera)->m_head->ReadStatus(st))
        return 0;
    *ready = st.state == emu::kHeadLive || (st.state >= emu::kHeadArmed && word != 0) ? 1 : 0;
    return 1;
}

int CEmulatedCamera::GetFrameFormat(CameraSync*, int, int, CCameraAbstract* camera, int* bits, int* width,
                                    int* height, int* byteSize)
{
    // The live thread holds the sync object.
    CEmulatedCamera* c = self(camera);
    const Geometry g = c->liveGeometry();
    // Bits are 8 when the depth high byte is from 1 to 4, otherwise the camera's bits. Width and
    // height swap for quarter turns, as in orientedBytes.
    const bool swap = g.rotation == 1 || g.rotation == 3;
    *width = swap ? g.height : g.width;
    *height = swap ? g.width : g.height;
    *bits = g.depth >> 8 >= 1 && g.depth >> 8 <= 4 ? 8 : g.bits;
    *byteSize = int(c->orientedBytes(g));
    return 1;
}

int CEmulatedCamera::CopyLiveFrame(CameraSync*, int, int, CCameraAbstract* camera, void* buffer, int* byteSize)
{
    CEmulatedCamera* c = self(camera);
    const Geometry g = c->liveGeometry();
    // A missing or too small buffer fails before the head is read.
    if (!byteSize || *byteSize < c->orientedBytes(g))
        return 0;
    // Uses its own scratch buffers, so the live thread does not disturb the ones readCaptureFrame
    // uses.
    c->m_liveRaw.resize(size_t(g.width) * g.height);
    if (!c->m_head->ReadLive(c->m_liveRaw.data()))
        return 0;
    return c->renderFrame(g, c->m_liveRaw.data(), static_cast<uint8_t*>(buffer), c->m_liveRgb) ? 1 : 0;
}

int CEmulatedCamera::PollState(CameraSync* sync, int, CCameraAbstract* camera, int* state)
{
    std::lock_guard lock(*sync);
    emu::HeadStatus st;
    // Reports the head's own state code, the same kind of code as the kHeadArmed the event thread
    // starts from.
    if (!self(camera)->m_head->ReadStatus(st))
        return 0;
    *state = st.state;
    return 1;
}

std::unique_ptr<CCameraAbstract> CreateEmulatedCamera(CCameraRig& rig, emu::EmulatedBench& bench, int type, int number)
{
    // Type 1 makes the control profile and type 2 board(); any other type, or a number with no
    // head on the bench, gives nullptr.
    if (type != 1 && type != 2)
        return nullptr;
    auto head = bench.Head(type, number);
    if (!head)
        return nullptr;
    // One lock file per type and number under the rig's lock directory, so two processes opening
    // the same head contend for the same file.
    return std::make_unique<CEmulatedCamera>(type == 2 ? CEmulatedCamera::Profile::Board : CEmulatedCamera::Profile::Control,
                                             std::move(head), rig.boardSync(),
                                             rig.lockDirectory() + QStringLiteral("/camera-%1-%2.lock").arg(type).arg(number));
}
