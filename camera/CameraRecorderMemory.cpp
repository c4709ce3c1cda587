// The camera's memory as its playbacks read it: the links handed to them, the frame reads, what
// closing a playback frees, and a camera that stops answering while they read.
#include "camera/CameraMenuModel.h"
#include "camera/CameraPlaybackLink.h"
#include "camera/CameraRecorder.h"
#include "camera/CameraShared.h"
#include "camera/veloxa/VeloxaCamera.h"

#include "platform/avi/BitmapInfo.h"
#include "video/RawFrameDecode.h"
#include "video/RecordingResult.h"

#include <QPointer>

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

// ---- the link a playback reads through ----

bool CCameraPlaybackLink::hasCamera() const
{
    return m_recorder && m_recorder->device();
}

std::optional<CameraRecording> CCameraPlaybackLink::recordingSettings(int) const
{
    if (!hasCamera())
        return std::nullopt;
    CameraRecording r;
    r.width = m_recording.size.width();
    r.height = m_recording.size.height();
    r.frameCount = m_recording.frames;
    r.rate = m_recording.rate;
    // A Veloxa camera describes the recording as it was made: its window before turning, its
    // depth and its orientation, which its own frame reads then repeat.
    int record[kSettingsWords] = {};
    if (m_recording.capture < 1 || m_recorder->device()->GetSettings(m_recording.capture, record) != kCameraOk)
        return r;
    namespace w = settingsword;
    r.width = record[w::Width];
    r.height = record[w::Height];
    r.shutterNs = record[w::ShutterNs];
    r.triggerPosition = record[w::TriggerPercent];
    r.zeroFrame = record[w::TriggerIndex];
    r.triggerMode = record[w::Edge];
    r.burstLength = record[w::BurstFrames];
    r.depthMode = MapVeloxaDepthMode(record[w::DepthMode], DepthCoding::InterfaceToHead);
    r.flipHorizontal = record[w::FlipH] != 0;
    r.flipVertical = record[w::FlipV] != 0;
    r.rotation = record[w::Rotation];
    return r;
}

bool CCameraPlaybackLink::isColor() const
{
    return m_recorder && m_recorder->settings().isColor;
}

ColorRows CCameraPlaybackLink::colorCoefficients(bool factory) const
{
    ColorRows rows{};
    if (hasCamera())
        m_recorder->device()->GetColorCoefficients(rows[0].data(), rows[1].data(), rows[2].data(), factory);
    return rows;
}

void CCameraPlaybackLink::setColorCoefficients(const ColorRows& rows)
{
    if (hasCamera())
        m_recorder->device()->SetColorCoefficients(rows[0].data(), rows[1].data(), rows[2].data());
}

int64_t CCameraPlaybackLink::readMemoryFrame(int frame, void* destination, int64_t destinationBytes)
{
    if (!hasCamera() || frame < 0 || frame >= m_recording.frames)
        return -1;
    return m_recorder->ReadMemoryFrame(frame, destination, destinationBytes, m_recording.size, m_recording.buffer);
}

int64_t CCameraPlaybackLink::readMemoryFrameEx(const MemoryFrameRequest& request, void* destination,
                                               int64_t destinationBytes)
{
    // Only the recording's own frames are read.
    if (request.bufferIndex != -1 && request.bufferIndex != m_recording.buffer)
        return -1;
    return hasCamera() ? m_recorder->ReadMemoryFrameEx(m_recording, request, destination, destinationBytes) : -1;
}

bool CCameraPlaybackLink::saysItDoesNotAnswer() const
{
    return m_recorder && m_recorder->lossSaid();
}

int CCameraPlaybackLink::cameraChainPosition() const
{
    return m_recorder ? m_recorder->settings().chainPosition : -1;
}

bool CCameraPlaybackLink::closeErasesMemory() const
{
    return hasCamera() && m_recorder->closeErasesMemory();
}

void CCameraPlaybackLink::playbackClosed()
{
    CCameraRecorder* recorder = std::exchange(m_recorder, nullptr);
    if (recorder)
        recorder->playbackClosed(m_recording.buffer);
}

// ---- the recorder's memory ----

namespace {

const QString kClearWhileRecording = QStringLiteral("Cannot clear last buffer while recording.");

// A colour control camera puts its sensor's mosaic byte in every channel of its 24-bit rows (bottom
// row first, padded): the mosaic, top row first, is decoded into colour rows of the same size.
void DecodeMosaicFrame(const uint8_t* frame, QSize size, uint8_t* destination)
{
    const int w = size.width(), h = size.height();
    const int64_t stride = dibformat::strideBytes(w, 24);
    std::vector<uint8_t> mosaic(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = frame + stride * (h - 1 - y);
        for (int x = 0; x < w; ++x)
            mosaic[size_t(y) * size_t(w) + size_t(x)] = row[3 * x];
    }
    // The decoder writes rows of 3 x width bytes, bottom row first; the frame's rows are padded.
    const int64_t packed = int64_t(w) * 3;
    std::vector<uint8_t> decoded(size_t(packed) * size_t(h));
    DecodeAndScaleRawFrame(mosaic.data(), h, w, decoded.data(), uint16_t(w), h, w, kRawDecodeColour);
    for (int y = 0; y < h; ++y) {
        uint8_t* out = destination + stride * y;
        std::memcpy(out, decoded.data() + packed * y, size_t(packed));
        std::memset(out + packed, 0, size_t(stride - packed));
    }
}

} // namespace

void CCameraRecorder::setUpMemoryMessages()
{
    onMessage(cammsg::WM_CAMERA_CLEAR_LAST_BUFFER, [this](int64_t buffer, int64_t, fw::PostedMessage&) {
        OnQueuedClearMessage(int(buffer));
        return int64_t(0);
    });
}

std::shared_ptr<CCameraPlaybackLink> CCameraRecorder::OpenMemory(int buffer, int frames, QSize size,
                                                                 const RecordingResult* recording)
{
    // The size of one frame comes from the camera: a colour frame is larger than any fixed buffer.
    int frameSize = 0;
    if (!m_camera || m_camera->GetBufferFrame(buffer, 0, &frameSize, nullptr) != kCameraOk || frameSize <= 0)
        return nullptr;
    m_memoryFrame.assign(size_t(frameSize), 0);
    CCameraPlaybackLink::Recording memory;
    memory.buffer = buffer;
    memory.frames = frames;
    memory.cameraFrames = m_settings.recordLength;
    memory.rate = recording ? recording->rate : m_settings.recordRate;
    memory.size = size;
    memory.colour = frameSize >= dibformat::strideBytes(size.width(), 24) * size.height();
    // A Veloxa camera's recording is read, decoded and turned by the camera at the playback's
    // asking; the Scopira camera's through this recorder.
    if (m_settings.cameraType == 2) {
        int record[kSettingsWords] = {};
        if (m_camera->GetSettings(buffer, record) != kCameraOk)
            return nullptr;
        memory.capture = record[settingsword::Capture];
        memory.playbackType = 2;
        if (recording)
            m_captureTimes[memory.capture] = std::make_shared<const RecordedTimes>(recording->times);
        else if (const auto it = m_captureTimes.find(memory.capture); it != m_captureTimes.end())
            memory.times = it->second;
    }
    auto link = std::make_shared<CCameraPlaybackLink>(this, memory);
    std::erase_if(m_links, [](const std::weak_ptr<CCameraPlaybackLink>& l) { return l.expired(); });
    m_links.push_back(link);
    return link;
}

std::shared_ptr<CCameraPlaybackLink> CCameraRecorder::OpenBufferMemory(int buffer)
{
    if (!m_camera)
        return nullptr;
    // Each buffer is read as it was recorded: its own frame count and window.
    int record[kSettingsWords] = {};
    const bool described = m_camera->GetSettings(buffer, record) == kCameraOk;
    const bool last = buffer == recordedBufferCount() - 1;
    const int frames = described && record[settingsword::FramesRecorded] > 0 ? record[settingsword::FramesRecorded]
                       : last                                                 ? m_framesRecorded
                                                                              : 0;
    QSize size(m_settings.imageWidth, m_settings.imageHeight);
    if (described && record[settingsword::Width] > 0 && record[settingsword::Height] > 0) {
        const bool turned = record[settingsword::Rotation] == 1 || record[settingsword::Rotation] == 3;
        size = turned ? QSize(record[settingsword::Height], record[settingsword::Width])
                      : QSize(record[settingsword::Width], record[settingsword::Height]);
    }
    return frames > 0 ? OpenMemory(buffer, frames, size, nullptr) : nullptr;
}

int64_t CCameraRecorder::ReadMemoryFrame(int frame, void* destination, int64_t destinationBytes, QSize size,
                                         int buffer)
{
    if (!m_camera || !destination || size.isEmpty())
        return -1;
    const auto read = [&](int* bytes, void* out) {
        return buffer < 0 ? m_camera->GetFrame(frame, bytes, out) : m_camera->GetBufferFrame(buffer, frame, bytes, out);
    };
    // The camera says how large its frames are now: a larger recording gets a larger buffer.
    int needed = 0;
    if (read(&needed, nullptr) != kCameraOk || needed <= 0) {
        memoryReadFailed();
        return -1;
    }
    if (size_t(needed) > m_memoryFrame.size())
        m_memoryFrame.assign(size_t(needed), 0);
    int got = int(m_memoryFrame.size());
    if (read(&got, m_memoryFrame.data()) != kCameraOk) {
        memoryReadFailed();
        return -1;
    }
    m_lostSaid = false;
    // The camera hands out a bitmap body as it does its live frames: oriented, bottom row first,
    // rows padded to 4 bytes. It goes on as it is; turning it over again would show the recording
    // upside down. A frame of 24-bit rows is a colour frame. A board camera's is decoded already,
    // as its display setting asks; a colour control camera's carries its sensor's mosaic, which a
    // colour camera's playback shows decoded.
    const bool colour = got >= dibformat::strideBytes(size.width(), 24) * size.height();
    const int64_t rowBytes = dibformat::strideBytes(size.width(), colour ? 24 : 8);
    const int64_t bytes = rowBytes * size.height();
    if (bytes > got || bytes > destinationBytes)
        return -1;
    if (colour && m_settings.isColor && !IsBoardType(m_settings.cameraType))
        DecodeMosaicFrame(m_memoryFrame.data(), size, static_cast<uint8_t*>(destination));
    else
        std::memcpy(destination, m_memoryFrame.data(), size_t(bytes));
    return bytes;
}

int64_t CCameraRecorder::ReadMemoryFrameEx(const CCameraPlaybackLink::Recording& recording,
                                           const MemoryFrameRequest& request, void* destination,
                                           int64_t destinationBytes)
{
    auto* veloxa = dynamic_cast<CVeloxaCamera*>(m_camera.get());
    if (!veloxa || recording.capture < 1) {
        if (!m_camera || request.frame < 0 || request.frame >= recording.frames)
            return -1;
        return ReadMemoryFrame(request.frame, destination, destinationBytes, recording.size, recording.buffer);
    }
    if (!destination || request.frame < 0 || request.frame >= recording.frames)
        return -1;
    // The camera decodes with the playback's matrix, depth and smoothing, and turns the frame as
    // asked; the high byte of the depth word only chose the kind of frame, which the bits say.
    float rows[9];
    camshared::FromRows(request.rows[0].data(), request.rows[1].data(), request.rows[2].data(), rows);
    int bytes = int(std::min<int64_t>(destinationBytes, INT_MAX));
    if (veloxa->ReadMemoryFrameEx(recording.capture, request.frame, request.bitsPerPixel, request.depthMode & 0xFF,
                                  request.rawBayer ? 1 : 0, request.flipHorizontal ? 1 : 0,
                                  request.flipVertical ? 1 : 0, request.rotation, &bytes, destination,
                                  rows) != kCameraOk) {
        memoryReadFailed();
        return -1;
    }
    m_lostSaid = false;
    return bytes;
}

void CCameraRecorder::DetachPlaybacks(int fromBuffer)
{
    for (const std::weak_ptr<CCameraPlaybackLink>& l : m_links)
        if (const std::shared_ptr<CCameraPlaybackLink> link = l.lock();
            link && (link->buffer() < 0 || link->buffer() >= fromBuffer))
            link->detach();
}

bool CCameraRecorder::closeErasesMemory() const
{
    return !m_recording && !m_cameraClosing && !m_playbackLossAgreed;
}

void CCameraRecorder::playbackClosed(int buffer)
{
    emit playbackGone();
    // A camera that is closing keeps its memory for the next one that opens.
    if (m_settings.caps.multiBuffer && !m_cameraClosing) {
        m_pendingClears.push_back(buffer);
        m_sink.post(cammsg::WM_CAMERA_CLEAR_LAST_BUFFER, buffer);
    }
}

void CCameraRecorder::RunPendingClears()
{
    const std::vector<int> pending = std::exchange(m_pendingClears, {});
    for (const int buffer : pending) {
        clearClosedPlaybackBuffer(buffer);
    }
}

void CCameraRecorder::OnQueuedClearMessage(int buffer)
{
    const auto it = std::find(m_pendingClears.begin(), m_pendingClears.end(), buffer);
    if (it == m_pendingClears.end())
        return;  // handled when its playback closed
    m_pendingClears.erase(it);
    clearClosedPlaybackBuffer(buffer);
}

void CCameraRecorder::clearClosedPlaybackBuffer(int buffer)
{
    if (!m_settings.caps.multiBuffer || !m_replaceModeAtStart || !m_camera)
        return;
    if (m_recording) {
        emit notice(kClearWhileRecording);
        return;
    }
    // The memory a playback still reads stays.
    const bool read = std::any_of(m_links.begin(), m_links.end(), [buffer](const std::weak_ptr<CCameraPlaybackLink>& l) {
        const std::shared_ptr<CCameraPlaybackLink> link = l.lock();
        return link && link->recorder() && link->buffer() == buffer;
    });
    if (read || !OnClearLastBufferMessage(buffer))
        return;
    emit settingsChanged();
}

void CCameraRecorder::ReadRecordedBuffers()
{
    if (m_camera)
        m_camera->GetRecordedBufferCount(&m_settings.recordedBuffers);
}

// ---- a camera that stops answering ----

void CCameraRecorder::memoryReadFailed()
{
    if (!std::exchange(m_lostPosted, true))
        m_sink.post(cammsg::WM_CAMERA_NOT_ANSWERING, 0);
}
