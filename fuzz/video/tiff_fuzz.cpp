// TIFF frame reader under arbitrary bytes (libtiff from memory): the format must be refused or
// sane, pixels must read or fail with a code, and the camera-header search must stay in bounds.
#include "video/SequenceFrameReader.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    SequenceFrameReader reader;
    if (reader.openBytes(SequenceFileKind::Tiff, bytes) == avi::AVIERR_OK) {
        const BitmapInfoHeader& h = reader.header();
        if (h.biWidth <= 0 || h.biHeight <= 0 || reader.formatBytes() > 40 + 4 * 256
            || reader.imageBytes() != dibformat::strideBytes(h.biWidth, h.biBitCount) * h.biHeight)
            std::abort();
        int32_t formatSize = reader.formatBytes();
        std::vector<uint8_t> format(static_cast<size_t>(formatSize));
        reader.putFormat(format.data(), &formatSize);
        // Large pictures are correct input, but slow to fuzz.
        if (reader.imageBytes() <= (4 << 20)) {
            std::vector<uint8_t> pixels(static_cast<size_t>(reader.imageBytes()));
            reader.readPixels(pixels.data(), int64_t(pixels.size()));
        }
    }

    QByteArray copy = bytes;
    QBuffer device(&copy);
    device.open(QIODevice::ReadOnly);
    uint8_t header[kCameraHeaderBytes];
    ReadCameraHeader(device, header);
    return 0;
}
