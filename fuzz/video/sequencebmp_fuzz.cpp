// BMP frames of image sequences under arbitrary bytes: headers must be refused or checked against
// the bytes there are, and an accepted frame must read within its stated size.
#include "video/SequenceFrameReader.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    SequenceFrameReader reader;
    if (reader.openBytes(SequenceFileKind::Bmp, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)))
        != avi::AVIERR_OK)
        return 0;
    const BitmapInfoHeader& h = reader.header();
    if (h.biSize != 40 || h.biWidth <= 0 || h.biHeight <= 0
        || reader.imageBytes() != dibformat::strideBytes(h.biWidth, h.biBitCount) * h.biHeight)
        std::abort();
    if (reader.imageBytes() > (4 << 20))
        return 0;
    std::vector<uint8_t> pixels(static_cast<size_t>(reader.imageBytes()));
    reader.readPixels(pixels.data(), int64_t(pixels.size()));
    return 0;
}
