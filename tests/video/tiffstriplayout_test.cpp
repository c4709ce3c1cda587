/*
 * Checks that TIFF frames whose strip layout tiffstrips::read can take, and so are read without
 * libtiff, give the same header, colour table and pixels as libtiff. writeWithLibtiff writes a
 * one-sample frame with libtiff, then edits its directory through Directory to give SHORT offsets,
 * a strip past the end of the file or a short byte count. libtiffRows decodes the same file with
 * libtiff as the reference picture. A second test checks that both ways refuse the same
 * rows-per-strip values.
 */
#include "video/SequenceFrameReader.h"
#include "video/TiffStripLayout.h"

#include "common/TestFiles.h"

#include <QFile>
#include <gtest/gtest.h>

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

using namespace avi;
using namespace dibformat;

namespace {

// Adjacent bytes differ by 31 and adjacent rows by 17 modulo 256, so a misplaced row or strip
// changes the picture.
uint8_t sample(int x, int y) { return uint8_t(31 * x + 17 * y + 1); }

// One directory entry of a classic TIFF, read and rewritten in the file's byte order.
struct Directory {
    // The file's bytes, held by reference and edited in place.
    QByteArray& b;
    // A file starting with "MM" is read big-endian; any other is read little-endian.
    bool big = b.startsWith("MM");

    // Reads size bytes at offset at as an unsigned value: bytes 01 02 read as 0x0102 in a
    // big-endian file and 0x0201 in a little-endian one.
    uint32_t get(int at, int size) const
    {
        uint32_t v = 0;
        for (int i = 0; i < size; ++i)
            v |= uint32_t(uint8_t(b[at + (big ? size - 1 - i : i)])) << (8 * i);
        return v;
    }
    void put(int at, int size, uint32_t v)
    {
        for (int i = 0; i < size; ++i)
            b[at + (big ? size - 1 - i : i)] = char(v >> (8 * i));
    }
    // Offset of the tag's 12-byte entry in the first directory, whose offset is at byte 4 and
    // which starts with a 2-byte entry count; throws when the tag is absent.
    int entry(uint16_t tag) const
    {
        const int ifd = int(get(4, 4));
        for (int i = 0, n = int(get(ifd, 2)); i < n; ++i)
            if (get(ifd + 2 + 12 * i, 2) == tag)
                return ifd + 2 + 12 * i;
        throw std::logic_error("no such tag");
    }
    uint16_t type(uint16_t tag) const { return uint16_t(get(entry(tag) + 2, 2)); }
    // SHORT entries hold 2-byte values; every other type is read as 4 bytes.
    int size(int e) const { return get(e + 2, 2) == TIFF_SHORT ? 2 : 4; }
    int count(int e) const { return int(get(e + 4, 4)); }
    // Values taking 4 bytes or fewer sit in the entry's last 4 bytes at e + 8; larger arrays lie
    // at the offset stored there. Two SHORTs (4 bytes) are inline, two LONGs (8 bytes) are not.
    int valueAt(int e, int i) const { return (size(e) * count(e) <= 4 ? e + 8 : int(get(e + 8, 4))) + size(e) * i; }
    std::vector<uint32_t> values(uint16_t tag) const
    {
        const int e = entry(tag);
        std::vector<uint32_t> v;
        for (int i = 0; i < count(e); ++i)
            v.push_back(get(valueAt(e, i), size(e)));
        return v;
    }
    // The values again, as `type`; an out-of-line array keeps its place (SHORTs take less room).
    void setValues(uint16_t tag, uint16_t type, const std::vector<uint32_t>& v)
    {
        const int e = entry(tag);
        // The old array's place is taken before the type changes, since valueAt depends on the
        // type.
        const int old = valueAt(e, 0);
        put(e + 2, 2, type);
        // Values that still need an array go where the old one was; values that were inline and
        // now need an array have no place to go, hence the throw.
        if (size(e) * count(e) > 4) {
            if (old == e + 8)
                throw std::logic_error("no room for the values");
            put(e + 8, 4, uint32_t(old));
        }
        // Going from LONG to SHORT with two strips, 8 bytes out of line become 4 bytes written at
        // e + 8.
        for (int i = 0; i < count(e); ++i)
            put(valueAt(e, i), size(e), v[size_t(i)]);
    }
};

enum class Patch { None, ShortOffsets, OffsetPastEnd, CountShort };
// Pixels: both ways give the same picture; Fails: libtiff's decode and readPixels both fail;
// Unhandled: readPixels fails and the reader reports an unhandled format.
enum class Outcome { Pixels, Fails, Unhandled };

struct Case {
    const char* name;
    const char* mode;  // "wl" little-endian, "wb" big-endian
    int width, height;
    uint32_t rowsPerStrip;  // 0: libtiff's default
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t compression = COMPRESSION_NONE;
    int bits = 8;
    bool tiled = false;
    bool reversed = false;  // strips written last first
    Patch patch = Patch::None;
    bool fast = true;       // read without libtiff
    Outcome outcome = Outcome::Pixels;
};

// Writes c with libtiff, edits the directory as c.patch says, writes the file again and returns
// its final bytes; empty when libtiff cannot create the file.
QByteArray writeWithLibtiff(const QString& path, const Case& c)
{
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), c.mode);
    if (!t)
        return {};
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, c.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, c.height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, c.bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, c.photometric);
    TIFFSetField(t, TIFFTAG_COMPRESSION, c.compression);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Bytes per row: 40 wide at 8 bits gives 40, and 20 wide at 16 bits gives 40 too.
    const int rowBytes = c.width * c.bits / 8;
    const auto rows = [&](int first, int count) {
        std::vector<uint8_t> r;
        // Rows are clipped to the height, so the last strip of 23 rows at 5 a strip holds 3 rows.
        for (int y = first; y < std::min(c.height, first + count); ++y)
            for (int x = 0; x < rowBytes; ++x)
                r.push_back(sample(x, y));
        return r;
    };
    if (c.tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
        // Tiles carry a constant byte; the tiled case only checks that the reader refuses tiling.
        std::vector<uint8_t> tile(16 * 16, 0x5A);
        for (uint32_t i = 0; i < TIFFNumberOfTiles(t); ++i)
            TIFFWriteEncodedTile(t, i, tile.data(), tmsize_t(tile.size()));
    } else {
        // A rowsPerStrip of 0 takes libtiff's default strip height.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, c.rowsPerStrip ? c.rowsPerStrip : TIFFDefaultStripSize(t, 0));
        // Strips are written last first, so the data of later strips lies before earlier ones in
        // the file.
        if (c.reversed) {
            uint32_t rps = 0;
            // The strip height is read back, since c.rowsPerStrip may have been 0.
            TIFFGetField(t, TIFFTAG_ROWSPERSTRIP, &rps);
            for (int s = int(TIFFNumberOfStrips(t)) - 1; s >= 0; --s) {
                std::vector<uint8_t> r = rows(s * int(rps), int(rps));
                TIFFWriteEncodedStrip(t, uint32_t(s), r.data(), tmsize_t(r.size()));
            }
        } else {
            for (int y = 0; y < c.height; ++y)
                TIFFWriteScanline(t, rows(y, 1).data(), uint32_t(y), 0);
        }
    }
    // The file is closed before its bytes are read back for editing.
    TIFFClose(t);
    QByteArray bytes = readAll(path);
    Directory d{bytes};
    // Tiled files have no strip tags, so entry() would throw; their patch is None.
    std::vector<uint32_t> offsets = c.tiled ? std::vector<uint32_t>() : d.values(TIFFTAG_STRIPOFFSETS);
    std::vector<uint32_t> counts = c.tiled ? std::vector<uint32_t>() : d.values(TIFFTAG_STRIPBYTECOUNTS);
    switch (c.patch) {
    case Patch::None:
        break;
    case Patch::ShortOffsets:
        d.setValues(TIFFTAG_STRIPOFFSETS, TIFF_SHORT, offsets);
        break;
    case Patch::OffsetPastEnd:
        // The last strip now starts half its byte count before the end of the file, so its second
        // half lies past the end.
        offsets.back() = uint32_t(bytes.size()) - counts.back() / 2;
        d.setValues(TIFFTAG_STRIPOFFSETS, d.type(TIFFTAG_STRIPOFFSETS), offsets);
        break;
    case Patch::CountShort:
        // The first strip's byte count becomes one short of its rows.
        counts.front() -= 1;
        d.setValues(TIFFTAG_STRIPBYTECOUNTS, d.type(TIFFTAG_STRIPBYTECOUNTS), counts);
        break;
    }
    // The edited bytes go back to disk, so reading from the path and from the bytes sees the same
    // file.
    writeAll(path, bytes);
    return bytes;
}

// libtiff's own decode, strip by strip, rows top-down; empty when it fails on any strip. Not mapped,
// as the reader opens files: mapped, libtiff refuses a strip whose byte count is short of its rows,
// unmapped it reads the rows.
std::vector<uint8_t> libtiffRows(const QString& path, int width, int height)
{
    // Silencing libtiff's handlers keeps the expected failures from printing.
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "rm");
    if (!t)
        return {};
    std::vector<uint8_t> rows(size_t(width) * size_t(height));
    uint32_t rps = 0;
    TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rps);
    // A rows-per-strip beyond the height is capped: 1000 with height 7 gives one strip of 7 rows.
    const int stripRows = int(std::min<uint32_t>(rps, uint32_t(height)));
    for (int s = 0; s * stripRows < height; ++s) {
        // The last strip wants only the rows left: with height 23 and 5 rows a strip, strip 4
        // wants 3 rows times the width.
        const tmsize_t want = tmsize_t(std::min(stripRows, height - s * stripRows)) * width;
        // Any strip decoded short empties the result, which the caller takes as libtiff failing.
        if (TIFFReadEncodedStrip(t, uint32_t(s), rows.data() + size_t(s) * size_t(stripRows) * size_t(width), want)
            != want) {
            rows.clear();
            break;
        }
    }
    TIFFClose(t);
    return rows;
}

} // namespace

TEST(TiffStripLayout, FramesReadWithoutLibtiffGiveLibtiffsPicture)
{
    // Files written by libtiff; those laid out as cameras write them are read without it. Either
    // way the format must be libtiff's and the pixels libtiff's decode, bottom-up and top-down.
    const Case cases[] = {
        {"II, a row a strip", "wl", 40, 9, 1},
        {"MM, a row a strip", "wb", 40, 9, 1},
        {"II, default strips, padded rows", "wl", 1277, 20, 0},
        {"MM, default strips, padded rows", "wb", 1277, 20, 0},
        {"one strip, offset inline", "wl", 33, 7, 7},
        {"MM, rows per strip beyond the height", "wb", 33, 7, 1000},
        {"strips not dividing the height", "wl", 50, 23, 5},
        {"SHORT offsets", "wl", 50, 23, 5, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 8, false, false,
         Patch::ShortOffsets},
        {"MM, two SHORT offsets inline", "wb", 16, 4, 2, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 8, false, false,
         Patch::ShortOffsets},
        {"min-is-white, padded rows", "wl", 1277, 20, 0, PHOTOMETRIC_MINISWHITE},
        {"MM, min-is-white, rows without padding", "wb", 64, 10, 3, PHOTOMETRIC_MINISWHITE},
        {"strips out of file order", "wl", 50, 23, 5, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 8, false, true},
        {"a strip past the end of the file", "wl", 50, 23, 5, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 8, false,
         false, Patch::OffsetPastEnd, false, Outcome::Fails},
        {"a byte count short of its rows", "wl", 50, 23, 5, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 8, false,
         false, Patch::CountShort, false},
        {"LZW", "wb", 50, 23, 5, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW, 8, false, false, Patch::None, false},
        {"16-bit", "wl", 20, 6, 3, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 16, false, false, Patch::None, false,
         Outcome::Unhandled},
        {"tiled", "wl", 32, 32, 0, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 8, true, false, Patch::None, false,
         Outcome::Unhandled},
    };
    TestDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QStringLiteral("frame0001.tif"));
        const QByteArray bytes = writeWithLibtiff(path, c);
        ASSERT_FALSE(bytes.isEmpty());

        tiffstrips::MemorySource source(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size());
        tiffstrips::Layout layout;
        // read reports whether the layout can be taken without libtiff, which each case gives in
        // c.fast.
        EXPECT_EQ(tiffstrips::read(source, layout), c.fast);

        SequenceFrameReader reader, byLibtiff;
        ASSERT_EQ(reader.open(path), AVIERR_OK);
        // The same bytes opened from memory give the reference header and colour table, and both
        // must match byte for byte.
        ASSERT_EQ(byLibtiff.openBytes(SequenceFileKind::Tiff, bytes), AVIERR_OK);
        EXPECT_EQ(std::memcmp(&reader.header(), &byLibtiff.header(), sizeof(BitmapInfoHeader)), 0);
        EXPECT_EQ(reader.colorTable(), byLibtiff.colorTable());

        // Both buffers start as 0xEE, so any byte the reader leaves unwritten counts as wrong.
        std::vector<uint8_t> bottomUp(size_t(reader.imageBytes()), 0xEE), topDown(bottomUp);
        const HRESULT hr = reader.readPixels(bottomUp.data(), int64_t(bottomUp.size()));
        bool order = true;
        // order, passed as true, asks for rows top-down, and must still be true afterwards.
        const HRESULT hrTop = reader.readPixels(topDown.data(), int64_t(topDown.size()), &order);
        // Unhandled formats must fail and be flagged by the reader; no pixels are compared.
        if (c.outcome == Outcome::Unhandled) {
            EXPECT_NE(hr, AVIERR_OK);
            EXPECT_TRUE(reader.unhandledFormat());
            continue;
        }
        const std::vector<uint8_t> expected = libtiffRows(path, c.width, c.height);
        if (c.outcome == Outcome::Fails) {
            EXPECT_TRUE(expected.empty());
            EXPECT_EQ(hr, AVIERR_FILEREAD);
            EXPECT_EQ(hrTop, AVIERR_FILEREAD);
            continue;
        }
        ASSERT_EQ(expected.size(), size_t(c.width) * size_t(c.height));
        ASSERT_EQ(hr, AVIERR_OK);
        ASSERT_EQ(hrTop, AVIERR_OK);
        EXPECT_TRUE(order);
        // Rows in the reader's output are padded to stride bytes, and padding bytes past the width
        // must be zero.
        const int64_t stride = strideBytes(c.width, 8);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int64_t x = 0; x < stride; ++x) {
                const uint8_t stored = x < c.width ? expected[size_t(y) * size_t(c.width) + size_t(x)] : 0;
                // Min-is-white frames come out inverted: a stored 40 is expected as 215.
                const uint8_t want = x >= c.width || c.photometric != PHOTOMETRIC_MINISWHITE ? stored
                                                                                              : uint8_t(255 - stored);
                wrong += topDown[size_t(y * stride + x)] != want;
                // The bottom-up buffer holds row y at row height - 1 - y.
                wrong += bottomUp[size_t((c.height - 1 - y) * stride + x)] != want;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(TiffStripLayout, RowsPerStripIsRefusedWhereLibtiffRefusesIt)
{
    // libtiff counts strips in 32 bits: a rows-per-strip so large that height + rows - 1 passes
    // 2^32 - 1 gives it no strips, and it refuses the file, all but the "one strip" value 2^32 - 1.
    // The reader without libtiff must refuse the same files, or a file that opens from disk fails
    // from memory.
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandler(nullptr);
    TestDir dir;
    int refused = 0;
    for (const int height : {1, 2, 3, 255}) {
        const uint32_t h = uint32_t(height);
        // Per height: rows equal to and just above the height, a large value, the two values where
        // height + rows - 1 is 2^32 - 2 and 2^32 - 1, then 0xFFFFFFFE and 0xFFFFFFFF. With height
        // 3, 0xFFFFFFFE gives 3 + 0xFFFFFFFE - 1 = 2^32 and is refused; with height 1 it gives
        // 2^32 - 2 and opens.
        for (const uint32_t rows : {h, h + 1, 0x7FFFFFFFu, 0xFFFFFFFFu - h, uint32_t(0x100000000ull - h), 0xFFFFFFFEu,
                                    0xFFFFFFFFu}) {
            SCOPED_TRACE(testing::Message() << "height " << height << ", rows per strip " << rows);
            const QString path = dir.file(QStringLiteral("frame0001.tif"));
            // Width 3 with rows per strip equal to the height gives a single strip.
            QByteArray bytes = writeWithLibtiff(path, Case{"one strip", "wl", 3, height, h});
            ASSERT_FALSE(bytes.isEmpty());
            // Rows per strip is rewritten as a single LONG, which fits inline.
            Directory{bytes}.setValues(TIFFTAG_ROWSPERSTRIP, TIFF_LONG, {rows});
            writeAll(path, bytes);

            // Whether libtiff opens the file sets the expected answer for the strip reader and
            // both SequenceFrameReader opens.
            TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "rm");
            const bool byLibtiff = t != nullptr;
            if (t)
                TIFFClose(t);
            refused += !byLibtiff;

            tiffstrips::MemorySource source(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size());
            tiffstrips::Layout layout;
            EXPECT_EQ(tiffstrips::read(source, layout), byLibtiff);
            SequenceFrameReader fromDisk, fromBytes;
            EXPECT_EQ(fromDisk.open(path) == AVIERR_OK, byLibtiff);
            EXPECT_EQ(fromBytes.openBytes(SequenceFileKind::Tiff, bytes) == AVIERR_OK, byLibtiff);
        }
    }
    // At least one value must have been refused, or only acceptance would have been compared.
    EXPECT_GT(refused, 0);
}
