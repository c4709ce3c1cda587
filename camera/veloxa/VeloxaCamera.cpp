/*
 * Drives one camera board through the shared board library and maps the camera interface's calls
 * onto board commands. A VeloxaLink holds the one CBoardLibrary, its board lock and a
 * GuiThreadMessages sink. Each CVeloxaCamera makes its board calls through vCall, which runs the
 * call under the board lock and hands the code to report, so a failure is shown once until that
 * call succeeds, and on the interface thread even when a worker hit it. Settings are copied out
 * with settingsNow, changed, and sent by apply, which puts a live board idle, sends the setup, and
 * stores the copy in m_settings only once the board took it. Initialize must succeed before any
 * board call, because vCall refuses until m_connected is set. Recordings are described in
 * m_entries, indexed from 1 and filled at m_next, which vStatus derives from the board's capture
 * count; the live and event threads call back through static functions that are handed this
 * camera.
 */
#include "camera/veloxa/VeloxaCamera.h"

#include "camera/CameraStateRules.h"
#include "camera/CameraShared.h"
#include "camera/Orientation.h"
#include "camera/RateTables.h"
#include "platform/framework/MessageSink.h"
#include "platform/framework/Prompt.h"
#include "video/ColorLib.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Caption of the boxes Initialize shows through sayNow when the camera cannot be opened.
constexpr const char* kTavro = "Tavro";

// The threads' callbacks receive the camera as a CCameraAbstract; the cast holds because
// configureLiveThread and SetMode hand the threads this object through SetCamera.
CVeloxaCamera* self(CCameraAbstract* camera) { return static_cast<CVeloxaCamera*>(camera); }

// Offsets of the camera information record.
namespace info {
// Byte offsets into m_info, the record GetCameraInfo copies out whole. Single bytes are stored
// directly and wider fields with Put16/Put32 (Get16/Get32 read them back): Versions spans bytes 1
// to 20, DriverVersion bytes 21 to 36, Memory and MaxFrames 4 bytes each, and Matrix the nine
// floats of the configuration reply.
constexpr int Boards = 0, Versions = 1, DriverVersion = 21, Status0 = 41, Status1 = 42, HeadState = 43,
              Captures = 44, Word0 = 46, Memory = 48, Sensor = 52, Flags = 53, MaxRate = 54, Word12 = 56,
              MaxFrames = 60, Matrix = 64;
}

// Monotonic nanoseconds for the repeat window of GuiThreadMessages::show; steady_clock does not
// move when the wall clock is changed.
int64_t steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The window keeps its centre and stays on the sensor.
void centre(VeloxaSettings& s, int width, int height, int sensorW, int sensorH)
{
    // The new origin keeps the old window's centre: with x 100, width 512 and a new width 256, x
    // becomes 100 + 256 - 128 = 228. A window that would pass the sensor's right edge is pushed
    // back to the largest multiple of 16 that fits, e.g. sensor 1280 and width 1024 give (1280 -
    // 1024) / 16 * 16 = 256; rows use multiples of 4. A window wider than the sensor ends at 0
    // through the max.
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

// ---- Messages ----

namespace {

// True also when no QCoreApplication exists yet, so messages are then shown directly on the
// calling thread and not queued for an event loop that does not run.
bool onInterfaceThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

} // namespace

// The queue lives in a shared Pending, so a posted call keeps it alive through its own copy of the
// pointer even when this object is gone by the time the event loop runs the call.
GuiThreadMessages::GuiThreadMessages(QString caption) : m_pending(std::make_shared<Pending>())
{
    m_pending->caption = std::move(caption);
}

// Shows the queued texts one at a time in arrival order. Each text is taken off the queue under
// the lock and shown after the lock is given back: a box runs the event loop, and a worker that
// reports meanwhile must still be able to push its text.
void GuiThreadMessages::Pending::showAll()
{
    // Asked before every board call's report: nothing waiting costs no lock.
    while (waiting.load(std::memory_order_acquire)) {
        QString text;
        {
            std::lock_guard guard(lock);
            if (texts.empty())
                return;
            text = texts.front();
            texts.pop_front();
            // The flag stays set while texts remain, so the loop goes on; the release pairs with
            // the acquire loads here and in pending(), so a reader that sees true also sees the
            // pushed text.
            waiting.store(!texts.empty(), std::memory_order_release);
        }
        fw::prompt().show(text, caption, fw::Prompt::Buttons::Ok, fw::Prompt::Icon::None);
    }
}

// A lock-free look at the flag, cheap enough for report to ask before every result.
bool GuiThreadMessages::pending() const
{
    return m_pending->waiting.load(std::memory_order_acquire);
}

// On a worker nothing is shown here; the call that show posted shows the queue on the interface
// thread.
void GuiThreadMessages::showPending()
{
    if (onInterfaceThread())
        m_pending->showAll();
}

// On the interface thread a text is shown at once, after whatever the workers queued. On a worker
// it is queued, and a call is posted to the application object, whose thread is the interface
// thread, to show the queue there.
void GuiThreadMessages::show(const QString& text)
{
    if (onInterfaceThread()) {
        // What a worker said before comes first.
        m_pending->showAll();
        fw::prompt().show(text, m_pending->caption, fw::Prompt::Buttons::Ok, fw::Prompt::Icon::None);
        return;
    }
    {
        // A worker repeats its failure every tick: one box, then quiet for a while.
        std::lock_guard lock(m_lock);
        const int64_t now = steadyNs();
        // The window counts from the last text let through: a text repeated at 0 s and 3 s is
        // dropped, and at 6 s it is queued again. A different text passes at once and restarts the
        // window. Dropped repeats leave m_lastNs where it was.
        if (text == m_last && now - m_lastNs < int64_t(5) * 1000000000)
            return;
        m_last = text;
        m_lastNs = now;
    }
    {
        std::lock_guard guard(m_pending->lock);
        m_pending->texts.push_back(text);
        m_pending->waiting.store(true, std::memory_order_release);
    }
    // Queued, so the lambda runs later in the event loop of the application object's thread; it
    // captures its own copy of the shared queue.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [pending = m_pending] { pending->showAll(); }, Qt::QueuedConnection);
}

// The library is given the address of the link's own message sink, so its error texts go through
// the same interface-thread queue as the cameras' texts.
VeloxaLink::VeloxaLink(board::IBoardSystem& system, board::IClock& clock, CameraSync& boardLock)
    : m_boardLock(boardLock), m_library(system, clock, &m_messages)
{
}

// Opens the board library once for every camera sharing this link and keeps the board count and
// version texts for vInitialize. A failure leaves m_initialized false, so the next Initialize or
// Connect of any camera tries again. The library is asked with freeBuffers and showErrors both
// false.
int VeloxaLink::Initialize()
{
    // Under the board lock: a second camera opening while the first streams waits its turn.
    std::lock_guard lock(m_boardLock);
    if (m_initialized)
        return board::code::Ok;
    int boards = 0;
    const int code = m_library.CAMInitialize(false, false, &boards, m_driverVersion, m_libraryVersion);
    if (code == board::code::Ok) {
        m_initialized = true;
        m_boards = boards;
    }
    return code;
}

// ---- Mappings ----

int MapVeloxaDepthToHead(int mode)
{
    static const int map[7] = {0, 0, 3, 2, 1, 6, 7};
    const int low = mode & 0xFF;
    return (mode & ~0xFF) | (low < 7 ? map[low] : 0);
}

// The reverse of MapVeloxaDepthToHead for the codes it produces: head 1, 2, 3, 6, 7 give interface
// 4, 3, 2, 5, 6, other low bytes give 0, and bits above the low byte pass. The head code 2 that
// Initialize sets is therefore reported as interface depth 3.
int MapVeloxaDepthToInterface(int code)
{
    int low = 0;
    switch (code & 0xFF) {
    case 1: low = 4; break;
    case 2: low = 3; break;
    case 3: low = 2; break;
    case 6: low = 5; break;
    case 7: low = 6; break;
    default: break;
    }
    return (code & ~0xFF) | low;
}

// Interface trigger edge to the head's trigger code: rising 3, either 5, record-on-high 1,
// record-on-low 2, and 4 for the falling edge and any value not listed. VeloxaEdge maps back and
// turns unknown head codes into the falling edge, so the code 4 that Initialize sets reads as
// falling.
int VeloxaHeadTrigger(int edge)
{
    switch (edge) {
    case kEdgeRising: return 3;
    case kEdgeEither: return 5;
    case kRecordOnHigh: return 1;
    case kRecordOnLow: return 2;
    default: return 4;
    }
}

int VeloxaEdge(int headCode)
{
    switch (headCode) {
    case 3: return kEdgeRising;
    case 5: return kEdgeEither;
    case 1: return kRecordOnHigh;
    case 2: return kRecordOnLow;
    default: return kEdgeFalling;
    }
}

// The head's frame clock is 24 MHz divided by prescaler and period. The general case fixes the
// prescaler at 40: rate 1000 gives period 24000000 / 1000 / 40 = 600, and 24000000 / 600 / 40
// reads back as 1000. The two fast rates have their own pairs because prescaler 40 would miss
// them: 15625 would get period 38 and read back as 15789, while 32 x 48 and 30 x 50 divide
// 24000000 exactly. A rate of 0 or less is taken as 1.
void VeloxaPeriod(int rate, uint16_t* period, uint16_t* prescaler)
{
    if (rate == 15625) {
        *period = 32;
        *prescaler = 48;
    } else if (rate == 16000) {
        *period = 30;
        *prescaler = 50;
    } else {
        *period = uint16_t(24000000 / std::max(1, rate) / 40);
        *prescaler = 40;
    }
}

// Packs the record command's first word. Bits 0-7 hold the head depth code and bit 8 is set in
// burst mode. Bits 16-23 hold the head trigger code, with 0x10 added for the level modes 1 and 2,
// and bits 24-31 hold 3 for a one-frame burst and 2 otherwise. Example: depth 2, trigger 4 and no
// burst give 0x02040002; trigger 1 with a 10-frame burst gives 0x02110102.
uint32_t VeloxaTriggerWord(int depthCode, int headTrigger, int burstFrames)
{
    uint32_t mode = uint32_t(headTrigger) & 0xFF;
    if (headTrigger == 1 || headTrigger == 2)
        mode += 0x10;
    return (uint32_t(depthCode) & 0xFF) | (burstFrames ? 0x100u : 0u) | mode << 16 |
           (burstFrames == 1 ? 3u : 2u) << 24;
}

// ---- The camera ----

CVeloxaCamera::CVeloxaCamera(VeloxaLink& link, QString lockPath) : m_link(link), m_lockPath(std::move(lockPath)) {}

CVeloxaCamera::~CVeloxaCamera()
{
    // The threads call back into this object: they end first, with no lock held.
    EndEventThread();
    EndLiveThread();
    // The lock file is given up last, once no thread of this camera still calls the board.
    releaseLock();
}

// Gives up the lock file taken in Initialize; failInitialize and the destructor call it.
void CVeloxaCamera::releaseLock() { m_lock.Release(); }

// A box runs the event loop: the camera's window, and with it this camera, stays until the box is
// answered (platform/framework/WindowLifetime.h).
void CVeloxaCamera::say(const QString& text) { m_link.messages().show(text); }

// Shows the box at once on the calling thread, with its own caption, instead of going through the
// link's queue; Initialize uses it so its failure texts appear before it returns.
void CVeloxaCamera::sayNow(const QString& text, const char* caption)
{
    fw::prompt().show(text, QLatin1String(caption), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::None);
}

// Returns true only for board::code::Ok. For any other code it shows the failure text, or has the
// owner announce it, at most once per run of failures of the named call.
bool CVeloxaCamera::report(const char* name, int code)
{
    // A failure a worker reported is marked at once but shown on the interface thread: there it is
    // shown before anything the interface thread reports, a repeat of it included.
    if (m_link.messages().pending() && QCoreApplication::instance() && onInterfaceThread())
        m_link.messages().showPending();
    // m_reportLock guards m_reported, which maps a call name to the text last shown for it; an
    // empty text means the call last succeeded or never failed.
    std::unique_lock lock(m_reportLock);
    if (code == board::code::Ok) {
        // Looked up by the name as it stands: a success, every frame of a readout, makes no text.
        if (const auto it = m_reported.find(QLatin1String(name)); it != m_reported.end())
            it->second.clear();
        return true;
    }
    // operator[] adds an empty entry on the first failure, so the first text always differs from
    // it and is shown.
    QString& reported = m_reported[QLatin1String(name)];
    // Once per failure of a call until that call succeeds again: a call the live thread repeats
    // every tick, or a readout frame after frame, is not shown per frame.
    const QString text = QStringLiteral("Error calling %1 (0x%2=%3)").arg(QLatin1String(name)).arg(code, 0, 16).arg(code);
    if (text == reported)
        return false;
    reported = text;
    // Unlocked before anything is shown, because a box runs the event loop and other calls may
    // report meanwhile.
    lock.unlock();
    // A camera whose owner says in words that it no longer answers is not told of by a code first.
    if (code == board::code::LostCommunication && m_ownerTellsOfLoss) {
        std::shared_ptr<fw::MessageSink> owner;
        {
            // m_owner is read under the board lock, as vStatus reads it; no box is shown while
            // that lock is held.
            std::lock_guard boardLock(m_link.boardLock());
            owner = m_owner;
        }
        // When the owner takes the not-answering message, the code text is not shown. It stays
        // stored as reported, so repeats stay quiet until the call succeeds.
        if (owner && owner->post(cammsg::WM_CAMERA_NOT_ANSWERING))
            return false;
    }
    say(text);
    return false;
}

// Runs one board call with the library under the board lock and reports its code once the lock is
// given back. Before Initialize has connected the camera the call is not made: the not-initialized
// text is shown and false returned, with no report entry.
template <class F>
bool CVeloxaCamera::vCall(const char* name, F&& call)
{
    if (!m_connected) {
        say(QStringLiteral("Error: Camera not initialized, please initialize first."));
        return false;
    }
    int code;
    {
        std::lock_guard lock(m_link.boardLock());
        code = call(m_link.library());
    }
    return report(name, code);
}

// Opens the library through the link and fills the identity part of m_info for board cameraNumber,
// counted from 1. A number outside 1 to boardCount, or a system with no boards, returns false with
// no text, since the library call itself succeeded.
bool CVeloxaCamera::vInitialize(int cameraNumber)
{
    const int code = m_link.Initialize();
    if (!report("Veloxa Initialize", code))
        return false;
    if (m_link.boardCount() == 0 || cameraNumber > m_link.boardCount() || cameraNumber < 1)
        return false;
    std::lock_guard lock(m_link.boardLock());
    m_info[info::Boards] = uint8_t(m_link.boardCount());
    // Both text fields are zeroed first, so the copies below of at most 19 and 15 bytes always
    // leave a terminating zero.
    std::memset(m_info + info::Versions, 0, 20);
    std::memset(m_info + info::DriverVersion, 0, 16);
    char second[8] = {};
    board::CBoardLibrary::CAMGetVersion(second);
    // The library version CAMInitialize gave and the text of CAMGetVersion, joined by a slash.
    const QByteArray versions = QByteArray(m_link.libraryVersion()) + '/' + second;
    std::memcpy(m_info + info::Versions, versions.constData(), size_t(std::min<qsizetype>(versions.size(), 19)));
    std::memcpy(m_info + info::DriverVersion, m_link.driverVersion(), std::min<size_t>(std::strlen(m_link.driverVersion()), 15));
    // Set last: vCall refuses every board call until here, and m_board names the board those calls
    // address.
    m_connected = true;
    m_board = cameraNumber;
    return true;
}

// Reads the 156-byte status and spreads it over m_info, the entries' frame counts, the memory
// frame count and m_next. The interface and both threads call it, so the decoded values are
// written under the board lock.
bool CVeloxaCamera::vStatus()
{
    uint8_t data[board::kStatusBytes];
    if (!vCall("Veloxa Status", [&](board::CBoardLibrary& lib) { return lib.CAMStatus(m_board, data); }))
        return false;
    // A unique_lock, because it is given back before the owner is told of the heat warning: the
    // post is made with no lock held.
    std::unique_lock lock(m_link.boardLock());
    const board::BoardStatus st = board::BoardStatus::From(data);
    // The owner hears of the heat warning once each time it comes on.
    const bool warns = st.overheated != 0 && !m_overheated;
    m_overheated = st.overheated != 0;
    const std::shared_ptr<fw::MessageSink> owner = warns ? m_owner : nullptr;
    m_info[info::Status0] = st.status0;
    m_info[info::Status1] = st.status1;
    m_info[info::HeadState] = st.state;
    board::Put16(m_info + info::Captures, st.captures);
    // The board's slot 0 is capture 1, since m_entries is indexed from 1 to kMaxCaptures.
    for (int i = 1; i <= kMaxCaptures; ++i) {
        m_entries[i].frames = int(st.frames[i - 1]);
        m_entries[i].second = int(st.second[i - 1]);
    }
    // maxFrames is the number of frames the board's memory holds; the live and record setups cap
    // the length at it.
    m_settings.maxFrames = int(st.maxFrames);
    // PollState passes no state on while the board marks this status invalid.
    m_statusValid = st.invalid == 0;
    board::Put32(m_info + info::MaxFrames, st.maxFrames);
    // The board appends every recording, also one stopped before its first frame: the next one
    // is always the count + 1.
    m_next = st.captures < kMaxCaptures ? st.captures + 1 : kMaxCaptures + 1;
    lock.unlock();
    if (owner)
        owner->post(cammsg::WM_CAMERA_OVERHEATED);
    return true;
}

// Reads the 52-byte configuration into m_info: the words, the sensor code, the flags, the maximum
// rate and the factory colour matrix.
bool CVeloxaCamera::vConfigStatus()
{
    uint8_t data[board::kConfigBytes];
    if (!vCall("Veloxa ConfigStatus", [&](board::CBoardLibrary& lib) { return lib.CAMConfigStatus(m_board, data); }))
        return false;
    std::lock_guard lock(m_link.boardLock());
    const board::BoardConfig c = board::BoardConfig::From(data);
    static const double factor[6] = {1.25, 1.0, 0.25, 0.0625, 0.015625, 0.0078125};
    board::Put16(m_info + info::Word0, c.word0);
    // The memory word is scaled by a factor per sensor code and rounded: 1000 with sensor code 2
    // is stored as 250, and a code of 6 or more stores 0.
    board::Put32(m_info + info::Memory, uint32_t(std::lround(c.memory * (c.sensorCode < 6 ? factor[c.sensorCode] : 0.0))));
    m_info[info::Sensor] = c.sensorCode;
    m_info[info::Flags] = c.flags;
    board::Put16(m_info + info::MaxRate, c.maxRate);
    board::Put16(m_info + info::Word12, c.word12);
    // The raw floats of the reply are kept as the factory matrix; Initialize copies them into
    // m_matrix for colour heads, and GetColorCoefficients returns them when asked for the factory
    // values.
    std::memcpy(m_info + info::Matrix, c.matrix, sizeof c.matrix);
    return true;
}

// Builds the 38-byte setup from a copy of the settings and sends it. A length of 0 or less is
// refused before any board call and with no text. The auto-exposure fields stay 0, and each 16-bit
// field takes the low bits of its setting.
bool CVeloxaCamera::vSetup(const VeloxaSettings& s)
{
    if (s.length <= 0)
        return false;
    board::BoardSetupBlock b;
    b.x = uint16_t(s.x);
    b.y = uint16_t(s.y);
    b.width = uint16_t(s.width);
    b.height = uint16_t(s.height);
    b.exposure_us = uint16_t(s.exposure_us);
    b.gain = uint16_t(s.gain);
    b.delay = s.delay;
    b.length = uint32_t(s.length);
    // A slave head sends period 0, which vSetupStatus and GetSetupFlag read back as the outside
    // frame clock; a master whose rate is 0 runs at 50.
    if (s.slave) {
        b.period = 0;
        b.prescaler = 1;
    } else {
        VeloxaPeriod(s.rate == 0 ? 50 : s.rate, &b.period, &b.prescaler);
    }
    return vCall("Veloxa Setup", [&](board::CBoardLibrary& lib) { return lib.CAMSetup(m_board, b); });
}

// Reads the setup the board holds into s. Fields the board does not keep (depth, orientation,
// trigger, colour) stay as the caller had them. A prescaler of 0 returns false before the rate is
// divided by it.
bool CVeloxaCamera::vSetupStatus(VeloxaSettings& s)
{
    uint8_t data[board::kSetupBytes];
    if (!vCall("Veloxa SetupStatus", [&](board::CBoardLibrary& lib) { return lib.CAMSetupStatus(m_board, data); }))
        return false;
    const board::BoardSetupBlock b = board::BoardSetupBlock::From(data);
    if (b.prescaler == 0)
        return false;
    s.x = b.x;
    s.y = b.y;
    s.width = b.width;
    s.height = b.height;
    // The inverse of VeloxaPeriod: period 600 and prescaler 40 give 24000000 / 600 / 40 = 1000,
    // and period 0, the slave setup, reads as 50.
    s.rate = b.period == 0 ? 50 : int(24000000 / b.period / b.prescaler);
    s.exposure_us = b.exposure_us;
    s.gain = b.gain;
    s.delay = b.delay;
    s.length = int(b.length);
    // slave is cleared but period is kept, so after a read-back GetSetupFlag, not slave, tells of
    // the outside clock.
    s.period = b.period;
    s.slave = 0;
    return true;
}

// Frees capture buffers on the board: which is 0 for all and -1 for the last, as ClearAllBuffers
// and ClearLastBuffer pass. Without a connection it goes through vCall only to show the
// not-initialized text.
bool CVeloxaCamera::vFreeBuffer(int8_t which)
{
    if (!m_connected)
        return vCall("Veloxa FreeBuffer", [](board::CBoardLibrary&) { return 0; });
    int code;
    {
        std::lock_guard lock(m_link.boardLock());
        code = m_link.library().CAMFreeBuffer(m_board, which);
    }
    // A board with no capture to free is told of in words. The report of 0 clears the stored text,
    // so a later failure of this call is shown again.
    if (code == board::code::NoCapture) {
        report("Veloxa FreeBuffer", 0);
        say(which < 0 ? QStringLiteral("Unable to free last capture buffer.  No captures found.")
                      : QStringLiteral("Unable to free capture buffers.  No captures found."));
        return false;
    }
    return report("Veloxa FreeBuffer", code);
}

// Capture 0 and frame 0 read the live picture (GetLiveFrame, WhiteBalanceRegion, CopyLiveFrame
// outside a recording); recorded frames are counted from 1.
bool CVeloxaCamera::vDownload(int capture, uint32_t frame, uint8_t* dst, uint32_t* bytes, board::RowLayout rows)
{
    return vCall("Veloxa Download", [&](board::CBoardLibrary& lib) {
        return lib.CAMDownload(m_board, uint8_t(capture), frame, dst, bytes, rows);
    });
}

// Flags bit 0 marks a colour head, bits 1 and 2 an extended one, which picks the rate table and
// skips the head-status check in Initialize.
bool CVeloxaCamera::colourHead() const { return m_info[info::Flags] & 1; }
bool CVeloxaCamera::extendedHead() const { return m_info[info::Flags] & 6; }
// The head's top frame rate from the configuration; SetRecordRate, IsRateSupported and GetRates
// cut at it.
int CVeloxaCamera::maxRate() const { return int(board::Get16(m_info + info::MaxRate)); }

// Only opens the library; Initialize chooses the camera later. A Busy library gives kCameraBusy,
// any other failure or a system with no boards gives kCameraFailed, and on success the owner is
// kept for the not-answering and overheated messages and for the threads.
int CVeloxaCamera::Connect(std::shared_ptr<fw::MessageSink> owner)
{
    const int code = m_link.Initialize();
    if (code == board::code::Busy)
        return kCameraBusy;
    if (code != board::code::Ok || m_link.boardCount() == 0)
        return kCameraFailed;
    m_owner = std::move(owner);
    return kCameraOk;
}

// Reads the configuration of board cameraNumber without connecting. cameraNumber counts from 0
// here and is passed as cameraNumber + 1. It fills the model fields of m_info, so GetModelName and
// IsColor can answer before Initialize. A zero word6 counts as no configured head.
int CVeloxaCamera::ReadCameraInfo(int cameraNumber)
{
    if (m_link.Initialize() != board::code::Ok || cameraNumber < 0 || cameraNumber >= m_link.boardCount())
        return kCameraFailed;
    uint8_t data[board::kConfigBytes];
    int code;
    {
        std::lock_guard lock(m_link.boardLock());
        code = m_link.library().CAMConfigStatus(cameraNumber + 1, data);
    }
    const board::BoardConfig c = board::BoardConfig::From(data);
    if (code != board::code::Ok || c.word6 == 0)
        return kCameraFailed;
    board::Put16(m_info + info::Word0, c.word0);
    m_info[info::Sensor] = c.sensorCode;
    m_info[info::Flags] = c.flags;
    board::Put16(m_info + info::MaxRate, c.maxRate);
    board::Put16(m_info + info::Word12, c.word12);
    return kCameraOk;
}

// Undoes a partial Initialize in order: both threads end, their objects are dropped, and the lock
// file is released. Only then is the text shown at once.
int CVeloxaCamera::failInitialize(const QString& text)
{
    EndEventThread();
    EndLiveThread();
    m_liveThread.reset();
    m_eventThread.reset();
    releaseLock();
    sayNow(text, kTavro);
    return kCameraFailed;
}

// Takes the camera's lock file, connects to board cameraNumber + 1 and checks its head. It then
// reads back the board's setup and status, frees any recordings left in memory, and sets the
// starting settings before the live thread is configured and left paused. Each failure goes
// through failInitialize, which undoes the steps taken so far.
int CVeloxaCamera::Initialize(int cameraNumber)
{
    const QString failed = QStringLiteral("Unable to initialize the camera");
    // One user per camera, in this process or another.
    const camshared::CameraLockFile::Result locked = m_lock.Acquire(m_lockPath);
    if (locked == camshared::CameraLockFile::Result::Taken)
        return failInitialize(QStringLiteral("Unable to initialize, another program is current using this camera."));
    if (locked != camshared::CameraLockFile::Result::Ok)
        return failInitialize(failed);

    // The interface counts cameras from 0, the board library from 1.
    if (!vInitialize(cameraNumber + 1))
        return failInitialize(failed);
    if (!vConfigStatus()) {
        sayNow(QStringLiteral("Error reading from status from camera head."), "Error");
        return failInitialize(failed);
    }
    // Heads that are not extended answer a head status with subcode 1; a zero in byte 1 of it
    // means no head is attached.
    if (!extendedHead()) {
        uint8_t head[board::kHeadStatusBytes] = {};
        int code;
        {
            std::lock_guard lock(m_link.boardLock());
            code = m_link.library().CAMHeadStatus(m_board, 1, head);
        }
        if (code != board::code::Ok) {
            sayNow(QStringLiteral("Error reading from camera head."), kTavro);
            return failInitialize(failed);
        }
        if (head[1] == 0) {
            sayNow(QStringLiteral("Could not detect camera head."), kTavro);
            return failInitialize(failed);
        }
    }
    {
        uint8_t data[board::kConfigBytes];
        std::lock_guard lock(m_link.boardLock());
        // A head without a configuration, or with a sensor the board does not define, cannot be used.
        if (m_link.library().CAMConfigStatus(m_board, data) != board::code::Ok ||
            board::BoardConfig::From(data).word6 == 0 ||
            !board::SensorSize(m_info[info::Sensor], &m_sensorWidth, &m_sensorHeight))
            return failInitialize(failed);
    }
    // Starts from the current settings, so the fields the setup read-back leaves alone keep their
    // values; the status read sets maxFrames and m_next.
    VeloxaSettings s = settingsNow();
    if (!vSetupStatus(s) || !vStatus())
        return failInitialize(failed);
    // The display starts at 8 bits with no colour display, and filtering 1 is the value
    // SetProcessColorInCamera sets when colour is not processed in the camera.
    s.bits = 8;
    s.colourDisplay = 0;
    s.filtering = 1;
    // Colour heads start showing the mosaic; the window turns colour on as the user's option says.
    if (colourHead())
        std::memcpy(m_matrix, m_info + info::Matrix, sizeof m_matrix);
    // Recordings left in board memory are freed: the board keeps no window, rate, exposure or
    // trigger of them, and a recording played back without them would show wrong times.
    if (board::Get16(m_info + info::Captures) > 0 && (!vFreeBuffer(0) || !vStatus()))
        return failInitialize(failed);
    {
        std::lock_guard lock(m_link.boardLock());
        // Falling-edge trigger (head code 4), a recording as long as the memory holds, no burst,
        // and head depth code 2, which is interface depth 3. A negative delay counts frames before
        // the trigger, and the floor 2 - length leaves at least two frames after it: with 1000
        // frames the delay may go down to -998.
        s.triggerMode = 4;
        s.maxFrames = m_settings.maxFrames;  // as the last status read it
        s.length = s.maxFrames;
        s.delay = std::max(s.delay, 2 - s.length);
        s.percent = 0;
        s.burstFrames = 0;
        s.depthCode = 2;
        m_settings = s;
        // -1 means no recording made in this session yet, so StopRecord and GetFrameCount touch no
        // entry.
        m_current = -1;
        m_rateTable = extendedHead() ? ExtendedRateTable() : StandardRateTable();
        m_defaultFlipH = 0;
        m_defaultFlipV = 1;  // the board delivers the top row first; pictures are bottom-up bitmaps
        m_baseRotation = 0;
        // The frame buffers take the full sensor size, so any window fits without a later resize.
        resizeBuffers();
    }
    // Word 0 makes the live thread show the live picture; the thread stays paused until SetMode
    // starts live.
    configureLiveThread(0);
    return kCameraOk;
}

// m_liveRaw and m_liveRgb serve the live thread's CopyLiveFrame, while m_readRaw and m_readRgb
// serve the interface's reads, so the two read into different buffers. The RGB pair is sized only
// for colour heads.
void CVeloxaCamera::resizeBuffers()
{
    const size_t pixels = size_t(m_sensorWidth) * size_t(m_sensorHeight);
    if (m_liveRaw.size() != pixels) {
        m_liveRaw.resize(pixels);
        m_readRaw.resize(pixels);
    }
    if (colourHead() && m_liveRgb.size() != 3 * pixels) {
        m_liveRgb.resize(3 * pixels);
        m_readRgb.resize(3 * pixels);
    }
}

// Points the live thread at this camera and its callbacks. word is handed back to the callbacks: 0
// reads the live picture, and a capture number reads frame 0 of that recording, the frame being
// written. IsFrameReady counts a recording state as ready only when word is not 0.
void CVeloxaCamera::configureLiveThread(int word)
{
    // A running thread is paused first: its settings change only while it waits.
    StartLiveThread();
    SuspendLiveThread();
    CCameraLiveThread* t = liveThread();
    t->SetOwnerWindow(m_owner);
    t->SetCamera(this);
    t->SetBoardNumber(m_board);
    t->SetCallbackFlag(word);
    t->SetFrameReadyCallback(&IsFrameReady);
    t->SetFrameFormatCallback(&GetFrameFormat);
    t->SetCopyFrameCallback(&CopyLiveFrame);
    t->SetPeriod(50);
    // The thread takes this lock around its callbacks, as GetFrameFormat and CopyLiveFrame count
    // on.
    t->SetSyncObject(&m_link.boardLock());
}

// Example: an extended colour head with top rate 1000 gives "Redudaror 1000 Color", and a mono
// standard head gives "Veloxa 1000".
int CVeloxaCamera::GetModelName(QString& text)
{
    text = QStringLiteral("%1 %2").arg(extendedHead() ? QStringLiteral("Redudaror") : QStringLiteral("Veloxa")).arg(maxRate());
    if (colourHead())
        text += QStringLiteral(" Color");
    return kCameraOk;
}

// m_info is copied under the board lock because vStatus rewrites it from the threads; the
// static_assert keeps the int array and the byte record the same size.
int CVeloxaCamera::GetCameraInfo(int out[kCameraInfoWords])
{
    static_assert(kCameraInfoWords * sizeof(int) == kInfoBytes);
    std::lock_guard lock(m_link.boardLock());
    std::memcpy(out, m_info, kInfoBytes);
    return kCameraOk;
}

int CVeloxaCamera::IsColor(int* color)
{
    *color = colourHead() ? 1 : 0;
    return kCameraOk;
}

int CVeloxaCamera::GetImageSize(int* width, int* height)
{
    std::lock_guard lock(m_link.boardLock());
    *width = m_settings.width;
    *height = m_settings.height;
    return kCameraOk;
}

int CVeloxaCamera::GetImageOrigin(int* x, int* y)
{
    std::lock_guard lock(m_link.boardLock());
    *x = m_settings.x;
    *y = m_settings.y;
    return kCameraOk;
}

// The board keeps microseconds, so 500 µs is reported as 500000 ns.
int CVeloxaCamera::GetShutter(int* ns)
{
    std::lock_guard lock(m_link.boardLock());
    *ns = m_settings.exposure_us * 1000;
    return kCameraOk;
}

int CVeloxaCamera::GetRecordRate(int* fps)
{
    std::lock_guard lock(m_link.boardLock());
    *fps = m_settings.rate;
    return kCameraOk;
}

// Burst mode answers its frame count with percent -1; otherwise percent is given and frames is -1.
int CVeloxaCamera::GetTriggerPosition(int* edge, int* percent, int* frames)
{
    std::lock_guard lock(m_link.boardLock());
    *edge = VeloxaEdge(m_settings.triggerMode);
    if (m_settings.burstFrames >= 1) {
        *frames = m_settings.burstFrames;
        *percent = -1;
    } else {
        *percent = m_settings.percent;
        *frames = -1;
    }
    return kCameraOk;
}

// Period 0 is the setup of a slave head, whose frame clock comes from outside.
int CVeloxaCamera::GetSetupFlag(int* flag)
{
    std::lock_guard lock(m_link.boardLock());
    *flag = m_settings.period == 0 ? 1 : 0;
    return kCameraOk;
}

VeloxaSettings CVeloxaCamera::settingsNow() const
{
    // The status read of the event thread writes into the settings (the free frames).
    std::lock_guard lock(m_link.boardLock());
    return m_settings;
}

// Reads a fresh status and maps the head state: 0 is idle, 2 live, 3 to 8 recording, and anything
// else unknown.
int CVeloxaCamera::GetMode(int* mode)
{
    if (!vStatus())
        return kCameraFailed;
    uint8_t state = 0;
    {
        std::lock_guard lock(m_link.boardLock());
        state = m_info[info::HeadState];
    }
    switch (state) {
    case 0: *mode = kModeIdle; break;
    case 2: *mode = kModeLive; break;
    case 3: case 4: case 5: case 6: case 7: case 8: *mode = kModeRecord; break;
    default: *mode = kModeUnknown; break;
    }
    return kCameraOk;
}

// Sends a changed copy of the settings. A live board is put idle first, so the setup goes out with
// the board idle. m_settings takes the copy only after the board accepted it, and live is started
// again through SetMode, which sends the setup and the preview once more.
int CVeloxaCamera::apply(const VeloxaSettings& changed)
{
    int mode = 0;
    if (GetMode(&mode) != kCameraOk)
        return kCameraFailed;
    const bool live = mode == kModeLive;
    if (live)
        SetMode(kModeIdle, 0, 0, 0);
    if (!vSetup(changed)) {
        // The board refused the new setup and still holds the old one: the live picture goes on.
        if (live && vCall("Veloxa Preview", [this](board::CBoardLibrary& lib) {
                return lib.CAMPreview(m_board, uint16_t(m_settings.depthCode));
            })) {
            configureLiveThread(0);
            ResumeLiveThread();
        }
        return kCameraFailed;
    }
    {
        std::lock_guard lock(m_link.boardLock());
        m_settings = changed;
    }
    if (live)
        SetMode(kModeLive, 0, 0, 0);
    return kCameraOk;
}

// The size the head takes for a request: the width goes down to a multiple of 128 and the height
// to a multiple of 4, both kept on the sensor. On a 1280 x 1024 sensor, 1000 x 999 becomes 896 x
// 996 and 50 x 2 becomes 128 x 4.
std::pair<int, int> CVeloxaCamera::takenSize(int width, int height) const
{
    return {std::clamp(width / 128 * 128, 128, m_sensorWidth), std::clamp(height / 4 * 4, 4, m_sensorHeight)};
}

// A rounded size is still applied, but kCameraFailed tells the caller it did not get what it asked
// for: asking for 1000 wide sets 896 and fails. A size that rounds to the one already set returns
// Ok with no board call.
int CVeloxaCamera::SetImageSize(int width, int height)
{
    VeloxaSettings s = settingsNow();
    const auto [w, h] = takenSize(width, height);
    if (w == s.width && h == s.height)
        return kCameraOk;
    centre(s, w, h, m_sensorWidth, m_sensorHeight);
    if (apply(s) != kCameraOk)
        return kCameraFailed;
    return w != width || h != height ? kCameraFailed : kCameraOk;
}

// x goes down to a multiple of 16 and y to a multiple of 4, so x 37 becomes 32; the size is left
// as it is.
int CVeloxaCamera::SetImageOrigin(int x, int y)
{
    VeloxaSettings s = settingsNow();
    const int nx = std::max(0, x / 16 * 16), ny = std::max(0, y / 4 * 4);
    if (nx == s.x && ny == s.y)
        return kCameraOk;
    s.x = nx;
    s.y = ny;
    return apply(s);
}

// Rounds as SetImageSize and SetImageOrigin do. A window wider or taller than the sensor is cut to
// it and moved to origin 0 on that axis. An unchanged window makes no board call.
int CVeloxaCamera::SetImageWindow(int x, int y, int width, int height)
{
    VeloxaSettings s = settingsNow();
    s.x = std::max(0, x / 16 * 16);
    s.y = std::max(0, y / 4 * 4);
    s.width = std::max(128, width / 128 * 128);
    s.height = std::max(4, height / 4 * 4);
    if (s.width > m_sensorWidth) {
        s.width = m_sensorWidth;
        s.x = 0;
    }
    if (s.height > m_sensorHeight) {
        s.height = m_sensorHeight;
        s.y = 0;
    }
    if (s.x == m_settings.x && s.y == m_settings.y && s.width == m_settings.width && s.height == m_settings.height)
        return kCameraOk;
    return apply(s);
}

// The exposure is kept between 2000 ns and the frame time less 5000 ns, in steps of 2000 ns
// rounded down. At 1000 fps the longest is 995000 ns, so 1000000 becomes 994000 (994 µs) and 3500
// becomes 2000. Any change from the asked value is still applied but returns kCameraFailed.
int CVeloxaCamera::SetShutter(int ns)
{
    VeloxaSettings s = settingsNow();
    const int64_t longest = 1000000000LL / std::max(1, s.rate) - 5000;
    int64_t value = std::max<int64_t>(ns, 2000);
    value = std::min(value, longest);
    value = std::max<int64_t>(value / 2000 * 2000, 2000);
    const bool adjusted = value != ns;
    const int us = int(value / 1000);
    if (us == s.exposure_us)
        return adjusted ? kCameraFailed : kCameraOk;
    s.exposure_us = us;
    if (apply(s) != kCameraOk)
        return kCameraFailed;
    return adjusted ? kCameraFailed : kCameraOk;
}

// The rate is cut to the head's maximum. When FindRateSize has no row for that rate at the current
// window, the window is re-centred to the size of the row FindRate gives; with no row at all the
// call fails without touching the board.
int CVeloxaCamera::SetRecordRate(int fps)
{
    VeloxaSettings s = settingsNow();
    const int rate = std::min(fps, maxRate());
    if (FindRateSize(rate, s.width, s.height) < 0) {
        const int row = FindRate(rate);
        if (row < 0)
            return kCameraFailed;
        centre(s, m_rateTable[row].width, m_rateTable[row].height, m_sensorWidth, m_sensorHeight);
    }
    if (rate == s.rate)
        return kCameraOk;
    s.rate = rate;
    return apply(s);
}

// A percent of 0 or more sets a trigger position within the recording: the delay is minus the
// frames PreTriggerFrames puts before the trigger, floored at 2 - length, so a length of 1000
// allows at most 998 before. A negative percent with frames above 0 sets a burst with no delay.
// With both negative only the edge changes.
int CVeloxaCamera::SetTriggerPosition(int edge, int percent, int frames)
{
    VeloxaSettings s = settingsNow();
    s.triggerMode = VeloxaHeadTrigger(edge);
    if (percent >= 0) {
        s.burstFrames = 0;
        // One integer rule for the frames before the trigger, shared with the recording's readers.
        s.delay = std::max(-PreTriggerFrames(percent, s.length), 2 - s.length);
        s.percent = percent;
    } else if (frames > 0) {
        s.delay = 0;
        s.percent = 0;
        s.burstFrames = frames;
    }
    return apply(s);
}

// vSetup turns slave into period 0 and prescaler 1; a master gets VeloxaPeriod of its rate again.
int CVeloxaCamera::SetSlaveMode(bool slave)
{
    VeloxaSettings s = settingsNow();
    s.slave = slave ? 1 : 0;
    return apply(s);
}

// The idle and the status read come first for every mode. Live and record cap the length at the
// memory and send and store the setup before they start the board, while playback, none and any
// other mode only pause the live thread.
int CVeloxaCamera::SetMode(int mode, int, int, int liveDuringRecord)
{
    // The board lock is taken per call, never across the threads' pause or end: their callbacks
    // take it too.
    if (!vCall("Veloxa Idle", [this](board::CBoardLibrary& lib) { return lib.CAMIdle(m_board); }) || !vStatus())
        return kCameraFailed;
    // The length is capped at what the memory holds, and the delay floor follows it: maxFrames
    // 2000 cuts a length of 3000 to 2000 and lifts a delay of -2500 to -1998.
    const auto cutLength = [this](VeloxaSettings& s) {
        s.length = std::min(s.length, s.maxFrames);
        s.delay = std::max(s.delay, 2 - s.length);
    };
    switch (mode) {
    case kModeLive: {
        if (!vStatus())
            return kCameraFailed;
        VeloxaSettings s = settingsNow();
        cutLength(s);
        if (!vSetup(s))
            return kCameraFailed;
        {
            std::lock_guard lock(m_link.boardLock());
            m_settings = s;
        }
        // The depth code goes with the preview command, not with the setup.
        if (!vCall("Veloxa Preview", [&](board::CBoardLibrary& lib) { return lib.CAMPreview(m_board, uint16_t(s.depthCode)); }))
            return kCameraFailed;
        configureLiveThread(0);
        ResumeLiveThread();
        return kCameraOk;
    }
    case kModePlayback:
        SuspendLiveThread();
        {
            std::lock_guard lock(m_link.boardLock());
            // Playback keeps a copy of the current recording's entry in m_last.
            if (m_current > 0)
                m_last = m_entries[m_current];
        }
        return kCameraOk;
    case kModeRecord: {
        // With every buffer held nothing is recorded, and 3 is returned.
        if (m_next > kMaxCaptures) {
            SuspendLiveThread();
            return 3;
        }
        if (!vStatus())
            return kCameraFailed;
        VeloxaSettings s = settingsNow();
        cutLength(s);
        if (!vSetup(s))
            return kCameraFailed;
        const int next = m_next;
        {
            std::lock_guard lock(m_link.boardLock());
            m_settings = s;
            // The entry describes the recording about to be made. GetSettings, GetBufferFrame and
            // ReadMemoryFrameEx read its window, rate, exposure, trigger and orientation from
            // here.
            VeloxaBufferEntry& e = m_entries[next];
            e = VeloxaBufferEntry{};
            e.capture = next;
            e.x = s.x;
            e.y = s.y;
            e.width = s.width;
            e.height = s.height;
            e.rate = s.rate;
            e.exposure_us = s.exposure_us;
            e.length = s.length;
            e.percent = s.percent;
            e.rotation = s.rotation;
            e.burstFrames = s.burstFrames;
            e.edge = VeloxaEdge(s.triggerMode);
            e.flipA = s.flipA;
            e.flipB = s.flipB;
            // 0x500 marks a colour head recording without colour display: head depth 2 gives
            // interface 3, stored as 0x503.
            e.depthMode = MapVeloxaDepthToInterface(s.depthCode) |
                          (colourHead() && !s.colourDisplay ? 0x500 : 0);
            m_current = next;
        }
        // The live picture of the recording is the frame being written: the thread runs again only
        // once the head is armed, or it would ask for a recording that has not begun.
        SuspendLiveThread();
        // A new watch for this recording, from "armed": a trigger before its first poll still counts.
        EndEventThread();
        StartEventThread();
        CCameraEventThread* e = eventThread();
        e->SetOwnerWindow(m_owner);
        e->SetCamera(this);
        e->SetBoardNumber(m_board);
        e->SetPollCallback(&PollState);
        e->SetStateChangeCallback(&OnStateChange);
        e->SetPeriod(50);
        e->SetSyncObject(&m_link.boardLock());
        // The thread starts from state 3, one of the recording states GetMode lists, so the first
        // change it reports is a move away from it.
        e->SetLastState(3);
        // The first word packs depth, trigger and burst (VeloxaTriggerWord); the second word is
        // the burst length.
        const uint32_t word = VeloxaTriggerWord(s.depthCode, s.triggerMode, s.burstFrames);
        if (!vCall("Veloxa Record", [&](board::CBoardLibrary& lib) {
                return lib.CAMRecord(m_board, word, uint32_t(s.burstFrames));
            })) {
            // The new watch ends again before the failure returns.
            EndEventThread();
            return kCameraFailed;
        }
        // The watch is resumed only after the record command has returned success.
        e->Resume();
        if (liveDuringRecord) {
            // Passing the capture number as word makes the live thread show the frame being
            // written.
            configureLiveThread(next);
            ResumeLiveThread();
        }
        return kCameraOk;
    }
    // No mode at all is unsupported; the live thread is paused all the same.
    case kModeNone:
        SuspendLiveThread();
        return kCameraUnsupported;
    default:
        SuspendLiveThread();
        return kCameraOk;
    }
}

int CVeloxaCamera::GetGain(double* gain)
{
    std::lock_guard lock(m_link.boardLock());
    *gain = m_settings.gain;
    return kCameraOk;
}

int CVeloxaCamera::GetGainList(QString& text)
{
    // The offered gains, separated by bars; SetGain keeps the integer part of the value it is
    // given.
    text = QStringLiteral("0.0|1.0|2.0||");
    return kCameraOk;
}

int CVeloxaCamera::GetDepthMode(int* mode)
{
    // Example: head depth 2 on a colour head showing the mosaic reports 3 | 0x500 = 0x503; with
    // colour display it reports 3.
    std::lock_guard lock(m_link.boardLock());
    *mode = MapVeloxaDepthToInterface(m_settings.depthCode) | (colourHead() && !m_settings.colourDisplay ? 0x500 : 0);
    return kCameraOk;
}

int CVeloxaCamera::SetGain(double gain)
{
    VeloxaSettings s = settingsNow();
    s.gain = int(gain);
    if (s.gain == m_settings.gain)
        return kCameraOk;
    return apply(s);
}

// Takes an interface depth mode, and a low byte of 7 or more is refused. On a colour head a high
// byte of 5 selects the mosaic at 8 bits, and any other value selects colour display at 24 bits;
// 0x503 gives the mosaic and head code 2. A live board is put idle and started again, so the new
// code goes out with the next preview.
int CVeloxaCamera::SetDepthMode(int mode)
{
    if ((mode & 0xFF) >= 7)
        return kCameraFailed;
    int current = 0;
    const bool live = GetMode(&current) == kCameraOk && current == kModeLive;
    if (live)
        SetMode(kModeIdle, 0, 0, 0);
    {
        std::lock_guard lock(m_link.boardLock());
        if (colourHead()) {
            m_settings.colourDisplay = ((mode >> 8) & 0xFF) == 5 ? 0 : 1;
            m_settings.bits = m_settings.colourDisplay ? 24 : 8;
        }
        m_settings.depthCode = MapVeloxaDepthToHead(mode & 0xFF);
    }
    if (live)
        SetMode(kModeLive, 0, 0, 0);
    return kCameraOk;
}

int CVeloxaCamera::Trigger()
{
    return vCall("Veloxa Trigger", [this](board::CBoardLibrary& lib) { return lib.CAMTrigger(m_board); })
               ? kCameraOk
               : kCameraFailed;
}

// Only a recording board gets the stop command; another state, or a failed status read, returns Ok
// with nothing sent.
int CVeloxaCamera::StopRecord()
{
    int mode = 0;
    if (GetMode(&mode) != kCameraOk || mode != kModeRecord)
        return kCameraOk;
    if (!vCall("Veloxa StopRecord", [this](board::CBoardLibrary& lib) { return lib.CAMStopRecord(m_board); }))
        return kCameraFailed;
    std::lock_guard lock(m_link.boardLock());
    // A user stop makes GetFrameCount put the trigger at the last frame recorded.
    if (m_current > 0)
        m_entries[m_current].stoppedByUser = 1;
    return kCameraOk;
}

// Reports the frame count of the current recording and sets its trigger index. A burst gives 0 and
// a user stop gives the last frame. Otherwise the index is the frame count less the frames
// PostTriggerFrames puts after the trigger, taken as 2 when that rule gives 0. Example: 1000
// frames with 250 after the trigger give index 750.
int CVeloxaCamera::GetFrameCount(int* frames)
{
    if (!vStatus())
        return kCameraFailed;
    std::lock_guard lock(m_link.boardLock());
    if (board::Get16(m_info + info::Captures) == 0 || m_current < 1) {
        *frames = 0;
        return kCameraOk;
    }
    VeloxaBufferEntry& e = m_entries[m_current];
    *frames = e.frames;
    if (e.burstFrames > 0) {
        e.triggerIndex = 0;
    } else if (!e.stoppedByUser) {
        int post = PostTriggerFrames(e.percent, e.length);
        if (post == 0)
            post = 2;
        e.triggerIndex = e.frames - post;
    } else {
        e.triggerIndex = e.frames - 1;
    }
    // The updated entry is copied into m_last as well.
    m_last = e;
    return kCameraOk;
}

// The length in m_settings is cut to the memory frames of the fresh status and then reported; the
// cut stays for the next setup.
int CVeloxaCamera::GetMaxFrameCount(int* frames)
{
    if (!vStatus())
        return kCameraFailed;
    std::lock_guard lock(m_link.boardLock());
    if (m_settings.length > m_settings.maxFrames)
        m_settings.length = m_settings.maxFrames;
    *frames = m_settings.length;
    return kCameraOk;
}

// Reads one frame of a capture at board frame boardFrame (from 1; capture 0 with frame 0 is the
// live picture) into dst, oriented by g. With dst null only the byte size is returned in *size. A
// smaller *size or an empty window fails. raw and rgb are the calling thread's scratch buffers,
// and rows, when given, replaces the camera's matrix.
int CVeloxaCamera::readFrame(int capture, uint32_t boardFrame, const Geometry& g, int* size, void* dst,
                             const float* rows, std::vector<uint8_t>& raw, std::vector<uint8_t>& rgb)
{
    if (!size)
        return kCameraFailed;
    // Rotations 1 and 3 turn the picture a quarter, so the output's width and height swap: 640 x
    // 480 is stored as 480 x 640.
    const bool turned = g.rotation == 1 || g.rotation == 3;
    const int64_t bytes = FrameByteSize(turned ? g.height : g.width, turned ? g.width : g.height, g.bits, g.depth);
    if (!dst) {
        *size = int(bytes);
        return kCameraOk;
    }
    if (*size < bytes || g.width <= 0 || g.height <= 0)
        return kCameraFailed;
    // The download takes the board lock for itself; a failure is reported with no lock held. The
    // buffers are the calling thread's own.
    const size_t pixels = size_t(g.width) * size_t(g.height);
    auto* out = static_cast<uint8_t*>(dst);
    int64_t first = 0, stride = 0;
    // OrientRows gives a first row and a signed stride when the orientation only moves whole rows;
    // a negative stride becomes a bottom-up layout with a pitch of |stride| bytes.
    if (g.bits == 8 && OrientRows(g.width, g.height, 8, g.depth, g.flipA, g.flipB, g.rotation, &first, &stride, m_defaultFlipH,
                                  m_defaultFlipV, m_baseRotation)) {
        // Whole rows in their places: the board delivers them straight into the destination.
        uint32_t got = uint32_t(bytes);
        // got must equal width x height, so a short frame counts as a failure and not as a partial
        // picture.
        if (!vDownload(capture, boardFrame, out, &got, {size_t(std::abs(stride)), stride < 0}) || got != pixels)
            return kCameraFailed;
        *size = int(bytes);
        return kCameraOk;
    }
    // Otherwise the frame lands packed in raw, which grows on demand, and is oriented or converted
    // from there.
    if (raw.size() < pixels)
        raw.resize(pixels);
    uint32_t got = uint32_t(raw.size());
    if (!vDownload(capture, boardFrame, raw.data(), &got) || got != pixels)
        return kCameraFailed;
    if (g.bits == 24) {
        // Rows that only move are converted straight into their places.
        const bool direct = OrientRows(g.width, g.height, 24, g.depth, g.flipA, g.flipB, g.rotation, &first,
                                       &stride, m_defaultFlipH, m_defaultFlipV, m_baseRotation);
        // The RGB scratch is needed only when the converted frame must still be oriented
        // afterwards.
        if (!direct && rgb.size() < 3 * pixels)
            rgb.resize(3 * pixels);
        // The matrix is read before the colour library is taken: the live thread takes the library
        // while it holds the board lock, so the two are always taken in that order.
        float m[9];
        if (rows) {
            std::memcpy(m, rows, sizeof m);
        } else {
            std::lock_guard lock(m_link.boardLock());
            std::memcpy(m, m_matrix, sizeof m);
        }
        int converted = 0;
        {
            // ColorLibGuard holds the shared colour library across the matrix, the thread count
            // and the conversion.
            colorlib::ColorLibGuard lib;
            lib->SetColorMatrix(camshared::MatrixOf(m));
            // One frame on the calling thread: every camera has a thread of its own.
            const int threads = lib->threads();
            lib->setThreads(1);
            // filtering 0, colour processed in the camera, sets the conversion's flag. Direct
            // output is written at out + first with the row stride, and scratch output with stride
            // 0.
            converted = lib->MonoToRgb(g.width, g.height, 0, 0, g.filtering == 0, raw.data(), direct ? out + first : rgb.data(),
                                       direct ? std::ptrdiff_t(stride) : 0);
            lib->setThreads(threads);
        }
        // MonoToRgb's result is reported as a board code, with 0 meaning success.
        if (!report("Veloxa MonoToRgb", converted))
            return kCameraFailed;
        if (!direct)
            OrientFrame(g.width, g.height, 24, g.depth, g.flipA, g.flipB, g.rotation, rgb.data(), out);
    } else {
        OrientFrame(g.width, g.height, 8, g.depth, g.flipA, g.flipB, g.rotation, raw.data(), out);
    }
    *size = int(bytes);
    return kCameraOk;
}

int CVeloxaCamera::GetFrame(int index, int* size, void* buffer)
{
    // The last recorded capture: the next index names one the board does not hold yet.
    Geometry g;
    int capture, frames;
    {
        std::lock_guard lock(m_link.boardLock());
        capture = m_next - 1;
        if (capture < 1 || capture > kMaxCaptures)
            return kCameraFailed;
        const VeloxaBufferEntry& e = m_entries[capture];
        frames = e.frames;
        // The geometry is the recording's window with the current bits, depth and orientation
        // settings, unlike GetBufferFrame, which uses the recording's own.
        g = {e.width, e.height, m_settings.bits, MapVeloxaDepthToInterface(m_settings.depthCode), m_settings.filtering,
             m_settings.flipA, m_settings.flipB, m_settings.rotation};
    }
    // The index counts from 0 and is checked only for a real read; board frames count from 1, so
    // index 0 is board frame 1.
    if (buffer && (index < 0 || index >= frames))
        return kCameraFailed;
    return readFrame(capture, uint32_t(index + 1), g, size, buffer, nullptr, m_readRaw, m_readRgb);
}

// Reads frame number frame (from 0) of a capture. Each negative argument takes the recording's own
// value, and filtering takes the current setting. The entry is read under the board lock, the
// frame without it.
int CVeloxaCamera::ReadMemoryFrameEx(int capture, int frame, int bits, int depthMode, int filtering, int flipA,
                                     int flipB, int rotation, int* size, void* buffer, const float* rows)
{
    if (capture < 1 || capture > kMaxCaptures || frame < 0)
        return kCameraFailed;
    Geometry g;
    {
        std::lock_guard lock(m_link.boardLock());
        const VeloxaBufferEntry& e = m_entries[capture];
        g = {e.width, e.height, bits, depthMode < 0 ? e.depthMode : depthMode,
             filtering < 0 ? m_settings.filtering : filtering, flipA < 0 ? e.flipA : flipA, flipB < 0 ? e.flipB : flipB,
             rotation < 0 ? e.rotation : rotation};
    }
    return readFrame(capture, uint32_t(frame + 1), g, size, buffer, rows, m_readRaw, m_readRgb);
}

int CVeloxaCamera::GetBufferFrame(int buffer, int index, int* size, void* out)
{
    // A recording is read as it was made: its own window, depth and orientation.
    int capture = 0, frames = 0, bits = 8;
    {
        std::lock_guard lock(m_link.boardLock());
        // buffer -1 names the latest recording. A capture at or beyond m_next is not recorded yet,
        // and a negative index with no out buffer asks for the size of frame 0.
        capture = buffer < 0 ? m_next - 1 : buffer;
        if (capture < 1 || capture > kMaxCaptures || capture >= m_next)
            return kCameraFailed;
        frames = m_entries[capture].frames;
        bits = m_settings.bits;
    }
    if (out && (index < 0 || index >= frames))
        return kCameraFailed;
    return ReadMemoryFrameEx(capture, std::max(index, 0), bits, -1, -1, -1, -1, -1, size, out);
}

// The live picture in the current window and settings, read as capture 0, frame 0.
int CVeloxaCamera::GetLiveFrame(int* size, void* buffer)
{
    Geometry g;
    {
        std::lock_guard lock(m_link.boardLock());
        const VeloxaSettings& s = m_settings;
        g = {s.width, s.height, s.bits, MapVeloxaDepthToInterface(s.depthCode), s.filtering, s.flipA, s.flipB, s.rotation};
    }
    return readFrame(0, 0, g, size, buffer, nullptr, m_readRaw, m_readRgb);
}

int CVeloxaCamera::GetMemoryFrameCount(int* frames)
{
    // The number of frames the board memory holds, taken from a fresh status.
    if (!vStatus())
        return kCameraFailed;
    std::lock_guard lock(m_link.boardLock());
    *frames = m_settings.maxFrames;
    return kCameraOk;
}

int CVeloxaCamera::Reserved42(int* value)
{
    *value = 0;
    return kCameraOk;
}

// Only m_settings changes; the board gets the length with the next setup. Asking for more than the
// memory holds sets the maximum and fails: with maxFrames 2000, asking for 3000 gives 2000 and
// kCameraFailed.
int CVeloxaCamera::SetMaxFrames(int frames)
{
    if (!vStatus())
        return kCameraFailed;
    std::lock_guard lock(m_link.boardLock());
    VeloxaSettings& s = m_settings;
    s.length = std::min(frames, s.maxFrames);
    s.delay = std::max(s.delay, 2 - s.length);
    return s.length != frames ? kCameraFailed : kCameraOk;
}

int CVeloxaCamera::IsRateSupported(int fps)
{
    // Rates above the head's maximum are refused before the table is asked.
    if (fps > maxRate())
        return kCameraFailed;
    return IsRateInTable(fps);
}

int CVeloxaCamera::GetRates(int* rates, int* count, int* flag)
{
    const int result = ListRates(rates, count, flag);
    if (result != kCameraOk)
        return result;
    // Every head's list ends at its maximum rate: a rate above it would only be clamped.
    for (int i = 0; i < *count; ++i)
        if (rates[i] > maxRate()) {
            *count = i;
            break;
        }
    return kCameraOk;
}

int CVeloxaCamera::GetSizes(int fps, int* widths, int* heights, int* count, int* flag)
{
    const int result = ListSizes(fps, widths, heights, count, flag);
    if (result != kCameraOk)
        return result;
    // Only sizes the head is set to as asked: a table size it rounds would be offered and not taken.
    int kept = 0;
    // The list is filtered in place, keeping its order. A size survives only if takenSize returns
    // it unchanged, so 1000 x 1000 is dropped while 1024 x 1000 stays on a sensor at least that
    // large.
    for (int i = 0; i < *count; ++i)
        if (takenSize(widths[i], heights[i]) == std::make_pair(widths[i], heights[i])) {
            widths[kept] = widths[i];
            heights[kept] = heights[i];
            ++kept;
        }
    *count = kept;
    return kCameraOk;
}

int CVeloxaCamera::GetShutterList(int fps, int* ns, int* count, int*)
{
    // There is no list without a positive rate: count is set to 0 and the call fails.
    if (fps <= 0) {
        if (count)
            *count = 0;
        return kCameraFailed;
    }
    return ShutterList(fps, ns, count);
}

// No list of burst lengths: the flag cleared says so, and the caller asks for a number.
int CVeloxaCamera::Reserved54(int* lengths, int* count, int* flag)
{
    if (lengths)
        *lengths = 0;
    if (count)
        *count = 0;
    if (flag)
        *flag = 0;
    return kCameraOk;
}

// Only stored. It applies to live frames and to the next recording's entry, which keeps its own
// orientation for playback.
int CVeloxaCamera::SetOrientation(int flipH, int flipV, int rotation)
{
    std::lock_guard lock(m_link.boardLock());
    m_settings.flipA = flipH;
    m_settings.flipB = flipV;
    m_settings.rotation = rotation;
    return kCameraOk;
}

int CVeloxaCamera::GetOrientation(int* flipH, int* flipV, int* rotation)
{
    std::lock_guard lock(m_link.boardLock());
    *flipH = m_settings.flipA;
    *flipV = m_settings.flipB;
    *rotation = m_settings.rotation;
    return kCameraOk;
}

// Orients a frame the caller already holds, with no board call.
int CVeloxaCamera::CopyFrame(int width, int height, int bits, int depthMode, int flipH, int flipV, int rotation,
                             const uint8_t* src, uint8_t* dst)
{
    return OrientFrame(width, height, bits, depthMode, flipH, flipV, rotation, src, dst);
}

int CVeloxaCamera::ClearAllBuffers()
{
    // The status is read again after freeing, so m_next and the entries follow the board.
    return vFreeBuffer(0) && vStatus() ? kCameraOk : kCameraFailed;
}

int CVeloxaCamera::ClearLastBuffer()
{
    return vFreeBuffer(-1) && vStatus() ? kCameraOk : kCameraFailed;
}

int CVeloxaCamera::GetRecordedBufferCount(int* count)
{
    std::lock_guard lock(m_link.boardLock());
    // Negative once every buffer is held.
    *count = m_next <= kMaxCaptures ? m_next : -kMaxCaptures;
    return kCameraOk;
}

int CVeloxaCamera::GetMaxBuffers(int* count)
{
    *count = kMaxCaptures;
    return kCameraOk;
}

// Fills the settings record of one recording. buffer -1 is the latest, or kMaxCaptures while
// m_next is 0, and a capture past the board's capture count fails.
int CVeloxaCamera::GetSettings(int buffer, int record[kSettingsWords])
{
    namespace w = settingsword;
    std::lock_guard lock(m_link.boardLock());
    const int capture = buffer < 0 ? (m_next > 0 ? m_next - 1 : kMaxCaptures) : buffer;
    if (capture < 1 || capture > kMaxCaptures || capture > int(board::Get16(m_info + info::Captures)))
        return kCameraFailed;
    const VeloxaBufferEntry& e = m_entries[capture];
    // 64 bits: a long recording at full size passes 2^31 bytes.
    record[w::SizeMiB] = int((int64_t(e.frames) * e.width * e.height + (1 << 19)) >> 20);
    record[w::Capture] = capture;
    record[w::Width] = e.width;
    record[w::Height] = e.height;
    record[w::Rate] = e.rate;
    record[w::TriggerPercent] = e.percent;
    record[w::TriggerIndex] = e.triggerIndex;
    record[w::Edge] = e.edge;
    record[w::ShutterNs] = e.exposure_us * 1000;
    record[w::RecordLength] = e.length;
    record[w::FramesRecorded] = e.frames;
    record[w::FlipH] = e.flipA;
    record[w::FlipV] = e.flipB;
    record[w::Rotation] = e.rotation;
    record[w::BurstFrames] = e.burstFrames;
    // The memory figure is the whole board's, as scaled by vConfigStatus, not this recording's.
    record[w::MemoryFigure] = int(board::Get32(m_info + info::Memory));
    record[w::StoppedByUser] = e.stoppedByUser;
    record[w::DepthMode] = e.depthMode;
    return kCameraOk;
}

// Its caller here, GetColorCoefficients, holds the board lock.
void CVeloxaCamera::currentMatrix(float* m) const { std::memcpy(m, m_matrix, sizeof m_matrix); }

// Stores the new rows in m_matrix and sets them in the colour library at once, taking the board
// lock before the library, as the other colour calls do.
int CVeloxaCamera::SetColorCoefficients(const float r[3], const float g[3], const float b[3])
{
    if (!colourHead())
        return kCameraUnsupported;
    std::lock_guard lock(m_link.boardLock());
    camshared::FromRows(r, g, b, m_matrix);
    colorlib::ColorLibGuard lib;
    lib->SetColorMatrix(camshared::MatrixOf(m_matrix));
    return kCameraOk;
}

int CVeloxaCamera::GetColorCoefficients(float r[3], float g[3], float b[3], bool factory)
{
    if (!colourHead())
        return kCameraUnsupported;
    std::lock_guard lock(m_link.boardLock());
    float m[9];
    // factory reads the matrix of the configuration reply kept in m_info; otherwise the current
    // m_matrix is returned.
    if (factory)
        std::memcpy(m, m_info + info::Matrix, sizeof m);
    else
        currentMatrix(m);
    camshared::ToRows(m, r, g, b);
    return kCameraOk;
}

// Balances the live picture on a rectangle given in display coordinates. The live frame is
// downloaded and converted whole with the current matrix, and the library balances the rectangle
// turned back onto the sensor. The resulting matrix is handed back as rows and becomes m_matrix.
int CVeloxaCamera::WhiteBalanceRegion(int left, int top, int right, int bottom, float r[3], float g[3], float b[3])
{
    if (!colourHead())
        return kCameraUnsupported;
    VeloxaSettings s;
    float matrix[9];
    {
        std::lock_guard lock(m_link.boardLock());
        s = m_settings;
        std::memcpy(matrix, m_matrix, sizeof matrix);
    }
    const size_t pixels = size_t(s.width) * size_t(s.height);
    m_readRaw.resize(std::max(m_readRaw.size(), pixels));
    m_readRgb.resize(std::max(m_readRgb.size(), 3 * pixels));
    uint32_t got = uint32_t(m_readRaw.size());
    if (!vDownload(0, 0, m_readRaw.data(), &got) || got != pixels)
        return kCameraFailed;
    // An empty or inverted rectangle fails. A valid one is then clipped to the picture and must
    // still hold pixels.
    if (right <= left || bottom <= top)
        return kCameraFailed;
    // The rectangle as the user sees it, turned back onto the sensor the way the picture was made.
    const Orientation o(s.width, s.height, s.flipA, s.flipB, s.rotation, m_defaultFlipH, m_defaultFlipV);
    const Region area = o.toSensor(Region{std::max(0, left), std::max(0, top), std::min(right, o.displayWidth()),
                                          std::min(bottom, o.displayHeight())});
    if (area.width() <= 0 || area.height() <= 0)
        return kCameraFailed;
    // The failing call is reported once both locks are given back.
    const char* failed = nullptr;
    int code = 0;
    {
        std::lock_guard lock(m_link.boardLock());  // board, then colour
        colorlib::ColorLibGuard lib;
        lib->SetColorMatrix(camshared::MatrixOf(matrix));
        if ((code = lib->MonoToRgb(s.width, s.height, 0, 0, true, m_readRaw.data(), m_readRgb.data())) != 0) {
            failed = "Veloxa MonoToRgb";
        } else if ((code = lib->WhiteBalanceRegion(area.left, area.top, area.width(), area.height(),
                                                   m_readRgb.data())) == colorlib::kRegionOutside) {
            failed = "Veloxa WhiteBalanceRegion";
        } else {
            // The user matrix that the balance left in the library becomes the camera's matrix,
            // through the same rows handed back.
            camshared::ToRows(lib->GetUserMatrix(), r, g, b);
            camshared::FromRows(r, g, b, m_matrix);
        }
    }
    if (failed) {
        report(failed, code);
        return kCameraFailed;
    }
    return kCameraOk;
}

int CVeloxaCamera::ApplyGrayBalance(int red, int green, int blue, float r[3], float g[3], float b[3])
{
    if (!colourHead())
        return kCameraUnsupported;
    std::lock_guard lock(m_link.boardLock());  // board, then colour
    // GrayBalance works on m_matrix under the board lock and fills the rows handed back.
    camshared::GrayBalance(m_matrix, red, green, blue, r, g, b);
    return kCameraOk;
}

int CVeloxaCamera::GetColorAdjustment(int* red, int* green, int* blue)
{
    if (!colourHead())
        return kCameraUnsupported;
    // Only the colour library is held, since the white balance is read from the library and not
    // from this camera.
    colorlib::ColorLibGuard lib;
    lib->GetWhiteBalance(red, green, blue);
    return kCameraOk;
}

int CVeloxaCamera::AdjustColorChannels(int red, int green, int blue, float r[3], float g[3], float b[3])
{
    if (!colourHead())
        return kCameraUnsupported;
    std::lock_guard lock(m_link.boardLock());  // board, then colour
    camshared::AdjustChannels(m_matrix, red, green, blue, r, g, b);
    return kCameraOk;
}

int CVeloxaCamera::SetProcessColorInCamera(bool on)
{
    if (!colourHead())
        return kCameraUnsupported;
    std::lock_guard lock(m_link.boardLock());
    // Filtering 0 means colour processed in the camera; readFrame passes this on to the
    // conversion.
    m_settings.filtering = on ? 0 : 1;
    return kCameraOk;
}

int CVeloxaCamera::GetProcessColorInCamera(bool* on)
{
    if (!colourHead())
        return kCameraUnsupported;
    std::lock_guard lock(m_link.boardLock());
    *on = m_settings.filtering == 0;
    return kCameraOk;
}

int CVeloxaCamera::Reset()
{
    return vCall("Veloxa Reset", [this](board::CBoardLibrary& lib) { return lib.CAMReset(m_board); }) ? kCameraOk
                                                                                                       : kCameraFailed;
}

// ---- Thread callbacks ----

int CVeloxaCamera::IsFrameReady(CameraSync* sync, int, int word, CCameraAbstract* camera, int* ready)
{
    // Live thread callback, taking the sync object it is handed around the status read. A frame is
    // ready when the board is live (state 2), or in a recording state while word carries a capture
    // number.
    std::lock_guard lock(*sync);
    CVeloxaCamera* c = self(camera);
    if (!c->vStatus())
        return 0;
    const int state = c->m_info[info::HeadState];
    *ready = state == 2 || (state >= 3 && word != 0) ? 1 : 0;
    return 1;
}

int CVeloxaCamera::GetFrameFormat(CameraSync*, int, int, CCameraAbstract* camera, int* bits, int* width, int* height,
                                  int* byteSize)
{
    // The live thread holds the board lock.
    CVeloxaCamera* c = self(camera);
    // The window comes from the board's setup read-back and the depth from the settings, and the
    // size follows the rotation as in readFrame. Bits are 8 when the depth's high byte is 1 to 4,
    // otherwise the settings' bits.
    VeloxaSettings s = c->m_settings;
    if (!c->vSetupStatus(s))
        return 0;
    const bool turned = s.rotation == 1 || s.rotation == 3;
    *width = turned ? s.height : s.width;
    *height = turned ? s.width : s.height;
    const int depth = MapVeloxaDepthToInterface(s.depthCode);
    *bits = ((depth >> 8) >= 1 && (depth >> 8) <= 4) ? 8 : s.bits;
    *byteSize = int(FrameByteSize(*width, *height, s.bits, depth));
    return 1;
}

int CVeloxaCamera::CopyLiveFrame(CameraSync*, int, int word, CCameraAbstract* camera, void* buffer, int* byteSize)
{
    // Reads the picture the thread asked for into buffer, using the window the board reports and
    // the live scratch buffers. word 0 gives the live picture, and a capture number gives frame 0
    // of that recording. *byteSize enters as the buffer's capacity.
    CVeloxaCamera* c = self(camera);
    VeloxaSettings s = c->m_settings;
    if (!c->vSetupStatus(s))
        return 0;
    const Geometry g{s.width, s.height, s.bits, MapVeloxaDepthToInterface(s.depthCode), s.filtering, s.flipA, s.flipB,
                     s.rotation};
    int size = byteSize ? *byteSize : 0;
    return c->readFrame(word, 0, g, &size, buffer, nullptr, c->m_liveRaw, c->m_liveRgb) == kCameraOk ? 1 : 0;
}

int CVeloxaCamera::PollState(CameraSync* sync, int, CCameraAbstract* camera, int* state)
{
    // Event thread callback: the head state after a fresh status. An invalid status returns 0, so
    // no state is passed on.
    std::lock_guard lock(*sync);
    CVeloxaCamera* c = self(camera);
    if (!c->vStatus() || !c->m_statusValid)
        return 0;
    *state = c->m_info[info::HeadState];
    return 1;
}

int CVeloxaCamera::OnStateChange(const std::shared_ptr<fw::MessageSink>& owner, int newState, int oldState)
{
    // Every camera of this program reads the head's states the same way.
    return OnCameraStateChange(owner, newState, oldState);
}
