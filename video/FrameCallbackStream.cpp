/*
 * Wraps a stream so that reading a frame also runs the cipher callbacks on the bytes read, while
 * every other call goes straight to the source. Read deciphers first, using the frame's index in
 * the source, then enciphers, using its index in the decimated output, so one pass can move a
 * frame from one key to another. The settings are read through the pointer on every call, and
 * decimation changes only the encipher index.
 */
#include "video/FrameCallbackStream.h"

#include <algorithm>
#include <new>
#include <utility>

using namespace avi;

FrameCallbackStream::FrameCallbackStream(IAVIStream* source, const FrameCipherSettings* settings,
                                         FrameCallback encipher, FrameCallback decipher)
    : m_source(source), m_settings(settings), m_encipher(std::move(encipher)),
      m_decipher(std::move(decipher))
{
}

FrameCallbackStream::~FrameCallbackStream() = default;

HRESULT FrameCallbackStream::Create(intptr_t lParam1, intptr_t lParam2)
{
    return m_source->Create(lParam1, lParam2);
}

HRESULT FrameCallbackStream::Info(AVISTREAMINFO* info, int32_t size) { return m_source->Info(info, size); }

int32_t FrameCallbackStream::FindSample(int32_t position, int32_t flags)
{
    return m_source->FindSample(position, flags);
}

HRESULT FrameCallbackStream::ReadFormat(int32_t position, void* format, int32_t* size)
{
    return m_source->ReadFormat(position, format, size);
}

HRESULT FrameCallbackStream::SetFormat(int32_t position, const void* format, int32_t size)
{
    return m_source->SetFormat(position, format, size);
}

HRESULT FrameCallbackStream::Write(int32_t start, int32_t samples, const void* buffer, int32_t bufferSize,
                                   uint32_t flags, int32_t* samplesWritten, int32_t* bytesWritten)
{
    return m_source->Write(start, samples, buffer, bufferSize, flags, samplesWritten, bytesWritten);
}

HRESULT FrameCallbackStream::Delete(int32_t start, int32_t samples) { return m_source->Delete(start, samples); }

HRESULT FrameCallbackStream::ReadData(FOURCC id, void* data, int32_t* size)
{
    return m_source->ReadData(id, data, size);
}

HRESULT FrameCallbackStream::WriteData(FOURCC id, const void* data, int32_t size)
{
    return m_source->WriteData(id, data, size);
}

void FrameCallbackStream::setDecimation(bool on, int32_t offset, int32_t skip)
{
    m_decimate = on;
    m_offset = on ? offset : 0;
    m_skip = on ? skip : 0;
}

int32_t FrameCallbackStream::outputIndex(int32_t start) const
{
    // Example: offset 2 and skip 1 give a step of 2, so source frame 6 becomes output frame (6 -
    // 2) / 2 = 2. Frames before the offset truncate toward zero, so frame 1 gives 0.
    if (!m_decimate)
        return start;
    // A negative skip would divide by zero or count backwards; it means "no frames skipped".
    const int64_t step = int64_t(std::max<int32_t>(m_skip, 0)) + 1;
    const int64_t index = (int64_t(start) - m_offset) / step;
    // start - offset is taken in 64 bits, where it can pass the int32 range; the clamp brings the
    // quotient back into that range.
    return int32_t(std::clamp<int64_t>(index, INT32_MIN, INT32_MAX));
}

HRESULT FrameCallbackStream::Read(int32_t start, int32_t samples, void* buffer, int32_t bufferSize,
                                  int32_t* bytesRead, int32_t* samplesRead)
{
    // The callbacks need the byte count even when the caller does not ask for it.
    int32_t bytes = 0;
    int32_t got = 0;
    const HRESULT hr = m_source->Read(start, samples, buffer, bufferSize, &bytes, &got);
    if (bytesRead)
        *bytesRead = bytes;
    if (samplesRead)
        *samplesRead = got;
    // Failed reads, reads without a buffer and a proxy without settings return the source's answer
    // with the buffer untouched.
    if (hr != AVIERR_OK || !buffer || !m_settings)
        return hr;

    const uint32_t flags = m_settings->flags;
    if (flags == 0)
        return hr;
    // The callbacks change the buffer in place and get the byte count the source reported, not the
    // buffer size. The encipher step receives the decipher step's output.
    auto* frame = static_cast<uint8_t*>(buffer);
    // Both steps also run without a key record: they say so, where a skip would show enciphered
    // frames as the picture or write plain frames where enciphered ones were asked for unnoticed.
    if ((flags & FrameCipherSettings::kDecipherRead) && m_decipher)
        m_decipher(frame, bytes, start, m_settings->decipherKeyRecord, m_settings->decipherKey);
    if ((flags & FrameCipherSettings::kEncipherWritten) && m_encipher)
        m_encipher(frame, bytes, outputIndex(start), m_settings->encipherKeyRecord, m_settings->encipherKey);
    return hr;
}

IAVIStream* CreateFrameCallbackStream(IAVIStream* source, intptr_t, const FrameCipherSettings* settings,
                                      FrameCallback encipher, FrameCallback decipher)
{
    if (!source)
        return nullptr;
    // nothrow new gives null when memory runs out, and the caller then still holds its source
    // reference.
    return new (std::nothrow) FrameCallbackStream(source, settings, std::move(encipher), std::move(decipher));
}

void SetFrameCallbackDecimation(IAVIStream* stream, int on, int32_t offset, int32_t skip)
{
    if (auto* proxy = dynamic_cast<FrameCallbackStream*>(stream))
        proxy->setDecimation(on != 0, offset, skip);
}
