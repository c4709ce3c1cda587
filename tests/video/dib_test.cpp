/*
 * Tests CDib, a bitmap held as a header, colour table and padded pixel rows, across BMP reading
 * and writing, packed-block attach and write, grey tables, pixel extraction, drawing, QImage
 * views, archive storage and AVI frame reading. The helpers run Read and Write through a
 * BinaryFile attached to an in-memory QBuffer, so each test works on byte arrays and damages or
 * varies a file by patching little-endian header fields with put32 and put16. small8 builds the
 * shared 3 x 2 8-bit image, and small8Bmp gives its 1086-byte file, which most variant and
 * malformed cases start from.
 */
#include "video/Dib.h"

#include "platform/AviTestSupport.h"
#include "platform/avi/AviFile.h"
#include "platform/io/BinaryFile.h"
#include "common/TestFiles.h"

#include <QBuffer>
#include <QPainter>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <vector>

namespace {

// The Write result goes to ok only when a pointer is given, so callers that want just the bytes
// can ignore it; the bytes are returned whether or not Write succeeded.
QByteArray writeBmp(const CDib& dib, bool* ok = nullptr)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    BinaryFile f;
    f.attach(&buf);
    const bool written = dib.Write(f);
    if (ok)
        *ok = written;
    return bytes;
}

// bytes is taken by value because QBuffer wraps a non-const QByteArray even when it is opened
// read-only.
bool readBmp(CDib& dib, QByteArray bytes)
{
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    BinaryFile f;
    f.attach(&buf);
    return dib.Read(f);
}

// Stores v least significant byte first over four existing bytes; callers only patch header fields
// that already lie inside the array.
void put32(QByteArray& b, int at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(v >> (8 * i));
}

void put16(QByteArray& b, int at, uint16_t v)
{
    b[at] = char(v);
    b[at + 1] = char(v >> 8);
}

// Entry i is the four bytes i, i, i, 0, so 256 entries give the 1024-byte table that the 8-bit
// case expects a linear grey table to produce.
QByteArray greyTableBytes(int entries)
{
    QByteArray t;
    for (int i = 0; i < entries; ++i)
        t += QByteArray(3, char(i)) + QByteArray(1, 0);
    return t;
}

std::vector<uint8_t> bytesOf(const char* hex)
{
    const QByteArray b = hexBytes(hex);
    return std::vector<uint8_t>(b.begin(), b.end());
}

// The picture's pixels from bytes (stored rows, padded), in a section of its own size.
bool setPixels(CDib& dib, const uint8_t* bytes, size_t count)
{
    // A section is created only when the image has no pixels yet, and more bytes than ImageSize
    // are refused rather than copied past the block.
    if ((!dib.HasBits() && !dib.CreateSection()) || count > dib.ImageSize())
        return false;
    std::copy_n(bytes, count, dib.Bits());
    return true;
}

// A 3 x 2 8-bit image with a linear grey table: stored rows (bottom first) 01 02 03 and FD FE FF.
CDib& small8(CDib& dib)
{
    // Each row of 3 one-byte pixels is padded to 4 bytes, so the 8 pixel bytes hold one zero pad
    // byte per row; the written file is 14 + 40 + 1024 + 8 = 1086 bytes.
    dib.Create(3, 2, 8);
    dib.SetGrayColorTable(CDib::kGrayLinear);
    const auto px = bytesOf("010203 00 FDFEFF 00");
    setPixels(dib, px.data(), px.size());
    return dib;
}

QByteArray small8Bmp()
{
    CDib dib;
    return writeBmp(small8(dib));
}

// The vector includes the row's pad bytes, and row 0 is the first stored row, the bottom of the
// picture.
std::vector<uint8_t> rowBytes(const CDib& dib, int y)
{
    const uint8_t* r = dib.Row(y);
    return std::vector<uint8_t>(r, r + dib.BytesPerRow());
}

} // namespace

// One small image per depth, 3 x 2 so row padding shows; written bytes are checked against golden
// bytes, then read back and written again unchanged.
TEST(Dib, WritesGoldenBmpPerDepthAndReadsItBackExactly)
{
    // Each case gives the header bytes with a zero file-size field, the table the image's depth
    // calls for, and the stored rows with padding.
    struct Case {
        int bits;
        const char* headers;  // 14-byte file header + 40-byte information header
        QByteArray table;
        const char* pixels;
    };
    // The 1-bit table has 2 entries and the 4-bit table 16, only the first two of which are set;
    // its length must equal ColorCount times 4, which is 0 for 16, 24 and 32 bits.
    const QByteArray table1 = hexBytes("00000000 FFFFFF00");
    const QByteArray table4 = hexBytes("00000000 10203000") + QByteArray(14 * 4, 0);
    // Pixel offsets are 54 plus the table size: 0x3E = 62 for 1 bit, 0x76 = 118 for 4 bits, 0x436
    // = 1078 for 8 bits, 0x36 = 54 otherwise. Image sizes are two padded rows: 3 bits or 3 nibbles
    // pad to 4 bytes giving 8, 6 bytes at 16 bits pad to 8 giving 16, and 9 or 12 bytes at 24 or
    // 32 bits pad to 12 giving 24.
    const Case cases[] = {
        {1, "424D 00000000 0000 0000 3E000000"
            "28000000 03000000 02000000 0100 0100 00000000 08000000 00000000 00000000 00000000 00000000",
         table1, "A0000000 40000000"},
        {4, "424D 00000000 0000 0000 76000000"
            "28000000 03000000 02000000 0100 0400 00000000 08000000 00000000 00000000 00000000 00000000",
         table4, "12300000 FED00000"},
        {8, "424D 00000000 0000 0000 36040000"
            "28000000 03000000 02000000 0100 0800 00000000 08000000 00000000 00000000 00000000 00000000",
         greyTableBytes(256), "01020300 FDFEFF00"},
        {16, "424D 00000000 0000 0000 36000000"
             "28000000 03000000 02000000 0100 1000 00000000 10000000 00000000 00000000 00000000 00000000",
         {}, "1F00 E003 007C 0000  FF7F 0000 2104 0000"},
        {24, "424D 00000000 0000 0000 36000000"
             "28000000 03000000 02000000 0100 1800 00000000 18000000 00000000 00000000 00000000 00000000",
         {}, "010203 040506 070809 000000  0A0B0C 0D0E0F 101112 000000"},
        {32, "424D 00000000 0000 0000 36000000"
             "28000000 03000000 02000000 0100 2000 00000000 18000000 00000000 00000000 00000000 00000000",
         {}, "01020300 04050600 07080900  0A0B0C00 0D0E0F00 10111200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        CDib dib(3, 2, c.bits);
        ASSERT_FALSE(dib.IsEmpty());
        ASSERT_EQ(dib.ColorCount() * 4, c.table.size());
        for (int i = 0; i < dib.ColorCount(); ++i)
            dib.ColorTable()[i] = qFromLittleEndian<quint32>(c.table.constData() + 4 * i);
        const auto px = bytesOf(c.pixels);
        ASSERT_TRUE(setPixels(dib, px.data(), px.size()));

        // The file-size field at offset 2 can only be filled once the whole golden array is built;
        // for the 8-bit case it becomes 1086.
        QByteArray golden = hexBytes(c.headers) + c.table + hexBytes(c.pixels);
        put32(golden, 2, uint32_t(golden.size()));  // other readers check the declared file size
        const QByteArray written = writeBmp(dib);
        EXPECT_EQ(written.toHex(), golden.toHex());

        // Reading back checks geometry, depth, block size and every pixel byte including padding,
        // and the last check requires a second write to match the first byte for byte.
        CDib back;
        ASSERT_TRUE(readBmp(back, written));
        EXPECT_EQ(back.GetSize(), QSize(3, 2));
        EXPECT_EQ(back.BitCount(), c.bits);
        EXPECT_EQ(back.ImageSize(), px.size());
        EXPECT_EQ(std::vector<uint8_t>(back.Bits(), back.Bits() + px.size()), px);
        EXPECT_EQ(writeBmp(back), written);
    }
}

TEST(Dib, Geometry642x480And8BitFileOffset)
{
    // A 642-byte row pads to 644, and 644 x 480 = 309120; the pixels then start after 14 + 40 +
    // 1024 = 1078 bytes, which is the 0x436 checked at offset 10.
    CDib dib(642, 480, 8);
    EXPECT_EQ(dib.BytesPerRow(), 644);
    EXPECT_EQ(dib.ImageSize(), 309120u);
    EXPECT_EQ(dib.ColorCount(), 256);
    // The constructor sets geometry and table but allocates no pixels, so Write fails until
    // CreateSection, and a second CreateSection on an image that already has a section fails.
    EXPECT_FALSE(dib.HasBits());
    bool ok = true;
    writeBmp(dib, &ok);
    EXPECT_FALSE(ok);  // nothing to write without pixels

    ASSERT_TRUE(dib.CreateSection());
    EXPECT_FALSE(dib.CreateSection());
    const QByteArray bmp = writeBmp(dib, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(bmp.size(), 1078 + 309120);
    EXPECT_EQ(qFromLittleEndian<quint32>(bmp.constData() + 2), quint32(bmp.size()));
    EXPECT_EQ(bmp.mid(10, 4), hexBytes("36040000"));

    // A zero side, depth 12 or 100000 x 100000 at 4 bytes per pixel (4 x 10^10 bytes) each yields
    // an empty object.
    EXPECT_EQ(CDib().GetSize(), QSize(0, 0));
    EXPECT_TRUE(CDib(0, 5, 8).IsEmpty());
    EXPECT_TRUE(CDib(5, 5, 12).IsEmpty());
    EXPECT_TRUE(CDib(100000, 100000, 32).IsEmpty());  // past the size cap
}

TEST(Dib, TopDownInputIsTurnedBottomUp)
{
    QByteArray bmp = small8Bmp();
    // The height field sits at offset 22, after the 14-byte file header and the info header's size
    // and width fields; its negative value makes the file's first row the top one.
    put32(bmp, 22, uint32_t(-2));  // the same bytes, now meaning top row first
    CDib read;
    // Reading stores rows bottom first, so the file's first row FDFEFF becomes stored row 1 and
    // 010203 row 0, and writing gives a positive height 2.
    ASSERT_TRUE(readBmp(read, bmp));
    EXPECT_EQ(read.Height(), 2);
    EXPECT_EQ(rowBytes(read, 0), bytesOf("FDFEFF00"));
    EXPECT_EQ(rowBytes(read, 1), bytesOf("01020300"));
    EXPECT_EQ(writeBmp(read).mid(22, 4), hexBytes("02000000"));

    // A packed block is the file without its 14-byte file header, starting at the info header, and
    // it carries the same top-down height.
    const QByteArray packed = bmp.mid(14);
    CDib attached;
    ASSERT_TRUE(attached.AttachPackedDIB(packed.constData(), size_t(packed.size())));
    EXPECT_EQ(attached.Height(), 2);
    EXPECT_EQ(rowBytes(attached, 0), bytesOf("FDFEFF00"));
    // Palette gives 256 opaque colours, while the table entry for 7 keeps a zero fourth byte.
    EXPECT_EQ(attached.Palette().size(), 256);
    EXPECT_EQ(attached.Palette()[7], qRgb(7, 7, 7));

    // A packed block shorter than its pixels is refused.
    EXPECT_FALSE(attached.AttachPackedDIB(packed.constData(), size_t(packed.size() - 1)));
    // A failed attach also drops the image the previous attach gave.
    EXPECT_TRUE(attached.IsEmpty());
}

TEST(Dib, MalformedBmpIsRefusedAndLeavesObjectEmpty)
{
    const QByteArray good = small8Bmp();
    // The good file is 1078 bytes of headers and table plus 8 pixel bytes.
    ASSERT_EQ(good.size(), 1078 + 8);
    // headerDamage marks damage to the info header, table or pixels that a packed block also
    // carries; damage limited to the file header, or a file cut before the info header ends, is
    // checked through Read only.
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
        bool headerDamage = false;  // also refused as a packed bitmap
    };
    // Field offsets: 10 pixel offset, 14 info header size, 18 width, 22 height, 26 planes, 28 bit
    // count, 30 compression, 34 image size, 46 colours used. An offset of 54 + 1020 leaves room
    // for only 255 of the 256 table entries, and 40000 x 40000 bytes at 8 bits is 1.6 x 10^9.
    const Case cases[] = {
        {"empty file", [](QByteArray& b) { b.clear(); }},
        {"short file header", [](QByteArray& b) { b.truncate(13); }},
        {"short info header", [](QByteArray& b) { b.truncate(40); }},
        {"wrong type", [](QByteArray& b) { b[1] = 'A'; }},
        {"core header size 12", [](QByteArray& b) { put32(b, 14, 12); }, true},
        {"v5 header size 124", [](QByteArray& b) { put32(b, 14, 124); }, true},
        {"pixel offset below 54", [](QByteArray& b) { put32(b, 10, 40); }},
        {"pixel offset beyond file", [](QByteArray& b) { put32(b, 10, uint32_t(b.size() + 1)); }},
        {"table does not fit before pixels", [](QByteArray& b) { put32(b, 10, 54 + 1020); }},
        {"huge colours used", [](QByteArray& b) { put32(b, 46, 0x40000000); }, true},
        {"257 colours for 8 bits", [](QByteArray& b) { put32(b, 46, 257); }, true},
        {"width x height overflows", [](QByteArray& b) { put32(b, 18, 0x7FFFFFFF); put32(b, 22, 0x7FFFFFFF); }, true},
        {"over the size cap", [](QByteArray& b) { put32(b, 18, 40000); put32(b, 22, 40000); }, true},
        {"truncated pixels", [](QByteArray& b) { b.chop(1); }, true},
        {"zero width", [](QByteArray& b) { put32(b, 18, 0); }, true},
        {"negative width", [](QByteArray& b) { put32(b, 18, uint32_t(-3)); }, true},
        {"zero height", [](QByteArray& b) { put32(b, 22, 0); }, true},
        {"most negative height", [](QByteArray& b) { put32(b, 22, 0x80000000u); }, true},
        {"bit count 7", [](QByteArray& b) { put16(b, 28, 7); }, true},
        {"two planes", [](QByteArray& b) { put16(b, 26, 2); }, true},
        {"run-length compression", [](QByteArray& b) { put32(b, 30, 1); }, true},
        {"bit fields", [](QByteArray& b) { put16(b, 28, 16); put32(b, 30, 3); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bad = good;
        c.damage(bad);
        CDib dib;
        // The object first holds a valid image, so each refused read must also clear what was
        // there before.
        small8(dib);  // something to lose
        EXPECT_FALSE(readBmp(dib, bad));
        EXPECT_TRUE(dib.IsEmpty());
        EXPECT_EQ(dib.GetSize(), QSize(0, 0));
        EXPECT_EQ(dib.Bits(), nullptr);
        EXPECT_EQ(dib.ColorCount(), 0);
        if (c.headerDamage) {
            // Offset 14 skips the file header so the same damaged bytes are tried as a packed
            // block.
            EXPECT_FALSE(dib.AttachPackedDIB(bad.constData() + 14, size_t(bad.size() - 14)));
        }
    }
}

// Files from other writers: an image size of 0, too small or padded, and a gap before the pixels.
TEST(Dib, ImageSizeFieldNeverShrinksThePixelBlock)
{
    // Image-size fields of 0 or 1 are below the 8 bytes two padded rows need and are raised to 8;
    // 10 with 2 bytes really present keeps 10; 100 with no bytes behind it falls back to 8 instead
    // of being refused.
    struct Case {
        uint32_t sizeField;
        int extraBytes;
        uint32_t expected;
    };
    const Case cases[] = {{0, 0, 8}, {1, 0, 8}, {10, 2, 10}, {100, 0, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sizeField);
        QByteArray bmp = small8Bmp();
        put32(bmp, 34, c.sizeField);
        bmp += QByteArray(c.extraBytes, char(0x55));
        CDib dib;
        ASSERT_TRUE(readBmp(dib, bmp));
        EXPECT_EQ(dib.ImageSize(), c.expected);
        EXPECT_EQ(rowBytes(dib, 1), bytesOf("FDFEFF00"));
        // The expected file is the input cut after its kept pixel block with a matching file size,
        // so the image-size field written is the one read, while the block written is ImageSize
        // bytes, for example 1078 + 10 = 1088 in the third case.
        QByteArray kept = bmp.left(1078 + int(c.expected));
        put32(kept, 2, uint32_t(kept.size()));
        EXPECT_EQ(writeBmp(dib), kept);
    }

    // Six bytes are inserted between table and pixels and the offset moved to 1084; reading skips
    // them by the offset, and writing drops them and the offset returns to 1078.
    QByteArray gap = small8Bmp();
    gap.insert(1078, QByteArray(6, char(0x77)));
    put32(gap, 10, 1078 + 6);
    CDib dib;
    ASSERT_TRUE(readBmp(dib, gap));
    EXPECT_EQ(rowBytes(dib, 0), bytesOf("01020300"));
    EXPECT_EQ(writeBmp(dib), small8Bmp());
}

// A frame written straight from a getter's block is the file the block would give through a CDib.
TEST(Dib, PackedBlockWritesTheSameFileAsAttachAndWrite)
{
    CDib colour(3, 2, 24);
    colour.CreateSection();
    // The non-zero byte in stored row 1, pixel 1, makes the 24-bit comparison depend on real pixel
    // content.
    colour.Row(1)[4] = 0x42;
    struct Case {
        const char* name;
        QByteArray packed;
    };
    // In a packed block the height field is at offset 8 and the image-size field at offset 20, the
    // file offsets 22 and 34 less the 14-byte file header.
    QByteArray topDown = small8Bmp().mid(14), longer = small8Bmp().mid(14);
    put32(topDown, 8, uint32_t(-2));
    put32(longer, 20, 10);  // the image size field claims two bytes more, and they are there
    longer += QByteArray(2, char(0x55));
    const Case cases[] = {
        {"8-bit with table", small8Bmp().mid(14)},
        {"24-bit", writeBmp(colour).mid(14)},
        {"top-down rows", topDown},
        {"image size past the rows", longer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDib attached;
        ASSERT_TRUE(attached.AttachPackedDIB(c.packed.constData(), size_t(c.packed.size())));
        QByteArray direct;
        QBuffer buf(&direct);
        buf.open(QIODevice::WriteOnly);
        BinaryFile f;
        f.attach(&buf);
        // WritePackedDIB must give exactly the file that attach plus Write gives, so it has to
        // handle top-down rows and a longer image-size field the same way.
        ASSERT_TRUE(CDib::WritePackedDIB(f, c.packed.constData(), size_t(c.packed.size())));
        EXPECT_EQ(direct, writeBmp(attached));
    }

    // Refused as AttachPackedDIB refuses: a block short of its pixels, no block, a failing file.
    QByteArray sink;
    QBuffer buf(&sink);
    buf.open(QIODevice::WriteOnly);
    BinaryFile f;
    f.attach(&buf);
    const QByteArray packed = small8Bmp().mid(14);
    // A block one byte short, a null block and an unopened file are refused, and the sink stays
    // empty, so nothing is written before the checks decide.
    EXPECT_FALSE(CDib::WritePackedDIB(f, packed.constData(), size_t(packed.size() - 1)));
    EXPECT_FALSE(CDib::WritePackedDIB(f, nullptr, 100));
    EXPECT_TRUE(sink.isEmpty());
    BinaryFile closed;
    EXPECT_FALSE(CDib::WritePackedDIB(closed, packed.constData(), size_t(packed.size())));
}

TEST(Dib, WriteReportsIoFailure)
{
    CDib dib;
    small8(dib);
    QByteArray bytes;
    QBuffer buf(&bytes);
    // The buffer is opened read-only, so Write's output fails even though the image is valid.
    buf.open(QIODevice::ReadOnly);
    BinaryFile f;
    f.attach(&buf);
    EXPECT_FALSE(dib.Write(f));
    // A BinaryFile never attached or opened fails both Write and Read.
    BinaryFile closed;
    EXPECT_FALSE(dib.Write(closed));
    EXPECT_FALSE(dib.Read(closed));
}

TEST(Dib, GreyTableCurvesAtSamplePoints)
{
    // A 4 x 4 8-bit image has a 256-entry table; entry reads the red channel of table entry i.
    CDib dib(4, 4, 8);
    auto entry = [&](int i) { return qRed(dib.ColorTable()[i]); };

    dib.SetGrayColorTable(CDib::kGrayLinear);
    // The linear table keeps a zero fourth byte in each entry.
    EXPECT_EQ(dib.ColorTable()[77], qRgba(77, 77, 77, 0));
    dib.SetGrayColorTable(CDib::kGrayReversed);
    EXPECT_EQ(entry(0), 255);
    EXPECT_EQ(entry(255), 0);

    struct Sample {
        int mode;
        double growth;
        int i;
        int v;
    };
    // Each sample fixes one entry for a curve and growth: the log curve rises early (137 at entry
    // 64 with growth 100) and the exp curve late (19 at entry 64); changing the growth to 30 moves
    // each sampled value.
    const Sample samples[] = {
        {CDib::kGrayLog, 100, 0, 0},   {CDib::kGrayLog, 100, 1, 4},    {CDib::kGrayLog, 100, 64, 137},
        {CDib::kGrayLog, 100, 128, 193}, {CDib::kGrayLog, 100, 200, 232}, {CDib::kGrayLog, 30, 64, 213},
        {CDib::kGrayExp, 100, 0, 0},   {CDib::kGrayExp, 100, 64, 19},  {CDib::kGrayExp, 100, 128, 56},
        {CDib::kGrayExp, 100, 200, 137}, {CDib::kGrayExp, 30, 200, 40},  {CDib::kGrayExp, 30, 254, 246},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(testing::Message() << s.mode << " " << s.growth << " " << s.i);
        dib.SetGrayColorTable(s.mode, s.growth);
        EXPECT_EQ(entry(s.i), s.v);
        // Red and green are checked against the same value, so each entry is grey.
        EXPECT_EQ(qGreen(dib.ColorTable()[s.i]), s.v);
    }

    // Growths that overflow or vanish still give a rising curve inside 0..255.
    for (double growth : {0.3, 0.5, 0.0, -0.0, 1e308, -40.0}) {
        for (int mode : {CDib::kGrayLog, CDib::kGrayExp}) {
            SCOPED_TRACE(testing::Message() << mode << " " << growth);
            dib.SetGrayColorTable(mode, growth);
            for (int i = 1; i < 256; ++i)
                ASSERT_GE(entry(i), entry(i - 1));
        }
    }

    CDib trueColour(2, 2, 24);
    // A 24-bit image has no table, so ColorCount stays 0 after the call.
    trueColour.SetGrayColorTable(CDib::kGrayReversed);  // no table: nothing to do
    EXPECT_EQ(trueColour.ColorCount(), 0);
}

TEST(Dib, CopyRectToBufferFlagTable)
{
    // 24-bit, 2 x 1: (b, g, r) = (30, 61, 200) and (3, 6, 9).
    CDib rgb(2, 1, 24);
    // Two 3-byte pixels make 6 bytes, padded to 8.
    const auto rgbPx = bytesOf("1E3DC8 030609 0000");
    setPixels(rgb, rgbPx.data(), rgbPx.size());
    // 16-bit 5-5-5, 2 x 1: (r, g, b) = (31, 1, 16) and (0, 31, 0).
    CDib hi(2, 1, 16);
    // 0x7C30 splits into 5-bit fields 31, 1, 16 and 0x03E0 into 0, 31, 0.
    const auto hiPx = bytesOf("307C E003");
    setPixels(hi, hiPx.data(), hiPx.size());

    struct Case {
        const CDib* dib;
        int flags;
        uint8_t first, second;
    };
    // On the 24-bit image, flags 2, 4 and 8 each give one stored byte of a pixel (30, 61, 200),
    // while 0 or a mix gives one grey value. On the 16-bit image, single flags give one 5-bit
    // field shifted left by three, so 31 becomes 248, 1 becomes 8 and 16 becomes 128. Flag 16
    // reverses row order, which a single row cannot show.
    const Case cases[] = {
        {&rgb, 2, 30, 3},   {&rgb, 4, 61, 6},       {&rgb, 8, 200, 9},    {&rgb, 0, 96, 6},
        {&rgb, 6, 96, 6},   {&rgb, 2 | 16, 30, 3},  {&hi, 2, 248, 0},     {&hi, 4, 8, 248},
        {&hi, 8, 128, 0},   {&hi, 0, 126, 82},      {&hi, 14, 126, 82},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dib->BitCount() << " flags " << c.flags);
        uint8_t out[2] = {0xEE, 0xEE};
        // The bounds here select x 0 to 1 of row 0, two pixels, one output byte each.
        ASSERT_TRUE(c.dib->CopyRectToBuffer(out, 2, c.flags, 0, 1, 0, 0));
        EXPECT_EQ(out[0], c.first);
        EXPECT_EQ(out[1], c.second);
    }

    // Flag 32 maps results through the table's red; a true-colour image without a table is left as is.
    uint8_t out[2] = {};
    // rgb has no table, so flag 32 leaves red 200 unchanged.
    ASSERT_TRUE(rgb.CopyRectToBuffer(out, 2, 8 | 32, 0, 1, 0, 0));
    EXPECT_EQ(out[0], 200);
    // A 24-bit 2 x 1 info header whose colours-used field is 4, followed by a four-entry table and
    // one row whose pixels start with stored bytes 3 and 6.
    QByteArray packed = hexBytes("28000000 02000000 01000000 0100 1800 00000000 00000000 00000000 00000000"
                                 "04000000 00000000");
    packed += hexBytes("00000000 00000000 00000000 00005000");  // entry 3: red 0x50
    packed += hexBytes("030000 060000 0000");
    CDib withTable;
    ASSERT_TRUE(withTable.AttachPackedDIB(packed.constData(), size_t(packed.size())));
    // Flag 2 takes stored byte 0, giving 3 and 6, and flag 32 maps 3 to entry 3's red, 0x50.
    ASSERT_TRUE(withTable.CopyRectToBuffer(out, 2, 2 | 32, 0, 1, 0, 0));
    EXPECT_EQ(out[0], 0x50);
    EXPECT_EQ(out[1], 0);  // index 6 is past the 4-entry table

    // 8-bit goes through the table as grey (r + g + b) / 3.
    CDib eight(2, 2, 8);
    eight.ColorTable()[1] = qRgb(10, 20, 40);
    eight.ColorTable()[2] = qRgb(255, 0, 0);
    const auto eightPx = bytesOf("0102 0000 0201 0000");
    setPixels(eight, eightPx.data(), eightPx.size());
    uint8_t grey[4] = {};
    // All bounds zero select the whole image; output rows are unpadded and stored row 0 comes
    // first, so 23 85 then 85 23.
    ASSERT_TRUE(eight.CopyRectToBuffer(grey, 4, 0, 0, 0, 0, 0));
    EXPECT_EQ(std::vector<uint8_t>(grey, grey + 4), (std::vector<uint8_t>{23, 85, 85, 23}));
    // Flag 16 puts the top stored row first, giving 85 23 23 85.
    ASSERT_TRUE(eight.CopyRectToBuffer(grey, 4, 16, 0, 0, 0, 0));
    EXPECT_EQ(std::vector<uint8_t>(grey, grey + 4), (std::vector<uint8_t>{85, 23, 23, 85}));

    CDib four(4, 4, 4);
    four.CreateSection();
    // A 4-bit image is refused by this copy.
    EXPECT_FALSE(four.CopyRectToBuffer(grey, 4, 0, 0, 1, 0, 1));
    // Two pixels need two bytes, so a buffer of 1 is refused.
    EXPECT_FALSE(rgb.CopyRectToBuffer(out, 1, 0, 0, 1, 0, 0));  // buffer too small
}

TEST(Dib, CopyRectToBufferRawRectangles)
{
    // 24-bit 3 x 3; pixel (x, y) = bytes (10y + x, 100 + 10y + x, 200 + x).
    CDib dib(3, 3, 24);
    dib.CreateSection();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            uint8_t* p = dib.Row(y) + 3 * x;
            p[0] = uint8_t(10 * y + x), p[1] = uint8_t(100 + 10 * y + x), p[2] = uint8_t(200 + x);
        }
    std::vector<uint8_t> buf(27, 0xEE);
    // Output rows are unpadded, 3 x 9 = 27 bytes; buf[24] and buf[26] are the first and last bytes
    // of pixel (2, 2), 22 and 202.
    ASSERT_TRUE(dib.CopyRectToBufferRaw(buf.data(), buf.size(), 0, 0, 0, 0, 0));  // x1 = y1 = 0: all
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[26], 202);
    EXPECT_EQ(buf[24], 22);

    // Bounds run x 1 to 2 and y 1 to 1 inclusive, giving pixels (1, 1) and (2, 1): 11, 111, 201
    // then 12, 112, 202 in hex.
    ASSERT_TRUE(dib.CopyRectToBufferRaw(buf.data(), 6, 16, 1, 2, 1, 1));
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + 6), bytesOf("0B6FC9 0C70CA"));
    ASSERT_TRUE(dib.CopyRectToBufferRaw(buf.data(), 6, 16, 2, 2, 1, 2));  // top-down: row 2 first
    EXPECT_EQ(buf[0], 22);
    EXPECT_EQ(buf[3], 12);
    // Without flag 16 the lower stored row 1 comes first, so buf[0] is pixel (2, 1), value 12.
    ASSERT_TRUE(dib.CopyRectToBufferRaw(buf.data(), 6, 0, 2, 2, 1, 2));
    EXPECT_EQ(buf[0], 12);

    // Refused bounds: x2 or y2 equal to 3 lies outside the 3 x 3 image, a negative x1, and a lower
    // bound above its upper one.
    const int outside[][4] = {{0, 3, 0, 2}, {0, 2, 0, 3}, {-1, 1, 0, 1}, {2, 1, 0, 1}, {0, 1, 2, 1}};
    for (const auto& r : outside)
        EXPECT_FALSE(dib.CopyRectToBufferRaw(buf.data(), buf.size(), 0, r[0], r[1], r[2], r[3]));
    // 26 bytes is one short of the 27 the whole image needs, and an image without pixels is
    // refused.
    EXPECT_FALSE(dib.CopyRectToBufferRaw(buf.data(), 26, 0, 0, 0, 0, 0));
    EXPECT_FALSE(CDib(3, 3, 24).CopyRectToBufferRaw(buf.data(), buf.size(), 0, 0, 0, 0, 0));
}

TEST(Dib, DrawStretchesNearestNeighbour)
{
    // 24-bit 3 x 2, stored bottom-up: top row red, green, blue; bottom row white, black, grey.
    CDib dib(3, 2, 24);
    // Stored rows come bottom first with bytes in blue, green, red order, so 0000FF in the second
    // stored row is the top row's red.
    const auto px = bytesOf("FFFFFF 000000 808080 000000  0000FF 00FF00 FF0000 000000");
    setPixels(dib, px.data(), px.size());
    const QRgb top[3] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    const QRgb bottom[3] = {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(128, 128, 128)};

    QImage target(6, 4, QImage::Format_RGB32);
    target.fill(qRgb(1, 2, 3));
    {
        QPainter p(&target);
        // Doubling 3 x 2 to 6 x 4 makes each source pixel a 2 x 2 block, so target x maps to
        // source x / 2 and target rows 0 and 1 show the top row.
        ASSERT_TRUE(dib.Draw(p, QRect(0, 0, 6, 4)));
    }
    for (int y = 0; y < 4; ++y) {
        const QRgb* row = y < 2 ? top : bottom;
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(target.pixel(x, y), row[x / 2]) << x << "," << y;
    }

    // A source rectangle in displayed coordinates: the bottom-right pixel only.
    target.fill(qRgb(1, 2, 3));
    {
        QPainter p(&target);
        // Source rectangle (2, 1) counts rows from the top, so it is the bottom-right grey pixel,
        // drawn over (2, 2) to (3, 3); pixel (1, 1) keeps the fill.
        ASSERT_TRUE(dib.Draw(p, QRect(2, 2, 2, 2), QRect(2, 1, 1, 1)));
    }
    EXPECT_EQ(target.pixel(3, 3), bottom[2]);
    EXPECT_EQ(target.pixel(1, 1), qRgb(1, 2, 3));

    // Indexed pixels draw through the current colour table.
    CDib eight;
    small8(eight);
    // The entry's zero fourth byte still draws opaque.
    eight.ColorTable()[1] = qRgba(9, 8, 7, 0);
    QImage small(3, 2, QImage::Format_RGB32);
    {
        QPainter p(&small);
        ASSERT_TRUE(eight.Draw(p, QRect(0, 0, 3, 2)));
        CDib empty;
        EXPECT_FALSE(empty.Draw(p, QRect(0, 0, 3, 2)));
    }
    // Displayed pixel (0, 1) is stored row 0 index 1, the changed entry, and (2, 0) is index FF,
    // white in the linear table.
    EXPECT_EQ(small.pixel(0, 1), qRgb(9, 8, 7));
    EXPECT_EQ(small.pixel(2, 0), qRgb(255, 255, 255));
}

TEST(Dib, QImageViewsPerDepth)
{
    // A 1 x 1 16-bit file whose pixel 0x7C1F has red 31, green 0 and blue 31, scaled to 255, 0,
    // 255.
    const QByteArray bmp16 = hexBytes("424D 00000000 0000 0000 36000000"
                                      "28000000 01000000 01000000 0100 1000 00000000 00000000 00000000"
                                      "00000000 00000000 00000000 1F7C 0000");
    CDib hi;
    ASSERT_TRUE(readBmp(hi, bmp16));
    EXPECT_EQ(hi.toQImage().format(), QImage::Format_RGB555);
    EXPECT_EQ(hi.toQImage().pixel(0, 0), qRgb(255, 0, 255));

    CDib one(9, 1, 1);
    one.CreateSection();
    one.ColorTable()[1] = qRgb(255, 255, 255);
    // Pixels are packed most significant bit first, so bit 0x80 of byte 1 is pixel 8 of the 9;
    // pixel 7 uses entry 0, black.
    one.Row(0)[1] = 0x80;  // pixel 8
    const QImage img = one.toQImage();
    EXPECT_EQ(img.format(), QImage::Format_Indexed8);
    EXPECT_EQ(img.pixel(8, 0), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(7, 0), qRgb(0, 0, 0));

    CDib x32(1, 1, 32);
    // Bytes in blue, green, red order give red 0x30, green 0x20, blue 0x10.
    const auto px = bytesOf("10203000");  // fourth byte 0 must not make the pixel transparent
    setPixels(x32, px.data(), px.size());
    EXPECT_EQ(x32.toQImage().pixel(0, 0), qRgb(0x30, 0x20, 0x10));
    EXPECT_TRUE(CDib().toQImage().isNull());
}

TEST(Dib, GreyFromBufferCopyAndRgb24)
{
    const uint8_t rows[] = {1, 2, 3, 4, 5, 6};
    CDib grey;
    // The buffer holds unpadded rows of 3 bytes, copied into rows padded to 4; its second row
    // becomes stored row 1, and the table is linear grey with zero fourth bytes.
    ASSERT_TRUE(grey.CreateGray8FromBuffer(rows, 3, 2));
    EXPECT_EQ(grey.BytesPerRow(), 4);
    EXPECT_EQ(rowBytes(grey, 1), bytesOf("04050600"));
    EXPECT_EQ(grey.ColorTable()[200], qRgba(200, 200, 200, 0));
    CDib zero;
    // A null buffer gives zero pixels instead of a failure.
    ASSERT_TRUE(zero.CreateGray8FromBuffer(nullptr, 3, 2));
    EXPECT_EQ(rowBytes(zero, 0), bytesOf("00000000"));

    CDib copy;
    // With true the rows come out reversed, so copy's row 0 is grey's row 1; the copy owns its
    // pixels, so changing grey's row 0 leaves copy's row 1 at 1.
    ASSERT_TRUE(copy.CopyFrom(grey, true));
    EXPECT_EQ(rowBytes(copy, 0), bytesOf("04050600"));
    grey.Row(0)[0] = 99;  // no shared blocks
    EXPECT_EQ(copy.Row(1)[0], 1);
    // Copying onto itself with true reverses the rows again, back to 01 02 03.
    ASSERT_TRUE(copy.CopyFrom(copy, true));
    EXPECT_EQ(rowBytes(copy, 0), bytesOf("01020300"));
    // Copying from an empty image fails and leaves copy empty.
    EXPECT_FALSE(copy.CopyFrom(CDib()));
    EXPECT_TRUE(copy.IsEmpty());

    // With padding, 3 pixels x 3 bytes = 9 pad to 12 per row, 24 in all; the 99 written into grey
    // shows as 636363 and pad bytes come out zero.
    std::vector<uint8_t> out(grey.Rgb24Bytes(true), 0xEE);
    ASSERT_EQ(out.size(), 24u);
    ASSERT_TRUE(grey.ConvertToRgb24(out.data(), out.size(), true));
    EXPECT_EQ(out, bytesOf("636363 020202 030303 000000  040404 050505 060606 000000"));
    EXPECT_FALSE(grey.ConvertToRgb24(out.data(), out.size() - 1, true));

    CDib hi(2, 1, 16);
    const auto hiPx = bytesOf("1F7C E003");
    setPixels(hi, hiPx.data(), hiPx.size());
    // Without padding, 2 pixels need 6 bytes; 0x7C1F gives 248 in red and blue and 0x03E0 gives
    // 248 in green.
    std::vector<uint8_t> packed(hi.Rgb24Bytes(false));
    ASSERT_TRUE(hi.ConvertToRgb24(packed.data(), packed.size(), false));
    EXPECT_EQ(packed, bytesOf("F800F8 00F800"));
}

// Stored after other values of an archive and loaded back at the same place, a BMP comes out with
// the bytes it went in with.
TEST(Dib, SerializeRoundTripsABmpThroughAnArchive)
{
    // 5 pixels x 3 bytes = 15 pad to 16 per row, so ImageSize is 48.
    CDib rgb(5, 3, 24);
    std::vector<uint8_t> px(size_t(rgb.ImageSize()));
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = uint8_t(i * 7 + 1);
    ASSERT_TRUE(setPixels(rgb, px.data(), px.size()));
    TestDir dir;
    for (const QByteArray& bmp : {small8Bmp(), writeBmp(rgb)}) {
        CDib source;
        ASSERT_TRUE(readBmp(source, bmp));
        const QString path = dir.file("archive.bin");
        {
            BinaryFile archive;
            ASSERT_TRUE(archive.open(path, BinaryFile::WriteNew));
            archive.writeInt32(0x1234);
            ASSERT_TRUE(source.Serialize(archive, true));
        }
        // Storing writes the BMP bytes straight after the archive's earlier 4-byte integer, with
        // nothing added.
        EXPECT_EQ(readAll(path), QByteArray::fromHex("34120000") + bmp);

        BinaryFile archive;
        ASSERT_TRUE(archive.open(path, BinaryFile::ReadOnly));
        int32_t first = 0;
        ASSERT_TRUE(archive.readInt32(first));
        CDib loaded;
        // Loading starts where the earlier integer ended, and writing the loaded image gives the
        // stored file again.
        ASSERT_TRUE(loaded.Serialize(archive, false));
        EXPECT_EQ(writeBmp(loaded), bmp);
    }
    // Nothing to store, or no BMP to load, is said.
    QByteArray junk("not a bitmap");
    QBuffer buf(&junk);
    buf.open(QIODevice::ReadWrite);
    BinaryFile archive;
    archive.attach(&buf);
    CDib empty;
    // An empty image has nothing to store, and the archive's junk bytes are no BMP to load.
    EXPECT_FALSE(empty.Serialize(archive, true));
    archive.seekToBegin();
    EXPECT_FALSE(empty.Serialize(archive, false));
}

TEST(Dib, ReadAviFrameTakesTheFrameClampedToTheStream)
{
    TestDir dir;
    // 5 bytes per row pad to 8 at 8 bits and 15 pad to 16 at 24 bits.
    constexpr int kWidth = 5, kHeight = 3;  // rows padded to 4 bytes at both depths
    for (int bits : {8, 24}) {
        SCOPED_TRACE(bits);
        const QString path = dir.file(QStringLiteral("clip%1.avi").arg(bits));
        std::vector<avitest::Bytes> frames;
        for (int k = 0; k < 3; ++k)
            frames.push_back(avitest::pattern(kWidth, kHeight, bits, k));
        ASSERT_EQ(avitest::writeAvi(path, kWidth, kHeight, bits, frames, 30,
                                    bits == 8 ? avitest::greyPalette() : avitest::Bytes{}),
                  avi::AVIERR_OK);
        avi::PAVISTREAM stream = nullptr;
        ASSERT_EQ(avi::AVIStreamOpenFromFile(&stream, path, avi::streamtypeVIDEO, 0, avi::OF_READ, nullptr),
                  avi::AVIERR_OK);
        // A negative frame clamps to frame 0 and one past the end to the last frame, 2.
        const std::pair<int, int> cases[] = {{1, 1}, {-4, 0}, {7, 2}};  // asked, delivered
        for (const auto& [asked, delivered] : cases) {
            CDib dib;
            ASSERT_TRUE(dib.ReadAviFrame(stream, asked)) << asked;
            EXPECT_EQ(dib.Width(), kWidth);
            EXPECT_EQ(dib.Height(), kHeight);
            EXPECT_EQ(dib.BitCount(), bits);
            const avitest::Bytes& want = frames[size_t(delivered)];
            // The delivered frame's padded rows are compared with the start of the pixel block.
            EXPECT_TRUE(std::equal(want.begin(), want.end(), dib.Bits())) << asked;
        }
        avi::AVIStreamRelease(stream);
        CDib none;
        // A null stream fails and leaves the object empty.
        EXPECT_FALSE(none.ReadAviFrame(nullptr, 0));
        EXPECT_TRUE(none.IsEmpty());
    }
}
