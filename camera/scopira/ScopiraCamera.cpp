/*
 * Adapts a scopira::IScopiraControl to the CCameraAbstract interface. Each call into the control
 * is made while holding m_sync, the same object lent to the live and event threads. Connect must
 * come first, since Initialize needs m_connected. Initialize then reads the model text, chooses
 * the rate table, and stores the size and bit depth that the frame-size and frame-format code
 * reads. SetMode suspends, ends and restarts the two threads around the mode change. Static
 * callbacks cast their camera argument back to this class.
 */
#include "camera/scopira/ScopiraCamera.h"

#include "camera/CameraStateRules.h"
#include "camera/scopira/ScopiraModels.h"
#include "platform/framework/MessageSink.h"
#include "platform/framework/Prompt.h"

#include <cmath>
#include <cstring>

namespace {

// Valid only when the camera handed to a callback is a CScopiraCamera.
CScopiraCamera* self(CCameraAbstract* camera) { return static_cast<CScopiraCamera*>(camera); }

// A control answer of 1 gives kCameraOk and 0 gives kCameraFailed.
int done(int answer) { return answer != 0 ? kCameraOk : kCameraFailed; }

} // namespace

CScopiraCamera::CScopiraCamera(std::shared_ptr<scopira::IScopiraControl> control) : m_control(std::move(control)) {}

CScopiraCamera::~CScopiraCamera()
{
    // The threads call the control: they end before it goes.
    EndEventThread();
    EndLiveThread();
}

int CScopiraCamera::Connect(std::shared_ptr<fw::MessageSink> owner)
{
    // The owner is kept for the threads and for the loss message posted in IsFrameReady.
    m_owner = std::move(owner);
    m_connected = m_control != nullptr;
    return m_connected ? kCameraOk : kCameraFailed;
}

int CScopiraCamera::ReadCameraInfo(int cameraNumber)
{
    std::lock_guard lock(m_sync);
    // Here the control signals success with 0, the opposite of the convention that done handles.
    return m_control->Open(cameraNumber, 1, 1, 20) == 0 ? kCameraOk : kCameraFailed;
}

QString CScopiraCamera::modelText()
{
    int info[kCameraInfoWords] = {};
    if (GetCameraInfo(info) != kCameraOk)
        return {};
    const char* text = reinterpret_cast<const char*>(info);
    // The model is the info block's leading bytes as Latin-1, cut at the first NUL or at
    // kInfoModelBytes, and it is empty when the info read fails.
    return QString::fromLatin1(text, int(strnlen(text, scopira::kInfoModelBytes)));
}

// The steps run in order: open, model, rate table, image size. If any step fails, the user is
// prompted and the function returns failed with the stored size and table untouched, although
// m_number is already set.
int CScopiraCamera::Initialize(int cameraNumber)
{
    m_number = cameraNumber;
    bool ok = m_connected && ReadCameraInfo(cameraNumber) == kCameraOk;
    const RateRecord* table = nullptr;
    QString model;
    if (ok) {
        model = modelText();
        table = scopira::ModelRateTable(model);
        ok = table != nullptr;
    }
    int width = 0, height = 0;
    if (ok)
        ok = GetImageSize(&width, &height) == kCameraOk;
    if (!ok) {
        fw::prompt().show(QStringLiteral("Unable to initialize the camera"), QStringLiteral("Tavro"), fw::Prompt::Buttons::Ok,
                          fw::Prompt::Icon::None);
        return kCameraFailed;
    }
    {
        // These are written under m_sync, which the live thread holds around GetFrameFormat and
        // CopyLiveFrame, so that a frame never sees a half-updated size.
        std::lock_guard lock(m_sync);
        m_rateTable = table;
        m_width = width;
        m_height = height;
        // The match is case-sensitive: a model containing 'C' gives 24 bits, and any other gives
        // 8.
        m_bits = model.contains(QLatin1Char('C')) ? 24 : 8;
    }
    configureLiveThread(0);
    return kCameraOk;
}

void CScopiraCamera::configureLiveThread(int word)
{
    // Registers the static callbacks, which reach this object through their camera argument.
    SetUpLiveThread(m_owner, m_number + 1, word, &IsFrameReady, &GetFrameFormat, &CopyLiveFrame, &m_sync);
}

int CScopiraCamera::GetModelName(QString& text)
{
    const QString model = modelText();
    if (model.isEmpty())
        return kCameraFailed;
    text = QStringLiteral("Scopira %1").arg(model);
    return kCameraOk;
}

int CScopiraCamera::GetCameraInfo(int info[kCameraInfoWords])
{
    std::lock_guard lock(m_sync);
    // The block is as long as the caller's record, and the control is told so.
    return done(m_control->GetInfo(reinterpret_cast<uint8_t*>(info), kCameraInfoWords * 4));
}

// When the info read fails, the model is empty, so this reports 0 and still returns ok.
int CScopiraCamera::IsColor(int* color)
{
    *color = modelText().contains(QLatin1Char('C')) ? 1 : 0;
    return kCameraOk;
}

int CScopiraCamera::GetImageSize(int* width, int* height)
{
    std::lock_guard lock(m_sync);
    return done(m_control->GetImageSize(width, height));
}

// ns = 1e9 / (fps × k); for example, 1000 fps with k = 4 gives 250000. The lock is released before
// GetRecordRate, which takes m_sync itself.
int CScopiraCamera::GetShutter(int* ns)
{
    int k;
    {
        std::lock_guard lock(m_sync);
        k = m_control->GetDivisor();
    }
    int fps = 0;
    // A divisor of 0 would divide by zero: the control's answer is taken as a failure.
    if (k <= 0 || GetRecordRate(&fps) != kCameraOk)
        return kCameraFailed;
    *ns = int(1e9 / (double(fps) * k));
    return kCameraOk;
}

int CScopiraCamera::GetRecordRate(int* fps)
{
    int code;
    {
        std::lock_guard lock(m_sync);
        code = m_control->GetRateCode();
    }
    const int rate = scopira::RateOfCode(code);
    // A code that RateOfCode doesn't know gives 0, which counts as failure.
    if (rate == 0)
        return kCameraFailed;
    *fps = rate;
    return kCameraOk;
}

int CScopiraCamera::GetTriggerPosition(int* edge, int* percent, int* frames)
{
    std::lock_guard lock(m_sync);
    if (!m_control->GetTrigger(frames, edge))
        return kCameraFailed;
    *percent = -1;
    return kCameraOk;
}

int CScopiraCamera::GetSetupFlag(int* flag)
{
    *flag = 0;
    return kCameraUnsupported;
}

int CScopiraCamera::GetMode(int* mode)
{
    std::lock_guard lock(m_sync);
    const int m = m_control->GetMode();
    // The control uses -1 and -2 for failure.
    if (m == -1 || m == -2)
        return kCameraFailed;
    *mode = m;
    return kCameraOk;
}

// Keeps the current rate and looks for the table row with that rate and the requested size. A code
// of 0 means no row was found or the row has no code. GetRecordRate runs before the lock is taken.
int CScopiraCamera::SetImageSize(int width, int height)
{
    int fps = 0;
    if (GetRecordRate(&fps) != kCameraOk)
        return kCameraFailed;
    const int index = FindRateSize(fps, width, height);
    const int code = index < 0 ? 0 : scopira::RateCodeOfRow(m_rateTable[index]);
    std::lock_guard lock(m_sync);
    if (code == 0 || !m_control->SetRateCode(code))
        return kCameraFailed;
    m_width = width;
    m_height = height;
    return kCameraOk;
}

// Rounds 1e9 / ns / fps and raises it to at least 1. At 8000 fps or more it is capped at 10: 10000
// ns at 8000 fps gives 12.5, which rounds to 13 and becomes 10.
int CScopiraCamera::ShutterDivisor(int ns, int fps)
{
    if (ns <= 0 || fps <= 0)
        return 0;
    int k = int(std::floor(1e9 / ns / fps + 0.5));
    if (k < 1)
        k = 1;
    if (fps >= 8000 && k > 10)
        k = 10;
    return k;
}

int CScopiraCamera::SetShutter(int ns)
{
    int fps = 0;
    if (ns <= 0 || GetRecordRate(&fps) != kCameraOk)
        return kCameraFailed;
    const int exact = int(std::floor(1e9 / ns / fps + 0.5));
    const int k = ShutterDivisor(ns, fps);
    std::lock_guard lock(m_sync);
    if (!m_control->SetDivisor(k))
        return kCameraFailed;
    // The clamped divisor is still sent. In the example above, 10 is set but the call reports
    // failure because 13 was needed.
    return exact != k ? kCameraFailed : kCameraOk;
}

// Prefers a row at the current size and falls back to any row at the rate, in which case the size
// changes to that row's.
int CScopiraCamera::SetRecordRate(int fps)
{
    int width = 0, height = 0;
    if (GetImageSize(&width, &height) != kCameraOk)
        return kCameraFailed;
    int index = FindRateSize(fps, width, height);
    if (index < 0)
        index = FindRate(fps);
    if (index < 0)
        return kCameraFailed;
    const RateRecord& row = m_rateTable[index];
    const int code = scopira::RateCodeOfRow(row);
    std::lock_guard lock(m_sync);
    if (code == 0 || !m_control->SetRateCode(code))
        return kCameraFailed;
    // The size of the row sent, which is the size the camera now has.
    m_width = row.width;
    m_height = row.height;
    return kCameraOk;
}

int CScopiraCamera::SetTriggerPosition(int edge, int percent, int frames)
{
    // Only a percent position is accepted: a frame count, or a negative percent, is unsupported.
    if (percent < 0 || frames > 0)
        return kCameraUnsupported;
    std::lock_guard lock(m_sync);
    return done(m_control->SetTrigger(percent, edge));
}

int CScopiraCamera::SetSlaveMode(bool slave)
{
    std::lock_guard lock(m_sync);
    return done(m_control->SetSlave(slave ? 1 : 0));
}

// On failure, a live thread suspended above stays suspended.
int CScopiraCamera::SetMode(int mode, int word2, int word3, int liveDuringRecord)
{
    if (mode != kModeLive)
        SuspendLiveThread();
    if (mode == kModeRecord)
        EndEventThread();
    int answer;
    {
        std::lock_guard lock(m_sync);
        // The control knows no idle of 5: its idle is 0. The last word goes only with the second.
        answer = m_control->SetMode(mode == kModeIdle ? 0 : mode, &word2, word3 ? &word3 : nullptr,
                                    word3 ? &liveDuringRecord : nullptr);
    }
    if (!answer)
        return kCameraFailed;
    if (mode == kModeLive) {
        // Word 0 makes IsFrameReady report ready only at state 2. Word 1, used during recording,
        // also lets states 3 and above through.
        configureLiveThread(0);
        ResumeLiveThread();
    } else if (mode == kModeRecord) {
        // A watch for this recording, from "armed", so an early trigger is still reported.
        SetUpEventThread(m_owner, m_number + 1, &PollState, &OnCameraStateChange, &m_sync, 3);
        eventThread()->Resume();
        if (liveDuringRecord) {
            configureLiveThread(1);
            ResumeLiveThread();
        }
    }
    return kCameraOk;
}

int CScopiraCamera::GetFrameCount(int* frames)
{
    std::lock_guard lock(m_sync);
    *frames = m_control->GetFramesRecorded();
    return kCameraOk;
}

int CScopiraCamera::GetMaxFrameCount(int* frames)
{
    std::lock_guard lock(m_sync);
    *frames = m_control->GetMemoryFrames();
    return kCameraOk;
}

// Takes no lock of its own: GetFrame calls it under m_sync, and the thread holds m_sync around
// GetFrameFormat.
int CScopiraCamera::frameBytes() const
{
    return int(FrameByteSize(m_width, m_height, m_bits, 0));
}

// *size is the capacity on entry and the frame's byte count on success. A null buffer asks only
// for the size, and that query still fails for an index outside the recorded frames.
int CScopiraCamera::GetFrame(int index, int* size, void* buffer)
{
    if (!size)
        return kCameraFailed;
    std::lock_guard lock(m_sync);
    if (index < 0 || index >= m_control->GetFramesRecorded())
        return kCameraFailed;
    const int bytes = frameBytes();
    if (!buffer) {
        *size = bytes;
        return kCameraOk;
    }
    // The buffer goes with its capacity, never as an address in an integer.
    int flag = 0;
    if (*size < bytes || !m_control->GetFrame(index, static_cast<uint8_t*>(buffer), *size, &flag))
        return kCameraFailed;
    *size = bytes;
    return kCameraOk;
}

// Reports the same value as GetMaxFrameCount.
int CScopiraCamera::GetMemoryFrameCount(int* frames) { return GetMaxFrameCount(frames); }

int CScopiraCamera::Reserved41(int value)
{
    std::lock_guard lock(m_sync);
    return done(m_control->Command7(value));
}

int CScopiraCamera::Reserved42(int* value)
{
    std::lock_guard lock(m_sync);
    *value = m_control->Status6();
    return kCameraOk;
}

int CScopiraCamera::Reserved45()
{
    std::lock_guard lock(m_sync);
    return done(m_control->Command4());
}

int CScopiraCamera::ShowControlWindow(int show)
{
    // The control has no window of its own here; what was asked is kept.
    m_controlShown = show != 0;
    return kCameraOk;
}

// This, Reserved48 and Reserved49 ignore the control's answer and always report ok, unlike
// Reserved41 and Reserved45.
int CScopiraCamera::Reserved47()
{
    std::lock_guard lock(m_sync);
    m_control->Command13();
    return kCameraOk;
}

int CScopiraCamera::Reserved48()
{
    std::lock_guard lock(m_sync);
    m_control->Command33();
    return kCameraOk;
}

int CScopiraCamera::Reserved49()
{
    std::lock_guard lock(m_sync);
    m_control->Command36();
    return kCameraOk;
}

// These three forward to the base-class helpers.
int CScopiraCamera::IsRateSupported(int fps) { return IsRateInTable(fps); }

int CScopiraCamera::GetRates(int* rates, int* count, int* flag) { return ListRates(rates, count, flag); }

int CScopiraCamera::GetSizes(int fps, int* widths, int* heights, int* count, int* flag)
{
    return ListSizes(fps, widths, heights, count, flag);
}

int CScopiraCamera::GetShutterList(int fps, int* ns, int* count, int* flag)
{
    const int result = ShutterList(fps, ns, count);
    // The flag is set to 1 whenever a pointer is given, whatever the result.
    if (flag)
        *flag = 1;
    return result;
}

int CScopiraCamera::GetSettings(int, int record[kSettingsWords])
{
    // Every word is -1 except the record length. GetMemoryFrameCount always returns ok.
    std::fill(record, record + kSettingsWords, -1);
    int frames = 0;
    GetMemoryFrameCount(&frames);
    record[settingsword::RecordLength] = frames;
    return kCameraOk;
}

// ---- Thread callbacks: the thread holds the sync object around the format and copy ----

int CScopiraCamera::IsFrameReady(CameraSync* sync, int, int word, CCameraAbstract* camera, int* ready)
{
    // Unlike format and copy, this callback takes the lock itself.
    std::lock_guard lock(*sync);
    CScopiraCamera* c = self(camera);
    const int state = c->m_control->Status6();
    if (state < 0) {
        // Unplugged, its live picture stops: the window says so rather than show the last one as live.
        if (c->m_ownerTellsOfLoss && c->m_owner && !c->m_lossTold.exchange(true))
            c->m_owner->post(cammsg::WM_CAMERA_NOT_ANSWERING);
        // Returning 0 tells the thread the query failed.
        return 0;
    }
    c->m_lossTold = false;
    *ready = state == 2 || (state >= 3 && word != 0) ? 1 : 0;
    return 1;
}

// Reads the fields without a lock, relying on the thread to hold m_sync.
int CScopiraCamera::GetFrameFormat(CameraSync*, int, int, CCameraAbstract* camera, int* bits, int* width, int* height,
                                   int* byteSize)
{
    CScopiraCamera* c = self(camera);
    *bits = c->m_bits;
    *width = c->m_width;
    *height = c->m_height;
    *byteSize = c->frameBytes();
    return 1;
}

int CScopiraCamera::CopyLiveFrame(CameraSync*, int, int, CCameraAbstract* camera, void* buffer, int* byteSize)
{
    CScopiraCamera* c = self(camera);
    int flag = 0;
    // A buffer smaller than one frame is refused before the control is called.
    if (!byteSize || *byteSize < c->frameBytes())
        return 0;
    return c->m_control->GetFrame(scopira::kLiveFrame, static_cast<uint8_t*>(buffer), *byteSize, &flag) ? 1 : 0;
}

int CScopiraCamera::PollState(CameraSync* sync, int, CCameraAbstract* camera, int* state)
{
    std::lock_guard lock(*sync);
    const int s = self(camera)->m_control->Status6();
    // A negative status is reported to the event thread as a failed poll.
    if (s < 0)
        return 0;
    *state = s;
    return 1;
}
