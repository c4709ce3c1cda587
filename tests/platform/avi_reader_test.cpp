// Reading AVI files with our own RIFF reader: the index variants, orientation and palettes,
// dropped frames, the stream read contract, and damaged files.
#include "AviTestSupport.h"

#include "common/TestFiles.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace avi;
using namespace avitest;

namespace {

// Writes the fixture bytes under the given name in the test directory and returns the path; loops
// reuse one name, so each pass overwrites the file the previous pass read.
QString writeFixture(const TestDir& dir, const char* name, const Bytes& bytes)
{
    const QString path = dir.file(name);
    writeAll(path, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    return path;
}

// Builds an 8-bit spec with the grey palette and the given number of distinct pattern frames,
// keeping the spec's default size, which the stream information test expects to be 6 by 4.
FixtureSpec greySpec(int frames)
{
    FixtureSpec s;
    s.palette = greyPalette();
    for (int k = 0; k < frames; ++k)
        s.frames.push_back(pattern(s.width, s.height, 8, k));
    return s;
}

TEST(AviReader, EveryIndexKindFindsTheSameFrames)
{
    // One fixture layout per case: whether idx1 addresses chunks relative to movi, by file offset,
    // or is absent so the movi list must be walked, and whether frames sit inside rec lists.
    struct Case {
        const char* name;
        FixtureSpec::Index index;
        bool rec;
    } cases[] = {
        {"idx1 relative to movi", FixtureSpec::Index::Relative, false},
        {"idx1 with file offsets", FixtureSpec::Index::Absolute, false},
        {"no index: movi walked", FixtureSpec::Index::None, false},
        {"rec lists, walked", FixtureSpec::Index::None, true},
        {"rec lists, idx1", FixtureSpec::Index::Relative, true},
    };
    TestDir dir;
    // The same five frames go through every layout and must come back with the same pixels, depth
    // and palette, so a reader that handled only one way of finding chunks fails the other cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureSpec s = greySpec(5);
        s.index = c.index;
        s.recLists = c.rec;
        HRESULT hr = 0;
        const std::vector<FrameRead> frames = readAllFrames(writeFixture(dir, "f.avi", buildFixture(s)), nullptr, &hr);
        ASSERT_EQ(hr, AVIERR_OK);
        ASSERT_EQ(frames.size(), 5u);
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(frames[size_t(k)].bits, s.frames[size_t(k)]) << "frame " << k;
            EXPECT_EQ(frames[size_t(k)].header.biBitCount, 8);
            EXPECT_EQ(frames[size_t(k)].palette, s.palette);
        }
    }
}

TEST(AviReader, TopDownRowsReadTheRightWayUpAndPalettesKept)
{
    TestDir dir;
    FixtureSpec s;
    s.bits = 24;
    // topDown makes the fixture store rows top to bottom; the reader hands them back in that
    // stored order with topDown set, while biHeight stays positive.
    s.topDown = true;
    s.width = 5;  // 15 bytes a row, padded to 16
    s.frames = {pattern(5, 4, 24, 0), pattern(5, 4, 24, 1)};
    const std::vector<FrameRead> frames = readAllFrames(writeFixture(dir, "td.avi", buildFixture(s)));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].header.biHeight, 4);
    EXPECT_TRUE(frames[1].topDown) << "handed out as stored, its header says so";
    const int64_t st = stride(5, 24);
    // The spec lists each frame bottom row first, so stored row y of the read frame equals source
    // row 3 - y; with a stride of 16, output bytes 16 to 31 match source bytes 32 to 47.
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(0, std::memcmp(frames[1].bits.data() + st * y, s.frames[1].data() + st * (3 - y), size_t(st)))
            << "row " << y;

    // A 16-entry colour palette on an 8-bit stream stays 8-bit with those entries; asked for 24
    // bits, the pixels come through the palette.
    FixtureSpec p;
    // Sixteen entries in blue, green, red, reserved order: entry i holds blue i, green 2i and red
    // 3i, so converting index 5 to 24 bits gives the bytes 5, 10, 15.
    for (int i = 0; i < 16; ++i)
        p.palette.insert(p.palette.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i), 0});
    // One frame at the default width of 6: stride(6, 8) rounds 6 bytes up to 8, times 4 rows gives
    // 32 bytes, each holding its position modulo 16 so every palette index appears.
    Bytes f(size_t(stride(6, 8) * 4), 0);
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = uint8_t(i % 16);
    p.frames = {f};
    const QString path = writeFixture(dir, "pal.avi", buildFixture(p));
    const std::vector<FrameRead> natural = readAllFrames(path);
    ASSERT_EQ(natural.size(), 1u);
    // A biClrUsed of 16 shows that the reader keeps the short palette instead of widening it.
    EXPECT_EQ(natural[0].header.biClrUsed, 16u);
    EXPECT_EQ(natural[0].palette, p.palette);
    EXPECT_EQ(natural[0].bits, f);
    // Only biBitCount is set in the wanted header; the read converts the paletted pixels to 24
    // bits through the palette.
    BitmapInfoHeader want;
    want.biBitCount = 24;
    const std::vector<FrameRead> rgb = readAllFrames(path, &want);
    ASSERT_EQ(rgb.size(), 1u);
    ASSERT_EQ(rgb[0].header.biBitCount, 24);
    // The first row in memory is the bottom row; pixel 5 starts at byte 15, and source byte 5
    // holds index 5.
    const uint8_t* px = rgb[0].bits.data() + 3 * 5;  // bottom row, x = 5: index 5
    EXPECT_EQ(px[0], 5);
    EXPECT_EQ(px[1], 10);
    EXPECT_EQ(px[2], 15);
}

TEST(AviReader, GreyFourccFramesReadAsABitmapOfTheSamePixelsDoes)
{
    // Y800 and its other names store one byte a pixel, rows top-down and unpadded; a width of 10
    // needs padding as a bitmap. Each must hand out, in its own depth and asked for 24 bits, what a
    // bottom-up 8-bit grey bitmap AVI of the same pictures hands out. Read as raw frames, a chunk
    // cut short shows what it has, the rest black (a codec would give nothing).
    TestDir dir;
    // A width of 10 makes the layouts differ: raw grey rows are 10 bytes, a bitmap row is padded
    // to stride(10, 8) = 12.
    const int w = 10, h = 3;
    FixtureSpec dib;
    dib.width = w;
    dib.height = h;
    dib.palette = greyPalette();
    std::vector<Bytes> pictures;
    for (int k = 0; k < 3; ++k) {
        // picture is the raw grey layout, top row first and unpadded; rows is the same picture as
        // a bottom-up padded bitmap, so raw row y lands at bitmap row h - 1 - y.
        Bytes picture(size_t(w * h)), rows(size_t(stride(w, 8) * h), 0);
        // The value wraps in uint8_t: x = 9, y = 2, k = 2 gives 383, stored as 127.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                picture[size_t(y * w + x)] = rows[size_t(stride(w, 8) * (h - 1 - y) + x)] = uint8_t(25 * x + 70 * y + 9 * k);
        pictures.push_back(picture);
        dib.frames.push_back(rows);
    }
    const QString dibPath = writeFixture(dir, "dib.avi", buildFixture(dib));
    BitmapInfoHeader want24;
    want24.biBitCount = 24;
    for (const char* fourcc : {"Y800", "Y8  ", "GREY"}) {
        FixtureSpec grey;
        grey.width = w;
        grey.height = h;
        grey.compression = mmioFOURCC(fourcc[0], fourcc[1], fourcc[2], fourcc[3]);
        // Every fourcc file gets the three full pictures, then a fourth chunk of only 20 bytes.
        grey.frames = pictures;
        grey.frames.push_back(Bytes(pictures[0].begin(), pictures[0].begin() + 2 * w));  // the top two rows
        const QString path = writeFixture(dir, "grey.avi", buildFixture(grey));
        // Each file is read in its own format and converted to 24 bits, and each read is compared
        // with the bitmap file read the same way.
        const BitmapInfoHeader* const wants[] = {nullptr, &want24};
        for (const BitmapInfoHeader* wanted : wants) {
            SCOPED_TRACE(std::string(fourcc) + (wanted ? " as 24 bits" : ""));
            const std::vector<FrameRead> ours = readAllFrames(path, wanted), bitmap = readAllFrames(dibPath, wanted);
            ASSERT_EQ(ours.size(), 4u);
            ASSERT_EQ(bitmap.size(), 3u);
            for (size_t k = 0; k < 3; ++k) {
                const BitmapInfoHeader &a = ours[k].header, &b = bitmap[k].header;
                EXPECT_EQ(a.biWidth, w);
                EXPECT_EQ(a.biHeight, h);
                // The grey fourcc is reported as an uncompressed bitmap, with biCompression 0.
                EXPECT_EQ(a.biCompression, 0u);
                EXPECT_EQ(a.biBitCount, b.biBitCount);
                EXPECT_EQ(a.biClrUsed, b.biClrUsed);
                EXPECT_EQ(ours[k].palette, bitmap[k].palette);
                EXPECT_EQ(ours[k].bits, bitmap[k].bits) << "frame " << k;
            }
            EXPECT_EQ(ours[0].header.biBitCount, wanted ? 24 : 8);
            // The short chunk holds only the top two rows, so the expected result is frame 0 with
            // its bottom bitmap row, the first cut.size() / h bytes, black; at 24 bits that is 96
            // / 3 = 32 bytes.
            Bytes cut = bitmap[0].bits;
            std::fill_n(cut.begin(), cut.size() / h, 0);  // the bottom row
            EXPECT_EQ(ours[3].bits, cut);
        }
    }
}

TEST(AviReader, DroppedFramesShowTheFrameBefore)
{
    TestDir dir;
    FixtureSpec s = greySpec(5);
    s.frames[0].clear();  // nothing before it: black
    s.frames[2].clear();
    s.frames[3].clear();
    // An idx1 fixture and a walked movi list must agree: an empty chunk repeats the last frame
    // that had data.
    for (auto index : {FixtureSpec::Index::Relative, FixtureSpec::Index::None}) {
        s.index = index;
        const std::vector<FrameRead> frames = readAllFrames(writeFixture(dir, "drop.avi", buildFixture(s)));
        ASSERT_EQ(frames.size(), 5u);
        // Frame 1 gives the expected size because frames[0] was cleared.
        EXPECT_EQ(frames[0].bits, Bytes(s.frames[1].size(), 0));
        EXPECT_EQ(frames[2].bits, s.frames[1]);
        EXPECT_EQ(frames[3].bits, s.frames[1]);
        EXPECT_EQ(frames[4].bits, s.frames[4]);
    }
}

TEST(AviReader, StreamReadContractAndInformation)
{
    TestDir dir;
    // Frame 1 becomes an empty, dropped chunk, which the read, search and frame checks below rely
    // on.
    FixtureSpec s = greySpec(3);
    s.rate = 1000;
    s.frames[1].clear();
    PAVISTREAM st = nullptr;
    ASSERT_EQ(AVIStreamOpenFromFile(&st, writeFixture(dir, "c.avi", buildFixture(s)), streamtypeVIDEO, 0, OF_READ, nullptr),
              AVIERR_OK);
    AVISTREAMINFO info;
    ASSERT_EQ(AVIStreamInfo(st, &info, sizeof info), AVIERR_OK);
    EXPECT_EQ(info.dwRate, 1000u);
    EXPECT_EQ(info.dwScale, 1u);
    EXPECT_EQ(info.dwLength, 3u);
    EXPECT_EQ(info.rcFrame.right, 6);
    EXPECT_EQ(info.rcFrame.bottom, 4);
    // Info needs room for the whole structure, and 139 bytes falls short of sizeof info.
    EXPECT_EQ(AVIStreamInfo(st, &info, 139), AVIERR_BUFFERTOOSMALL);

    const int32_t frameBytes = int32_t(s.frames[0].size());
    int32_t bytes = -1, samples = -1;
    // A null buffer only reports sizes: bytes becomes the size of frame 0 and samples 1.
    EXPECT_EQ(AVIStreamRead(st, 0, 1, nullptr, 0, &bytes, &samples), AVIERR_OK);
    EXPECT_EQ(bytes, frameBytes);
    EXPECT_EQ(samples, 1);
    Bytes buf(static_cast<size_t>(frameBytes));
    // Asking for 5 samples from position 2 still reads one frame, so a buffer of one whole frame
    // suffices and one byte less is refused.
    EXPECT_EQ(AVIStreamRead(st, 2, 5, buf.data(), frameBytes - 1, &bytes, &samples), AVIERR_BUFFERTOOSMALL);
    EXPECT_EQ(AVIStreamRead(st, 2, 5, buf.data(), frameBytes, &bytes, &samples), AVIERR_OK);
    EXPECT_EQ(samples, 1);
    EXPECT_EQ(buf, s.frames[2]);
    // Position 3 equals the length and -1 lies before the start, both outside 0 to 2.
    EXPECT_EQ(AVIStreamRead(st, 3, 1, buf.data(), frameBytes, &bytes, &samples), AVIERR_BADPARAM);
    EXPECT_EQ(AVIStreamRead(st, -1, 1, buf.data(), frameBytes, &bytes, &samples), AVIERR_BADPARAM);
    EXPECT_EQ(AVIStreamRead(st, 1, 1, buf.data(), frameBytes, &bytes, &samples), AVIERR_OK);
    EXPECT_EQ(bytes, 0) << "a dropped frame has no bytes of its own";

    // Frame 1 has no data of its own, so a backward search from it lands on 0 and a forward key
    // search on 2; the one format sits at 0, so none follows position 1.
    EXPECT_EQ(st->FindSample(2, FIND_PREV | FIND_ANY), 2);
    EXPECT_EQ(st->FindSample(1, FIND_PREV | FIND_ANY), 0);
    EXPECT_EQ(st->FindSample(1, FIND_NEXT | FIND_KEY), 2);
    EXPECT_EQ(st->FindSample(0, FIND_NEXT | FIND_FORMAT), 0);
    EXPECT_EQ(st->FindSample(1, FIND_NEXT | FIND_FORMAT), -1);

    int32_t size = 0;
    EXPECT_EQ(AVIStreamReadFormat(st, 0, nullptr, &size), AVIERR_OK);
    // The format is the 40-byte bitmap header followed by 256 palette entries of 4 bytes.
    EXPECT_EQ(size, 40 + 1024);
    Bytes format(static_cast<size_t>(size));
    int32_t small = size - 1;
    EXPECT_EQ(AVIStreamReadFormat(st, 0, format.data(), &small), AVIERR_BUFFERTOOSMALL);
    EXPECT_EQ(AVIStreamReadFormat(st, 0, format.data(), &size), AVIERR_OK);
    EXPECT_EQ(BitmapInfoHeader::load(format.data()).biWidth, 6);

    PGETFRAME g = AVIStreamGetFrameOpen(st, nullptr);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(AVIStreamGetFrame(g, 3), nullptr);
    EXPECT_EQ(AVIStreamGetFrame(g, -1), nullptr);
    EXPECT_NE(AVIStreamGetFrame(g, 2), nullptr);
    AVIStreamGetFrameClose(g);
    // A result of 0 shows that closing the frame getter left no reference on the stream.
    EXPECT_EQ(AVIStreamRelease(st), 0u);
}

TEST(AviReader, TruncatedFileOpensAsFarAsItsFramesReach)
{
    TestDir dir;
    FixtureSpec s = greySpec(6);
    const Bytes whole = buildFixture(s);
    // Cut inside frame 3: idx1 is gone with the tail, so the movi list is walked.
    const size_t frameChunk = 8 + s.frames[0].size();
    // The file ends with the six frame chunks and then idx1, an 8-byte header and six 16-byte
    // entries, so taking both off the size gives the offset of frame 0's chunk.
    const size_t moviData = whole.size() - (8 + 16 * 6) - 6 * frameChunk;
    // Three whole chunks plus 10 bytes, a chunk header and 2 data bytes, so frame 3 is incomplete
    // and not counted.
    const Bytes cut(whole.begin(), whole.begin() + long(moviData + 3 * frameChunk + 10));
    const std::vector<FrameRead> frames = readAllFrames(writeFixture(dir, "cut.avi", cut));
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[2].bits, s.frames[2]);

    // An idx1 that points past the end (the file lost its middle) stops at the last whole frame.
    Bytes holed = whole;
    // The idx1 entries fill the last 96 bytes; each 16-byte entry holds id, flags, offset and
    // size, so entry 4's offset field is at idx1 + 64 + 8.
    const size_t idx1 = whole.size() - 16 * 6;
    const uint32_t far = 0x7FFFFFF0u;
    for (int i = 0; i < 4; ++i)
        holed[idx1 + 16 * 4 + 8 + size_t(i)] = uint8_t(far >> (8 * i));
    // Entry 4 now points past the file end, so reading keeps frames 0 to 3.
    EXPECT_EQ(readAllFrames(writeFixture(dir, "holed.avi", holed)).size(), 4u);
}

TEST(AviReader, DamagedHeadersAreRefused)
{
    TestDir dir;
    const Bytes good = buildFixture(greySpec(2));
    // The sum covers the RIFF header, the hdrl list header, the avih chunk of 8 + 56 bytes, the
    // strl list header, the strh chunk of 8 + 56 bytes and the strf chunk header.
    const size_t strf = 12 + 12 + 8 + 56 + 12 + 8 + 56 + 8;  // the bitmap header inside strf
    // Returns a copy of the good file with v written little-endian at the offset; in the bitmap
    // header the width sits at +4, the height at +8, planes and bit count at +12.
    auto patched = [&](size_t at, uint32_t v) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = uint8_t(v >> (8 * i));
        return b;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        HRESULT expected;
    } cases[] = {
        {"not RIFF", patched(0, 0x46464952u + 1), AVIERR_BADFORMAT},
        {"RIFF but WAVE", patched(8, 0x45564157u), AVIERR_BADFORMAT},
        {"too short", Bytes(good.begin(), good.begin() + 11), AVIERR_BADFORMAT},
        {"width 0", patched(strf + 4, 0), AVIERR_BADFORMAT},
        {"width huge", patched(strf + 4, 0x7FFFFFFFu), AVIERR_BADFORMAT},
        {"height 0", patched(strf + 8, 0), AVIERR_BADFORMAT},
        {"bit count 7", patched(strf + 12, 0x00070001u), AVIERR_BADFORMAT},
        {"hdrl cut off", Bytes(good.begin(), good.begin() + 40), AVIERR_BADFORMAT},
    };
    // Every damaged file must fail with its code and leave the handle null.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PAVIFILE f = nullptr;
        EXPECT_EQ(AVIFileOpen(&f, writeFixture(dir, "bad.avi", c.bytes), OF_READ, nullptr), c.expected);
        EXPECT_EQ(f, nullptr);
    }
    PAVIFILE f = nullptr;
    // A missing file fails with a different code from a malformed one.
    EXPECT_EQ(AVIFileOpen(&f, dir.file("missing.avi"), OF_READ, nullptr), AVIERR_FILEOPEN);
}

TEST(AviReader, FileInformationAndStreamsFromADevice)
{
    // Opened from an in-memory QBuffer, with no file on disk.
    const Bytes bytes = buildFixture(greySpec(4));
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    PAVIFILE f = nullptr;
    ASSERT_EQ(AviFileOpenDevice(&f, &buffer), AVIERR_OK);
    AVIFILEINFO fi;
    ASSERT_EQ(AVIFileInfo(f, &fi, sizeof fi), AVIERR_OK);
    EXPECT_EQ(fi.dwStreams, 1u);
    EXPECT_EQ(fi.dwWidth, 6u);
    EXPECT_EQ(fi.dwHeight, 4u);
    EXPECT_EQ(fi.dwLength, 4u);
    PAVISTREAM s = nullptr;
    // The file has one video stream, so an audio stream or a video stream at index 1 is not found.
    EXPECT_EQ(AVIFileGetStream(f, &s, mmioFOURCC('a', 'u', 'd', 's'), 0), AVIERR_NODATA);
    EXPECT_EQ(AVIFileGetStream(f, &s, streamtypeVIDEO, 1), AVIERR_NODATA);
    ASSERT_EQ(AVIFileGetStream(f, &s, streamtypeVIDEO, 0), AVIERR_OK);
    EXPECT_EQ(AVIFileRelease(f), 0u);
    // The file's last reference is already given back, yet the stream still answers.
    EXPECT_EQ(AVIStreamLength(s), 4) << "the stream outlives the file handle";
    AVIStreamRelease(s);
}

} // namespace
