// The camera interface's shared operations: the oriented frame copy, frame sizes, the exposure
// list, rate texts and rate tables, and the one rule that splits a recording at its trigger.
#include "camera/CameraAbstract.h"
#include "camera/RateTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A 3 x 2 frame, pixels numbered 1 2 3 / 4 5 6, turned and mirrored. Each row lists where the
// pixels land in the bitmap body (rows padded to 4 bytes, 0 = padding); a rotation of 1 or 3
// makes a frame 2 wide and 3 high.
struct OrientationCase {
    int rotation, flipH, flipV;
    std::vector<uint8_t> bytes;
};
const OrientationCase kOrientations[] = {
    {0, 0, 0, {1, 2, 3, 0, 4, 5, 6, 0}},
    {0, 1, 0, {3, 2, 1, 0, 6, 5, 4, 0}},
    {0, 0, 1, {4, 5, 6, 0, 1, 2, 3, 0}},
    {0, 1, 1, {6, 5, 4, 0, 3, 2, 1, 0}},
    {2, 0, 0, {6, 5, 4, 0, 3, 2, 1, 0}},
    {2, 1, 0, {4, 5, 6, 0, 1, 2, 3, 0}},
    {2, 0, 1, {3, 2, 1, 0, 6, 5, 4, 0}},
    {2, 1, 1, {1, 2, 3, 0, 4, 5, 6, 0}},
    {1, 0, 0, {3, 6, 0, 0, 2, 5, 0, 0, 1, 4, 0, 0}},
    {1, 1, 0, {1, 4, 0, 0, 2, 5, 0, 0, 3, 6, 0, 0}},
    {1, 0, 1, {6, 3, 0, 0, 5, 2, 0, 0, 4, 1, 0, 0}},
    {1, 1, 1, {4, 1, 0, 0, 5, 2, 0, 0, 6, 3, 0, 0}},
    {3, 0, 0, {4, 1, 0, 0, 5, 2, 0, 0, 6, 3, 0, 0}},
    {3, 1, 0, {6, 3, 0, 0, 5, 2, 0, 0, 4, 1, 0, 0}},
    {3, 0, 1, {1, 4, 0, 0, 2, 5, 0, 0, 3, 6, 0, 0}},
    {3, 1, 1, {3, 6, 0, 0, 2, 5, 0, 0, 1, 4, 0, 0}},
};

// Pixel k of the 24-bit frame is blue 10k, green 10k + 1, red 10k + 2.
uint8_t channel(int k, int byte) { return uint8_t(10 * k + byte); }

} // namespace

// OrientFrame's arguments here are width 3, height 2, 8 bits, depth 0, the asked flips and the
// rotation. The source is 6 tightly packed bytes, while the destination rows are padded to 4
// bytes.
TEST(OrientFrame, EightBitGoldenForEveryOrientation)
{
    const uint8_t src[] = {1, 2, 3, 4, 5, 6};
    for (const OrientationCase& o : kOrientations) {
        std::vector<uint8_t> dst(o.bytes.size(), 0xEE);
        // Padding is the caller's; start it at 0 like a fresh frame buffer.
        std::fill(dst.begin(), dst.end(), 0);
        OrientFrame(3, 2, 8, 0, o.flipH, o.flipV, o.rotation, src, dst.data());
        EXPECT_EQ(dst, o.bytes) << "r" << o.rotation << " h" << o.flipH << " v" << o.flipV;
    }
}

// The 8-bit golden table also serves as the map for 24-bit frames and channel picks. Its entries
// are pixel numbers, so each one can be expanded into the bytes that pixel should carry.
TEST(OrientFrame, TwentyFourBitAndEveryChannelPickFollowTheSameLayout)
{
    // The source rows are unpadded: 3 pixels of 3 bytes make 9 bytes a row and 18 in all.
    std::vector<uint8_t> src;
    for (int k = 1; k <= 6; ++k)
        for (int b = 0; b < 3; ++b)
            src.push_back(channel(k, b));
    for (const OrientationCase& o : kOrientations) {
        const bool turned = o.rotation == 1 || o.rotation == 3;
        const int outWidth = turned ? 2 : 3, outHeight = turned ? 3 : 2;
        // row8 is the stride of the 8-bit golden body, used only to look pixels up in it; a turned
        // frame 2 wide has row8 = 4.
        const int row8 = (outWidth + 3) / 4 * 4;
        // depth 0: whole pixels; second byte 1..4: red, green, blue, grey.
        for (int pick = 0; pick <= 4; ++pick) {
            const int bpp = pick ? 1 : 3;
            // For example, a turned frame with whole pixels gives 2 × 3 = 6 bytes, padded to 8; an
            // unturned picked channel gives 3, padded to 4.
            const int row = (outWidth * bpp + 3) / 4 * 4;
            std::vector<uint8_t> expected(size_t(row * outHeight), 0);
            for (int y = 0; y < outHeight; ++y)
                for (int x = 0; x < outWidth; ++x) {
                    // Rotation 1 with no flips, at x 0 and y 2, reads bytes[8], which is pixel 1,
                    // so pixel 1's bytes land on the last row.
                    const int k = o.bytes[size_t(y * row8 + x)];
                    uint8_t* at = expected.data() + y * row + x * bpp;
                    switch (pick) {
                    case 0: at[0] = channel(k, 0); at[1] = channel(k, 1); at[2] = channel(k, 2); break;
                    case 1: at[0] = channel(k, 2); break;
                    case 2: at[0] = channel(k, 1); break;
                    case 3: at[0] = channel(k, 0); break;
                    // Each channel is divided before the sum, so the result rounds down three
                    // times; pixel 1 gives 10/3 + 11/3 + 12/3 = 3 + 3 + 4 = 10.
                    default: at[0] = uint8_t(channel(k, 0) / 3 + channel(k, 1) / 3 + channel(k, 2) / 3);
                    }
                }
            std::vector<uint8_t> dst(expected.size(), 0);
            // The pick goes in the second byte of depth, so pick 4 becomes 0x0400, the same
            // encoding FrameByteSize uses for one picked byte.
            OrientFrame(3, 2, 24, pick << 8, o.flipH, o.flipV, o.rotation, src.data(), dst.data());
            EXPECT_EQ(dst, expected) << "r" << o.rotation << " h" << o.flipH << " v" << o.flipV << " pick " << pick;
        }
    }
}

TEST(OrientFrame, TheCamerasOwnFlipsAreTakenAwayByTheAskedOnes)
{
    // A head that delivers bottom-up (default vertical flip) asked for a vertical flip copies as is.
    const uint8_t src[] = {1, 2, 3, 4, 5, 6};
    std::vector<uint8_t> dst(8, 0);
    // The two trailing arguments are the camera's own horizontal and vertical flips. An asked
    // vertical flip over a delivered one cancels out, giving the unflipped golden layout.
    OrientFrame(3, 2, 8, 0, 0, 1, 0, src, dst.data(), 0, 1);
    EXPECT_EQ(dst, (std::vector<uint8_t>{1, 2, 3, 0, 4, 5, 6, 0}));
}

TEST(OrientFrame, LargeFramesLandAsEachPixelIsMapped)
{
    // Sizes on and off the copy's block edges; each destination pixel checked against where its
    // source pixel goes on its own.
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{16, 16}, Size{37, 21}, Size{70, 49}, Size{129, 64}}) {
        const int w = size.width, h = size.height;
        for (const int bits : {8, 24}) {
            const int bpp = bits / 8;
            std::vector<uint8_t> src(size_t(w) * h * bpp);
            for (size_t i = 0; i < src.size(); ++i)
                src[i] = uint8_t(i * 7 + i / 251);
            for (int rotation = 0; rotation < 4; ++rotation)
                for (int flips = 0; flips < 4; ++flips) {
                    // Bit 0 asks for the horizontal flip and bit 1 for the vertical.
                    const bool fh = flips & 1, fv = flips & 2;
                    const bool turned = rotation % 2 != 0;
                    const int ow = turned ? h : w, oh = turned ? w : h;
                    const int row = (ow * bpp + 3) / 4 * 4;
                    std::vector<uint8_t> expected(size_t(row) * oh, 0), dst(expected.size(), 0);
                    for (int i = 0; i < h; ++i)
                        for (int n = 0; n < w; ++n) {
                            // The flips pick the source pixel, and the rotation then places loop
                            // position (i, n). The expected copy is therefore flip first, then
                            // rotate.
                            const int sy = fv ? h - 1 - i : i, sx = fh ? w - 1 - n : n;
                            int dy = i, dx = n;
                            // Rotation 1 sends the first source pixel (i 0, n 0) of a 3 × 2 frame
                            // to dy 2, dx 0, matching the golden table, where pixel 1 sits on the
                            // third row.
                            if (rotation == 1)
                                dy = w - 1 - n, dx = i;
                            else if (rotation == 2)
                                dy = h - 1 - i, dx = w - 1 - n;
                            else if (rotation == 3)
                                dy = n, dx = h - 1 - i;
                            std::memcpy(&expected[size_t(dy) * row + size_t(dx) * bpp],
                                        &src[(size_t(sy) * w + sx) * bpp], size_t(bpp));
                        }
                    OrientFrame(w, h, bits, 0, fh, fv, rotation, src.data(), dst.data());
                    // ASSERT stops at the first wrong layout of the 128 combinations of size,
                    // depth, rotation and flips, instead of reporting every one.
                    ASSERT_EQ(dst, expected) << w << "x" << h << " bits " << bits << " r" << rotation << " h" << fh
                                             << " v" << fv;
                }
        }
    }
}

TEST(FrameByteSize, RowsArePaddedToFourBytesAndAPickedChannelIsOneByte)
{
    struct Case {
        int width, height, bits, depth, bytes;
    } cases[] = {
        {641, 480, 8, 0, 644 * 480},
        {641, 480, 24, 0x0400, 644 * 480},
        {641, 480, 24, 0, 1924 * 480},
        {3, 2, 8, 0, 8},
        {1280, 1024, 24, 0x0500, 1280 * 3 * 1024},  // 5 picks nothing
    };
    for (const Case& c : cases) {
        // Starting at -1 makes a call that never writes the size fail the check.
        int size = -1;
        EXPECT_EQ(GetFrameByteSize(c.width, c.height, c.bits, c.depth, &size), 0);
        EXPECT_EQ(size, c.bytes) << c.width << "x" << c.height << " " << c.bits << " " << c.depth;
    }
}

TEST(ShutterList, TwentyChoicesBelow8000FramesPerSecondAndTenFromThere)
{
    int ns[128];
    // count goes in as the capacity of ns and comes back as the number of entries written, so it
    // is reset before each call.
    int count = 128;
    ASSERT_EQ(ShutterList(100, ns, &count), 0);
    ASSERT_EQ(count, 20);
    EXPECT_EQ(ns[0], 10000000);
    EXPECT_EQ(ns[19], 500000);
    count = 128;
    ShutterList(8000, ns, &count);
    EXPECT_EQ(count, 10);
    // A capacity of 3 cuts the list to 3 entries rather than writing all 20.
    count = 3;
    ShutterList(100, ns, &count);
    EXPECT_EQ(count, 3);
}

TEST(RateOptionText, CodesAndTheirVariants)
{
    struct Case {
        int code;
        const char* text;
        int a, b, c;
    } cases[] = {{1, "60", 0, 0, 0},    {13, "60", 1, 0, 0},  {16, "500", 1, 0, 0}, {17, "500", 0, 0, 1},
                 {9, "1000", 0, 1, 0},  {18, "1000", 0, 0, 1}, {12, "8000", 0, 1, 0}, {0, "???", 0, 0, 0},
                 {1000, "???", 0, 0, 0}};
    for (const Case& c : cases) {
        const RateOption o = RateOptionText(c.code);
        EXPECT_EQ(o.text, QString::fromLatin1(c.text)) << c.code;
        // std::tie compares all three values in one check.
        EXPECT_EQ(std::tie(o.a, o.b, o.c), std::tie(c.a, c.b, c.c)) << c.code;
    }
}

TEST(TriggerSplit, BeforeAndAfterAlwaysMakeTheRecordLength)
{
    // The cases a floating-point split gets wrong.
    EXPECT_EQ(PostTriggerFrames(42, 100), 58);
    EXPECT_EQ(PreTriggerFrames(29, 100), 29);
    // At 100 percent nothing follows the trigger; at 0 percent all 1000 frames do.
    EXPECT_EQ(PostTriggerFrames(100, 1000), 0);
    EXPECT_EQ(PostTriggerFrames(0, 1000), 1000);
    // Lengths step by 7 from 1, so most are not multiples of 100. Every percent must still split
    // them with nothing lost or counted twice.
    for (int n = 1; n <= 5000; n += 7)
        for (int p = 0; p <= 100; ++p)
            ASSERT_EQ(PreTriggerFrames(p, n) + PostTriggerFrames(p, n), n) << p << " " << n;
}

TEST(TriggerSplit, PositionForAMostFramesAfterTheTrigger)
{
    struct Case {
        int type, length, post, current, percent;
        // fits is true when the current percent already leaves no more than post frames after the
        // trigger and is returned unchanged. Otherwise percent is the newly chosen position.
        bool fits;
    };
    const Case cases[] = {
        {2, 1000, 300, 80, 80, true},     // 200 after the trigger already fit
        {2, 1000, 400, 0, 60, false},
        {1, 1000, 333, 0, 70, false},     // 67 up to the step of 10
        {3, 1000, 400, 0, 60, false},
        {3, 7, 3, 0, 57, false},          // 58 would keep 2: lowered by one
        {2, 100, -5, 0, 100, false},
        {2, 0, 0, 30, 30, true},
    };
    for (const Case& c : cases) {
        // In the first case, 80 percent of 1000 leaves 200 after, which is within 300, so 80 is
        // kept. In the second, 400 after needs exactly 60.
        const TriggerFit fit = TriggerPercentForPostFrames(c.type, c.length, c.post, c.current);
        EXPECT_EQ(fit.percent, c.percent) << c.type << " " << c.length << " " << c.post;
        EXPECT_EQ(fit.fits, c.fits) << c.type << " " << c.length << " " << c.post;
    }
}

TEST(RateTables, StandardAndExtendedTables)
{
    // The extended table holds 12 entries more than the standard one. The standard table starts at
    // 25 frames per second at 1280 × 1024.
    EXPECT_EQ(RateTableLength(StandardRateTable()), 276);
    EXPECT_EQ(RateTableLength(ExtendedRateTable()), 288);
    EXPECT_EQ(StandardRateTable()[0].rate_fps, 25);
    EXPECT_EQ(StandardRateTable()[0].width, 1280);
    EXPECT_EQ(StandardRateTable()[0].height, 1024);
}
