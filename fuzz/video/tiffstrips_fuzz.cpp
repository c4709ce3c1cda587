// TIFF strip layout read without libtiff, under arbitrary bytes: whatever it accepts must lie within
// the file, and the same bytes as a file must give the format libtiff gives and the pixels libtiff
// decodes. libtiff reads the file unmapped, as the reader opens files: mapped, it refuses strips
// whose byte counts it found wrong, which unmapped it reads.
#include "video/TiffFrame.h"
#include "video/TiffStripLayout.h"

#include <QString>

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// Aborts unless the layout is self-consistent: positive sizes, no more strip rows than image rows,
// photometric 0 or 1, one offset and one byte count per strip, and each strip holding at least its
// rows times width bytes and ending inside the file of size bytes.
void checkLayout(const tiffstrips::Layout& l, int64_t size)
{
    if (l.width <= 0 || l.height <= 0 || l.stripRows <= 0 || l.stripRows > l.height || l.photometric > 1)
        std::abort();
    // This is ceiling division: height 10 with 4 rows a strip gives 3 strips, the last one of 2
    // rows.
    const int64_t strips = (int64_t(l.height) + l.stripRows - 1) / l.stripRows;
    if (int64_t(l.offsets.size()) != strips || int64_t(l.byteCounts.size()) != strips)
        std::abort();
    for (int64_t s = 0; s < strips; ++s) {
        const int64_t rows = std::min<int64_t>(l.stripRows, l.height - s * l.stripRows);
        const uint64_t offset = l.offsets[size_t(s)], bytes = l.byteCounts[size_t(s)];
        // The end test is written as bytes > size - offset only after offset <= size has passed,
        // so offset + bytes is never formed and cannot wrap in unsigned arithmetic.
        if (bytes < uint64_t(rows * l.width) || offset > uint64_t(size) || bytes > uint64_t(size) - offset)
            std::abort();
    }
}

// libtiff's decode of the file's strips, rows top-down; empty when any strip fails.
std::vector<uint8_t> libtiffRows(const QString& path, int64_t width, int64_t height)
{
    // Handlers that return 1 keep libtiff's errors and warnings quiet, so a failure shows only as
    // a null handle or a short strip read.
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, [](TIFF*, void*, const char*, const char*, va_list) { return 1; },
                                       nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, [](TIFF*, void*, const char*, const char*, va_list) { return 1; },
                                         nullptr);
    TIFF* t = TIFFOpenExt(path.toLocal8Bit().constData(), "rm", options);
    TIFFOpenOptionsFree(options);
    if (!t)
        return {};
    // The buffer holds one byte per pixel, width by height, and is filled strip by strip in file
    // order.
    std::vector<uint8_t> rows(size_t(width * height));
    uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // Clamping to 1..height keeps the loop step positive, and it makes first / stripRows the strip
    // index.
    const int64_t stripRows = std::clamp<int64_t>(rowsPerStrip, 1, height);
    for (int64_t first = 0; first < height; first += stripRows) {
        const tmsize_t want = tmsize_t(std::min(stripRows, height - first) * width);
        // A strip that decodes fewer bytes than expected, or returns -1, empties the result, and
        // the caller treats that as libtiff refusing the pixels.
        if (TIFFReadEncodedStrip(t, uint32_t(first / stripRows), rows.data() + first * width, want) != want) {
            rows.clear();
            break;
        }
    }
    TIFFClose(t);
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    tiffstrips::MemorySource source(data, int64_t(size));
    tiffstrips::Layout layout;
    // The fast result is the libtiff-free parse of the raw bytes; when it accepts, every check
    // below must agree with libtiff.
    const bool fast = tiffstrips::read(source, layout);
    if (fast)
        checkLayout(layout, int64_t(size));

    // memfd_create gives an in-memory file with a /proc/self/fd path, so the path-based open and
    // libtiffRows read exactly these bytes.
    const int fd = ::memfd_create("tiff", MFD_CLOEXEC);
    if (fd < 0 || (size > 0 && ::write(fd, data, size) != ssize_t(size)))
        std::abort();
    TiffFrame file, memory;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    const bool opened = file.openFile(path);
    const bool byLibtiff = memory.openMemory(bytes);
    if (fast && (!opened || !byLibtiff))
        std::abort();
    if (opened) {
        BitmapInfoHeader h, hl;
        std::vector<uint32_t> table, tableL;
        const avi::HRESULT format = file.readFormat(h, table);
        // When the fast parse accepted, the memory-opened frame must return the same status,
        // identical header bytes and the same colour table.
        if (fast && (memory.readFormat(hl, tableL) != format || std::memcmp(&h, &hl, sizeof h) != 0 || table != tableL))
            std::abort();
        // Large pictures are correct input, but slow to fuzz.
        if (format == avi::AVIERR_OK && h.biSizeImage <= (4u << 20)) {
            std::vector<uint8_t> expected;
            if (fast)
                expected = libtiffRows(path, layout.width, layout.height);
            // Output rows are padded to the 8-bit DIB stride, and bytes from the width up to the
            // stride must come out zero.
            const int64_t stride = dibformat::strideBytes(h.biWidth, 8);
            for (bool topDown : {false, true}) {
                // The 0xEE fill makes any byte that readPixels leaves unwritten fail the
                // comparison, including padding.
                std::vector<uint8_t> pixels(h.biSizeImage, 0xEE);
                const avi::HRESULT read = file.readPixels(h, pixels.data(), int64_t(pixels.size()), topDown);
                if (!fast)
                    continue;
                // readPixels must succeed exactly when libtiff decoded every strip.
                if ((read == avi::AVIERR_OK) != !expected.empty())
                    std::abort();
                for (int64_t y = 0; read == avi::AVIERR_OK && y < h.biHeight; ++y)
                    for (int64_t x = 0; x < stride; ++x) {
                        const uint8_t stored = x < h.biWidth ? expected[size_t(y * h.biWidth + x)] : 0;
                        // With photometric 0, zero means white, so stored samples are inverted
                        // (200 becomes 55); padding past the width is expected to be zero and is
                        // not inverted.
                        const uint8_t want = x < h.biWidth && layout.photometric == 0 ? uint8_t(255 - stored) : stored;
                        // In bottom-up output, image row y sits at buffer row height - 1 - y: with
                        // height 4, row 0 lands in buffer row 3.
                        if (pixels[size_t((topDown ? y : h.biHeight - 1 - y) * stride + x)] != want)
                            std::abort();
                    }
            }
        }
    }
    file.close();
    ::close(fd);
    return 0;
}
