// The stream the integrated video is saved from: each frame is the source frame with cleared data
// bands under it, rows padded at every depth, handed to the stamp before the reader gets it.
#include "platform/AviTestSupport.h"
#include "StreamFixtures.h"
#include "common/TestFiles.h"
#include "video/FrameSourceStream.h"

#include <gtest/gtest.h>

using namespace avi;

namespace {

// Snapshot of the last stamp call: the frame number, the width passed, and a copy of the band
// bytes as the stamp found them.
struct Seen {
    int32_t frame = -1;
    int32_t width = 0;
    avitest::Bytes buffer;
};

} // namespace

TEST(FrameSourceStream, BandsComeFirstAndImageRowsKeepTheirPaddingAtEveryDepth)
{
    TestDir dir;
    // With 2 bands of 16 rows each, the saved frame is 3 + 32 = 35 rows high.
    constexpr int kWidth = 642, kHeight = 3, kBands = 2, kGlyph = 16;
    for (int bits : {8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        const QString path = dir.file(QStringLiteral("src%1.avi").arg(bits));
        std::vector<avitest::Bytes> frames;
        for (int k = 0; k < 3; ++k)
            frames.push_back(avitest::pattern(kWidth, kHeight, bits, k));
        // The 8-bit source carries a grey palette, and the other depths carry none. This is why
        // the format checks below expect 256 colours only at 8 bits.
        ASSERT_EQ(avitest::writeAvi(path, kWidth, kHeight, bits, frames, 30,
                                    bits == 8 ? avitest::greyPalette() : avitest::Bytes{}),
                  AVIERR_OK);
        PAVISTREAM source = nullptr;
        ASSERT_EQ(AVIStreamOpenFromFile(&source, path, streamtypeVIDEO, 0, OF_READ, nullptr), AVIERR_OK);

        Seen seen;
        const int64_t stride = dibformat::strideBytes(kWidth, bits);
        // The bands occupy the first bandBytes of each frame buffer, ahead of the source image
        // rows.
        const int64_t bandBytes = stride * kBands * kGlyph;
        // Frame 0 of the stream is source frame 1; the stamp sees its bands still clear.
        IAVIStream* stream = CreateFrameSourceStream(source, 2, 1, {500, 1}, kWidth, kHeight, kBands, kGlyph,
                                                     bits / 8, [&](int32_t f, uint8_t* buffer, int32_t w) {
                                                         // Copies the bands before writing to the buffer, so
                                                         // the check below sees what the stream handed over
                                                         // rather than the stamp's own mark.
                                                         seen = {f, w, avitest::Bytes(buffer, buffer + bandBytes)};
                                                         buffer[0] = 0x5A;
                                                         return true;
                                                     });
        // The stream keeps its own reference to the source, so dropping this one before reading is
        // allowed.
        AVIStreamRelease(source);
        ASSERT_TRUE(stream);

        AVISTREAMINFO info;
        ASSERT_EQ(AVIStreamInfo(stream, &info, sizeof info), AVIERR_OK);
        EXPECT_EQ(info.dwRate, 500u);
        EXPECT_EQ(info.dwScale, 1u);
        // The rate, scale and length are the ones passed at creation: {500, 1} and a count of 2
        // frames starting at source frame 1.
        EXPECT_EQ(info.dwLength, 2u);
        // 1064 bytes is room for a 40-byte header plus 256 four-byte palette entries. The format
        // size read back must be exactly 1064 at 8 bits and 40 at the other depths.
        avitest::Bytes format(1064);
        int32_t formatBytes = int32_t(format.size());
        ASSERT_EQ(AVIStreamReadFormat(stream, 0, format.data(), &formatBytes), AVIERR_OK);
        const BitmapInfoHeader h = BitmapInfoHeader::load(format.data());
        EXPECT_EQ(h.biHeight, kHeight + kBands * kGlyph);
        EXPECT_EQ(h.biBitCount, bits);
        EXPECT_EQ(h.biClrUsed, bits == 8 ? 256u : 0u);
        EXPECT_EQ(formatBytes, bits == 8 ? 1064 : 40);

        const int64_t frameBytes = stride * (kHeight + kBands * kGlyph);
        // Seven spare bytes filled with 0xEE let the check on the byte just past the frame catch
        // any write beyond frameBytes.
        avitest::Bytes frame(size_t(frameBytes) + 7, 0xEE);
        int32_t got = 0;
        ASSERT_EQ(AVIStreamRead(stream, 0, 1, frame.data(), int32_t(frame.size()), &got, nullptr), AVIERR_OK);
        // The byte count reported is the frame size, not the size of the larger buffer.
        EXPECT_EQ(got, frameBytes);
        EXPECT_EQ(seen.frame, 1);
        EXPECT_EQ(seen.width, kWidth);
        EXPECT_EQ(seen.buffer, avitest::Bytes(size_t(bandBytes), 0));
        EXPECT_EQ(frame[0], 0x5A);  // what the stamp drew is what the reader gets
        const avitest::Bytes image(frame.begin() + bandBytes, frame.begin() + frameBytes);
        // The image part must equal the pattern for source frame 1 byte for byte, padding
        // included, which shows rows are copied at their full stride.
        EXPECT_EQ(image, avitest::pattern(kWidth, kHeight, bits, 1));
        EXPECT_EQ(frame[size_t(frameBytes)], 0xEE);
        AVIStreamRelease(stream);
    }
}

TEST(FrameSourceStream, ARefusedFrameStopsTheReaderAndReleaseLetsTheSourceGo)
{
    bool freed = false;
    auto* source = fixtures::FakeStream::make(4, 8, 2, &freed);
    IAVIStream* stream =
        CreateFrameSourceStream(source, 4, 0, {}, 8, 2, 1, 16, 1, [](int32_t f, uint8_t*, int32_t) { return f < 2; });
    ASSERT_TRUE(stream);
    source->Release();
    // Releasing the caller's reference must not free the source while the stream still holds it.
    EXPECT_FALSE(freed);
    // The frame is 8 bytes wide at one byte per pixel and 2 + 1 × 16 = 18 rows high.
    std::vector<uint8_t> frame(size_t(8 * 18));
    EXPECT_EQ(stream->Read(1, 1, frame.data(), int32_t(frame.size()), nullptr, nullptr), AVIERR_OK);
    // A refusal from the stamp turns into AVIERR_USERABORT for the reader.
    EXPECT_EQ(stream->Read(2, 1, frame.data(), int32_t(frame.size()), nullptr, nullptr), AVIERR_USERABORT);
    // A buffer one byte short of the frame is refused before any frame is produced.
    EXPECT_EQ(stream->Read(1, 1, frame.data(), int32_t(frame.size()) - 1, nullptr, nullptr), AVIERR_BUFFERTOOSMALL);
    // The stream has 4 frames (0..3), so frame 4 is out of range.
    EXPECT_EQ(stream->Read(4, 1, frame.data(), int32_t(frame.size()), nullptr, nullptr), AVIERR_BADPARAM);
    // Without a rate of its own the stream reports the default one.
    AVISTREAMINFO info;
    ASSERT_EQ(stream->Info(&info, sizeof info), AVIERR_OK);
    EXPECT_EQ(info.dwRate, 25u);
    // The frame reader and the source go with the stream.
    EXPECT_TRUE(static_cast<FrameSourceStream*>(stream)->readerOpen());
    stream->Release();
    // The stream's last release frees the frame reader and drops the final source reference.
    EXPECT_TRUE(freed);

    // Sizes no frame can have make no stream, and take no reference.
    auto* other = fixtures::FakeStream::make(1, 8, 2);
    struct Bad {
        IAVIStream* source;
        int width, height, bands, glyph, bytesPerPixel;
    };
    // Each case is refused: a null source, a zero width, a zero height, 5 or 0 bytes per pixel, a
    // negative band count, or a height of 65535.
    for (const Bad& b : {Bad{nullptr, 8, 2, 1, 16, 1}, Bad{other, 0, 2, 1, 16, 1}, Bad{other, 8, 0, 1, 16, 1},
                         Bad{other, 8, 2, 1, 16, 5}, Bad{other, 8, 2, 1, 16, 0}, Bad{other, 8, 2, -1, 16, 1},
                         Bad{other, 8, 65535, 1, 16, 1}})
        EXPECT_EQ(CreateFrameSourceStream(b.source, 1, 0, {}, b.width, b.height, b.bands, b.glyph, b.bytesPerPixel,
                                          {}),
                  nullptr);
    // A count of 0 shows that no refused creation kept a reference to the source.
    EXPECT_EQ(other->Release(), 0u);
}
