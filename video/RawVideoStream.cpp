/*
 * Serves a raw recording file as a read-only AVI video stream. open reads a fixed header and an
 * extra block, then checks the signature, frame size, bit depth and offsets. It sizes the stream
 * to the whole frames the file holds. Read seeks to one frame, stages it in a reused buffer and
 * writes its rows bottom-up, padded to the DIB stride. The free functions open a stream from a
 * device or a path and read its zero frame, rate and earlier length, with fixed fallbacks for any
 * other stream type.
 */
#include "video/RawVideoStream.h"

#include "platform/framework/Prompt.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <new>

using namespace avi;
using namespace dibformat;

namespace {

// The little-endian field is read as signed, so a value with its top bit set comes out negative
// and fails the checks below.
int32_t field(const uint8_t* header, int offset) { return int32_t(getLe32(header + offset)); }

} // namespace

RawVideoStream* RawVideoStream::open(std::unique_ptr<QIODevice> device)
{
    if (!device || !device->isOpen() || !device->isReadable())
        return nullptr;
    uint8_t header[kHeaderBytes];
    uint8_t extra[kExtraBytes];
    if (device->read(reinterpret_cast<char*>(header), kHeaderBytes) != kHeaderBytes
        || device->read(reinterpret_cast<char*>(extra), kExtraBytes) != kExtraBytes)
        return nullptr;
    // Only a wrong signature is shown to the user; every other failure returns null silently.
    if (std::memcmp(header, "OP05", 4) != 0) {
        fw::prompt().error(QString::fromLatin1(kRawHeaderMismatchText), QStringLiteral("File Error"));
        return nullptr;
    }

    const int32_t lastIndex = field(header, 8);
    const int32_t width = field(header, 12);
    const int32_t height = field(header, 16);
    const int32_t firstFrame = field(header, 24);
    const int32_t bits = field(header, 28);
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension || (bits != 8 && bits != 24)
        || lastIndex < 0 || firstFrame < 0)
        return nullptr;
    const int64_t fileBytes = device->size();
    const int64_t frameInFile = int64_t(bits / 8) * width * height;
    // frameInFile is never zero here, because width and height are positive and bits is 8 or 24.
    if (dibformat::strideBytes(width, bits) * height > kMaxImageBytes || firstFrame > fileBytes)
        return nullptr;
    // Only frames the file holds are offered: a truncated recording plays up to its last whole frame.
    const int64_t held = (fileBytes - firstFrame) / frameInFile;
    // For example, at 640 x 480 and 8 bits a frame takes 307200 bytes. A 1000000-byte file with
    // its first frame at 1024 then holds 998976 / 307200 = 3 frames, so lastIndex 9 gives length
    // min(10, 3) = 3.
    const int32_t length = int32_t(std::min<int64_t>(int64_t(lastIndex) + 1, held));

    // If allocation fails, null is returned and the device is closed with its unique_ptr.
    auto* stream = new (std::nothrow) RawVideoStream();
    if (!stream)
        return nullptr;
    stream->m_device = std::move(device);
    stream->m_zeroFrame = field(header, 20);
    stream->m_rate = int32_t(getLe32(extra + 8));
    // This uses the same whole-frame cap without the +1. With lastIndex 9 it is 3 when 3 frames
    // are held and 9 when 20 are.
    stream->m_earlierLength = int32_t(std::min<int64_t>(lastIndex, held));
    stream->m_bits = bits;
    stream->m_firstFrameOffset = firstFrame;
    std::memcpy(stream->m_header, header, kHeaderBytes);
    std::memcpy(stream->m_extra, extra, kExtraBytes);
    stream->Create(length, packSize(width, height));
    return stream;
}

HRESULT RawVideoStream::Info(AVISTREAMINFO* info, int32_t size)
{
    // A rate of 0 or below cannot time playback; such a file plays at the default rate.
    const uint32_t rate = m_rate > 0 ? uint32_t(m_rate) : kDefaultRate;
    return fillInfo(info, size, mmioFOURCC('R', 'A', 'W', ' '), rate, u"RAW video");
}

HRESULT RawVideoStream::ReadFormat(int32_t position, void* format, int32_t* size)
{
    if (!size)
        return AVIERR_BADPARAM;
    if (checkPosition(position) != AVIERR_OK)
        return AVIERR_BADPARAM;
    // 8-bit frames declare a 256-entry palette, 24-bit frames none.
    return putFormat(frameHeader(width(), height(), m_bits), nullptr, m_bits == 8 ? 256 : 0, format, size);
}

HRESULT RawVideoStream::Read(int32_t start, int32_t, void* buffer, int32_t bufferSize, int32_t* bytesRead,
                             int32_t* samplesRead)
{
    HRESULT hr = checkPosition(start);
    if (hr != AVIERR_OK)
        return hr;
    const int64_t served = frameBytes();
    bool fill = false;
    hr = checkBuffer(served, buffer, bufferSize, fill);
    if (hr != AVIERR_OK)
        return hr;
    // When fill stays false nothing is read, and only the sizes are reported.
    if (fill) {
        const int64_t stored = fileFrameBytes();
        try {
            // The stored frame is staged in m_rows, which is kept between reads. A failed
            // allocation becomes AVIERR_MEMORY instead of an exception.
            m_rows.resize(size_t(stored));
        } catch (const std::bad_alloc&) {
            return AVIERR_MEMORY;
        }
        if (!m_device->seek(frameOffset(start))
            || m_device->read(reinterpret_cast<char*>(m_rows.data()), stored) != stored)
            return AVIERR_FILEREAD;
        // Top row first in the file, bottom row first in the frame.
        const int64_t rowBytes = int64_t(m_bits / 8) * width();
        const int64_t stride = strideBytes(width(), m_bits);
        auto* out = static_cast<uint8_t*>(buffer);
        for (int64_t y = 0; y < height(); ++y) {
            uint8_t* dst = out + (height() - 1 - y) * stride;
            std::memcpy(dst, m_rows.data() + y * rowBytes, size_t(rowBytes));
            // The file's rows are unpadded, and each frame row's padding up to stride is zeroed.
            std::memset(dst + rowBytes, 0, size_t(stride - rowBytes));
        }
    }
    reportRead(served, bytesRead, samplesRead);
    return AVIERR_OK;
}

IAVIStream* OpenRawVideoStream(std::unique_ptr<QIODevice> device) { return RawVideoStream::open(std::move(device)); }

IAVIStream* OpenRawVideoStream(const QString& path)
{
    // A file that cannot be opened read-only gives null without any prompt.
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        return nullptr;
    return RawVideoStream::open(std::move(file));
}

int32_t GetRawVideoZeroFrame(IAVIStream* stream)
{
    // Streams of any other type give 0 here and for the frame rate, and -1 for the earlier length.
    const auto* raw = dynamic_cast<const RawVideoStream*>(stream);
    return raw ? raw->zeroFrame() : 0;
}

int32_t GetRawVideoFrameRate(IAVIStream* stream)
{
    const auto* raw = dynamic_cast<const RawVideoStream*>(stream);
    return raw ? raw->frameRate() : 0;
}

int32_t GetRawVideoEarlierLength(IAVIStream* stream)
{
    const auto* raw = dynamic_cast<const RawVideoStream*>(stream);
    return raw ? raw->earlierLength() : -1;
}
