/*
 * Writes the single stream of an AVI file over an AviWriteState it shares with the file object.
 * SetFormat stores the frame format while no writer exists. Write has the state start the writer
 * through ensureBegun, appends one chunk per call and flushes the file. Info and ReadFormat answer
 * from the same shared state, and the length comes from the writer's frame count.
 */
#include "platform/avi/AviWriteStream.h"

#include "platform/avi/AviFile.h"
#include "platform/avi/AviFileState.h"
#include "platform/avi/BitmapInfo.h"

#include <cstring>

namespace avi {

AviWriteStream::AviWriteStream(std::shared_ptr<AviWriteState> state) : m_state(std::move(state)) {}

HRESULT AviWriteStream::Info(AVISTREAMINFO* info, int32_t size)
{
    if (!info)
        return AVIERR_BADPARAM;
    if (size < int32_t(sizeof(AVISTREAMINFO)))
        return AVIERR_BUFFERTOOSMALL;
    *info = m_state->info;
    // The length is the number of frames written so far, and 0 before the first Write creates the
    // writer.
    info->dwLength = uint32_t(m_state->writer ? m_state->writer->frames() : 0);
    return AVIERR_OK;
}

int32_t AviWriteStream::FindSample(int32_t position, int32_t flags)
{
    // One format covers the whole stream. A format search finds position 0, except a forward
    // search from past 0, which answers -1; every other search answers the position unchanged.
    if ((flags & FIND_TYPE) == FIND_FORMAT)
        return ((flags & FIND_DIR) == FIND_NEXT && position > 0) ? -1 : 0;
    return position;
}

HRESULT AviWriteStream::ReadFormat(int32_t, void* format, int32_t* size)
{
    return copyFormat(m_state->format, format, size);
}

HRESULT AviWriteStream::SetFormat(int32_t, const void* format, int32_t size)
{
    // Blocks smaller than a bitmap info header or larger than 1 MiB are refused.
    if (!format || size < dibformat::kInfoHeaderBytes || size > (1 << 20))
        return AVIERR_BADPARAM;
    const auto* bytes = static_cast<const uint8_t*>(format);
    if (m_state->writer) {
        // Once frames are written the format is fixed; setting the same again is harmless.
        return (size_t(size) == m_state->format.size()
                && std::memcmp(bytes, m_state->format.data(), size_t(size)) == 0)
            ? AVIERR_OK
            : AVIERR_UNSUPPORTED;
    }
    const BitmapInfoHeader h = BitmapInfoHeader::load(bytes);
    // Zero height is refused, while a negative (top-down) height is stored as given.
    if (h.biWidth <= 0 || h.biHeight == 0)
        return AVIERR_BADFORMAT;
    m_state->format.assign(bytes, bytes + size);
    return AVIERR_OK;
}

HRESULT AviWriteStream::Write(int32_t start, int32_t samples, const void* buffer, int32_t bufferSize,
                              uint32_t flags, int32_t* samplesWritten, int32_t* bytesWritten)
{
    if (bufferSize < 0 || (bufferSize > 0 && !buffer) || samples < 0)
        return AVIERR_BADPARAM;
    HRESULT hr = m_state->ensureBegun();
    if (hr != AVIERR_OK)
        return hr;
    AviWriter& w = *m_state->writer;
    // A start inside the written frames would rewrite them; a negative start simply appends.
    if (start >= 0 && start < w.frames())
        return AVIERR_UNSUPPORTED;  // frames already written stay as they are
    // A start past the end is padded with empty non-key chunks, so start 7 after 5 frames adds
    // frames 5 and 6 before this one.
    while (start > w.frames())
        if ((hr = w.writeFrame(nullptr, 0, false)) != AVIERR_OK)
            return hr;
    // Exactly one chunk is written per call, whatever samples says, which is why samplesWritten
    // reports 1.
    hr = w.writeFrame(buffer, uint32_t(bufferSize), (flags & AVIIF_KEYFRAME) != 0);
    if (hr != AVIERR_OK)
        return hr;
    // Recordings are written frame by frame: what was written is on disk should the program stop.
    try {
        m_state->file.flush();
    } catch (const FileError&) {
        return AVIERR_FILEWRITE;
    }
    if (samplesWritten)
        *samplesWritten = 1;
    if (bytesWritten)
        *bytesWritten = bufferSize;
    return AVIERR_OK;
}

HRESULT AviWriteStream::ReadData(FOURCC, void*, int32_t*) { return AVIERR_NODATA; }

} // namespace avi
