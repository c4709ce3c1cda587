/*
 * Writes one frame as an uncompressed TIFF. libtiff writes into a MemoryFile through client
 * callbacks, and the finished bytes then go to disk in a single QFile write. writeTiff picks the
 * tags from the bit depth, converts each source row into a top-first scanline, flushes and closes
 * libtiff, and only then opens the real file. TiffCloser closes libtiff's handle on every early
 * return; writeTiff clears it before its own close so the handle is closed once. WriteTiffFrame
 * screens the frame, calls writeTiff, and removes the named file when writing fails.
 */
#include "video/TiffWriter.h"

#include "video/Dib.h"

#include "video/ImageLibraries.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// libtiff, as writeTiff found it.
const imagelibs::TiffLibrary& lib() { return *imagelibs::tiffLibrary(); }

// The file is assembled in memory and written with one call: a strip per row would otherwise
// cost the disk a write call for every row.
struct MemoryFile {
    std::vector<uint8_t> bytes;
    uint64_t pos = 0;

    // Copies at most the bytes left after pos; at or past the end it copies nothing and returns 0.
    static tmsize_t read(thandle_t h, void* buffer, tmsize_t size)
    {
        auto* m = static_cast<MemoryFile*>(h);
        const uint64_t n = m->pos < m->bytes.size() ? std::min<uint64_t>(uint64_t(size), m->bytes.size() - m->pos) : 0;
        std::memcpy(buffer, m->bytes.data() + m->pos, size_t(n));
        m->pos += n;
        return tmsize_t(n);
    }
    static tmsize_t write(thandle_t h, void* buffer, tmsize_t size)
    {
        auto* m = static_cast<MemoryFile*>(h);
        if (size < 0)
            return -1;
        // Grows the buffer to cover pos + size. After a seek past the end, the gap is zero-filled
        // by resize before the data lands.
        if (m->pos + uint64_t(size) > m->bytes.size())
            m->bytes.resize(size_t(m->pos + uint64_t(size)));
        std::memcpy(m->bytes.data() + m->pos, buffer, size_t(size));
        m->pos += uint64_t(size);
        return size;
    }
    static toff_t seek(thandle_t h, toff_t offset, int whence)
    {
        auto* m = static_cast<MemoryFile*>(h);
        // Any whence other than SEEK_CUR or SEEK_END counts from 0. The position is not bounded,
        // and a later write extends the buffer to reach it.
        const uint64_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->bytes.size() : 0;
        m->pos = base + offset;
        return m->pos;
    }
    static int close(thandle_t) { return 0; }
    static toff_t size(thandle_t h) { return static_cast<MemoryFile*>(h)->bytes.size(); }
    // Returns 0, so nothing is mapped and libtiff reads through read().
    static int map(thandle_t, void**, toff_t*) { return 0; }
    static void unmap(thandle_t, void*, toff_t) {}
};

struct TiffCloser {
    TIFF* tif;
    ~TiffCloser()
    {
        if (tif)
            lib().TIFFClose(tif);
    }
};

// Entry i is grey level i for every entry the table has.
bool isIdentityRamp(const QRgb* table, int entries)
{
    for (int i = 0; i < entries; ++i)
        if (qRed(table[i]) != i || qGreen(table[i]) != i || qBlue(table[i]) != i)
            return false;
    return true;
}

bool writeTiff(const CDib& dib, const QString& fileName)
{
    const int bits = dib.BitCount();
    if ((bits != 8 && bits != 16 && bits != 24 && bits != 32) || !imagelibs::tiffLibrary())
        return false;
    MemoryFile memory;
    // Pixel bytes plus 16 KiB for the header and directory. For example, 640x480 at 24 bits
    // reserves 921600 + 16384 bytes.
    memory.bytes.reserve(size_t(dib.Width()) * size_t(dib.Height()) * size_t(bits == 8 ? 1 : bits == 32 ? 4 : 3) +
                         (size_t(16) << 10));
    // The name is only passed to libtiff. In libtiff's mode string, "w" writes and "m" turns off
    // memory mapping, so all I/O goes through the MemoryFile callbacks.
    TiffCloser file{lib().TIFFClientOpen(QFile::encodeName(fileName).constData(), "wm", &memory, MemoryFile::read,
                                   MemoryFile::write, MemoryFile::seek, MemoryFile::close, MemoryFile::size,
                                   MemoryFile::map, MemoryFile::unmap)};
    TIFF* tif = file.tif;
    if (!tif)
        return false;
    const int width = dib.Width();
    const int height = dib.Height();
    lib().TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    lib().TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    // One row per strip, so each TIFFWriteScanline call below completes a strip.
    lib().TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(1));
    lib().TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    lib().TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    lib().TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    lib().TIFFSetField(tif, TIFFTAG_XRESOLUTION, 72.0);
    lib().TIFFSetField(tif, TIFFTAG_YRESOLUTION, 72.0);
    lib().TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);

    int samples = 3;
    if (bits == 8) {
        samples = 1;
        lib().TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
        lib().TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
        // At most 256 entries are used. With no entries, or an identity ramp, the frame is written
        // as plain grey.
        const int entries = std::min(dib.ColorCount(), 256);
        if (entries > 0 && !isIdentityRamp(dib.ColorTable(), entries)) {
            // libtiff wants all 2^8 entries; the ones the table lacks stay black.
            std::vector<uint16_t> red(256, 0), green(256, 0), blue(256, 0);
            for (int i = 0; i < entries; ++i) {
                // Multiplying by 257 stretches 0..255 onto libtiff's 16-bit colour map: 255
                // becomes 65535 and 128 becomes 32896.
                red[size_t(i)] = uint16_t(qRed(dib.ColorTable()[i]) * 257);
                green[size_t(i)] = uint16_t(qGreen(dib.ColorTable()[i]) * 257);
                blue[size_t(i)] = uint16_t(qBlue(dib.ColorTable()[i]) * 257);
            }
            lib().TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
            lib().TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
        } else {
            lib().TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        }
    } else {
        samples = bits == 32 ? 4 : 3;
        lib().TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
        lib().TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
        lib().TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        if (bits == 32) {
            // The fourth byte is declared as an unspecified extra sample, so it is not labelled as
            // alpha.
            const uint16_t extra = EXTRASAMPLE_UNSPECIFIED;
            lib().TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
        }
    }

    std::vector<uint8_t> row(size_t(width) * size_t(samples));
    for (int y = 0; y < height; ++y) {
        // File scanline y takes source row height-1-y. Scanline 0 is therefore Row(height-1). A
        // missing row aborts the write.
        const uint8_t* in = dib.Row(height - 1 - y);
        if (!in)
            return false;
        switch (bits) {
        case 8:
            std::copy(in, in + width, row.begin());
            break;
        case 16:
            for (int x = 0; x < width; ++x) {
                // Little-endian 5-5-5 pixel: red in bits 10-14, green in 5-9, blue in 0-4. Each
                // field is moved into the top five bits. For 0x7FFF, (0x7FFF>>7)&0xF8 = 248, so
                // full white becomes 248,248,248.
                const unsigned v = unsigned(in[2 * x]) | unsigned(in[2 * x + 1]) << 8;
                row[3 * size_t(x)] = uint8_t((v >> 7) & 0xF8);
                row[3 * size_t(x) + 1] = uint8_t((v >> 2) & 0xF8);
                row[3 * size_t(x) + 2] = uint8_t((v << 3) & 0xF8);
            }
            break;
        default:
            for (int x = 0; x < width; ++x) {
                // Source pixels are B,G,R (and a fourth byte at 32 bits). They are swapped to
                // R,G,B with the fourth byte kept, stepping 3 or 4 bytes per pixel.
                const uint8_t* p = in + size_t(x) * size_t(samples);
                uint8_t* q = row.data() + size_t(x) * size_t(samples);
                q[0] = p[2];
                q[1] = p[1];
                q[2] = p[0];
                if (samples == 4)
                    q[3] = p[3];
            }
            break;
        }
        if (lib().TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) < 0)
            return false;
    }
    // Flushing puts the directory into memory before the handle is closed and the bytes are copied
    // out.
    if (!lib().TIFFFlush(tif))
        return false;
    // Clears the closer so its destructor does not close the handle a second time.
    file.tif = nullptr;
    lib().TIFFClose(tif);
    QFile out(fileName);
    // WriteOnly truncates any existing file. Success means the whole buffer went out in one write.
    return out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
           && out.write(reinterpret_cast<const char*>(memory.bytes.data()), qint64(memory.bytes.size()))
                  == qint64(memory.bytes.size());
}

} // namespace

int WriteTiffFrame(const CDib& dib, const QString& fileName)
{
    const int bits = dib.BitCount();
    // The same depth check as writeTiff, plus an empty frame or one without bits, rejected before
    // anything is touched.
    if (dib.IsEmpty() || !dib.HasBits() || (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return 0;
    if (writeTiff(dib, fileName))
        return 1;
    // Removes whatever file has this name, so nothing partly written stays.
    QFile::remove(fileName);
    return 0;
}
