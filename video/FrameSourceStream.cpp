/*
 * Builds and serves a stream whose frames are source frames lying above cleared bands that a
 * callback stamps. CreateFrameSourceStream checks the sizes, then fills the stream's fields before
 * Create fixes the frame count and the packed size. On the first read that fills a buffer, Read
 * opens one frame getter on the source and keeps it until the destructor closes it. For each
 * frame, it zeroes the bands, copies the decoded rows after them in bottom-up order, and hands the
 * whole buffer to the callback.
 */
#include "video/FrameSourceStream.h"

#include <cstring>
#include <new>

using namespace avi;

namespace {
constexpr char16_t kName[] = u"Integrated video";
}

IAVIStream* CreateFrameSourceStream(IAVIStream* source, int32_t frameCount, int32_t firstFrame,
                                    FrameSourceStream::Rate rate, int width, int height, int bands, int glyphHeight,
                                    int bytesPerPixel, FrameSourceCallback callback)
{
    // A null source, a non-positive size or glyph height, negative bands or a depth outside 1..4
    // bytes makes no stream.
    if (!source || width < 1 || height < 1 || bands < 0 || glyphHeight < 1 || bytesPerPixel < 1 || bytesPerPixel > 4)
        return nullptr;
    // Computed in 64 bits so a large band count cannot overflow. For example, 480 image rows with
    // 3 bands of 16 rows give 528.
    const int64_t total = int64_t(height) + int64_t(glyphHeight) * bands;
    if (width > StreamBase::kMaxDimension || total > StreamBase::kMaxDimension
        || !dibformat::fitsImage(dibformat::strideBytes(width, 8 * bytesPerPixel), int32_t(total)))
        return nullptr;
    auto* stream = new (std::nothrow) FrameSourceStream();
    if (!stream)
        return nullptr;
    stream->m_source = StreamRef::share(source);
    stream->m_callback = std::move(callback);
    // A zero rate or zero scale falls back to the default 25 / 1.
    stream->m_rate = rate.rate > 0 && rate.scale > 0 ? rate : FrameSourceStream::Rate{};
    stream->m_firstFrame = firstFrame;
    stream->m_imageHeight = height;
    stream->m_bands = bands;
    stream->m_glyphHeight = glyphHeight;
    stream->m_bytesPerPixel = bytesPerPixel;
    // A negative frame count gives an empty stream.
    stream->Create(std::max(frameCount, 0), StreamBase::packSize(width, int(total)));
    return stream;
}

FrameSourceStream::~FrameSourceStream()
{
    if (m_getter)
        AVIStreamGetFrameClose(m_getter);
}

HRESULT FrameSourceStream::Info(AVISTREAMINFO* info, int32_t size)
{
    // fillInfo takes only the rate, so the scale is written afterwards, and only when the info was
    // filled.
    const HRESULT hr = fillInfo(info, size, comptypeDIB, m_rate.rate, kName);
    if (hr == AVIERR_OK)
        info->dwScale = m_rate.scale;
    return hr;
}

HRESULT FrameSourceStream::ReadFormat(int32_t position, void* format, int32_t* size)
{
    if (!size || checkPosition(position) != AVIERR_OK)
        return AVIERR_BADPARAM;
    // A table only where the pixels index one: 8-bit frames show grey, like the glyph bytes.
    const int bits = 8 * m_bytesPerPixel;
    BitmapInfoHeader header = frameHeader(width(), height(), bits);
    // Only 8-bit frames carry a 256-entry table; deeper frames have none.
    header.biClrUsed = bits == 8 ? 256u : 0u;
    return putFormat(header, nullptr, bits == 8 ? 256 : 0, format, size);
}

HRESULT FrameSourceStream::Read(int32_t start, int32_t, void* buffer, int32_t bufferSize, int32_t* bytesRead,
                                int32_t* samplesRead)
{
    HRESULT hr = checkPosition(start);
    if (hr != AVIERR_OK)
        return hr;
    const int64_t bytes = frameBytes();
    bool fill = false;
    if ((hr = checkBuffer(bytes, buffer, bufferSize, fill)) != AVIERR_OK)
        return hr;
    if (fill) {
        // One reader for the stream's life: a compressed source then decodes each frame once.
        if (!m_getter) {
            BitmapInfoHeader wanted = frameHeader(width(), m_imageHeight, 8 * m_bytesPerPixel);
            // Only 3-byte frames ask for an explicit 24-bit format. Otherwise the getter picks its
            // own format, and the depth check below turns away a frame that does not match.
            m_getter = AVIStreamGetFrameOpen(m_source.get(), m_bytesPerPixel == 3 ? &wanted : nullptr);
            if (!m_getter)
                return AVIERR_BADFORMAT;
        }
        const auto* dib = static_cast<const uint8_t*>(AVIStreamGetFrame(m_getter, m_firstFrame + start));
        if (!dib)
            return AVIERR_FILEREAD;
        const BitmapInfoHeader h = BitmapInfoHeader::load(dib);
        // A negative height is a top-down frame; width, height and depth must all match what this
        // stream was sized for.
        if (h.biWidth != width() || (h.biHeight != m_imageHeight && h.biHeight != -m_imageHeight)
            || h.biBitCount != 8 * m_bytesPerPixel)
            return AVIERR_BADFORMAT;
        // The pixels start after the info header and however many table entries the frame
        // declares.
        const uint8_t* pixels = dib + dibformat::kInfoHeaderBytes + size_t(h.biClrUsed) * dibformat::kColorEntryBytes;
        auto* out = static_cast<uint8_t*>(buffer);
        const int64_t rowBytes = stride();
        // The caller owns the buffer, so the bands are cleared on every read before the callback
        // draws into them.
        std::memset(out, 0, size_t(bandBytes()));
        uint8_t* image = out + bandBytes();
        // Bottom-up rows go over as one block. Top-down rows are flipped one by one so the image
        // is stored bottom-up, with the bands ahead of it and therefore below it.
        if (h.biHeight > 0) {
            std::memcpy(image, pixels, size_t(rowBytes * m_imageHeight));
        } else {
            for (int32_t r = 0; r < m_imageHeight; ++r)
                std::memcpy(image + int64_t(m_imageHeight - 1 - r) * rowBytes, pixels + int64_t(r) * rowBytes,
                            size_t(rowBytes));
        }
        // The callback is given the source's frame index, not this stream's position.
        if (m_callback && !m_callback(m_firstFrame + start, out, width()))
            return AVIERR_USERABORT;
    }
    // This is also reached when no buffer was filled, so a size query still gets the counts.
    reportRead(bytes, bytesRead, samplesRead);
    return AVIERR_OK;
}
