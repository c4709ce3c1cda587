#include "kandro/CameraAbstract.h"

#include "kandro/LiveThread.h"
#include "platform/framework/Prompt.h"

#include <algorithm>
#include <cstring>
#include <vector>

const CameraModeRow kKandroModes[] = {
    {60, 640, 480},   {60, 640, 240},   {60, 440, 330},   {60, 320, 240},   {125, 640, 480}, {125, 640, 240},
    {125, 440, 330},  {125, 320, 240},  {250, 640, 480},  {250, 640, 240},  {250, 440, 330}, {250, 320, 240},
    {500, 640, 240},  {500, 440, 330},  {500, 320, 240},  {1000, 320, 240}, {0, 0, 0},
};

namespace {

bool isExtraction(int format)
{
    const int code = format & 0xFF00;
    return code >= kExtractByte2 && code <= kExtractMean;
}

int padded(int bytes) { return (bytes + 3) / 4 * 4; }

} // namespace

CCameraAbstract::CCameraAbstract() = default;

CCameraAbstract::~CCameraAbstract() = default;

int CCameraAbstract::IsRateSupported(int fps) const
{
    if (!m_modes)
        return kCameraFailed;
    for (const CameraModeRow* r = m_modes; r->rate; ++r)
        if (r->rate == fps)
            return kCameraOk;
    return kCameraFailed;
}

int CCameraAbstract::GetRates(int* rates, int* count, int* flag)
{
    if (!m_modes || !count)
        return kCameraFailed;
    const int capacity = *count;
    int n = 0;
    std::vector<int> seen;
    for (const CameraModeRow* r = m_modes; r->rate && n < capacity; ++r) {
        if (std::find(seen.begin(), seen.end(), r->rate) != seen.end())
            continue;
        seen.push_back(r->rate);
        rates[n++] = r->rate;
    }
    *count = n;
    if (flag)
        *flag = 1;
    return kCameraOk;
}

int CCameraAbstract::GetSizes(int fps, int* widths, int* heights, int* count, int* flag) const
{
    if (!m_modes || !count)
        return kCameraFailed;
    const int capacity = *count;
    int n = 0;
    for (const CameraModeRow* r = m_modes; r->rate && n < capacity; ++r) {
        if (r->rate != fps)
            continue;
        widths[n] = r->width;
        heights[n] = r->height;
        ++n;
    }
    *count = n;
    if (flag)
        *flag = 1;
    return kCameraOk;
}

int CCameraAbstract::GetFrameByteSize(int width, int height, int bitsPerPixel, int format, int* size)
{
    const int bytesPerPixel = isExtraction(format) ? 1 : bitsPerPixel / 8;
    *size = padded(width * bytesPerPixel) * height;
    return kCameraOk;
}

int CCameraAbstract::CopyFrame(int width, int height, int bitsPerPixel, int format, int flipA, int flipB,
                               int rotation, const void* source, void* destination) const
{
    int rot = (m_baseRotation + rotation) & 3;
    int flipH = m_baseFlipH ^ (flipA ? 1 : 0);
    int flipV = m_baseFlipV ^ (flipB ? 1 : 0);
    if (rot == 2) {
        rot = 0;
        flipH ^= 1;
        flipV ^= 1;
    }
    const bool extract = isExtraction(format);
    const int code = format & 0xFF00;
    const int srcBpp = bitsPerPixel / 8;
    const int dstBpp = extract ? 1 : srcBpp;
    const int srcRow = width * srcBpp;
    const auto* src = static_cast<const unsigned char*>(source);
    auto* dst = static_cast<unsigned char*>(destination);

    if (rot == 0 && !flipH && !extract) {
        const int stride = padded(srcRow);
        for (int r = 0; r < height; ++r)
            std::memcpy(dst + std::size_t(r) * stride, src + std::size_t(flipV ? height - 1 - r : r) * srcRow, srcRow);
        return kCameraOk;
    }

    const int stride = padded((rot == 0 ? width : height) * dstBpp);
    // Destination offset of the r-th source row (in taking order) and its step per pixel.
    for (int r = 0; r < height; ++r) {
        const unsigned char* row = src + std::size_t(flipV ? height - 1 - r : r) * srcRow;
        std::ptrdiff_t at;
        std::ptrdiff_t step;
        if (rot == 0) {
            at = std::ptrdiff_t(r) * stride;
            step = dstBpp;
        } else if (rot == 1) {
            at = std::ptrdiff_t(width - 1) * stride + std::ptrdiff_t(r) * dstBpp;
            step = -std::ptrdiff_t(stride);
        } else {
            at = std::ptrdiff_t(height - 1 - r) * dstBpp;
            step = stride;
        }
        for (int c = 0; c < width; ++c, at += step) {
            const unsigned char* p = row + std::size_t(flipH ? width - 1 - c : c) * srcBpp;
            unsigned char* q = dst + at;
            if (extract && srcBpp == 3) {
                switch (code) {
                case kExtractByte2: *q = p[2]; break;
                case kExtractByte1: *q = p[1]; break;
                case kExtractByte0: *q = p[0]; break;
                default: *q = static_cast<unsigned char>(p[0] / 3 + p[1] / 3 + p[2] / 3);
                }
            } else if (dstBpp == 1) {
                *q = *p;
            } else {
                std::memcpy(q, p, std::size_t(dstBpp));
            }
        }
    }
    return kCameraOk;
}

int CCameraAbstract::StartLiveThread()
{
    if (!m_live) {
        m_live = std::make_unique<CCameraLiveThread>();
        m_live->start();
    }
    return kCameraOk;
}

int CCameraAbstract::SuspendLiveThread()
{
    if (!m_live || m_live->hasEnded()) {
        m_live.reset();
        StartLiveThread();
    }
    m_live->pause();
    return kCameraOk;
}

int CCameraAbstract::ResumeLiveThread()
{
    if (!m_live || m_live->hasEnded()) {
        m_live.reset();
        StartLiveThread();
    }
    m_live->resume();
    return kCameraOk;
}

int CCameraAbstract::EndLiveThread()
{
    if (!m_live)
        return kCameraOk;
    m_live->requestStop();
    if (!m_live->join(500)) {
        // A tick still inside the camera: it ends when that call returns, so it is waited for
        // rather than freed under it.
        fw::prompt().info(QStringLiteral("Error: Unable to end drawing thread"),
                          QStringLiteral("Sorn 3.0 (powered by Tavro)"));
    }
    m_live.reset();
    return kCameraOk;
}

int CCameraAbstract::SetLiveReticle(bool on)
{
    if (!m_live)
        return kCameraNotSupported;
    m_live->reticle = on;
    return kCameraOk;
}

int CCameraAbstract::SetLiveFitToWindow(bool on)
{
    if (!m_live)
        return kCameraNotSupported;
    m_live->fitToWindow = on;
    return kCameraOk;
}

int CCameraAbstract::SetLivePan(int x, int y)
{
    if (!m_live)
        return kCameraNotSupported;
    m_live->panX = x;
    m_live->panY = y;
    return kCameraOk;
}

int CCameraAbstract::SetLiveZoom(double zoom)
{
    if (!m_live)
        return kCameraNotSupported;
    m_live->zoom = zoom;
    return kCameraOk;
}
