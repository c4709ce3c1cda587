// The recorder's camera: made through the rig, set up from its type's defaults and the record
// mode, and sent its settings.
#include "camera/CameraRecorder.h"

#include "camera/CameraRig.h"
#include "core/CameraOpening.h"
#include "core/FrameLink.h"
#include "core/RecordOptions.h"
#include "core/SampleClock.h"

#include <QSize>

#include <algorithm>
#include <utility>

namespace {

// The shutter of one frame at 60 fps in nanoseconds, 16666666 after integer division; it goes with
// every fall back to 60 fps.
constexpr int kShutter60 = 1000000000 / 60;

// The same three types that CameraCapabilities::OfType gives every capability; Open,
// currentDefaults and SaveCameraDefaults use it to decide whether colour coefficients, depth and
// gain are sent, read or saved.
bool IsBoardCameraType(int type) { return type == 2 || type == 7 || type == 9; }

} // namespace

// Rotation 1 or 3 swaps the sides, e.g. 640x480 becomes 480x640. The swap is its own inverse, so
// the same call turns a camera window into a picture size and back.
QSize CCameraRecorder::orientedSize(int width, int height) const
{
    return m_settings.rotation == 1 || m_settings.rotation == 3 ? QSize(height, width) : QSize(width, height);
}

// Returns nullopt on success and a message otherwise. Every failure sets m_failed, after which
// ApplySettings, SetRecordRate, SetImageSize and the trigger calls refuse to touch the camera. The
// settings are filled from the type's defaults before the type is even checked.
std::optional<QString> CCameraRecorder::Open(const CameraOpening& opening, CCameraRig& rig)
{
    CameraSettings& s = m_settings;
    s.listIndex = opening.index;
    s.label = opening.label;
    s.cameraType = opening.type;
    s.cameraNumber = opening.number;
    s.chainPosition = opening.chainPosition;

    CRecordOptions& options = m_frame.recordOptions();
    options.LoadCameraTypeSettings(s.cameraType, s.cameraNumber);
    s.defaults = options.camera;
    s.recordRate = s.defaults.rate_fps;
    s.shutter = s.defaults.shutter_ns;
    s.triggerPercent = s.defaults.triggerPercent;
    s.triggerEdge = s.defaults.edge > 0 ? s.defaults.edge : kEdgeFalling;
    s.signalSource = s.defaults.signalSource;
    s.hardwareConnection = s.defaults.hardwareConnection;
    s.samplesPerFrame = s.defaults.samplesPerFrame;
    s.replaceMode = s.defaults.replaceMode;
    s.multipleBuffers = s.defaults.multipleBuffers;
    s.flipH = s.defaults.flipH;
    s.flipV = s.defaults.flipV;
    s.rotation = s.defaults.rotation;
    // The defaults keep the camera's own window; the settings keep the picture, turned.
    const QSize picture = orientedSize(s.defaults.width, s.defaults.height);
    s.imageWidth = picture.width();
    s.imageHeight = picture.height();
    // The saved rate can already become 50 here, before any camera exists, when the record mode
    // needs it.
    s.recordRate = rateForRecordMode(options, s.recordRate);

    const auto failed = [this](const QString& text) {
        m_failed = true;
        return std::optional<QString>(text);
    };
    if (s.cameraType < 1 || s.cameraType > 9)
        return failed(QStringLiteral("Error: Unknown camera type requested."));
    s.caps = CameraCapabilities::OfType(s.cameraType);
    m_camera = rig.CreateCamera(s.cameraType, s.cameraNumber);
    if (!m_camera)
        return failed(QStringLiteral("Error opening camera.  Creation failed."));
    // A camera that cannot be reached fails its set-up, which says why.
    m_camera->Connect(m_sink.sink());
    // The message is empty on this path, so a caller cannot tell this failure apart by its text.
    if (m_camera->Initialize(s.cameraNumber) != kCameraOk)
        return failed(QString());
    // Open, the camera that stops answering is told of in words, once.
    m_camera->SetOwnerTellsOfLostCamera(true);

    // SetRecordRate re-reads the window size, so from here on imageWidth and imageHeight hold what
    // the camera reports rather than the loaded defaults.
    m_camera->SetImageSize(s.defaults.width, s.defaults.height);
    // Trace: a default of 45 that the camera refuses gives SetRecordRate(60), which stores 60. The
    // call below then sends 60 again.
    if (m_camera->IsRateSupported(s.recordRate) == kCameraFailed) {
        SetRecordRate(60);
        s.shutter = kShutter60;
    }
    SetRecordRate(s.recordRate);
    // The camera takes its own window size: the picture's turned back.
    const QSize cameraSize = orientedSize(s.imageWidth, s.imageHeight);
    // When the camera refuses the size, the settings take the size it kept instead of the one
    // asked for.
    if (m_camera->SetImageSize(cameraSize.width(), cameraSize.height()) == kCameraFailed)
        readImageSize();

    int color = 0;
    m_camera->IsColor(&color);
    s.isColor = color != 0;
    // The Scopira control is armed once before it first goes live.
    if (s.cameraType == 1)
        m_camera->SetMode(kModeRecord, 0, 0, 0);

    m_opened = true;
    s.live = true;
    // This runs after m_opened and before the burst and buffer reads, so a chain member or data
    // owner has already lost triggerPosition and cannot start in burst mode below.
    applyRecordMode(options);
    if (s.caps.triggerPosition) {
        int edge = 0, percent = 0, frames = 0;
        // A camera that already holds a burst length above zero opens in burst mode with that
        // length.
        if (m_camera->GetTriggerPosition(&edge, &percent, &frames) == kCameraOk && frames > 0) {
            s.burstMode = true;
            s.burstFrames = frames;
        }
    }
    if (s.caps.multiBuffer) {
        m_camera->GetRecordedBufferCount(&s.recordedBuffers);
        m_camera->GetMaxBuffers(&s.maxBuffers);
    }
    m_camera->SetDoubleBuffered(m_frame.systemOption(SystemOption::ReduceLiveFlicker) != 0);
    m_camera->SetSlaveMode(false);
    if (IsBoardCameraType(s.cameraType)) {
        // A coefficient matrix whose entries sum to zero is not sent, which leaves the camera's
        // own coefficients in place.
        if (s.isColor && s.defaults.coefficientsValid) {
            float sum = 0;
            for (const auto& row : s.defaults.coefficients)
                for (float v : row)
                    sum += v;
            if (sum != 0.0f)
                m_camera->SetColorCoefficients(s.defaults.coefficients[0], s.defaults.coefficients[1],
                                               s.defaults.coefficients[2]);
        }
        // Only the low 8 bits of the depth are sent; currentDefaults masks what it reads back the
        // same way.
        m_camera->SetDepthMode(s.defaults.depth & 0xFF);
        m_camera->SetGain(double(s.defaults.gain));
    }
    return std::nullopt;
}

void CCameraRecorder::ReadRecordLength()
{
    // Without a camera, or when the camera reports failure, the stored length stays as it was.
    if (const std::optional<int> frames = maxFrameCountIfSaid())
        m_settings.recordLength = *frames;
}

CCameraRecorder::DownloadChoice CCameraRecorder::downloadChoice() const
{
    const CameraDefaults& d = m_settings.defaults;
    return {d.rangeFlag, d.rangeFrom, d.rangeTo, d.singleFramesToFiles};
}

void CCameraRecorder::SetDownloadChoice(const DownloadChoice& choice)
{
    CameraDefaults& d = m_settings.defaults;
    d.rangeFlag = choice.range;
    d.rangeFrom = choice.from;
    d.rangeTo = choice.to;
    d.singleFramesToFiles = choice.singleFrames;
}

// Resends every setting in a fixed order: length, rate, window, orientation, shutter, trigger,
// then the live mode. Afterwards it reads the size back, because the camera may have changed it.
bool CCameraRecorder::ApplySettings(bool goLive)
{
    if (m_failed || !m_camera)
        return false;
    CameraSettings& s = m_settings;
    // A record length of zero takes all the free memory, provided the camera reported any.
    if (s.recordLength == 0 && s.memoryFrames != 0) {
        s.recordLength = s.memoryFrames;
        m_camera->SetMaxFrames(s.recordLength);
    }
    // The check uses the rate the camera will actually be sent. If that rate is refused, the
    // camera is set to 60 directly, and SetRecordRate then finds the stored rate refused as well
    // and stores 60 without sending it.
    const int rate = s.sixtyAsFifty && s.recordRate == 50 ? 60 : s.recordRate;
    if (m_camera->IsRateSupported(rate) == kCameraFailed) {
        m_camera->SetRecordRate(60);
        s.shutter = kShutter60;
    }
    SetRecordRate(s.recordRate);
    if (const QSize window = orientedSize(s.imageWidth, s.imageHeight);
        m_camera->SetImageSize(window.width(), window.height()) == kCameraFailed)
        readImageSize();
    m_camera->SetOrientation(s.flipH, s.flipV, s.rotation);
    m_camera->SetShutter(s.shutter);
    // The shutter is read back because the camera may not take the exact value it was sent.
    m_camera->GetShutter(&s.shutter);
    // Only one of the two is sent to the camera: the burst length with percent -1, or the percent
    // with frames -1.
    if (s.burstMode)
        m_camera->SetTriggerPosition(s.triggerEdge, -1, s.burstFrames);
    else
        m_camera->SetTriggerPosition(s.triggerEdge, s.triggerPercent, -1);
    if (goLive)
        m_camera->ShowControlWindow(1);
    m_camera->Reserved45();
    if (goLive) {
        m_camera->SetMode(kModeLive, 0, 0, 0);
        s.live = true;
        m_liveLost = false;
    }
    int w = 0, h = 0;
    m_camera->GetImageSize(&w, &h);
    // Turns the camera window into the picture size, as orientedSize does.
    if (s.rotation == 1 || s.rotation == 3)
        std::swap(w, h);
    if (s.caps.multiBuffer)
        m_camera->GetRecordedBufferCount(&s.recordedBuffers);
    s.imageWidth = w;
    s.imageHeight = h;
    return true;
}

// Returns the rate now stored in the settings, or 60 without touching them when there is no usable
// camera. Trace with sixtyAsFifty set: fps 50 sends 60, the camera reports 60, and 50 is stored.
int CCameraRecorder::SetRecordRate(int fps)
{
    if (m_failed || !m_camera)
        return 60;
    CameraSettings& s = m_settings;
    const int sent = s.sixtyAsFifty && fps == 50 ? 60 : fps;
    // A refused rate stores 60 even when sixtyAsFifty is set, and nothing is sent to the camera.
    if (m_camera->IsRateSupported(sent) == kCameraFailed) {
        s.recordRate = 60;
        return 60;
    }
    m_camera->SetRecordRate(sent);
    // The size is re-read after the rate change, so the settings follow the window the camera
    // holds at the new rate.
    readImageSize();
    int taken = sent;
    m_camera->GetRecordRate(&taken);
    s.recordRate = s.sixtyAsFifty && taken == 60 ? 50 : taken;
    return s.recordRate;
}

// Width and height come in camera-window order. pictureResized fires only when the turned picture
// size actually changed, so a same-size call stays silent.
bool CCameraRecorder::SetImageSize(int width, int height)
{
    if (m_failed || !m_camera || m_camera->SetImageSize(width, height) == kCameraFailed)
        return false;
    // The settings keep the picture's size, turned as the picture is.
    const QSize oriented = orientedSize(width, height);
    const QSize before(m_settings.imageWidth, m_settings.imageHeight);
    m_settings.imageWidth = oriented.width();
    m_settings.imageHeight = oriented.height();
    if (oriented != before)
        emit pictureResized();
    return true;
}

// It dereferences m_camera without checking it; every caller in this file checks for a camera
// first.
void CCameraRecorder::readImageSize()
{
    int w = 0, h = 0;
    m_camera->GetImageSize(&w, &h);
    const QSize picture = orientedSize(w, h);
    m_settings.imageWidth = picture.width();
    m_settings.imageHeight = picture.height();
}

int CCameraRecorder::rateForRecordMode(const CRecordOptions& options, int rate)
{
    // A recording with data needs whole samples per frame from the acquisition's clock.
    if ((options.useTavro || options.useGpsIrig) && !sampleclock::TakesRate(rate, 20000, false))
        return 50;
    return rate;
}

void CCameraRecorder::applyRecordMode(const CRecordOptions& options)
{
    CameraSettings& s = m_settings;
    s.liveWhileRecording = s.caps.general[0] && options.liveVideoOption;
    // Synchronised data and the timing card count frames at 60 where the camera says 50.
    s.dataOwner = options.useTavro && s.chainPosition == 0;
    s.timeSync = options.useGpsIrig && s.chainPosition == 0 && m_frame.timingCardPresent();
    const bool ttlType = s.cameraType == 1 || s.cameraType == 3 || s.cameraType == 4 || s.cameraType == 5 ||
                         s.cameraType == 8;
    // Only the listed types get the mapping. When it turns on or off, the rate is resent so the
    // camera gets the new mapping; e.g. type 3 with data at 50 now gets 60 sent.
    const bool sixtyAsFifty = (options.useTavro || options.useGpsIrig) && ttlType;
    if (sixtyAsFifty || s.sixtyAsFifty) {
        s.sixtyAsFifty = sixtyAsFifty;
        SetRecordRate(s.recordRate);
    }
    // The mount's reader is our tracker: present while its window exists.
    s.tracker = options.useCameraTracker && s.chainPosition == 0 && m_frame.trackingMount();
    // With nothing of ours pacing it, the master may still take its frames from outside.
    s.externalMaster = !s.timeSync && !s.dataOwner && !s.tracker && s.chainPosition == 0 && options.firstSlave;
    // These forced values last until the next TakeRecordMode, which resets the capabilities from
    // the type before it calls this again.
    if (s.dataOwner || s.timeSync || s.chainPosition != 0) {
        // A chain records on one buffer, on the trigger.
        s.multipleBuffers = false;
        s.caps.triggerPosition = s.caps.levelRecord = false;
        s.burstMode = s.levelMode = false;
        s.replaceMode = true;
    }
}

bool CCameraRecorder::TakeRecordMode()
{
    if (!m_opened || m_failed || !m_camera || m_recording)
        return false;
    const CRecordOptions& options = m_frame.recordOptions();
    // The capabilities are reset first, so anything an earlier record mode cleared comes back when
    // the new mode allows it.
    m_settings.caps = CameraCapabilities::OfType(m_settings.cameraType);
    // The rate is worked out before applyRecordMode and sent only when it differs from the stored
    // rate.
    const int rate = rateForRecordMode(options, m_settings.recordRate);
    applyRecordMode(options);
    if (rate != m_settings.recordRate)
        SetRecordRate(rate);
    emit settingsChanged();
    return true;
}

void CCameraRecorder::RecomputeChainCapabilities()
{
    CameraSettings& s = m_settings;
    s.caps = CameraCapabilities::OfType(s.cameraType);
    // Only a data owner loses trigger and level recording here, whereas applyRecordMode also
    // strips them for timing-card cameras and chain members.
    if (s.dataOwner) {
        s.caps.triggerPosition = s.caps.levelRecord = false;
        s.burstMode = s.levelMode = false;
    }
    emit chainCapabilitiesChanged();
}

void CCameraRecorder::EnterPlainChainState()
{
    CameraSettings& s = m_settings;
    s.multipleBuffers = false;
    // Unlike applyRecordMode, this turns replace mode off, and the buffer count -1 marks it as
    // unknown again.
    s.replaceMode = false;
    s.burstMode = false;
    s.burstFrames = -1;
    s.levelMode = false;
    s.recordedBuffers = -1;
    emit settingsChanged();
}

// It needs a camera. Zero free frames reports full memory; a negative buffer count reports full
// buffers; e.g. purpose "record" ends the text with "in order to record."
bool CCameraRecorder::HasFreeMemory(const QString& purpose)
{
    int free = 0;
    m_camera->GetMemoryFrameCount(&free);
    QString text;
    if (free == 0) {
        text = QStringLiteral("Camera memory is full.  You must clear at least one buffer in order to %1.");
    } else {
        int buffers = 0;
        m_camera->GetRecordedBufferCount(&buffers);
        if (buffers >= 0)
            return true;
        text = QStringLiteral("All camera buffers are full.  You must clear at least one buffer in order to %1.");
    }
    emit notice(RecordingNotice{text.arg(purpose), QStringLiteral("Error"), true});
    return false;
}

std::optional<std::vector<int>> CCameraRecorder::cameraRates() const
{
    if (!m_camera)
        return std::nullopt;
    std::vector<int> rates(128);
    int count = 128, flag = 0;
    if (m_camera->GetRates(rates.data(), &count, &flag) != kCameraOk)
        return std::nullopt;
    // The list is cut to the count the camera reports, and the flag is not used.
    rates.resize(size_t(count));
    return rates;
}

int CCameraRecorder::GetRecordDuration() const
{
    int frames = m_settings.recordLength;
    // A usable camera's own maximum frame count replaces the stored record length before the
    // trigger percent is applied.
    if (m_camera && !m_failed)
        m_camera->GetMaxFrameCount(&frames);
    return PostTriggerFrames(m_settings.triggerPercent, frames);
}

bool CCameraRecorder::GetTriggerFrames(int frames, int& position) const
{
    int length = m_settings.recordLength;
    if (m_camera && !m_failed)
        m_camera->GetMaxFrameCount(&length);
    // When this returns false, position is left as it was.
    if (length <= 0)
        return false;
    // Whether the current position already fits or a new one was worked out, the chain takes it.
    position = TriggerPercentForPostFrames(m_settings.cameraType, length, frames, m_settings.triggerPercent).percent;
    return true;
}

void CCameraRecorder::sendTriggerPosition(int edge, int percent, int frames)
{
    if (m_camera && !m_failed)
        m_camera->SetTriggerPosition(edge, percent, frames);
}

CameraDefaults CCameraRecorder::currentDefaults() const
{
    const CameraSettings& s = m_settings;
    CameraDefaults d = s.defaults;
    d.label = s.label;
    d.rate_fps = s.recordRate;
    // The picture size is turned back into the camera's window order, which is the order Open
    // loads it in.
    d.width = s.rotation == 1 || s.rotation == 3 ? s.imageHeight : s.imageWidth;
    d.height = s.rotation == 1 || s.rotation == 3 ? s.imageWidth : s.imageHeight;
    d.shutter_ns = s.shutter;
    d.triggerPercent = s.triggerPercent;
    d.edge = s.triggerEdge;
    d.signalSource = s.signalSource;
    d.hardwareConnection = s.hardwareConnection;
    d.samplesPerFrame = s.samplesPerFrame;
    d.replaceMode = s.replaceMode;
    d.multipleBuffers = s.multipleBuffers;
    d.flipH = s.flipH;
    d.flipV = s.flipV;
    d.rotation = s.rotation;
    if (m_camera && IsBoardCameraType(s.cameraType)) {
        int depth = d.depth;
        // A read that fails keeps the loaded value; a gain that is read is truncated to an int.
        if (m_camera->GetDepthMode(&depth) == kCameraOk)
            d.depth = depth & 0xFF;
        double gain = 0;
        if (m_camera->GetGain(&gain) == kCameraOk)
            d.gain = int(gain);
        if (s.isColor)
            m_camera->GetColorCoefficients(d.coefficients[0], d.coefficients[1], d.coefficients[2], false);
    }
    return d;
}

void CCameraRecorder::SaveCameraDefaults(const CameraDefaults& defaults, double viewZoom)
{
    if (!m_camera || m_failed)
        return;
    // Colour is saved only for board types, because only they have their coefficients read back.
    const bool colour = m_settings.isColor && IsBoardCameraType(m_settings.cameraType);
    m_frame.recordOptions().SaveCameraTypeSettings(m_settings.cameraType, m_settings.cameraNumber, defaults, colour,
                                                   viewZoom);
}

// ---- What the Record page asks of the camera ----

int CCameraRecorder::SetShutter(int ns)
{
    // If the camera refuses the value, the settings take the shutter it kept; without a camera,
    // the requested value is stored as it is.
    if (m_camera && m_camera->SetShutter(ns) == kCameraFailed)
        m_camera->GetShutter(&ns);
    m_settings.shutter = ns;
    return ns;
}

int CCameraRecorder::TakeShutter(int ns)
{
    m_settings.shutter = ns;
    if (m_camera) {
        // Unlike SetShutter, this always reads back, whatever the send returned.
        m_camera->SetShutter(ns);
        m_camera->GetShutter(&ns);
    }
    m_settings.shutter = ns;
    return ns;
}

CCameraRecorder::ShutterChoices CCameraRecorder::shutterList(int rate) const
{
    constexpr int kMost = 128;
    ShutterChoices choices;
    if (!m_camera)
        return choices;
    std::vector<int> exposures(kMost);
    int count = kMost, flag = 0;
    // A failed call gives an empty list, and a count out of range is clamped to 0 through 128.
    if (m_camera->GetShutterList(rate, exposures.data(), &count, &flag) != kCameraOk)
        count = 0;
    exposures.resize(size_t(std::clamp(count, 0, kMost)));
    choices.exposures = std::move(exposures);
    // A flag of zero means the camera also takes a custom exposure.
    choices.allowsCustom = flag == 0;
    return choices;
}

std::optional<int> CCameraRecorder::memoryFrameCount() const
{
    int frames = 0;
    // Only kCameraFailed counts as no answer; any other result still returns the count.
    if (!m_camera || m_camera->GetMemoryFrameCount(&frames) == kCameraFailed)
        return std::nullopt;
    return frames;
}

std::optional<int> CCameraRecorder::maxFrameCountIfSaid() const
{
    int frames = 0;
    if (!m_camera || m_camera->GetMaxFrameCount(&frames) == kCameraFailed)
        return std::nullopt;
    return frames;
}

int CCameraRecorder::ReadMemoryFrames()
{
    int frames = 0;
    // Without a camera, the memory count stored in the settings is 0.
    if (m_camera)
        m_camera->GetMemoryFrameCount(&frames);
    m_settings.memoryFrames = frames;
    return frames;
}

bool CCameraRecorder::SetMaxFrames(int frames)
{
    // Unlike the record-length helpers, this leaves the stored record length unchanged.
    return m_camera && m_camera->SetMaxFrames(frames) != kCameraFailed;
}

void CCameraRecorder::EnterLiveMode()
{
    int mode = 0;
    // The camera is switched only when its mode could be read and is not live already.
    if (m_camera && m_camera->GetMode(&mode) == kCameraOk && mode != kModeLive)
        m_camera->SetMode(kModeLive, 0, 0, 0);
}

void CCameraRecorder::GoLive()
{
    // Types 1 and 6 keep the slave mode their record mode gave them.
    const int type = m_settings.cameraType;
    if (m_camera && type != 1 && type != 6)
        m_camera->SetSlaveMode(false);
    // The signal is emitted even without a camera.
    emit liveAsked();
}
