#include "video/CameraMemoryStream.h"

#include <cstring>
#include <new>

using namespace avi;
using namespace dibformat;

void CopyRowsFlipped(const void* source, void* destination, int rows, int64_t rowBytes, int64_t destinationStride)
{
    if (!source || !destination || rows <= 0 || rowBytes <= 0)
        return;
    const int64_t stride = destinationStride > 0 ? destinationStride : rowBytes;
    const auto* src = static_cast<const uint8_t*>(source);
    auto* dst = static_cast<uint8_t*>(destination);
    for (int r = 0; r < rows; ++r)
        std::memcpy(dst + int64_t(rows - 1 - r) * stride, src + int64_t(r) * rowBytes, size_t(rowBytes));
}

// ---- what both kinds share ----

bool CameraMemoryStream::canHold(const std::shared_ptr<CameraMemoryLink>& camera, int width, int height,
                                 int64_t rowBytes)
{
    return camera && width >= 1 && height >= 1 && width <= kMaxDimension && height <= kMaxDimension
           && fitsImage(rowBytes, height);
}

HRESULT CameraMemoryStream::Info(AVISTREAMINFO* info, int32_t size) { return cameraInfo(info, size); }

HRESULT CameraMemoryStream::ReadFormat(int32_t position, void* format, int32_t* size)
{
    if (!size || checkPosition(position) != AVIERR_OK)
        return AVIERR_BADPARAM;
    const int bits = bitCount();
    return putFormat(frameHeader(width(), height(), bits), nullptr, bits == 8 ? 256 : 0, format, size);
}

HRESULT CameraMemoryStream::Read(int32_t start, int32_t, void* buffer, int32_t bufferSize, int32_t* bytesRead,
                                 int32_t* samplesRead)
{
    HRESULT hr = checkPosition(start);
    if (hr != AVIERR_OK)
        return hr;
    const int64_t bytes = frameBytes();
    bool fill = false;
    hr = checkBuffer(bytes, buffer, bufferSize, fill);
    if (hr != AVIERR_OK)
        return hr;
    if (fill) {
        // A read the camera refused, or answered with fewer bytes than the image, is no frame.
        const int64_t written = readFromCamera(start, buffer, bytes);
        if (written < imageBytes() || written > bytes)
            return AVIERR_FILEREAD;
    }
    reportRead(bytes, bytesRead, samplesRead);
    return AVIERR_OK;
}

// ---- read through the camera window ----

LiveCameraMemoryStream* LiveCameraMemoryStream::create(std::shared_ptr<CameraMemoryLink> camera, int frameCount,
                                                       int rate, int width, int height, bool colour)
{
    const int64_t rowBytes = ((int64_t(width) + 3) & ~int64_t(3)) * (colour ? 3 : 1);
    if (!canHold(camera, width, height, rowBytes))
        return nullptr;
    auto* stream = new (std::nothrow) LiveCameraMemoryStream();
    if (!stream)
        return nullptr;
    stream->m_camera = std::move(camera);
    stream->m_rate = rate;
    stream->m_colour = colour;
    stream->Create(std::max(frameCount, 0), packSize(width, height));
    return stream;
}

int64_t LiveCameraMemoryStream::frameBytes() const
{
    // For colour this is more than the frame's own rows; the camera writes those and the rest of
    // the buffer is left as it was.
    return int64_t(height()) * ((int64_t(width()) + 3) & ~int64_t(3)) * (m_colour ? 3 : 1);
}

int64_t LiveCameraMemoryStream::readFromCamera(int32_t frame, void* buffer, int64_t bytes)
{
    return m_camera->readMemoryFrame(frame, buffer, bytes);
}

// ---- Veloxa camera ----

VeloxaMemoryStream* VeloxaMemoryStream::create(std::shared_ptr<CameraMemoryLink> camera, int bufferIndex,
                                               int frameCount, int rate, int width, int height, bool colour,
                                               int depthModeWord, const ColorRows* rows, bool flipHorizontal,
                                               bool flipVertical, int rotation)
{
    // Bits above the low byte of the depth-mode word ask for the raw mosaic.
    const bool colourOutput = colour && (depthModeWord & 0xFF00) == 0;
    if (!canHold(camera, width, height, strideBytes(width, colourOutput ? 24 : 8)))
        return nullptr;
    auto* stream = new (std::nothrow) VeloxaMemoryStream();
    if (!stream)
        return nullptr;
    stream->m_camera = std::move(camera);
    stream->m_rate = rate;
    stream->m_bufferIndex = bufferIndex;
    stream->m_colour = colour;
    stream->m_colourOutput = colourOutput;
    if (rows) {
        stream->m_given = *rows;
        stream->m_working = *rows;
    }
    stream->setDepthMode(depthModeWord);
    stream->m_flipHorizontal = flipHorizontal;
    stream->m_flipVertical = flipVertical;
    stream->m_rotation = rotation;
    stream->Create(std::max(frameCount, 0), packSize(width, height));
    return stream;
}

bool VeloxaMemoryStream::setColorOutput(bool on)
{
    if (!m_colour)
        return false;
    m_colourOutput = on;
    return true;
}

int VeloxaMemoryStream::depthMode() const
{
    return m_colour ? MapVeloxaDepthMode(m_depthMode, DepthCoding::InterfaceToHead) : -1;
}

void VeloxaMemoryStream::setDepthMode(int word)
{
    m_depthMode = m_colour ? MapVeloxaDepthMode(word, DepthCoding::HeadToInterface) : -1;
}

int64_t VeloxaMemoryStream::readFromCamera(int32_t frame, void* buffer, int64_t bytes)
{
    MemoryFrameRequest request;
    request.bufferIndex = m_bufferIndex;
    request.frame = frame;
    request.bitsPerPixel = bitCount();
    request.depthMode = m_depthMode;
    request.rawBayer = !m_reserved;
    request.rows = m_working;
    request.flipHorizontal = m_flipHorizontal;
    request.flipVertical = m_flipVertical;
    request.rotation = m_rotation;
    return m_camera->readMemoryFrameEx(request, buffer, bytes);
}

// ---- creators and accessors ----

IAVIStream* CreateLiveCameraMemoryStream(std::shared_ptr<CameraMemoryLink> camera, int frameCount, int rate,
                                         int width, int height, bool colour)
{
    return LiveCameraMemoryStream::create(std::move(camera), frameCount, rate, width, height, colour);
}

IAVIStream* CreateVeloxaMemoryStream(std::shared_ptr<CameraMemoryLink> camera, int bufferIndex, int frameCount,
                                     int rate, int width, int height, bool colour, int depthModeWord,
                                     const ColorRows* rows, bool flipHorizontal, bool flipVertical, int rotation)
{
    return VeloxaMemoryStream::create(std::move(camera), bufferIndex, frameCount, rate, width, height, colour,
                                      depthModeWord, rows, flipHorizontal, flipVertical, rotation);
}

bool VeloxaStreamIsColorOutput(IAVIStream* stream)
{
    const auto* v = dynamic_cast<const VeloxaMemoryStream*>(stream);
    return v && v->colorOutput();
}

bool VeloxaStreamSetColorOutput(IAVIStream* stream, bool on)
{
    auto* v = dynamic_cast<VeloxaMemoryStream*>(stream);
    return v && v->setColorOutput(on);
}

void VeloxaStreamSetMatrix(IAVIStream* stream, const ColorRows& rows)
{
    if (auto* v = dynamic_cast<VeloxaMemoryStream*>(stream))
        v->setWorkingMatrix(rows);
}

int VeloxaStreamGetDepthMode(IAVIStream* stream)
{
    const auto* v = dynamic_cast<const VeloxaMemoryStream*>(stream);
    return v ? v->depthMode() : -1;
}

void VeloxaStreamSetDepthMode(IAVIStream* stream, int word)
{
    if (auto* v = dynamic_cast<VeloxaMemoryStream*>(stream))
        v->setDepthMode(word);
}

bool VeloxaStreamGetMatrix(IAVIStream* stream, ColorRows& out, int which)
{
    const auto* v = dynamic_cast<const VeloxaMemoryStream*>(stream);
    if (!v)
        return false;
    out = v->matrix(which);
    return true;
}
