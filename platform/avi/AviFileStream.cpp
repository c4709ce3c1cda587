/*
 * Serves the frames of one parsed stream of an AVI file opened for reading. Each stream holds a
 * shared_ptr to the read state, so the parsed contents and the byte source outlive the file
 * handle, and m_s refers into that state's stream list. Read and ReadRows fetch one frame's stored
 * bytes using the offset and size held in the frame index. FindSample walks the same index.
 * ReadData has nothing to give.
 */
#include "platform/avi/AviFileStream.h"

#include "platform/avi/AviFile.h"
#include "platform/avi/AviFileState.h"

#include <algorithm>

namespace avi {

// m_state is declared before m_s, so it is set first and m_s binds into the stream list it owns;
// index is not checked here and must be below the stream count.
AviFileStream::AviFileStream(std::shared_ptr<AviReadState> state, size_t index)
    : m_state(std::move(state)), m_s(m_state->contents.streams[index])
{
}

HRESULT AviFileStream::Info(AVISTREAMINFO* info, int32_t size)
{
    if (!info)
        return AVIERR_BADPARAM;
    if (size < int32_t(sizeof(AVISTREAMINFO)))
        return AVIERR_BUFFERTOOSMALL;
    *info = m_s.info;
    return AVIERR_OK;
}

int32_t AviFileStream::FindSample(int32_t position, int32_t flags)
{
    const int32_t n = int32_t(m_s.frames.size());
    // A stream has one format, at sample 0: a forward search for it from position 5 answers -1,
    // from 0 or below answers 0, and any other direction answers 0.
    if ((flags & FIND_TYPE) == FIND_FORMAT) {
        if ((flags & FIND_DIR) == FIND_NEXT)
            return position <= 0 ? 0 : -1;
        return 0;
    }
    // FIND_ANY accepts frames with stored bytes; FIND_KEY accepts key frames, which the parser
    // never sets on an empty frame.
    auto wanted = [&](int32_t i) {
        const AviFrameEntry& e = m_s.frames[size_t(i)];
        return (flags & FIND_TYPE) == FIND_ANY ? e.size > 0 : e.key;
    };
    if (flags & FIND_FROM_START)
        position = 0;
    if (flags & FIND_PREV) {
        // The start is clamped to the last frame: with 10 frames, a backward search from 50 begins
        // at 9.
        for (int32_t i = std::min(position, n - 1); i >= 0; --i)
            if (wanted(i))
                return i;
        return -1;
    }
    if ((flags & FIND_DIR) == FIND_NEXT || (flags & FIND_FROM_START)) {
        for (int32_t i = std::max(position, 0); i < n; ++i)
            if (wanted(i))
                return i;
        return -1;
    }
    // With no direction given, the position itself is answered if it names a frame.
    return (position >= 0 && position < n) ? position : -1;
}

HRESULT AviFileStream::ReadFormat(int32_t, void* format, int32_t* size)
{
    return copyFormat(m_s.format, format, size);
}

HRESULT AviFileStream::Read(int32_t start, int32_t, void* buffer, int32_t bufferSize, int32_t* bytesRead,
                            int32_t* samplesRead)
{
    if (start < 0 || size_t(start) >= m_s.frames.size())
        return AVIERR_BADPARAM;
    const AviFrameEntry& e = m_s.frames[size_t(start)];
    // The stored size is capped so it fits the int32 results and the buffer comparison.
    const int32_t size = int32_t(std::min<uint32_t>(e.size, 0x7FFFFFFF));
    // A null buffer or zero bufferSize only reports the size, so a caller can size its buffer
    // first.
    if (buffer && bufferSize != 0) {
        if (bufferSize < size)
            return AVIERR_BUFFERTOOSMALL;
        if (size > 0 && !m_state->source->readExact(e.offset, buffer, size))
            return AVIERR_FILEREAD;
    }
    if (bytesRead)
        *bytesRead = size;
    if (samplesRead)
        *samplesRead = 1;
    return AVIERR_OK;
}

HRESULT AviFileStream::ReadRows(int32_t start, int64_t rowBytes, int64_t rows, uint8_t* first, int64_t step,
                                int32_t* bytesRead, int64_t* got)
{
    if (start < 0 || size_t(start) >= m_s.frames.size() || rowBytes <= 0 || rows <= 0 || !first)
        return AVIERR_BADPARAM;
    const AviFrameEntry& e = m_s.frames[size_t(start)];
    const int32_t size = int32_t(std::min<uint32_t>(e.size, 0x7FFFFFFF));
    const int64_t wanted = std::min<int64_t>(size, rowBytes * rows);
    // Rows are rounded up: 100 wanted bytes in rows of 30 asks for 4 rows. Fewer bytes placed than
    // wanted counts as a read failure, and both outputs are written only on success.
    if (wanted > 0 && m_state->source->readRows(e.offset, rowBytes, (wanted + rowBytes - 1) / rowBytes, first, step)
                          < wanted)
        return AVIERR_FILEREAD;
    *bytesRead = size;
    *got = wanted;
    return AVIERR_OK;
}

HRESULT AviFileStream::ReadData(FOURCC, void*, int32_t*) { return AVIERR_NODATA; }

} // namespace avi
