/*
 * Tests for reading single frames of an image sequence (BMP, TIFF or JPEG chosen by extension)
 * into a bottom-up device-independent bitmap: a 40-byte header, a colour table where one is
 * needed, and rows padded to four bytes. A file is read either through ReadSequenceFrameFormat and
 * ReadSequenceFramePixels by path, or through a SequenceFrameReader opened on a path or on bytes,
 * which gives the header, the table and then the pixels. Damaged or unsupported input must come
 * back as a specific AVIERR code rather than a wrong picture. Further tests cover the camera
 * header found behind its marker, and the padded sequence stream's frame getter: where it places
 * the pixels in memory, and that each frame matches what libtiff decodes from the same file.
 */
#include "video/SequenceFrameReader.h"

#include "StreamFixtures.h"
#include "common/TestFiles.h"
#include "video/JpegIO.h"
#include "video/PaddedImageSequenceStream.h"
#include "platform/avi/AviFile.h"
#include "platform/io/BinaryFile.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <tiffio.h>
#include <string>
#include <vector>

using namespace avi;
using namespace dibformat;
using fixtures::TiffSpec;

namespace {

// A 3 x 2 8-bit BMP with a grey table; stored rows (bottom first) 01 02 03 and 04 05 06.
QByteArray smallBmp()
{
    // Rows of 3 bytes are padded to 4, so the pixels are 1 2 3 pad, 4 5 6 pad. On disk this gives
    // 14 + 40 + 1024 bytes before the pixels.
    CDib dib(3, 2, 8);
    dib.SetGrayColorTable(CDib::kGrayLinear);
    const uint8_t px[] = {1, 2, 3, 0, 4, 5, 6, 0};
    // The copy is made only if the pixel section was created.
    if (dib.CreateSection())
        std::copy_n(px, sizeof px, dib.Bits());
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // BinaryFile writes into the in-memory buffer, so the helper returns the whole file as bytes
    // without touching disk.
    BinaryFile f;
    f.attach(&buf);
    dib.Write(f);
    return bytes;
}

// Writes v little-endian at a byte offset. The BMP tests use it to overwrite single header fields:
// offset 10 is the pixel offset, 14 the header size, 18 and 22 width and height, 30 compression,
// 34 image size and 46 colours used.
void putLe32(QByteArray& b, int at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (8 * i));
}

void putLe16(QByteArray& b, int at, uint16_t v)
{
    b[at] = char(v);
    b[at + 1] = char(v >> 8);
}

// What one read of a frame gives. Fields after open stay at their defaults when opening fails.
struct Frame {
    HRESULT open = AVIERR_OK;
    HRESULT pixels = AVIERR_OK;
    BitmapInfoHeader header;
    std::vector<uint32_t> table;
    std::vector<uint8_t> data;
    bool unhandled = false;
};

Frame readBytes(SequenceFileKind kind, const QByteArray& bytes)
{
    Frame f;
    SequenceFrameReader reader;
    f.open = reader.openBytes(kind, bytes);
    if (f.open != AVIERR_OK)
        return f;
    f.header = reader.header();
    f.table = reader.colorTable();
    // The buffer is filled with 0xEE first, so any byte readPixels leaves unwritten stands out in
    // the comparisons.
    f.data.assign(size_t(reader.imageBytes()), 0xEE);
    f.pixels = reader.readPixels(f.data.data(), int64_t(f.data.size()));
    f.unhandled = reader.unhandledFormat();
    return f;
}

// A TIFF file being written by libtiff: w x h, 8 bits of one sample, in strips of stripRows rows.
TIFF* newEightBitTiff(const QString& path, int w, int h, uint16_t photometric, int stripRows)
{
    // Returns null if libtiff cannot create the file. The caller sets any compression, writes
    // every strip and must call TIFFClose to flush the file.
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!t)
        return nullptr;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, stripRows);
    return t;
}

} // namespace

TEST(SequenceFrameReader, FileKindByExtension)
{
    const std::pair<const char*, SequenceFileKind> cases[] = {
        {"/a/run0001.TIF", SequenceFileKind::Tiff}, {"x.tiff", SequenceFileKind::Tiff},
        {"x.JPEG", SequenceFileKind::Jpeg},         {"x.jpg", SequenceFileKind::Jpeg},
        {"x.bmp", SequenceFileKind::Bmp},           {"x.png", SequenceFileKind::Bmp},
        {"noextension", SequenceFileKind::Bmp},     {"/f.tif/frame1", SequenceFileKind::Bmp},
    };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(SequenceFileKindOf(QString::fromLatin1(path)), kind) << path;
}

TEST(SequenceFrameReader, BmpFramesFromFileAndFormatContract)
{
    TestDir dir;
    writeAll(dir.file("f1.bmp"), smallBmp());
    uint8_t fileHeader[14] = {};
    int32_t size = 0;
    // Only the file header and the size are asked for. The format is the 40-byte header plus 256
    // table entries of 4 bytes: 1064.
    ASSERT_EQ(ReadSequenceFrameFormat(dir.file("f1.bmp"), fileHeader, nullptr, &size, nullptr), AVIERR_OK);
    EXPECT_EQ(size, 1064);
    EXPECT_EQ(getLe16(fileHeader), kBmpType);
    // The pixels start after the 14-byte file header and the 1064-byte format: 1078.
    EXPECT_EQ(getLe32(fileHeader + 10), 1078u);
    std::vector<uint8_t> format(1064);
    size = 1000;
    // A buffer smaller than the format size is refused, not partly filled.
    EXPECT_EQ(ReadSequenceFrameFormat(dir.file("f1.bmp"), nullptr, format.data(), &size, nullptr), AVIERR_BUFFERTOOSMALL);
    size = 1064;
    ASSERT_EQ(ReadSequenceFrameFormat(dir.file("f1.bmp"), nullptr, format.data(), &size, nullptr), AVIERR_OK);
    const BitmapInfoHeader h = BitmapInfoHeader::load(format.data());
    EXPECT_EQ(h.biWidth, 3);
    EXPECT_EQ(h.biHeight, 2);
    EXPECT_EQ(h.biSizeImage, 8u);
    // Entry 9 of the linear grey table holds 9 in each colour byte. It starts 40 + 36 bytes into
    // the format.
    EXPECT_EQ(getLe32(format.data() + 40 + 4 * 9), 0x090909u);

    std::vector<uint8_t> px(8, 0xEE);
    // 7 bytes cannot hold two padded rows of 4, so the read is refused.
    EXPECT_EQ(ReadSequenceFramePixels(dir.file("f1.bmp"), format.data(), px.data(), 7), AVIERR_BUFFERTOOSMALL);
    ASSERT_EQ(ReadSequenceFramePixels(dir.file("f1.bmp"), format.data(), px.data(), 8), AVIERR_OK);
    EXPECT_EQ(px, (std::vector<uint8_t>{1, 2, 3, 0, 4, 5, 6, 0}));

    // A file replaced by another geometry since its format was read.
    CDib other(5, 2, 8);
    // The format in hand still says width 3. The pixel read compares it with the file's new width
    // of 5 and refuses with a format error instead of reading the wrong layout.
    other.CreateSection();
    BinaryFile f;
    ASSERT_TRUE(f.open(dir.file("f1.bmp"), BinaryFile::WriteNew) && other.Write(f));
    f.close();
    EXPECT_EQ(ReadSequenceFramePixels(dir.file("f1.bmp"), format.data(), px.data(), 8), AVIERR_BADFORMAT);
    // A file that does not exist is an open error. The null buffers are never reached.
    EXPECT_EQ(ReadSequenceFrameFormat(dir.file("none.bmp"), nullptr, nullptr, &size, nullptr), AVIERR_FILEOPEN);
}

TEST(SequenceFrameReader, DamagedBmpHeadersAreRefused)
{
    const QByteArray good = smallBmp();
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> damage;
        HRESULT open, pixels;
    } cases[] = {
        {"signature", [](QByteArray& b) { b[0] = 'X'; }, AVIERR_FILEREAD, 0},
        {"ten bytes", [](QByteArray& b) { b.truncate(10); }, AVIERR_FILEREAD, 0},
        {"pixel offset inside the header", [](QByteArray& b) { putLe32(b, 10, 20); }, AVIERR_BADFORMAT, 0},
        {"pixel offset beyond the file", [](QByteArray& b) { putLe32(b, 10, 5000); }, AVIERR_FILEREAD, 0},
        {"table beyond the pixel offset", [](QByteArray& b) { putLe32(b, 10, 54 + 16 * 4); }, AVIERR_BADFORMAT, 0},
        {"core header", [](QByteArray& b) { putLe32(b, 14, 12); }, AVIERR_BADFORMAT, 0},
        {"colours used 300", [](QByteArray& b) { putLe32(b, 46, 300); }, AVIERR_BADFORMAT, 0},
        {"width 0", [](QByteArray& b) { putLe32(b, 18, 0); }, AVIERR_BADFORMAT, 0},
        {"height 0", [](QByteArray& b) { putLe32(b, 22, 0); }, AVIERR_BADFORMAT, 0},
        {"planes 2", [](QByteArray& b) { putLe16(b, 26, 2); }, AVIERR_BADFORMAT, 0},
        {"bit count 7", [](QByteArray& b) { putLe16(b, 28, 7); }, AVIERR_BADFORMAT, 0},
        {"run-length coded", [](QByteArray& b) { putLe32(b, 30, 1); }, AVIERR_BADFORMAT, 0},
        {"absurd size", [](QByteArray& b) { putLe32(b, 18, 0x7FFFFFFF); putLe32(b, 22, 0x7FFFFFFF); }, AVIERR_BADFORMAT, 0},
        {"pixels cut short", [](QByteArray& b) { b.chop(3); }, AVIERR_OK, AVIERR_FILEREAD},
        {"claimed image size ignored", [](QByteArray& b) { putLe32(b, 34, 0x40000000); }, AVIERR_OK, AVIERR_OK},
    };
    // Each case damages a fresh copy of the good file. The pixel result and the 8-byte image size
    // are checked only for cases expected to open: 8 is two rows of 4 bytes, worked out from the
    // geometry even when the header claims 0x40000000.
    for (const Case& c : cases) {
        QByteArray bytes = good;
        c.damage(bytes);
        const Frame f = readBytes(SequenceFileKind::Bmp, bytes);
        EXPECT_EQ(f.open, c.open) << c.what;
        if (c.open == AVIERR_OK) {
            EXPECT_EQ(f.pixels, c.pixels) << c.what;
            EXPECT_EQ(f.header.biSizeImage, 8u) << c.what;
        }
    }
}

TEST(SequenceFrameReader, TopDownAndLargeHeaderBmps)
{
    // Top-down rows come out bottom-up with a positive height.
    QByteArray bytes = smallBmp();
    // A negative height marks rows stored top-down. The reader flips them, so the first stored row
    // (1 2 3) comes out last.
    putLe32(bytes, 22, uint32_t(-2));
    Frame f = readBytes(SequenceFileKind::Bmp, bytes);
    ASSERT_EQ(f.pixels, AVIERR_OK);
    EXPECT_EQ(f.header.biHeight, 2);
    EXPECT_EQ(f.data, (std::vector<uint8_t>{4, 5, 6, 0, 1, 2, 3, 0}));

    // A 124-byte header: the colour table follows the whole header, and the format is a plain
    // 40-byte header with it.
    QByteArray v5 = smallBmp().left(54);
    // Header size 124 and two colours used. After the 54 bytes taken, 84 zero bytes make up the
    // longer header, then the two table entries follow.
    putLe32(v5, 14, 124);
    putLe32(v5, 46, 2);
    v5.append(QByteArray(124 - 40, '\0'));
    v5.append(QByteArray::fromHex("0000ff00 00ff0000"));
    // The pixel offset is set to 14 + 124 + 8 = 146, the point where the 8 pixel bytes are
    // appended next.
    putLe32(v5, 10, uint32_t(v5.size()));
    v5.append(QByteArray::fromHex("00010000 01000100"));
    f = readBytes(SequenceFileKind::Bmp, v5);
    ASSERT_EQ(f.pixels, AVIERR_OK);
    EXPECT_EQ(f.header.biSize, 40u);
    // The table bytes are read little-endian, so 00 00 ff 00 is 0x00FF0000.
    EXPECT_EQ(f.table, (std::vector<uint32_t>{0x00FF0000u, 0x0000FF00u}));
    EXPECT_EQ(f.data, (std::vector<uint8_t>{0, 1, 0, 0, 1, 0, 1, 0}));
}

TEST(SequenceFrameReader, TiffGreyPaletteAndColourFrames)
{
    // 8-bit grey, rows top-down in the file: the frame is bottom-up with rows padded to 8 bytes.
    TiffSpec grey = fixtures::tiffSpec(5, 2, 8, 1, 1, QByteArray::fromHex("0102030405 0a0b0c0d0e"));
    // The fifth argument is the TIFF photometric value: 1 min-is-black, 0 min-is-white, 3 palette,
    // 2 RGB. Rows of 5 are padded to 8, giving 16 bytes, and the file's bottom row (10 to 14)
    // comes first.
    Frame f = readBytes(SequenceFileKind::Tiff, fixtures::makeTiff(grey));
    ASSERT_EQ(f.open, AVIERR_OK);
    ASSERT_EQ(f.pixels, AVIERR_OK);
    EXPECT_EQ(f.header.biHeight, 2);
    EXPECT_EQ(f.header.biBitCount, 8);
    EXPECT_EQ(f.header.biSizeImage, 16u);
    ASSERT_EQ(f.table.size(), 256u);
    // 77 is 0x4D, so the grey entry holds it in each of its three colour bytes.
    EXPECT_EQ(f.table[77], 0x4D4D4Du);
    EXPECT_EQ(f.data, (std::vector<uint8_t>{10, 11, 12, 13, 14, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0}));

    // Min-is-white is turned into the grey table's sense.
    grey.photometric = 0;
    f = readBytes(SequenceFileKind::Tiff, fixtures::makeTiff(grey));
    ASSERT_EQ(f.pixels, AVIERR_OK);
    // data[0] is the first pixel of the bottom row (10). data[12] is the fifth pixel of the top
    // row (5). Both are inverted.
    EXPECT_EQ(f.data[0], 255 - 10);
    EXPECT_EQ(f.data[12], 255 - 5);

    // Palette: 16-bit intensities give their high byte; a map of 8-bit values is taken as it is.
    TiffSpec palette = fixtures::tiffSpec(2, 1, 8, 1, 3, QByteArray::fromHex("0001"));
    // The colour map holds 256 red values, then 256 green, then 256 blue, so index 256 + 1 is
    // entry 1's green.
    palette.colormap.assign(3 * 256, 0);
    palette.colormap[1] = 0xFF00;        // red of entry 1
    palette.colormap[256 + 1] = 0x8000;  // green
    f = readBytes(SequenceFileKind::Tiff, fixtures::makeTiff(palette));
    ASSERT_EQ(f.pixels, AVIERR_OK);
    ASSERT_EQ(f.table.size(), 256u);
    // High bytes 0xFF and 0x80 make red 0xFF and green 0x80 in the packed entry.
    EXPECT_EQ(f.table[1], 0xFF8000u);
    EXPECT_EQ(f.data[1], 1);
    // Every value fits in 8 bits now, so the map is taken as 8-bit and gives the same entry.
    palette.colormap[1] = 0x00FF;
    palette.colormap[256 + 1] = 0x0080;
    f = readBytes(SequenceFileKind::Tiff, fixtures::makeTiff(palette));
    EXPECT_EQ(f.table[1], 0xFF8000u);

    // 24-bit RGB: bottom-up, blue first in each pixel.
    TiffSpec rgb = fixtures::tiffSpec(2, 2, 8, 3, 2, QByteArray::fromHex("0a141e 28323c 46505a 646e78"));
    // Rows of 6 bytes are padded to 8. The bottom row (46 50 5a, 64 6e 78) comes first, with each
    // pixel's bytes reversed.
    f = readBytes(SequenceFileKind::Tiff, fixtures::makeTiff(rgb));
    ASSERT_EQ(f.pixels, AVIERR_OK);
    EXPECT_EQ(f.header.biBitCount, 24);
    EXPECT_TRUE(f.table.empty());
    EXPECT_EQ(f.data, (std::vector<uint8_t>{0x5a, 0x50, 0x46, 0x78, 0x6e, 0x64, 0, 0,
                                            0x1e, 0x14, 0x0a, 0x3c, 0x32, 0x28, 0, 0}));
}

TEST(SequenceFrameReader, TiffDepthsWeCannotShowAreRefusedWithoutAMessage)
{
    // A 16-bit frame opens and reports its depth, but its pixels are refused, and unhandledFormat
    // lets the caller explain why.
    TiffSpec deep = fixtures::tiffSpec(2, 2, 16, 1, 1, QByteArray(8, '\x10'));
    Frame f = readBytes(SequenceFileKind::Tiff, fixtures::makeTiff(deep));
    ASSERT_EQ(f.open, AVIERR_OK);
    EXPECT_EQ(f.header.biBitCount, 16);
    EXPECT_TRUE(f.table.empty());
    EXPECT_EQ(f.pixels, AVIERR_FILEREAD);
    EXPECT_TRUE(f.unhandled);

    TiffSpec tiled = fixtures::tiffSpec(16, 16, 8, 1, 1, QByteArray(256, '\x20'));
    tiled.tiled = true;
    f = readBytes(SequenceFileKind::Tiff, fixtures::makeTiff(tiled));
    ASSERT_EQ(f.open, AVIERR_OK);
    EXPECT_EQ(f.pixels, AVIERR_FILEREAD);
    EXPECT_TRUE(f.unhandled) << "tiled 8-bit: the user is told why";

    // Not a TIFF, or one whose strip is missing.
    EXPECT_EQ(readBytes(SequenceFileKind::Tiff, QByteArray("II*\0garbage", 11)).open, AVIERR_FILEOPEN);
    // A valid TIFF signature followed by garbage fails at open. A file cut by 40 bytes may fail at
    // open or at the pixel read; either is accepted.
    TiffSpec cut = fixtures::tiffSpec(8, 8, 8, 1, 1, QByteArray(64, '\x01'));
    f = readBytes(SequenceFileKind::Tiff, fixtures::makeTiff(cut).chopped(40));
    EXPECT_TRUE(f.open != AVIERR_OK || f.pixels == AVIERR_FILEREAD);
}

TEST(SequenceFrameReader, CameraHeaderBehindItsMarker)
{
    QByteArray block(1024, '\0');
    for (int i = 0; i < 1024; ++i)
        block[i] = char(i & 0x7F);
    // Every block byte i holds i & 0x7F. 'E' at byte 20 picks the layout, and in it header byte k
    // comes from block byte k + 20: header[9] is 29, and header[135] is 155 & 0x7F.
    block[20] = 'E';
    const QByteArray bcd = QByteArray::fromHex("123123595999");
    // Each of these bytes holds two decimal digits, one per half. The header gets their values,
    // 0x12 becoming 12, as the check below shows.
    block.replace(55, 6, bcd);  // header bytes 35..40 come from block bytes 55..60
    TiffSpec spec = fixtures::tiffSpec(2, 2, 8, 1, 1, QByteArray(4, '\x01'));
    spec.cameraBlock = block;
    TestDir dir;
    writeAll(dir.file("cam0001.tif"), fixtures::makeTiff(spec));
    uint8_t header[kCameraHeaderBytes];
    int32_t size = 0;
    ASSERT_EQ(ReadSequenceFrameFormat(dir.file("cam0001.tif"), nullptr, nullptr, &size, header), AVIERR_OK);
    EXPECT_EQ(header[0], 'E');
    EXPECT_EQ(header[9], 29);
    EXPECT_EQ(header[10], 30);
    EXPECT_EQ(std::vector<uint8_t>(header + 35, header + 41), (std::vector<uint8_t>{12, 31, 23, 59, 59, 99}));
    EXPECT_EQ(header[135], 155 & 0x7F);

    // The 'M' layout: eight bytes, two zeros, the rest from two bytes earlier.
    block[20] = 'M';
    QByteArray bytes = QByteArray(128, '\0') + QByteArray::fromHex("00001785") + block;
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    ASSERT_TRUE(ReadCameraHeader(buf, header));
    EXPECT_EQ(header[0], 'M');
    EXPECT_EQ(header[7], 27);
    EXPECT_EQ(header[8], 0);
    EXPECT_EQ(header[9], 0);
    EXPECT_EQ(header[10], 28);

    // The search gives up after 65 words, and a block cut short is no header.
    QByteArray late = QByteArray(128 + 64 * 4, '\0') + QByteArray::fromHex("00001785") + block;
    // The marker is 64 words past byte 128 and is still found. Four more bytes in front put it one
    // word beyond the search, and the header is then cleared.
    QBuffer lateBuf(&late);
    lateBuf.open(QIODevice::ReadOnly);
    EXPECT_TRUE(ReadCameraHeader(lateBuf, header));
    late.prepend(QByteArray(4, '\0'));
    QBuffer tooLate(&late);
    tooLate.open(QIODevice::ReadOnly);
    EXPECT_FALSE(ReadCameraHeader(tooLate, header));
    EXPECT_EQ(header[0], 0);
    // 1000 of the 1024 block bytes: the marker is found, but the header is refused.
    QByteArray shortBlock = bytes.left(128 + 4 + 1000);
    QBuffer shortBuf(&shortBlock);
    shortBuf.open(QIODevice::ReadOnly);
    EXPECT_FALSE(ReadCameraHeader(shortBuf, header));

    // Other files have none.
    writeAll(dir.file("plain.bmp"), smallBmp());
    // 'M' is set first so the check shows the read clears the header for a BMP.
    header[0] = 'M';
    ASSERT_EQ(ReadSequenceFrameFormat(dir.file("plain.bmp"), nullptr, nullptr, &size, header), AVIERR_OK);
    EXPECT_EQ(header[0], 0);
}

TEST(SequenceFrameReader, JpegFramesGetAGreyTableAndFailuresAreFormatErrors)
{
    TestDir dir;
    // Rows of 7 pixels are stored padded to 8, so the buffer holds 4 rows of 8.
    std::vector<uint8_t> px(8 * 4, 100);
    BitmapInfoHeader h;
    h.biWidth = 7;
    h.biHeight = 4;
    h.biBitCount = 8;
    ASSERT_TRUE(WriteJpegImage(dir.file("j1.jpg"), h, px.data(), 90));
    int32_t size = 0;
    ASSERT_EQ(ReadSequenceFrameFormat(dir.file("j1.jpg"), nullptr, nullptr, &size, nullptr), AVIERR_OK);
    // A grey JPEG is given a 256-entry grey table, so its format is 1064 bytes like the BMP's.
    EXPECT_EQ(size, 1064);
    SequenceFrameReader reader;
    ASSERT_EQ(reader.open(dir.file("j1.jpg")), AVIERR_OK);
    EXPECT_EQ(reader.imageBytes(), 32);
    std::vector<uint8_t> back(32);
    ASSERT_EQ(reader.readPixels(back.data(), 32), AVIERR_OK);
    // JPEG at quality 90 is lossy, so a flat 100 is allowed to come back within 3.
    EXPECT_NEAR(back[0], 100, 3);

    writeAll(dir.file("bad.jpg"), "not a jpeg");
    // Bytes that do not decode as JPEG are a format error, not a read error.
    EXPECT_EQ(ReadSequenceFrameFormat(dir.file("bad.jpg"), nullptr, nullptr, &size, nullptr), AVIERR_BADFORMAT);
}

TEST(SequenceFrameReader, TiffFilesReadStraightFromDiskGiveWhatLibtiffDecodes)
{
    // Uncompressed strips of a file are read straight into the frame, strips that follow each other
    // in one go; the frame must be what libtiff decodes from the same bytes in memory, whatever the
    // strips' order in the file, and a strip cut short must fail, not show stale rows.
    struct Case {
        const char* name;
        uint16_t compression;
        uint16_t photometric;
        bool reversedStrips;
    };
    const Case cases[] = {{"in order", COMPRESSION_NONE, PHOTOMETRIC_MINISBLACK, false},
                          {"strips stored last first", COMPRESSION_NONE, PHOTOMETRIC_MINISBLACK, true},
                          {"min-is-white", COMPRESSION_NONE, PHOTOMETRIC_MINISWHITE, false},
                          {"packbits", COMPRESSION_PACKBITS, PHOTOMETRIC_MINISBLACK, false}};
    // A small file is read whole with its header; in a larger one the directory lies further on.
    const struct {
        // 7 x 10 makes 4 strips of 3 rows, the last one short. 700 x 61 makes 21.
        int w, h;
    } sizes[] = {{7, 10}, {700, 61}};
    const int rowsPerStrip = 3;
    TestDir dir;
    for (const auto [w, h] : sizes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + std::string(" ") + std::to_string(w));
            const QString path = dir.file(QStringLiteral("frame.tif"));
            TIFF* t = newEightBitTiff(path, w, h, c.photometric, rowsPerStrip);
            ASSERT_TRUE(t);
            TIFFSetField(t, TIFFTAG_COMPRESSION, c.compression);
            const int strips = (h + rowsPerStrip - 1) / rowsPerStrip;
            for (int i = 0; i < strips; ++i) {
                // With reversedStrips the last strip is written first, so strips lie in the file
                // in reverse while their indices stay the same.
                const int s = c.reversedStrips ? strips - 1 - i : i;
                std::vector<uint8_t> rows;
                for (int y = s * rowsPerStrip; y < std::min(h, (s + 1) * rowsPerStrip); ++y)
                    for (int x = 0; x < w; ++x)
                        rows.push_back(uint8_t(31 * x + 17 * y + 1));
                ASSERT_GE(TIFFWriteEncodedStrip(t, uint32_t(s), rows.data(), tmsize_t(rows.size())), 0);
            }
            TIFFClose(t);

            const QByteArray bytes = readAll(path);
            // Decoding the same bytes from memory gives the reference for the read from disk.
            const Frame decoded = readBytes(SequenceFileKind::Tiff, bytes);
            ASSERT_EQ(decoded.pixels, AVIERR_OK);
            const uint8_t top = c.photometric == PHOTOMETRIC_MINISWHITE ? uint8_t(255 - 1) : uint8_t(1);
            // The value 31x + 17y + 1 makes the top-left pixel 1, or 254 for min-is-white. It lies
            // at row h - 1 of the bottom-up frame: byte 72 for width 7.
            EXPECT_EQ(decoded.data[size_t(strideBytes(w, 8) * (h - 1))], top);  // the top row is stored last

            SequenceFrameReader reader;
            ASSERT_EQ(reader.open(path), AVIERR_OK);
            std::vector<uint8_t> data(size_t(reader.imageBytes()), 0xEE);
            ASSERT_EQ(reader.readPixels(data.data(), int64_t(data.size())), AVIERR_OK);
            EXPECT_EQ(data, decoded.data);
        }
    }

    // The header first, the strip last (as fixtures make them), cut short: the strip is incomplete.
    const int w = 7, h = 10;
    // Dropping 2 * w bytes removes the last two rows of the only strip, which the fixture places
    // after the header.
    const QString path = dir.file(QStringLiteral("cut.tif"));
    const QByteArray whole = fixtures::makeTiff(fixtures::tiffSpec(w, h, 8, 1, 1, QByteArray(w * h, '\x40')));
    writeAll(path, whole.left(whole.size() - 2 * w));
    SequenceFrameReader reader;
    ASSERT_EQ(reader.open(path), AVIERR_OK);
    std::vector<uint8_t> data(size_t(reader.imageBytes()), 0xEE);
    EXPECT_EQ(reader.readPixels(data.data(), int64_t(data.size())), AVIERR_FILEREAD);
}

// A big frame lands in the frame getter's block where its bytes start in their file, within a
// cache line: the kernel's copy then runs line to line. The picture is what libtiff reads from the
// same TIFF files, and what the BMP files hold.
TEST(SequenceFrameReader, BigFramesLandAtTheirFilesPlaceInACacheLine)
{
    constexpr int w = 1024, h = 1024;
    // The x >> 6 term varies the values every 64 bytes across a row, so a row read from the wrong
    // offset does not repeat the right values.
    auto value = [](int n, int x, int y) { return uint8_t(x * 3 + y * 5 + n * 11 + (x >> 6)); };
    TestDir dir;
    std::vector<uint8_t> row(w);
    for (int n = 0; n < 2; ++n) {
        // One strip of all 1024 rows. The file is t0 or t1, each with its own values.
        TIFF* t = newEightBitTiff(dir.file(QStringLiteral("t%1.tif").arg(n)), w, h, PHOTOMETRIC_MINISBLACK, h);
        ASSERT_TRUE(t);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                row[size_t(x)] = value(n, x, y);
            ASSERT_EQ(TIFFWriteScanline(t, row.data(), uint32_t(y), 0), 1);
        }
        TIFFClose(t);

        CDib dib(w, h, 8);
        dib.SetGrayColorTable(CDib::kGrayLinear);
        ASSERT_TRUE(dib.CreateSection());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                dib.Row(h - 1 - y)[x] = value(n, x, y);
        BinaryFile f;
        ASSERT_TRUE(f.open(dir.file(QStringLiteral("b%1.bmp").arg(n)), BinaryFile::WriteNew) && dib.Write(f));
    }
    TIFF* first = TIFFOpen(QFile::encodeName(dir.file(QStringLiteral("t0.tif"))).constData(), "r");
    ASSERT_TRUE(first);
    // Where libtiff put the strip, modulo 64. The frame's pixels must land at the same offset
    // within a 64-byte line.
    const int tiffPhase = int(TIFFGetStrileOffset(first, 0) % 64);
    TIFFClose(first);
    ASSERT_NE(tiffPhase, 0);  // libtiff puts the strip after the 8-byte header

    const struct {
        const char* name;
        int phase;
    } cases[] = {{"t0.tif", tiffPhase}, {"b0.bmp", (14 + 40 + 4 * 256) % 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The stream is opened on the first file; frame 1 is the second file (t1 or b1), checked
        // against value(1, ...).
        IAVIStream* s = CreatePaddedImageSequenceStream(dir.file(QString::fromLatin1(c.name)), false, false);
        ASSERT_TRUE(s);
        PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
        ASSERT_TRUE(g);
        const auto* dibBytes = static_cast<const uint8_t*>(AVIStreamGetFrame(g, 1));
        ASSERT_TRUE(dibBytes);
        const BitmapInfoHeader bh = BitmapInfoHeader::load(dibBytes);
        // The pixels follow the 40-byte header and the table entries the header counts.
        const uint8_t* bits = dibBytes + kInfoHeaderBytes + 4 * bh.biClrUsed;
        EXPECT_EQ(int(reinterpret_cast<uintptr_t>(bits) % 64), c.phase);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                wrong += bits[size_t(bh.biHeight < 0 ? y : h - 1 - y) * w + size_t(x)] != value(1, x, y);
        EXPECT_EQ(wrong, 0);
        AVIStreamGetFrameClose(g);
        s->Release();
    }
}

// The frame getter reads a TIFF laid out as the file before it (header, pixels as one block,
// directory) in one call, its pixels straight into the frame. Whatever each file turns out to be,
// a frame is that file's own picture as libtiff reads it: files alike, a min-is-white one, strips
// in another order, a longer directory, a palette image, a cut file between good ones; in order,
// backwards and jumping.
TEST(SequenceFrameReader, FramesReadAsTheFileBeforeWasLaidOutAreTheirOwnFiles)
{
    constexpr int w = 64, h = 32;
    enum Kind { Alike, MinIsWhite, ReversedStrips, LongDirectory, Palette, Cut };
    // Twelve files, and each kind differs from the file before it in one way. Ordinary files in
    // between let each odd one follow, and be followed by, a file laid out like the one before.
    const Kind kinds[] = {Alike, Alike, MinIsWhite, ReversedStrips, Alike, LongDirectory, Alike,
                          Palette, Alike, Alike, Cut, Alike};
    const int count = int(std::size(kinds));
    auto value = [](int n, int x, int y) { return uint8_t(x * 7 + y * 3 + n * 29); };
    TestDir dir;
    auto name = [&](int n) { return dir.file(QStringLiteral("f%1.tif").arg(n, 4, 10, QLatin1Char('0'))); };
    for (int n = 0; n < count; ++n) {
        const Kind kind = kinds[n];
        const QString path = name(n);
        const uint16_t photometric = kind == MinIsWhite ? PHOTOMETRIC_MINISWHITE
                                     : kind == Palette  ? PHOTOMETRIC_PALETTE
                                                        : PHOTOMETRIC_MINISBLACK;
        // Strips of 5 rows give 7 strips for 32 rows, written last first below.
        const int stripRows = kind == ReversedStrips ? 5 : h;
        TIFF* t = newEightBitTiff(path, w, h, photometric, stripRows);
        ASSERT_TRUE(t);
        std::vector<uint16_t> map(256);
        if (kind == Palette) {
            for (int i = 0; i < 256; ++i)
                map[size_t(i)] = uint16_t((255 - i) * 257);
            TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
        }
        if (kind == LongDirectory)
            TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, std::string(3000, 'd').c_str());
        const int strips = (h + stripRows - 1) / stripRows;
        for (int i = 0; i < strips; ++i) {
            const int s = kind == ReversedStrips ? strips - 1 - i : i;
            std::vector<uint8_t> rows;
            for (int y = s * stripRows; y < std::min(h, (s + 1) * stripRows); ++y)
                for (int x = 0; x < w; ++x)
                    rows.push_back(value(n, x, y));
            ASSERT_GE(TIFFWriteEncodedStrip(t, uint32_t(s), rows.data(), tmsize_t(rows.size())), 0);
        }
        TIFFClose(t);
        if (kind == Cut) {
            const QByteArray whole = readAll(path);
            // Only the first half of the file remains. Its frame must fail rather than repeat an
            // earlier picture.
            writeAll(path, whole.left(whole.size() / 2));
        }
    }
    // What libtiff reads from each good file, top row first: the stored values, turned for
    // min-is-white; a palette image's indices (its table goes with the frame's format).
    std::vector<std::vector<uint8_t>> expected(static_cast<size_t>(count));
    // Cut files have no reference; the getter must return null for them.
    for (int n = 0; n < count; ++n) {
        if (kinds[n] == Cut)
            continue;
        TIFF* t = TIFFOpen(QFile::encodeName(name(n)).constData(), "r");
        ASSERT_TRUE(t);
        std::vector<uint8_t> row(w);
        for (int y = 0; y < h; ++y) {
            ASSERT_EQ(TIFFReadScanline(t, row.data(), uint32_t(y), 0), 1);
            for (uint8_t v : row)
                expected[size_t(n)].push_back(kinds[n] == MinIsWhite ? uint8_t(255 - v) : v);
        }
        TIFFClose(t);
    }

    IAVIStream* s = CreatePaddedImageSequenceStream(name(0), false, false);
    ASSERT_TRUE(s);
    PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
    ASSERT_TRUE(g);
    std::vector<int> order;
    for (int n = 0; n < count; ++n)
        order.push_back(n);
    for (int n = count - 1; n >= 0; --n)
        order.push_back(n);
    // Jumps between files, so each frame also follows a file other than its neighbour.
    for (int n : {4, 7, 8, 2, 9, 10, 11, 3, 6, 0, 5, 1})
        order.push_back(n);
    for (int n : order) {
        SCOPED_TRACE(n);
        const auto* dibBytes = static_cast<const uint8_t*>(AVIStreamGetFrame(g, n));
        if (kinds[n] == Cut) {
            EXPECT_FALSE(dibBytes);
            continue;
        }
        ASSERT_TRUE(dibBytes);
        const BitmapInfoHeader bh = BitmapInfoHeader::load(dibBytes);
        ASSERT_EQ(bh.biWidth, w);
        ASSERT_EQ(std::abs(bh.biHeight), h);
        const uint8_t* bits = dibBytes + kInfoHeaderBytes + 4 * bh.biClrUsed;
        // The table the frame shows through: the palette's own, or grey.
        const uint8_t* table = dibBytes + kInfoHeaderBytes;
        // Entry 10 of the table: 255 - 10 for the palette file, 10 in the grey table of the
        // others.
        EXPECT_EQ(table[4 * 10], kinds[n] == Palette ? 255 - 10 : 10);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                wrong += bits[size_t(bh.biHeight < 0 ? y : h - 1 - y) * w + size_t(x)] != expected[size_t(n)][size_t(y * w + x)];
        EXPECT_EQ(wrong, 0);
    }
    AVIStreamGetFrameClose(g);
    s->Release();
}
