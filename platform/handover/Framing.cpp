/*
 * Builds and parses the frame of 4-byte magic, message number, payload length and payload.
 * encodeFrame produces a whole frame in one buffer. decodeFrame is incremental: each call names
 * exactly how many more bytes the next step needs, so the reader never takes more than one frame.
 */
#include "platform/handover/Framing.h"

#include <algorithm>
#include <cstring>

namespace handover {

namespace {

// Exactly four bytes with no terminating NUL; every use passes an explicit size.
constexpr char kMagic[4] = {'Q', 'R', 'V', 'L'};

} // namespace

QByteArray encodeFrame(uint32_t msg, QByteArrayView payload)
{
    // A payload of 65536 bytes is allowed; 65537 gives an empty array instead of a frame.
    if (payload.size() > kMaxFramePayload)
        return {};
    QByteArray frame(kMagic, 4);
    appendLe32(frame, msg);
    // Magic, message and length take 4 bytes each, which is the 12 of kFrameHeaderSize.
    appendLe32(frame, uint32_t(payload.size()));
    frame.append(payload.data(), payload.size());
    return frame;
}

FrameStatus decodeFrame(QByteArrayView buffer, Frame& out, qsizetype* wanted, qsizetype* used,
                        QString* error)
{
    if (buffer.isEmpty()) {
        if (wanted)
            *wanted = kFrameHeaderSize;
        return FrameStatus::NeedMore;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
    // A wrong magic is refused as soon as its bytes are in, not after a header's worth.
    if (std::memcmp(bytes, kMagic, size_t(std::min<qsizetype>(buffer.size(), 4))) != 0) {
        if (error)
            *error = QStringLiteral("not a hand-over frame");
        return FrameStatus::Invalid;
    }
    // With 5 bytes in, *wanted is 7.
    if (buffer.size() < kFrameHeaderSize) {
        if (wanted)
            *wanted = kFrameHeaderSize - buffer.size();
        return FrameStatus::NeedMore;
    }
    // The length is checked before any payload is asked for, so a huge claimed length is refused
    // at once.
    const uint32_t length = readLe32(bytes + 8);
    if (length > uint32_t(kMaxFramePayload)) {
        if (error)
            *error = QStringLiteral("hand-over frame of %1 bytes is over the limit").arg(length);
        return FrameStatus::Invalid;
    }
    // For length 100 the total is 112; with 30 bytes in hand *wanted is 82.
    const qsizetype total = kFrameHeaderSize + qsizetype(length);
    if (buffer.size() < total) {
        if (wanted)
            *wanted = total - buffer.size();
        return FrameStatus::NeedMore;
    }
    out.msg = readLe32(bytes + 4);
    // Bytes past total are left alone; *used tells the caller where the next data starts.
    out.payload = QByteArray(buffer.data() + kFrameHeaderSize, length);
    if (used)
        *used = total;
    return FrameStatus::Complete;
}

} // namespace handover
