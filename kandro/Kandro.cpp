/*
 * Drives a VANT-library camera: Connect opens the link and caches its identity and limits, then
 * Initialize reads the current rate, window, shutter and trigger position, allocates the frame
 * buffers and starts the live thread and the trigger-wait thread. Setters turn frame rates,
 * shutter times and trigger percentages into the library's codes, and every library call and
 * cached field is guarded by the recursive m_lock. m_triggerState is 0 only while armed (SetMode
 * record); the trigger-wait thread and frameReady both report the trigger through noteTriggered,
 * once per arming. Switching to playback freezes the recording's geometry in m_snapshot, which
 * GetFrame then uses to read and process saved frames.
 */
#include "kandro/Kandro.h"

#include "kandro/KandroTexts.h"
#include "platform/framework/Prompt.h"
#include "sorn/Sorn.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>

namespace kandro {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Runs on a VANTThread worker; the library's answer becomes the thread's result, which Trigger
// reads through Wait.
unsigned int triggerProc(void*) { return unsigned(VANTTriggerCamera()); }
// The dark-frame job's worker body, started by StartJob.
unsigned int darkFrameProc(void* p) { return FixedPatternNoiseProc(p); }

} // namespace

// Only the five periods listed map to a rate; any other gives 0, which GetShutter and SetShutter
// treat as failure. Example: 16666 µs gives 60 fps.
int RateFromPeriod(int periodUs)
{
    switch (periodUs) {
    case 1000: return 1000;
    case 2000: return 500;
    case 4000: return 250;
    case 8000: return 125;
    case 16666: return 60;
    default: return 0;
    }
}

// The inverse of RateFromPeriod; 0 makes SetRecordRate answer kCameraNotSupported.
int PeriodFromRate(int fps)
{
    switch (fps) {
    case 60: return 16666;
    case 125: return 8000;
    case 250: return 4000;
    case 500: return 2000;
    case 1000: return 1000;
    default: return 0;
    }
}

// Rounds the divisor (frame period over shutter time) down to one of 1, 2, 3, 4, 5, 10, 20, so the
// exposure is never shorter than the nearest code. Example: k = 7 gives 5; k = 25 gives 20; k of 1
// or less gives 1.
int ShutterCodeFor(long long k)
{
    if (k < 2) return 1;
    if (k < 3) return 2;
    if (k < 4) return 3;
    if (k < 5) return 4;
    if (k < 10) return 5;
    if (k < 20) return 10;
    return 20;
}

// The delay counts frames recorded after the trigger; the result is the share of memory before it,
// rounded down to a multiple of 25. Example: delay 300, length 1000: 300*100/1000 = 30, 100 - 30 =
// 70, 70/25 = 2, result 50. A delay above the length is clamped and gives 0.
int TriggerPercentFromDelay(unsigned int delay, long long length)
{
    if (length <= 0)
        return -1;
    const long long d = std::min<long long>(delay, length);
    return int(25 * ((100 - d * 100 / length) / 25));
}

// Example: percent 50, length 1000 gives 500 + 1 = 501 frames, which TriggerPercentFromDelay reads
// back as 50. Percent 0 gives 1001, capped to 1000; 100 and above give 1.
unsigned int TriggerDelayFromPercent(int percent, long long length)
{
    const int p = percent >= 100 ? 100 : percent / 25 * 25;
    return unsigned(std::min<long long>((100 - p) * length / 100 + 1, length));
}

CKandro::CKandro() = default;

// Shuts down in dependency order: the job thread first, since it calls Trigger and posts events,
// then the live thread, then the library's hold on the event, then the wait thread.
CKandro::~CKandro()
{
    if (m_job.joinable())
        m_job.join();
    EndLiveThread();
    // The library keeps the event's address: it must not outlive this object there.
    VANTForgetTriggerSync(&m_triggerSync);
    if (m_triggerWait.joinable()) {
        // The stop flag is set before the event so the loop sees it as soon as its wait returns.
        m_waitStop = true;
        m_triggerSync.set();
        m_triggerWait.join();
    }
    if (m_connected) {
        // Settings go back only when this connect read them: defaults never overwrite the camera's.
        if (m_settingsRead)
            VANTWriteCameraSettings(nullptr);
        VANTDisconnect();
    }
}

// Fails when already connected or when the link does not open; the warning is skipped for one
// result code. A later read that fails leaves its field as it was, and the connect still succeeds.
int CKandro::Connect(QObject* view)
{
    if (m_connected)
        return kCameraFailed;
    const int r = VANTOpenSetupLink(nullptr, nullptr);
    if (r != VANT_OK) {
        if (r != 25)
            fw::prompt().warn(QStringLiteral("Failed to connect to device."), kandro::kCaption);
        return kCameraFailed;
    }
    // Set straight after the link opens, so the destructor disconnects even if the reads below
    // fail.
    m_connected = true;
    char text[128] = {};
    if (VANTGetMACAddress(text, sizeof text) == VANT_OK) {
        m_mac = QString::fromLatin1(text);
        // darkFrameFile builds its name from m_mac, so the MAC must be read first.
        const QString path = darkFrameFile();
        if (QFile::exists(path))
            VANTLoadDarkFrame(path.toLocal8Bit().constData(), 307200);
    }
    if (VANTGetDeviceAttributes(&m_attributes) == VANT_OK) {
        _VANTRecordSpeed speed{};
        // m_maxFps stays as it was unless both the attributes and the maximum rate are read;
        // GetRates filters by it.
        if (VANTGetMaxRecordRate(&speed) == VANT_OK)
            m_maxFps = RateFromPeriod(speed);
    }
    if (VANTGetIPAddress(text, sizeof text) == VANT_OK)
        m_ip = QString::fromLatin1(text);
    if (VANTGetCameraName(text, sizeof text) == VANT_OK)
        m_name = QString::fromLatin1(text);
    if (VANTGetModelName(text, 12) == VANT_OK)
        m_model = QString::fromLatin1(text);
    VANTGetFirmwareVersion(&m_firmware);
    std::int64_t frames = 0;
    if (VANTGetMaxFrameCount(&frames) == VANT_OK)
        m_memoryFrames = int(frames);
    // Decides whether the destructor writes the settings back.
    m_settingsRead = VANTReadCameraSettings(&m_settings) == VANT_OK;
    m_view = view;
    return kCameraOk;
}

// Keeps only hex digits, '-' and ':' from the MAC, so "00:1a-2B" stays as it is and any other
// character is dropped.
QString CKandro::darkFrameFile() const
{
    // The library keeps the dark frame under the same cleaned name in its data folder.
    QString clean;
    for (QChar ch : m_mac)
        if (std::isxdigit(ch.toLatin1()) || ch == u'-' || ch == u':')
            clean += ch;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(folder).filePath(clean + QStringLiteral(".dat"));
}

// Stops with kCameraFailed when the camera is in playback and the user does not answer Yes.
// Otherwise it sets defaults, then reads back the camera's own values, which replace the defaults
// wherever a read succeeds.
int CKandro::Initialize(int tag)
{
    int mode = 0;
    if (GetMode(&mode) != kCameraFailed && mode == kModePlayback) {
        if (fw::prompt().show(QStringLiteral("The camera is currently in playback mode.\nConnecting to the camera will "
                                             "overwrite the current recording in memory.\nDo you wish to continue?"),
                              kandro::kCaption, fw::Prompt::Buttons::YesNo, fw::Prompt::Icon::Question, 1)
            != fw::Answer::Yes)
            return kCameraFailed;
    }
    m_left = 0, m_top = 0, m_right = 640, m_bottom = 480;
    m_baseFlipH = 0, m_baseFlipV = 1, m_baseRotation = 0;
    m_flipA = m_flipB = m_rotation = 0;
    m_colour = VANTIsColorCamera();
    m_rate = 60;
    m_shutterNs = 16666666;
    m_triggerPercent = 0, m_triggerEdge = 1;
    m_mode = 0;
    m_triggerState = 2;
    int v = 0, w = 0, h = 0, e = 0, f = 0;
    // Order matters: GetShutter computes from m_rate, so the rate is read first, and
    // GetTriggerPosition fills m_recordLength, which the check below uses.
    GetRecordRate(&v);
    GetImageSize(&w, &h);
    GetShutter(&v);
    GetTriggerPosition(&e, &v, &f);
    // A count above what the memory holds (left by another host, or at another size) would record
    // over the trigger frame: the camera gets the count of the position it reads as.
    unsigned int delay = 0;
    if (m_recordLength > 0 && VANTGetTriggerDelay(&delay) == VANT_OK && delay > unsigned(m_recordLength))
        VANTSetTriggerDelay(TriggerDelayFromPercent(m_triggerPercent, m_recordLength));
    SetModeTable(kKandroModes);
    // Sized before the live thread starts: GetLiveFrame and GetFrame refuse frames while m_raw is
    // empty.
    m_raw.assign(kBufferBytes, 0);
    m_processed.assign(kBufferBytes, 0);
    StartLiveThread();
    configureLive(tag);
    startTriggerWait();
    m_initialized = true;
    return kCameraOk;
}

// Does nothing without a live object; otherwise it hands this object and m_lock over, so its frame
// reads share the lock with the calls here.
void CKandro::configureLive(int tag)
{
    if (!m_live)
        return;
    m_live->setSource(this, &m_lock);
    m_live->setTag(tag);
    m_live->setPeriod(200);
}

// Clears the event and flags before registering the event with the library, so an old signal is
// not taken for a new trigger. The thread is created only once; later calls just re-arm.
void CKandro::startTriggerWait()
{
    m_triggerSync.reset();
    m_waited = false;
    m_waitStop = false;
    VANTSetTriggerSync(&m_triggerSync);
    if (!m_triggerWait.joinable())
        m_triggerWait = std::thread([this] { triggerWaitLoop(); });
}

// Succeeds only when the state goes from 0 (armed) to 1, so "triggered" is posted at most once per
// arming, by whichever of frameReady or the wait loop gets there first.
bool CKandro::noteTriggered()
{
    int armed = 0;
    if (!m_triggerState.compare_exchange_strong(armed, 1))
        return false;
    m_events.post(&KandroEvents::triggered);
    return true;
}

// Each signal of the event means a recording has finished. The loop stores its frame count and
// first frame, then posts triggered and recordingDone, and exits when m_waitStop is set.
void CKandro::triggerWaitLoop()
{
    for (;;) {
        m_triggerSync.wait();
        m_waited = true;
        if (m_waitStop)
            return;
        {
            // The library call and the counters that GetFrame and SetMode read are guarded
            // together.
            Lock lock(m_lock);
            int first = 0, last = 0, total = 0;
            // A failed read keeps the previous values.
            if (VANTGetMovieSize(&first, &last, &total) == VANT_OK) {
                m_frameCount = total;
                m_firstFrame = first;
            }
        }
        {
            // Triggered goes out before done, once, even when the trigger came between two ticks.
            std::lock_guard notify(m_notifyMutex);
            noteTriggered();
            m_events.post(&KandroEvents::recordingDone);
        }
        m_triggerSync.reset();
        // A stop that set the event before this reset would be lost to the next wait: it is asked
        // for first, so the flag tells.
        if (m_waitStop)
            return;
    }
}

int CKandro::GetModelName(QString& name)
{
    name = m_name;
    return kCameraOk;
}

int CKandro::GetCameraName(QString& name)
{
    name = m_model;
    return kCameraOk;
}

int CKandro::GetCameraInfo(unsigned char* info)
{
    // A null pointer is ignored.
    if (info)
        *info = m_firmware;
    return kCameraOk;
}

int CKandro::IsColor(int* colour)
{
    *colour = m_colour ? 1 : 0;
    return kCameraOk;
}

// The library gives inclusive corners; right and bottom are stored one past them, so 0..639 gives
// width 640. A failed read leaves the cached window unchanged.
int CKandro::GetImageSize(int* width, int* height)
{
    Lock lock(m_lock);
    unsigned int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (VANTGetWindow(&x0, &y0, &x1, &y1) != VANT_OK)
        return kCameraFailed;
    m_left = int(x0), m_top = int(y0), m_right = int(x1) + 1, m_bottom = int(y1) + 1;
    *width = m_right - m_left;
    *height = m_bottom - m_top;
    return kCameraOk;
}

int CKandro::GetImageOrigin(int* x, int* y)
{
    *x = m_left;
    *y = m_top;
    return kCameraOk;
}

// Example: rate 500 and code 4 give 1e9 / (500 * 4) = 500000 ns. Codes outside the known divisors
// count as 1; a rate of 0 fails.
int CKandro::GetShutter(int* ns)
{
    Lock lock(m_lock);
    _VANTShutterPercent code{};
    // A setting of no known divisor (as the camera has it at power-on) is the full frame period.
    const int r = VANTGetShutter(&code);
    if ((r != VANT_OK && r != VANT_ERR_UNKNOWN_SHUTTER) || m_rate <= 0)
        return kCameraFailed;
    int k = code;
    if (k != 2 && k != 3 && k != 4 && k != 5 && k != 10 && k != 20)
        k = 1;
    m_shutterNs = int(1000000000LL / (static_cast<long long>(m_rate) * k));
    *ns = m_shutterNs;
    return kCameraOk;
}

int CKandro::GetRecordRate(int* fps)
{
    Lock lock(m_lock);
    _VANTRecordSpeed speed{};
    if (VANTGetRecordRate(&speed) != VANT_OK)
        return kCameraFailed;
    // An unknown period leaves m_rate at 0, and shutter reads and writes fail until a known rate
    // is set.
    m_rate = RateFromPeriod(speed);
    *fps = m_rate;
    return kCameraOk;
}

// Reports the position only as a percentage: the edge is always 1 and frames is -1.
int CKandro::GetTriggerPosition(int* edge, int* percent, int* frames)
{
    Lock lock(m_lock);
    unsigned int delay = 0;
    std::int64_t length = 0;
    if (VANTGetTriggerDelay(&delay) != VANT_OK || VANTGetMaxFrameCount(&length) != VANT_OK)
        return kCameraFailed;
    m_recordLength = int(length);
    const int p = TriggerPercentFromDelay(delay, length);
    if (p < 0)
        return kCameraFailed;  // an empty memory has no position
    m_triggerPercent = p;
    m_triggerEdge = 1;
    *edge = 1;
    *percent = p;
    *frames = -1;
    return kCameraOk;
}

int CKandro::GetMode(int* mode)
{
    Lock lock(m_lock);
    _VANTMode m{};
    if (VANTGetCameraMode(&m) != VANT_OK)
        return kCameraFailed;
    // The library's names differ from this program's: its RECORD is live, ARMED is recording and
    // TRIGGERED is playback.
    switch (m) {
    case VANT_MODE_STOP: *mode = kModeIdle; break;
    case VANT_MODE_RECORD: *mode = kModeLive; break;
    case VANT_MODE_ARMED: *mode = kModeRecord; break;
    case VANT_MODE_TRIGGERED: *mode = kModePlayback; break;
    default: *mode = 0;
    }
    return kCameraOk;
}

int CKandro::SetImageSize(int width, int height)
{
    Lock lock(m_lock);
    // Sizes other than the four listed get format 4.
    int format = 4;
    if (width == 640 && height == 480) format = 0;
    else if (width == 640 && height == 240) format = 1;
    else if (width == 440 && height == 330) format = 2;
    else if (width == 320 && height == 240) format = 3;
    int w = 0, h = 0;
    if (VANTSetImageFormat(_VANTImageFormat(format)) != VANT_OK || GetImageSize(&w, &h) != kCameraOk)
        return kCameraFailed;
    // The rate is set again so the memory length and trigger delay follow the new size; its result
    // is ignored.
    SetRecordRate(m_rate);
    return kCameraOk;
}

int CKandro::SetShutter(int ns)
{
    Lock lock(m_lock);
    if (ns <= 0 || m_rate <= 0)
        return kCameraFailed;
    // Example: 60 fps and 4,000,000 ns give 1e9 / 2.4e8 = 4.17, rounded to 4, code 4. m_shutterNs
    // keeps the time asked for, not the snapped one.
    const long long k = std::llround(1e9 / (double(m_rate) * ns));
    if (VANTSetShutter(_VANTShutterPercent(ShutterCodeFor(k))) != VANT_OK)
        return kCameraFailed;
    m_shutterNs = ns;
    return kCameraOk;
}

int CKandro::SetRecordRate(int fps)
{
    const int period = PeriodFromRate(fps);
    if (!period)
        return kCameraNotSupported;
    Lock lock(m_lock);
    _VANTImageFormat format{};
    if (VANTGetImageFormat(&format) != VANT_OK)
        return kCameraFailed;
    // 1000 fps forces the 320x228 format, and 500 fps turns 640x478 into 440x330; other formats
    // are left alone.
    if (fps == 1000 && format != VANT_FORMAT_320x228)
        VANTSetImageFormat(VANT_FORMAT_320x228);
    else if (fps == 500 && format == VANT_FORMAT_640x478)
        VANTSetImageFormat(VANT_FORMAT_440x330);
    if (VANTSetRecordRate(_VANTRecordSpeed(period)) == VANT_OK) {
        const int previous = m_rate;
        m_rate = fps;
        // A new rate puts the shutter back to the full frame period, 1e9 / fps.
        if (previous != fps && VANTSetShutter(VANT_SHUTTER_1) == VANT_OK)
            m_shutterNs = 1000000000 / fps;
        int w = 0, h = 0;
        GetImageSize(&w, &h);
    }
    // Runs even when setting the rate failed, so m_recordLength always follows the camera.
    std::int64_t length = 0;
    if (VANTGetMaxFrameCount(&length) != VANT_OK)
        return kCameraFailed;
    const int previousLength = m_recordLength;
    m_recordLength = int(length);
    // The camera holds the trigger position as frames after the trigger: with another size its
    // memory holds another number of frames, and the same count would stand for another percent,
    // or for more frames than the memory holds (the trigger frame recorded over).
    if (previousLength > 0 && m_recordLength > 0 && m_recordLength != previousLength
        && VANTSetTriggerDelay(TriggerDelayFromPercent(m_triggerPercent, m_recordLength)) != VANT_OK)
        return kCameraFailed;
    return kCameraOk;
}

int CKandro::SetTriggerPosition(int edge, int percent, int frames)
{
    // Positions given in frames, or negative percentages, are refused.
    if (percent < 0 || frames >= 1)
        return kCameraNotSupported;
    Lock lock(m_lock);
    const int p = percent >= 100 ? 100 : percent / 25 * 25;
    if (VANTSetTriggerDelay(TriggerDelayFromPercent(p, m_recordLength)) != VANT_OK)
        return kCameraFailed;
    // The edge is only stored; it is not sent to the camera.
    m_triggerPercent = p;
    m_triggerEdge = edge;
    return kCameraOk;
}

// Every case sets m_triggerState: 0 only when arming for a recording, 2 otherwise, which ends any
// report of a trigger.
int CKandro::SetMode(int mode, int, int, int* liveWhileRecording)
{
    Lock lock(m_lock);
    switch (mode) {
    case kModeLive:
        configureLive(0);
        ResumeLiveThread();
        m_mode = kModeLive;
        m_triggerState = 2;
        // A camera that refuses is not said to be live (or armed, or stopped).
        return VANTSetCameraMode(VANT_MODE_RECORD) == VANT_OK ? kCameraOk : kCameraFailed;
    case kModePlayback:
        SuspendLiveThread();
        // Frozen before the switch, so saving reads with the recording's geometry even if the live
        // settings change afterwards.
        m_snapshot.colour = m_colour;
        // The recording's own count, as the trigger-wait thread read it: the memory's length would
        // make the save read frames that were never recorded.
        m_snapshot.total = m_frameCount > 0 ? int(m_frameCount) : m_recordLength;
        m_frameCount = m_snapshot.total;
        m_snapshot.rate = m_rate;
        m_snapshot.width = m_right - m_left;
        m_snapshot.height = m_bottom - m_top;
        m_snapshot.rotation = m_rotation;
        m_snapshot.left = m_left;
        m_snapshot.top = m_top;
        m_mode = kModePlayback;
        m_triggerState = 2;
        return VANTSetCameraMode(VANT_MODE_TRIGGERED) == VANT_OK ? kCameraOk : kCameraFailed;
    case kModeRecord:
        if (liveWhileRecording && *liveWhileRecording) {
            configureLive(0);
            ResumeLiveThread();
        } else {
            SuspendLiveThread();
        }
        m_mode = kModeRecord;
        // Clears any earlier signal so only a trigger of this arming reaches the wait loop.
        m_triggerSync.reset();
        m_waited = false;
        m_triggerState = 0;
        return VANTSetCameraMode(VANT_MODE_ARMED) == VANT_OK ? kCameraOk : kCameraFailed;
    // The camera is not told; only the live thread stops.
    case kModeUnsupported:
        SuspendLiveThread();
        m_mode = kModeUnsupported;
        m_triggerState = 2;
        return kCameraNotSupported;
    case kModeIdle:
        SuspendLiveThread();
        m_mode = kModeIdle;
        m_triggerState = 2;
        return VANTSetCameraMode(VANT_MODE_STOP) == VANT_OK ? kCameraOk : kCameraFailed;
    default:
        SuspendLiveThread();
        m_mode = 0;
        m_triggerState = 2;
        return kCameraOk;
    }
}

int CKandro::Trigger()
{
    // A Run result above 1 counts as failing to start.
    VANTThread worker(nullptr, triggerProc);
    if (worker.Run() > 1)
        return kCameraFailed;
    // The trigger's own answer: a camera that did not take it is not said to have. One that took
    // its input's trigger first refuses this one, and is triggered all the same.
    return int(worker.Wait()) == VANT_OK || VANTIsTriggered() ? kCameraOk : kCameraFailed;
}

// The exchange lets only one job run at a time; a second call returns false. A finished earlier
// thread is joined before its handle is reused.
bool CKandro::StartJob(Job job)
{
    if (m_jobRunning.exchange(true))
        return false;
    if (m_job.joinable())
        m_job.join();
    m_job = std::thread([this, job] {
        int result;
        if (job == kJobTrigger) {
            result = Trigger();
        } else {
            {
                Lock lock(m_lock);
                // While set, GetLiveFrame refuses frames so the stream is not read during the
                // dark-frame run.
                m_darkFrameRunning = true;
            }
            VANTThread worker(nullptr, darkFrameProc);
            worker.Run();
            result = int(worker.Wait());
            Lock lock(m_lock);
            m_darkFrameRunning = false;
        }
        // Cleared before jobDone is posted, so the handler can start another job.
        m_jobRunning = false;
        m_events.post(&KandroEvents::jobDone, int(job), result);
    });
    return true;
}

int CKandro::GetFrameCount(int* count)
{
    *count = m_frameCount;
    return kCameraOk;
}

int CKandro::GetMaxFrameCount(int* count)
{
    *count = m_memoryFrames;
    return kCameraOk;
}

// The same count as GetMaxFrameCount, read at connect.
int CKandro::GetMemoryFrameCount(int* count)
{
    *count = m_memoryFrames;
    return kCameraOk;
}

// Negated: a first frame of 120 reads as -120. GetSettings stores this value as well.
int CKandro::GetFirstFrame(int* first)
{
    *first = -m_firstFrame;
    return kCameraOk;
}

CKandro::FrameShape CKandro::liveShape() const
{
    return {m_left, m_top, m_right - m_left, m_bottom - m_top, m_flipA, m_flipB, m_rotation, m_colour};
}

// The processed buffer receives the library's packed pixels; the destination must be the size
// GetFrameByteSize gives for the turned shape.
void CKandro::processInto(const FrameShape& shape, unsigned char* raw, unsigned char* processed,
                          void* destination) const
{
    // Dark frame, normalisation, gamma and mirror (and colour from the mosaic) as the flags 31 and
    // 47 give them, but packed by the library: 4-byte pixels with their first three bytes kept are
    // its 3-byte B, G, R pixels, and a grey word's three equal bytes averaged are its 1-byte grey.
    // The same bytes without writing and reading back four bytes a pixel.
    constexpr unsigned kGrey = 0x00F, kColourBgr = 0x05F;
    VANTProcessImage(raw, shape.left, shape.top, shape.width, shape.height, reinterpret_cast<char*>(processed),
                     shape.colour ? kColourBgr : kGrey);
    CopyFrame(shape.width, shape.height, shape.colour ? 24 : 8, 0, shape.flipA, shape.flipB, shape.rotation,
              processed, destination);
}

// Rotations 1 and 3 swap width and height for the size. A null buffer only asks for the size.
// Index 0 is the recording's first frame.
int CKandro::GetFrame(int index, int* size, void* buffer)
{
    std::unique_lock lock(m_lock);
    const bool turned = m_snapshot.rotation == 1 || m_snapshot.rotation == 3;
    const int w = turned ? m_snapshot.height : m_snapshot.width;
    const int h = turned ? m_snapshot.width : m_snapshot.height;
    GetFrameByteSize(w, h, m_snapshot.colour ? 24 : 8, 0, size);
    if (!buffer)
        return kCameraOk;
    if (m_raw.empty() || m_snapshot.width <= 0)
        return kCameraFailed;
    // The readout is one at a time; the processing of frames read on other threads goes on meanwhile,
    // each in buffers of its own.
    std::unique_ptr<FrameBuffers> buffers;
    // Each call takes a buffer pair from the pool or makes a new one, and always returns it, so
    // parallel callers never share buffers.
    if (m_spareBuffers.empty()) {
        buffers = std::make_unique<FrameBuffers>();
        buffers->raw.resize(kBufferBytes);
        buffers->processed.resize(kBufferBytes);
    } else {
        buffers = std::move(m_spareBuffers.back());
        m_spareBuffers.pop_back();
    }
    const int r = VANTGetFrame(long(m_firstFrame) + index, buffers->raw.data());
    if (r != VANT_OK) {
        m_spareBuffers.push_back(std::move(buffers));
        if (r == VANT_ERR_TIMEOUT)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return kCameraFailed;  // the caller's buffer would hold another frame's picture
    }
    // The snapshot's size for the processing and the copy alike: the caller sized its buffer so.
    FrameShape shape = liveShape();
    shape.left = m_snapshot.left, shape.top = m_snapshot.top;
    shape.width = m_snapshot.width, shape.height = m_snapshot.height;
    // The lock is released while processing, so other threads can read their frames meanwhile.
    lock.unlock();
    processInto(shape, buffers->raw.data(), buffers->processed.data(), buffer);
    lock.lock();
    m_spareBuffers.push_back(std::move(buffers));
    return kCameraOk;
}

int CKandro::GetLiveFrame(int* size, void* buffer)
{
    Lock lock(m_lock);
    const int width = m_right - m_left, height = m_bottom - m_top;
    const bool turned = m_rotation == 1 || m_rotation == 3;
    GetFrameByteSize(turned ? height : width, turned ? width : height, m_colour ? 24 : 8, 0, size);
    if (!buffer)
        return kCameraOk;
    if (m_raw.empty() || m_darkFrameRunning)
        return kCameraFailed;
    // In: the buffer's capacity; out: the bytes received, kept for transferRate.
    unsigned long count = (unsigned long)m_raw.size();
    QElapsedTimer timer;
    timer.start();
    const int r = VANTGetStreamFrame(m_raw.data(), &count);
    if (r != VANT_OK)
        return kCameraFailed;
    m_grabMs = double(timer.nsecsElapsed()) / 1e6;
    m_grabBytes = double(count);
    processInto(liveShape(), m_raw.data(), m_processed.data(), buffer);
    return kCameraOk;
}

double CKandro::transferRate() const
{
    Lock lock(m_lock);
    // Bytes per second of the last live grab. Example: 300000 bytes in 10 ms give 30,000,000. It
    // is 0 before any grab.
    return m_grabMs > 0 ? m_grabBytes * 1000.0 / m_grabMs : 0.0;
}

int CKandro::GetRates(int* rates, int* count, int* flag)
{
    int all[64];
    int n = 64;
    if (CCameraAbstract::GetRates(all, &n, flag) != kCameraOk)
        return kCameraFailed;
    // On entry *count is the room in rates; on return it is how many were kept, in the base list's
    // order.
    const int capacity = *count;
    int kept = 0;
    for (int i = 0; i < n && kept < capacity; ++i)
        if (all[i] <= m_maxFps)
            rates[kept++] = all[i];
    *count = kept;
    return kCameraOk;
}

int CKandro::GetShutterList(int fps, int* ns, int* count, int)
{
    // Always writes seven times. Example at 60 fps: 16666666, 8333333, 5555555, 4166666, 3333333,
    // 1666666, 833333 ns.
    static const int kDivisors[] = {1, 2, 3, 4, 5, 10, 20};
    if (fps <= 0)
        return kCameraFailed;
    *count = 7;
    for (int i = 0; i < 7; ++i)
        ns[i] = int(1000000000LL / (static_cast<long long>(fps) * kDivisors[i]));
    return kCameraOk;
}

int CKandro::GetSettings(int, int* record)
{
    int first = 0, count = 0, w = m_right - m_left, h = m_bottom - m_top;
    GetFirstFrame(&first);
    GetFrameCount(&count);
    // record must hold 17 ints; words not known here are -1.
    const int words[17] = {-1, -1, w, h, m_rate, m_triggerPercent, first, m_triggerEdge, -1, m_recordLength, count,
                           m_flipA, m_flipB, m_rotation, -1, -1, -1};
    std::copy(words, words + 17, record);
    return kCameraOk;
}

int CKandro::SetColorBalance(int preset)
{
    // Only presets 0 to 2 are accepted; the library's answer to the set is not checked.
    if (preset > 2 || preset < 0)
        return kCameraFailed;
    Lock lock(m_lock);
    VANTSetColorBalance(_VANTColorBalance(preset), nullptr);
    return kCameraOk;
}

int CKandro::GetColorBalance(int* preset)
{
    Lock lock(m_lock);
    _VANTColorBalance p{};
    VANTGetColorBalance(&p, nullptr);
    *preset = p;
    return kCameraOk;
}

bool CKandro::frameReady(int, int* ready)
{
    *ready = 1;
    if (m_triggerState == 0) {
        _VANTTriggerState state{};
        bool seen;
        {
            Lock lock(m_lock);
            // Processed as well as processing: a trigger handled between two ticks still shows.
            seen = VANTIsTriggerProcessed(&state) == VANT_OK && state != VANT_NOT_TRIGGERED;
        }
        if (seen) {
            // Taken by the wait loop too, so "triggered" cannot be posted after that loop's
            // recordingDone.
            std::lock_guard notify(m_notifyMutex);
            noteTriggered();
        }
    }
    return true;
}

bool CKandro::frameFormat(int, int* bitsPerPixel, int* width, int* height, int* byteSize)
{
    // Uses the live window, not the playback snapshot.
    const bool turned = m_rotation == 1 || m_rotation == 3;
    const int w = m_right - m_left, h = m_bottom - m_top;
    *width = turned ? h : w;
    *height = turned ? w : h;
    *bitsPerPixel = m_colour ? 24 : 8;
    GetFrameByteSize(*width, *height, *bitsPerPixel, 0, byteSize);
    return true;
}

bool CKandro::copyFrame(int, void* buffer, int* byteSize) { return GetLiveFrame(byteSize, buffer) == kCameraOk; }

}  // namespace kandro
