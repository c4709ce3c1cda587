/*
 * Sits between a writer and a target stream. m_encode is set when the options name a handler other
 * than comptypeDIB; otherwise every call passes straight through. When encoding, SetFormat must
 * come first: it opens one VideoEncoder from the uncompressed format and the target's rate and
 * scale, then gives the target the encoder's format. Write encodes a frame into m_packets and
 * writePackets sends each packet to the target as one sample. The destructor flushes the packets
 * the encoder still holds.
 */
#include "platform/avi/CompressedStream.h"

namespace avi {

CompressedStream::CompressedStream(PAVISTREAM target, const AVICOMPRESSOPTIONS& options)
    : m_target(StreamRef::share(target)), m_options(options),
      m_encode(options.fccHandler != 0 && options.fccHandler != comptypeDIB)
{
}

CompressedStream::~CompressedStream()
{
    // Packets the encoder held back are written only if the flush succeeds; a write error at this
    // point is not reported.
    if (m_encoder && m_encoder->flush(m_packets) == AVIERR_OK)
        writePackets();
}

HRESULT CompressedStream::Info(AVISTREAMINFO* info, int32_t size) { return m_target->Info(info, size); }
int32_t CompressedStream::FindSample(int32_t position, int32_t flags) { return m_target->FindSample(position, flags); }

HRESULT CompressedStream::ReadFormat(int32_t position, void* format, int32_t* size)
{
    return m_target->ReadFormat(position, format, size);
}

HRESULT CompressedStream::SetFormat(int32_t position, const void* format, int32_t size)
{
    if (!m_encode)
        return m_target->SetFormat(position, format, size);
    // Once an encoder exists, the stream's format is fixed.
    if (m_encoder)
        return AVIERR_UNSUPPORTED;  // one format per stream
    // Anything shorter than the 40-byte bitmap information header is rejected.
    if (!format || size < 40)
        return AVIERR_BADPARAM;
    AVISTREAMINFO info;
    if (m_target->Info(&info, int32_t(sizeof info)) != AVIERR_OK)
        return AVIERR_INTERNAL;
    auto encoder = std::make_unique<VideoEncoder>();
    const auto* bytes = static_cast<const uint8_t*>(format);
    HRESULT hr = encoder->open(m_options, std::vector<uint8_t>(bytes, bytes + size), info.dwRate, info.dwScale);
    if (hr != AVIERR_OK)
        return hr;
    const std::vector<uint8_t>& out = encoder->outputFormat();
    hr = m_target->SetFormat(position, out.data(), int32_t(out.size()));
    // The encoder is kept only when the target accepts its format, so after a failure Write keeps
    // returning AVIERR_BADFORMAT.
    if (hr == AVIERR_OK)
        m_encoder = std::move(encoder);
    return hr;
}

// Stops at the first failing write, yet clears every pending packet either way, so no packet is
// sent twice.
HRESULT CompressedStream::writePackets()
{
    HRESULT hr = AVIERR_OK;
    for (const VideoEncoder::Packet& p : m_packets) {
        // Each packet becomes one sample at position -1, marked as a key frame only when the
        // encoder flagged it.
        hr = m_target->Write(-1, 1, p.data.data(), int32_t(p.data.size()), p.key ? AVIIF_KEYFRAME : 0, nullptr, nullptr);
        if (hr != AVIERR_OK)
            break;
    }
    m_packets.clear();
    return hr;
}

HRESULT CompressedStream::Write(int32_t start, int32_t samples, const void* buffer, int32_t bufferSize,
                                uint32_t flags, int32_t* samplesWritten, int32_t* bytesWritten)
{
    if (!m_encode)
        return m_target->Write(start, samples, buffer, bufferSize, flags, samplesWritten, bytesWritten);
    if (!m_encoder)
        return AVIERR_BADFORMAT;  // SetFormat first
    if (!buffer || bufferSize <= 0)
        return AVIERR_BADPARAM;
    // One frame may yield no packets or several, depending on how far the encoder holds frames
    // back.
    HRESULT hr = m_encoder->encode(static_cast<const uint8_t*>(buffer), bufferSize, m_packets);
    if (hr == AVIERR_OK)
        hr = writePackets();
    if (hr != AVIERR_OK)
        return hr;
    // The caller is told one sample and its whole buffer were written, whatever number of packets
    // reached the target.
    if (samplesWritten)
        *samplesWritten = 1;
    if (bytesWritten)
        *bytesWritten = bufferSize;
    return AVIERR_OK;
}

HRESULT CompressedStream::ReadData(FOURCC id, void* data, int32_t* size) { return m_target->ReadData(id, data, size); }
HRESULT CompressedStream::WriteData(FOURCC id, const void* data, int32_t size) { return m_target->WriteData(id, data, size); }

} // namespace avi
