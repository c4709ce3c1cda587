/*
 * Tests the RAW video stream opener on files built from a RawFile description. The files are
 * written to disk or wrapped in a read-only QBuffer. RawFile::bytes lays out a 72-byte
 * little-endian header and then appends `stored` frames whose bytes come from sample, so every
 * byte read back can be predicted. openBytes casts the opened stream to RawVideoStream to reach
 * length() and frameOffset(). Each stream that opens is released with Release. Refusal tests
 * install a RecordingPrompt through ScopedPrompt to see which errors are shown.
 */
#include "video/RawVideoStream.h"

#include "StreamFixtures.h"
#include "common/TestFiles.h"
#include "platform/framework/RecordingPrompt.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <memory>

using namespace avi;
using fixtures::readFrame;

namespace {

struct RawFile {
    // Tests fill these in this order with positional aggregate initialisation. The default
    // firstFrame of 72 equals the header size, so frames follow the header directly.
    int32_t lastIndex = 0, width = 0, height = 0, zeroFrame = 0, firstFrame = 72, bits = 8, rate = 30;
    int stored = 0;  // frames written after the header

    // Byte x of row y (top first) of frame n.
    static uint8_t sample(int n, int y, int x) { return uint8_t(n * 7 + y * 3 + x); }

    QByteArray bytes() const
    {
        QByteArray out(72, '\0');
        // Writes v low byte first: 60 becomes 3C 00 00 00 at offsets at..at+3.
        auto put = [&](int at, int32_t v) {
            for (int i = 0; i < 4; ++i)
                out[at + i] = char(uint32_t(v) >> (8 * i));
        };
        // The refusal test changes byte 3 of this tag to get an unexpected header.
        out.replace(0, 4, "OP05");
        put(4, 60);
        put(8, lastIndex);
        put(12, width);
        put(16, height);
        put(20, zeroFrame);
        put(24, firstFrame);
        put(28, bits);
        put(40, 2);
        put(44, 60);
        put(48, 12);
        out[60] = 12;
        out[62] = 2;
        put(68, rate);
        // With no frames stored the file stays at 72 bytes, which the "first frame beyond the
        // file" case depends on. std::max never shrinks the header when firstFrame is below 72.
        if (stored > 0)
            out.resize(std::max<int>(out.size(), firstFrame));
        // File rows are unpadded: 3 pixels at 24 bits give 9 bytes, 5 pixels at 8 bits give 5.
        const int rowBytes = width * bits / 8;
        // Rows are written top row first, so y = 0 is the image's top.
        for (int n = 0; n < stored; ++n)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < rowBytes; ++x)
                    out.append(char(sample(n, y, x)));
        return out;
    }
};

RawVideoStream* openBytes(const QByteArray& bytes)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    // A null result passes through the cast as nullptr, which the refusal cases check.
    return static_cast<RawVideoStream*>(OpenRawVideoStream(std::move(buffer)));
}

} // namespace

TEST(RawVideoStream, LengthIsTheLastFrameIndexPlusOne)
{
    RawFile raw{99, 5, 3, -12, 72, 8, 500};
    raw.stored = 100;
    TestDir dir;
    writeAll(dir.file("clip.raw"), raw.bytes());
    IAVIStream* s = OpenRawVideoStream(dir.file("clip.raw"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(static_cast<StreamBase*>(s)->length(), 100);  // frames 0 to 99, the last stored one too
    EXPECT_EQ(GetRawVideoZeroFrame(s), -12);
    EXPECT_EQ(GetRawVideoFrameRate(s), 500);

    AVISTREAMINFO info;
    // 139 is smaller than the structure, so Info reports AVIERR_BUFFERTOOSMALL.
    EXPECT_EQ(s->Info(&info, 139), AVIERR_BUFFERTOOSMALL);
    ASSERT_EQ(s->Info(&info, sizeof info), AVIERR_OK);
    EXPECT_EQ(info.fccHandler, mmioFOURCC('R', 'A', 'W', ' '));
    EXPECT_EQ(info.dwRate, 500u);
    EXPECT_EQ(info.dwScale, 1u);
    EXPECT_EQ(info.dwLength, 100u);
    EXPECT_EQ(info.rcFrame.right, 5);
    EXPECT_EQ(info.rcFrame.bottom, 3);
    EXPECT_EQ(std::u16string(info.szName), u"RAW video");

    HRESULT hr = 0;
    const auto last = readFrame(s, 99, &hr);
    // A 5-pixel 8-bit row pads to 8 bytes, and 3 rows give 24 bytes.
    ASSERT_EQ(last.size(), 8u * 3);
    // Frames are bottom-up, so the first byte comes from file row 2, the bottom row.
    EXPECT_EQ(last[0], RawFile::sample(99, 2, 0));
    // Index 100 equals the length, so it is one past the last frame.
    readFrame(s, 100, &hr);
    EXPECT_EQ(hr, AVIERR_BADPARAM);
    int32_t size = 0;
    EXPECT_EQ(s->ReadFormat(100, nullptr, &size), AVIERR_BADPARAM);
    s->Release();
}

// The header's count, cut to the whole frames the file holds; earlier versions offered one frame
// fewer, which their data files beside the video were counted against.
TEST(RawVideoStream, LengthsOfOneFrameAndOfShortFiles)
{
    struct Case {
        int32_t lastIndex;
        int stored;
        int length, earlier;
    };
    // In these cases the earlier length equals the smaller of lastIndex and stored. For example,
    // {1, 2} gives 1, and INT32_MAX with 3 frames stored gives 3.
    for (const Case& c : {Case{0, 1, 1, 0}, Case{1, 2, 2, 1}, Case{5, 5, 5, 5}, Case{99, 10, 10, 10},
                          Case{INT32_MAX, 3, 3, 3}}) {
        SCOPED_TRACE(testing::Message() << "last index " << c.lastIndex << ", " << c.stored << " stored");
        RawFile raw{c.lastIndex, 4, 2, 0, 72, 8, 25};
        raw.stored = c.stored;
        RawVideoStream* s = openBytes(raw.bytes());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->length(), c.length);
        EXPECT_EQ(GetRawVideoEarlierLength(s), c.earlier);
        EXPECT_FALSE(readFrame(s, c.length - 1).empty());
        s->Release();
    }
    EXPECT_EQ(GetRawVideoEarlierLength(nullptr), -1);
}

TEST(RawVideoStream, FramesComeOutBottomUpWithPaddedRows)
{
    // 8-bit, 5 x 3: rows of 5 bytes in the file, 8 in the frame.
    RawFile grey{3, 5, 3, 0, 72, 8, 25};
    grey.stored = 4;
    RawVideoStream* s = openBytes(grey.bytes());
    ASSERT_NE(s, nullptr);
    int32_t size = 0;
    ASSERT_EQ(s->ReadFormat(0, nullptr, &size), AVIERR_OK);
    // 40 header bytes plus 256 colour entries of 4 bytes each.
    EXPECT_EQ(size, 1064);
    std::vector<uint8_t> format(static_cast<size_t>(size));
    ASSERT_EQ(s->ReadFormat(0, format.data(), &size), AVIERR_OK);
    BitmapInfoHeader h = BitmapInfoHeader::load(format.data());
    EXPECT_EQ(h.biHeight, 3);
    EXPECT_EQ(h.biBitCount, 8);
    EXPECT_EQ(h.biSizeImage, 24u);
    EXPECT_EQ(h.biClrUsed, 256u);
    // Entry 255 of the grey table is white.
    EXPECT_EQ(dibformat::getLe32(format.data() + 40 + 4 * 255), 0xFFFFFFu);
    const auto frame = readFrame(s, 2);
    ASSERT_EQ(frame.size(), 24u);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(frame[size_t((2 - y) * 8 + x)], RawFile::sample(2, y, x)) << y << "," << x;
        // Byte 5 is padding and reads as zero.
        EXPECT_EQ(frame[size_t((2 - y) * 8 + 5)], 0);
    }
    s->Release();

    // 24-bit, 3 x 2: 9 bytes a row in the file, 12 in the frame; no colour table.
    RawFile colour{1, 3, 2, 0, 72, 24, 25};
    colour.stored = 2;
    s = openBytes(colour.bytes());
    ASSERT_NE(s, nullptr);
    size = 0;
    ASSERT_EQ(s->ReadFormat(0, nullptr, &size), AVIERR_OK);
    // 24-bit frames carry only the 40-byte header.
    EXPECT_EQ(size, 40);
    ASSERT_EQ(s->ReadFormat(0, format.data(), &size), AVIERR_OK);
    h = BitmapInfoHeader::load(format.data());
    EXPECT_EQ(h.biClrUsed, 0u);
    EXPECT_EQ(h.biSizeImage, 24u);
    const auto rgb = readFrame(s, 0);
    ASSERT_EQ(rgb.size(), 24u);
    EXPECT_EQ(rgb[0], RawFile::sample(0, 1, 0));
    // Offset 12 starts the second frame row, which is file row 0, and +8 is its ninth byte.
    EXPECT_EQ(rgb[12 + 8], RawFile::sample(0, 0, 8));
    s->Release();
}

TEST(RawVideoStream, FramesAreAddressedWith64BitOffsets)
{
    RawFile vga{6, 640, 480, 0, 72, 8, 25};
    vga.stored = 7;
    RawVideoStream* s = openBytes(vga.bytes());
    ASSERT_NE(s, nullptr);
    // 640 x 480 at 8 bits is 307200 bytes per frame. The 640-byte rows are already a multiple of
    // 4, so there is no padding.
    EXPECT_EQ(s->frameOffset(5), 72 + 5 * 307200);
    const auto frame = readFrame(s, 5);
    ASSERT_EQ(frame.size(), 307200u);
    // 479 * 640 starts the last frame row, which holds the file's top row.
    EXPECT_EQ(frame[size_t(479 * 640)], RawFile::sample(5, 0, 0));
    // Byte 639 ends the first frame row, which is the bottom file row.
    EXPECT_EQ(frame[639], RawFile::sample(5, 479, 639));
    // Positions far beyond 4 GiB do not wrap.
    EXPECT_EQ(s->frameOffset(INT32_MAX), 72 + int64_t(INT32_MAX) * 307200);
    s->Release();
}

TEST(RawVideoStream, HeadersNoFrameCanHaveAreRefused)
{
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped(prompt);
    RawFile good{2, 4, 4, 0, 72, 8, 25};
    good.stored = 3;
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    auto with = [&](auto change) {
        RawFile r = good;
        change(r);
        return r.bytes();
    };
    const Case cases[] = {
        {"71 bytes", good.bytes().left(71)},
        {"width 0", with([](RawFile& r) { r.width = 0; })},
        {"width 70000", with([](RawFile& r) { r.width = 70000; })},
        {"height -4", with([](RawFile& r) { r.height = -4; })},
        {"16 bits", with([](RawFile& r) { r.bits = 16; })},
        {"32 bits", with([](RawFile& r) { r.bits = 32; })},
        {"last index -1", with([](RawFile& r) { r.lastIndex = -1; })},
        {"first frame beyond the file", with([](RawFile& r) { r.firstFrame = 1 << 30; r.stored = 0; })},
        {"frames past a gigabyte", with([](RawFile& r) { r.width = 65535; r.height = 65535; r.bits = 24; r.stored = 0; })},
    };
    for (const Case& c : cases)
        EXPECT_EQ(openBytes(c.bytes), nullptr) << c.what;
    // None of the size, depth or range refusals show a prompt; only the wrong tag below does.
    EXPECT_TRUE(prompt.calls().empty());
    EXPECT_EQ(OpenRawVideoStream(QString("/nonexistent/clip.raw")), nullptr);

    QByteArray wrong = good.bytes();
    wrong[3] = '6';
    EXPECT_EQ(openBytes(wrong), nullptr);
    ASSERT_EQ(prompt.calls().size(), 1u);
    EXPECT_EQ(prompt.calls()[0].text, "Unexpected header found in the RAW file.  Unable to open.");
    EXPECT_EQ(prompt.calls()[0].caption, "File Error");
    EXPECT_EQ(prompt.calls()[0].icon, fw::Prompt::Icon::Error);
}

TEST(RawVideoStream, TruncatedRecordingsOfferTheFramesTheyHold)
{
    RawFile cut{99, 4, 4, 0, 72, 8, 0};
    cut.stored = 10;
    // Each 4 x 4 8-bit frame is 16 bytes. The 5 trailing bytes make no whole frame, so the length
    // stays 10 despite a header count of 100.
    RawVideoStream* s = openBytes(cut.bytes() + QByteArray(5, '\x01'));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->length(), 10);
    EXPECT_FALSE(readFrame(s, 9).empty());
    // A rate of 0 in the file still plays at a usable rate.
    AVISTREAMINFO info;
    ASSERT_EQ(s->Info(&info, sizeof info), AVIERR_OK);
    // Info substitutes 25 for the stored rate of 0, while GetRawVideoFrameRate returns the stored
    // value.
    EXPECT_EQ(info.dwRate, 25u);
    EXPECT_EQ(GetRawVideoFrameRate(s), 0);
    s->Release();
    // A null stream gives 0 here, unlike the -1 of GetRawVideoEarlierLength.
    EXPECT_EQ(GetRawVideoZeroFrame(nullptr), 0);
}
