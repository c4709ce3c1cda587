// JPEG frames under arbitrary bytes: libjpeg's fatal errors must come back as false (never exit),
// decoding must stay inside the frame buffer, and a decoded frame must encode and decode again.
#include "video/JpegIO.h"
#include "video/SequenceFrameReader.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    BitmapInfoHeader h;
    if (!ReadJpegParamsFromMemory(data, size, h))
        return 0;
    if (h.biWidth <= 0 || h.biHeight <= 0 || (h.biBitCount != 8 && h.biBitCount != 24))
        std::abort();
    const int64_t bytes = dibformat::strideBytes(h.biWidth, h.biBitCount) * h.biHeight;
    if (bytes > (4 << 20))
        return 0;  // correct, but slow to fuzz
    // One byte short must be refused before anything is written.
    std::vector<uint8_t> pixels(static_cast<size_t>(bytes));
    if (ReadJpegImageFromMemory(data, size, pixels.data(), bytes - 1))
        std::abort();
    if (!ReadJpegImageFromMemory(data, size, pixels.data(), bytes))
        return 0;

    QByteArray again;
    if (!EncodeJpegImage(h, pixels.data(), 75, again))
        std::abort();
    BitmapInfoHeader back;
    if (!ReadJpegParamsFromMemory(reinterpret_cast<const uint8_t*>(again.constData()), size_t(again.size()), back)
        || back.biWidth != h.biWidth || back.biHeight != h.biHeight || back.biBitCount != h.biBitCount)
        std::abort();

    SequenceFrameReader reader;
    if (reader.openBytes(SequenceFileKind::Jpeg, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)))
        == avi::AVIERR_OK)
        reader.readPixels(pixels.data(), bytes);
    return 0;
}
