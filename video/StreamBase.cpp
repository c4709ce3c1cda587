/*
 * Supplies the shared parts of the program's frame sources: Create sets the common header, and the
 * helpers build frame headers, formats and stream information from it. The Read helpers are meant
 * to run in order. checkPosition validates the frame index, checkBuffer tells a size query from a
 * real read and checks room, and reportRead sets the out-counts.
 */
#include "video/StreamBase.h"

#include <algorithm>
#include <cstring>

using namespace avi;

HRESULT StreamBase::Create(intptr_t lParam1, intptr_t lParam2)
{
    // A second Create on a live stream (one forwarded through a proxy) must not take away the
    // references its holders own.
    if (refCount() == 0)
        setRefCount(1);
    m_type = streamtypeVIDEO;
    // packSize(640, 480) gives 0x01E00280: the low half 0x280 is 640 wide and the high half 0x1E0
    // is 480 high.
    m_width = int32_t(uint32_t(lParam2) & 0xFFFFu);
    m_height = int32_t((uint32_t(lParam2) >> 16) & 0xFFFFu);
    m_length = int32_t(lParam1);
    return AVIERR_OK;
}

int32_t StreamBase::FindSample(int32_t position, int32_t flags)
{
    // The one format sits at frame 0. Searching forward from 0 or before finds it, searching
    // forward from later finds nothing (-1), and any other direction answers 0. Other searches
    // answer the position itself, since each frame is a key frame.
    if ((flags & FIND_TYPE) == FIND_FORMAT) {
        if ((flags & FIND_DIR) == FIND_NEXT)
            return position <= 0 ? 0 : -1;
        return 0;
    }
    return position;
}

BitmapInfoHeader StreamBase::frameHeader(int32_t width, int32_t height, int bitCount)
{
    BitmapInfoHeader h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = uint16_t(bitCount);
    h.biCompression = dibformat::kCompressionRgb;
    // A negative height, for rows stored top-down, still counts its rows: -480 gives 480.
    const int64_t rows = height < 0 ? -int64_t(height) : int64_t(height);
    h.biSizeImage = uint32_t(dibformat::strideBytes(width, bitCount) * rows);
    h.biClrUsed = bitCount == 8 ? 256u : 0u;
    return h;
}

HRESULT StreamBase::putFormat(const BitmapInfoHeader& header, const uint32_t* table, int colours,
                              void* format, int32_t* size)
{
    if (!size)
        return AVIERR_BADPARAM;
    const int32_t needed = dibformat::kInfoHeaderBytes + dibformat::kColorEntryBytes * colours;
    // A null format or a size of 0 is a size query, so only the needed size is stored and nothing
    // is written.
    if (!format || *size == 0) {
        *size = needed;
        return AVIERR_OK;
    }
    if (*size < needed)
        return AVIERR_BUFFERTOOSMALL;
    auto* out = static_cast<uint8_t*>(format);
    header.store(out);
    uint8_t* entries = out + dibformat::kInfoHeaderBytes;
    // With a null table the grey ramp is written, so entry 128 is 0x00808080.
    for (int i = 0; i < colours; ++i)
        dibformat::putLe32(entries + 4 * i, table ? table[i] : greyEntry(i));
    *size = needed;
    return AVIERR_OK;
}

HRESULT StreamBase::fillInfo(AVISTREAMINFO* info, int32_t size, FOURCC handler, uint32_t rate,
                             const char16_t* name) const
{
    if (!info || size < kInfoBytes)
        return AVIERR_BUFFERTOOSMALL;
    // Only the block we know is cleared; a caller that claims more keeps the rest.
    *info = AVISTREAMINFO();
    info->fccType = m_type;
    info->fccHandler = handler;
    info->dwScale = 1;
    info->dwRate = rate;
    info->dwLength = uint32_t(m_length);
    info->dwSuggestedBufferSize = 0;
    info->rcFrame = RECT32{0, 0, m_width, m_height};
    // One slot is kept for the terminator, so a longer name is cut and the stored name always ends
    // with 0.
    const size_t capacity = sizeof(info->szName) / sizeof(info->szName[0]) - 1;
    size_t n = 0;
    while (name && name[n] && n < capacity) {
        info->szName[n] = name[n];
        ++n;
    }
    info->szName[n] = 0;
    return AVIERR_OK;
}

HRESULT StreamBase::cameraInfo(AVISTREAMINFO* info, int32_t size) const
{
    return fillInfo(info, size, mmioFOURCC('D', 'I', 'B', ' '), kDefaultRate, kCameraStreamName);
}

HRESULT StreamBase::sequenceInfo(AVISTREAMINFO* info, int32_t size) const
{
    return fillInfo(info, size, mmioFOURCC('D', 'I', 'B', ' '), kDefaultRate, kSequenceStreamName);
}

HRESULT StreamBase::checkPosition(int32_t start) const
{
    return (start < 0 || start >= m_length) ? AVIERR_BADPARAM : AVIERR_OK;
}

HRESULT StreamBase::checkBuffer(int64_t frameBytes, const void* buffer, int32_t bufferSize, bool& fill)
{
    fill = false;
    if (!buffer)
        return AVIERR_OK;
    // A buffer that claims no room at all is a caller's mistake, never a licence to write.
    if (bufferSize <= 0 || frameBytes > bufferSize)
        return AVIERR_BUFFERTOOSMALL;
    // Reached only with a buffer at least frameBytes long; a frame exactly the buffer's size fits.
    fill = true;
    return AVIERR_OK;
}

void StreamBase::reportRead(int64_t frameBytes, int32_t* bytesRead, int32_t* samplesRead)
{
    if (samplesRead)
        *samplesRead = 1;
    // One sample per Read, and the byte count is held to what the int32 out-parameter can carry.
    if (bytesRead)
        *bytesRead = int32_t(std::min<int64_t>(frameBytes, INT32_MAX));
}
