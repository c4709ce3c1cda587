#pragma once
// The frame on the instance socket: magic "QRVL", the window-message number (u32), the payload
// length (u32), the payload; little-endian. One frame per connection; a HOLD connection stays open
// and its close ends the hold.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace handover {

// The payload is a drop-file block (DropBlock.h).
constexpr uint32_t WM_DROPFILES = 0x233;
// The payload is the first message parameter as u32.
constexpr uint32_t WM_OPEN_REGISTERED_ANALYSIS = 0x4C8;
// Keeps the receiving program alive while the connection lasts; no payload. Outside the range of
// window messages so it can never be mistaken for one.
constexpr uint32_t HOLD = 0x10001;

// The command id the open-analysis message must carry to open anything.
constexpr uint32_t ID_FILE_OPEN = 0xE101;

constexpr qsizetype kFrameHeaderSize = 12;
constexpr qsizetype kMaxFramePayload = 64 * 1024;

inline uint32_t readLe32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void appendLe32(QByteArray& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// Empty when the payload is over kMaxFramePayload.
QByteArray encodeFrame(uint32_t msg, QByteArrayView payload = {});

enum class FrameStatus { NeedMore, Complete, Invalid };

struct Frame {
    uint32_t msg = 0;
    QByteArray payload;
};

// Looks at the bytes received so far. NeedMore: *wanted (when given) is how many more bytes make
// the next step; Complete: out holds the frame and *used the bytes it took; Invalid: a wrong magic
// or a length over the cap (error set when given). Never asks for more than the header and the
// capped payload.
FrameStatus decodeFrame(QByteArrayView buffer, Frame& out, qsizetype* wanted = nullptr,
                        qsizetype* used = nullptr, QString* error = nullptr);

} // namespace handover
