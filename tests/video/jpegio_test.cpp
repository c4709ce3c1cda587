/*
 * Checks the JPEG encoding and decoding of DIB-style frames. WriteJpegImage and EncodeJpegImage
 * encode a frame described by a BitmapInfoHeader, and ReadJpegParams fills such a header from a
 * file. ReadJpegImage decodes into a caller buffer of a given size and refuses one that is too
 * small. JPEG is lossy, so pixels are compared within a per-byte tolerance, and segments() walks
 * the marker segments to inspect the comment and the frame header.
 */
#include "video/JpegIO.h"

#include "common/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace dibformat;

namespace {

// Sets only width, height and bit count; the other fields keep their default values.
BitmapInfoHeader header(int width, int height, int bits)
{
    BitmapInfoHeader h;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = uint16_t(bits);
    return h;
}

// A smooth picture that tells rows, columns and channels apart: stored row y, column x.
std::vector<uint8_t> picture(int width, int height, int bits)
{
    // Channel 0 holds 2x, channel 1 holds 4y, channel 2 holds 200 - x - y and channel 3 holds
    // 0x5A. For x = 3 and y = 2 that gives 6, 8 and 195.
    const int channels = bits / 8;
    const int64_t stride = strideBytes(width, bits);
    // Rows are padded to strideBytes, and the padding stays 0.
    std::vector<uint8_t> px(size_t(stride * height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                px[size_t(y * stride + x * channels + c)] =
                    uint8_t(c == 0 ? 2 * x : c == 1 ? 4 * y : c == 2 ? 200 - x - y : 0x5A);
    return px;
}

// Largest difference over the first `channels` bytes of every pixel.
int maxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width, int height,
                  int stride, int channelsA, int channelsB)
{
    // a uses the stride passed in, while b's stride is recomputed from its own channel count, so a
    // 4-channel source can be compared with a 3-channel decode.
    int worst = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < std::min(channelsA, channelsB); ++c)
                worst = std::max(worst, std::abs(int(a[size_t(y * stride + x * channelsA + c)])
                                                 - int(b[size_t(y * strideBytes(width, 8 * channelsB) + x * channelsB + c)])));
    return worst;
}

// Segments of a JPEG stream up to the scan: marker -> payload.
std::vector<std::pair<int, QByteArray>> segments(const QByteArray& jpeg)
{
    std::vector<std::pair<int, QByteArray>> out;
    // Skips the two-byte start-of-image marker.
    int at = 2;
    while (at + 4 <= jpeg.size() && uint8_t(jpeg[at]) == 0xFF) {
        const int marker = uint8_t(jpeg[at + 1]);
        // The big-endian segment length counts its own two bytes, so the payload is length - 2.
        const int length = (uint8_t(jpeg[at + 2]) << 8) | uint8_t(jpeg[at + 3]);
        out.emplace_back(marker, jpeg.mid(at + 4, length - 2));
        // After start-of-scan comes entropy-coded data rather than segments, so the walk stops
        // there.
        if (marker == 0xDA)
            break;
        at += 2 + length;
    }
    return out;
}

} // namespace

TEST(JpegIO, ColourRoundTripKeepsGeometryOrientationAndComment)
{
    TestDir dir;
    const QString path = dir.file("frame.jpg");
    const auto px = picture(101, 37, 24);
    ASSERT_TRUE(WriteJpegImage(path, header(101, 37, 24), px.data(), 95));

    BitmapInfoHeader h;
    ASSERT_TRUE(ReadJpegParams(path, h));
    // 40 is the size of a BITMAPINFOHEADER.
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 101);
    EXPECT_EQ(h.biHeight, 37);  // positive: bottom-up
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biClrUsed, 0u);
    EXPECT_EQ(h.biSizeImage, 0u);

    // Rows of 303 bytes plus one padding byte.
    std::vector<uint8_t> back(304 * 37, 0xEE);
    // A buffer one byte short of 304 x 37 is refused.
    EXPECT_FALSE(ReadJpegImage(path, back.data(), int64_t(back.size()) - 1));
    ASSERT_TRUE(ReadJpegImage(path, back.data(), int64_t(back.size())));
    EXPECT_LE(maxDifference(px, back, 101, 37, 304, 3, 3), 12);
    // The buffer starts filled with 0xEE, so a zero in each row's padding byte shows that the
    // decoder wrote it.
    for (int y = 0; y < 37; ++y)
        EXPECT_EQ(back[size_t(y * 304 + 303)], 0) << y;

    const auto segs = segments(readAll(path));
    bool comment = false, frame = false;
    for (const auto& [marker, payload] : segs) {
        if (marker == 0xFE)
            comment = payload == QByteArray(kJpegComment);
        if (marker == 0xC0) {
            frame = true;
            // In the baseline frame header, byte 5 is the component count and each component takes
            // 3 bytes (id, sampling, table). A sampling byte of 0x11 means 1 x 1, that is, no
            // subsampling.
            ASSERT_EQ(uint8_t(payload[5]), 3);  // components
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(uint8_t(payload[6 + 3 * c + 1]), 0x11) << "component " << c << " is subsampled";
        }
    }
    EXPECT_TRUE(comment);
    EXPECT_TRUE(frame);
}

TEST(JpegIO, GreyAndThirtyTwoBitFrames)
{
    TestDir dir;
    const auto grey = picture(30, 20, 8);
    ASSERT_TRUE(WriteJpegImage(dir.file("grey.jpg"), header(30, 20, 8), grey.data(), 90));
    BitmapInfoHeader h;
    ASSERT_TRUE(ReadJpegParams(dir.file("grey.jpg"), h));
    EXPECT_EQ(h.biBitCount, 8);
    // Grey files read back as 8-bit with a 256-entry palette.
    EXPECT_EQ(h.biClrUsed, 256u);
    // Rows of 30 bytes are padded to 32.
    std::vector<uint8_t> back(32 * 20);
    ASSERT_TRUE(ReadJpegImage(dir.file("grey.jpg"), back.data(), int64_t(back.size())));
    EXPECT_LE(maxDifference(grey, back, 30, 20, 32, 1, 1), 6);

    // 32-bit frames lose their fourth byte and become ordinary colour files. A top-down frame
    // (negative height) is written top row first and comes back bottom-up.
    auto wide = picture(16, 12, 32);
    std::vector<uint8_t> topDown(wide.size());
    // Flips the rows (64 bytes each, 16 pixels x 4) so that the top row comes first.
    for (int y = 0; y < 12; ++y)
        std::copy_n(wide.begin() + (11 - y) * 64, 64, topDown.begin() + y * 64);
    ASSERT_TRUE(WriteJpegImage(dir.file("wide.jpg"), header(16, -12, 32), topDown.data(), 95));
    ASSERT_TRUE(ReadJpegParams(dir.file("wide.jpg"), h));
    EXPECT_EQ(h.biBitCount, 24);
    EXPECT_EQ(h.biHeight, 12);
    // 16 pixels x 3 bytes = 48, already a multiple of 4.
    std::vector<uint8_t> colour(48 * 12);
    ASSERT_TRUE(ReadJpegImage(dir.file("wide.jpg"), colour.data(), int64_t(colour.size())));
    EXPECT_LE(maxDifference(wide, colour, 16, 12, 64, 4, 3), 12);

    // Depths a JPEG cannot carry.
    EXPECT_FALSE(WriteJpegImage(dir.file("x.jpg"), header(4, 4, 16), grey.data(), 90));
    EXPECT_FALSE(WriteJpegImage(dir.file("x.jpg"), header(4, 4, 24), nullptr, 90));
    EXPECT_FALSE(QFile::exists(dir.file("x.jpg")));
}

TEST(JpegIO, MissingAndDamagedFilesFailCleanly)
{
    TestDir dir;
    BitmapInfoHeader h;
    std::vector<uint8_t> px(64 * 64 * 3);
    EXPECT_FALSE(ReadJpegParams(dir.file("none.jpg"), h));
    EXPECT_FALSE(ReadJpegImage(dir.file("none.jpg"), px.data(), int64_t(px.size())));

    const auto frame = picture(64, 64, 24);
    QByteArray good;
    // Encodes into memory so damaged copies can be cut from the bytes.
    ASSERT_TRUE(EncodeJpegImage(header(64, 64, 24), frame.data(), 80, good));
    const QByteArray damaged[] = {
        QByteArray(),
        QByteArray("not a jpeg at all"),
        good.left(20),                                     // inside the headers
        good.left(good.indexOf(QByteArray("\xFF\xDA", 2))),  // no scan
    };
    for (const QByteArray& bytes : damaged) {
        writeAll(dir.file("bad.jpg"), bytes);
        // A damaged file passes only if both calls succeed, so either one failing is enough.
        EXPECT_FALSE(ReadJpegParams(dir.file("bad.jpg"), h) && ReadJpegImage(dir.file("bad.jpg"), px.data(), int64_t(px.size())))
            << bytes.size();
    }
    // A file cut inside its scan still decodes (the rest grey), as a damaged frame should.
    writeAll(dir.file("cut.jpg"), good.left(good.size() - 200));
    EXPECT_TRUE(ReadJpegImage(dir.file("cut.jpg"), px.data(), int64_t(px.size())));
}
