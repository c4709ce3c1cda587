/*
 * Checks CBasicLUT, which builds a 256-entry palette from the per-channel steps of a
 * CBasicLutParams record (brightness, contrast, gamma, exp/log, reverse) and applies it to colour
 * tables, to 16, 24 and 32-bit pixels and to a weighted grey conversion. Build's second argument
 * picks a monochrome build, which takes channel 0's steps for all three channels, as the colour
 * test shows. Each test builds the table before reading or applying it. The record also writes and
 * reads a fixed-size byte layout, clamping what it loads. Most tests build through monochrome and
 * read entries with red, comparing them to worked values.
 */
#include "video/BasicLut.h"

#include "common/TestFiles.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {

// Reads the red channel of entry i; monochrome tests can use it alone because all three channels
// agree there.
int red(const CBasicLUT& lut, int i) { return lut.Palette()[i].red; }

// One step on channel 0 of a monochrome build: the table a grey view would use.
CBasicLUT monochrome(const std::function<void(CBasicLutParams&)>& set)
{
    // Default params give the identity on every channel, so only what set changes takes effect.
    CBasicLutParams p;
    set(p);
    CBasicLUT lut;
    lut.Build(p, true);
    return lut;
}

TEST(BasicLut, WorkedValuesOfEachStep)
{
    struct Case {
        const char* name;
        std::function<void(CBasicLutParams&)> set;
        int in, out;
    };
    // Contrast 50 keeps the ends 0 and 255 fixed and moves 128 only to 127, while contrast -50
    // pulls 0 and 255 in to 55 and 200, which add up to 255.
    const Case cases[] = {
        {"brightness 10", [](CBasicLutParams& p) { p.brightness[0] = 10; }, 0, 21},
        {"contrast 50", [](CBasicLutParams& p) { p.contrast[0] = 50; }, 100, 34},
        {"contrast 50", [](CBasicLutParams& p) { p.contrast[0] = 50; }, 128, 127},
        {"contrast 50", [](CBasicLutParams& p) { p.contrast[0] = 50; }, 160, 228},
        {"contrast 50", [](CBasicLutParams& p) { p.contrast[0] = 50; }, 0, 0},
        {"contrast 50", [](CBasicLutParams& p) { p.contrast[0] = 50; }, 255, 255},
        {"contrast -50", [](CBasicLutParams& p) { p.contrast[0] = -50; }, 0, 55},
        {"contrast -50", [](CBasicLutParams& p) { p.contrast[0] = -50; }, 128, 128},
        {"contrast -50", [](CBasicLutParams& p) { p.contrast[0] = -50; }, 255, 200},
        {"gamma 2", [](CBasicLutParams& p) { p.gamma[0] = 2.0; }, 64, 127},
        {"gamma 2", [](CBasicLutParams& p) { p.gamma[0] = 2.0; }, 128, 180},
        {"exp 50", [](CBasicLutParams& p) { p.expLog[0] = 50; }, 128, 78},
        {"log -50", [](CBasicLutParams& p) { p.expLog[0] = -50; }, 128, 174},
        {"brightness 127", [](CBasicLutParams& p) { p.brightness[0] = 127; }, 0, 255},
        {"brightness -128", [](CBasicLutParams& p) { p.brightness[0] = -128; }, 255, 0},
        // Steps run in a fixed order: reverse comes after the brightness shift.
        {"brightness 10 then reverse",
         [](CBasicLutParams& p) {
             // Brightness 10 alone sends 0 to 21; the reverse then gives 255 - 21 = 234.
             p.brightness[0] = 10;
             p.reverse[0] = 1;
         },
         0, 234},
        {"gamma 2 then log -50",
         [](CBasicLutParams& p) {
             // Gamma 2 alone sends 64 to 127; the log step then works on that value and ends at
             // 174.
             p.gamma[0] = 2.0;
             p.expLog[0] = -50;
         },
         64, 174},
    };
    // A fresh table is built for each case, so no step carries over between cases.
    for (const Case& c : cases) {
        const CBasicLUT lut = monochrome(c.set);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(red(lut, c.in), c.out) << "input " << c.in;
        // Monochrome builds treat all three palette channels alike.
        EXPECT_EQ(lut.Palette()[c.in].green, c.out);
        EXPECT_EQ(lut.Palette()[c.in].blue, c.out);
    }
}

TEST(BasicLut, ExtremeBrightnessSaturatesEveryEntry)
{
    // At brightness 127 and -128, the ends of the range a loaded record is clamped to, every entry
    // saturates, not only those near the edge.
    const CBasicLUT up = monochrome([](CBasicLutParams& p) { p.brightness[0] = 127; });
    const CBasicLUT down = monochrome([](CBasicLutParams& p) { p.brightness[0] = -128; });
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(red(up, i), 255) << i;
        EXPECT_EQ(red(down, i), 0) << i;
    }
}

TEST(BasicLut, IdentityAndEquality)
{
    // IsIdentity with no argument judges the built table; given a params pointer it judges that
    // record instead, as the next block uses.
    CBasicLUT lut;
    CBasicLutParams p;
    lut.Build(p, false);
    EXPECT_TRUE(lut.IsIdentity());
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(lut.Palette()[i].red == i && lut.Palette()[i].green == i && lut.Palette()[i].blue == i);

    // Exact comparison: a gamma a hair above 1 is a real step.
    p.gamma[2] = 1.0000001;
    // Channel 2 is blue; entry 255 stays 255 because the top of the range maps to itself under
    // this gamma.
    EXPECT_FALSE(lut.IsIdentity(&p));
    lut.Build(p, false);
    EXPECT_FALSE(lut.IsIdentity());
    EXPECT_EQ(lut.Palette()[255].blue, 255);

    // The grey fields do not make a table; grayDisplay takes no part in equality, weights do.
    CBasicLutParams a, b;
    // grayDisplay and grayWeights change b without making its table differ from the identity.
    b.grayDisplay = 1;
    b.grayWeights[1] = 7;
    EXPECT_TRUE(lut.IsIdentity(&b));
    // Weights default to 255, so 7 differs, and setting 255 back makes a and b equal again.
    EXPECT_NE(a, b);
    b.grayWeights[1] = 255;
    EXPECT_EQ(a, b);
    // reserved is left out of equality, like grayDisplay.
    b.reserved[0] = 5;
    EXPECT_EQ(a, b);
    b.reverse[2] = 1;
    EXPECT_NE(a, b);
}

// Channels 0, 1 and 2 are red, green and blue, and each value below matches the monochrome worked
// case for the same step: red 0 to 21, green reversed 0 to 255, blue 64 to 127 under gamma 2.
TEST(BasicLut, ColourBuildMasksEachChannelAndMonochromeIgnoresGreenAndBlue)
{
    CBasicLutParams p;
    p.brightness[0] = 10;  // red
    p.reverse[1] = 1;      // green
    p.gamma[2] = 2.0;      // blue
    CBasicLUT lut;
    lut.Build(p, false);
    EXPECT_EQ(lut.Palette()[0].red, 21);
    EXPECT_EQ(lut.Palette()[0].green, 255);
    EXPECT_EQ(lut.Palette()[0].blue, 0);
    EXPECT_EQ(lut.Palette()[64].blue, 127);
    // Red at 64 shows brightness 10 at another input, giving 85.
    EXPECT_EQ(lut.Palette()[64].red, 85);

    CBasicLutParams onlyGreenBlue;
    onlyGreenBlue.brightness[1] = 100;
    onlyGreenBlue.contrast[2] = -90;
    onlyGreenBlue.reverse[2] = 1;
    // A monochrome build reads only channel 0, so steps set on channels 1 and 2 leave every entry
    // at its index.
    lut.Build(onlyGreenBlue, true);
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(lut.Palette()[i].red == i && lut.Palette()[i].green == i && lut.Palette()[i].blue == i);

    // ResetPalette returns the table to the identity without a new Build.
    lut.ResetPalette();
    EXPECT_EQ(lut.Palette()[9].green, 9);
}

TEST(BasicLut, AbsurdRecordsBuildWithoutUndefinedConversions)
{
    // Gamma 0 sends every value below 255 to 0 (x^inf); NaN and infinities never reach an int.
    const CBasicLUT g0 = monochrome([](CBasicLutParams& p) { p.gamma[0] = 0.0; });
    // Only the next few records have values checked; the rest must simply build.
    EXPECT_EQ(red(g0, 254), 0);
    EXPECT_EQ(red(g0, 255), 255);
    const CBasicLUT gNan = monochrome([](CBasicLutParams& p) { p.gamma[0] = std::nan(""); });
    // A NaN gamma yields 0 at input 100 instead of an undefined conversion.
    EXPECT_EQ(red(gNan, 100), 0);
    const CBasicLUT b = monochrome([](CBasicLutParams& p) { p.brightness[0] = INT_MIN; });
    // INT_MIN and INT_MAX brightness saturate just as -128 and 127 do.
    EXPECT_EQ(red(b, 255), 0);
    const CBasicLUT b2 = monochrome([](CBasicLutParams& p) { p.brightness[0] = INT_MAX; });
    EXPECT_EQ(red(b2, 0), 255);
    monochrome([](CBasicLutParams& p) { p.contrast[0] = INT_MAX; });
    monochrome([](CBasicLutParams& p) { p.contrast[0] = INT_MIN; });
    monochrome([](CBasicLutParams& p) { p.expLog[0] = INT_MAX; });
    monochrome([](CBasicLutParams& p) { p.expLog[0] = INT_MIN; });
    monochrome([](CBasicLutParams& p) { p.expLog[0] = 128; });  // a zero denominator
    monochrome([](CBasicLutParams& p) { p.gamma[0] = -std::numeric_limits<double>::infinity(); });
}

TEST(BasicLut, ColourTableMapsEachChannelAndKeepsTheReservedByte)
{
    CBasicLutParams p;
    p.brightness[0] = 10;
    p.reverse[2] = 1;
    CBasicLUT lut;
    lut.Build(p, false);
    const RgbQuad source[2] = {{0, 0, 0, 77}, {200, 100, 50, 1}};  // blue, green, red, reserved
    RgbQuad dest[2] = {{0, 0, 0, 99}, {0, 0, 0, 98}};
    // source[1] is blue 200, green 100, red 50: red 50 goes to 71, green stays 100 and blue 200
    // reverses to 55; dest keeps its own reserved byte, 99, and source's 77 is not copied.
    lut.ApplyToColorTable(source, dest, 2);
    EXPECT_EQ(dest[0].red, 21);
    EXPECT_EQ(dest[0].green, 0);
    EXPECT_EQ(dest[0].blue, 255);
    EXPECT_EQ(dest[0].reserved, 99);
    EXPECT_EQ(dest[1].red, 71);
    EXPECT_EQ(dest[1].green, 100);
    EXPECT_EQ(dest[1].blue, 55);

    // The QRgb overload maps the same way; qRgba takes red first, and dest's alpha of 42 is kept
    // over the source's 1.
    const QRgb q[1] = {qRgba(50, 100, 200, 1)};
    QRgb d[1] = {qRgba(0, 0, 0, 42)};
    lut.ApplyToColorTable(q, d, 1);
    EXPECT_EQ(d[0], qRgba(71, 100, 55, 42));
}

TEST(BasicLut, PixelsOfEachDepthThroughTheirChannels)
{
    CBasicLutParams p;
    // Reversal on all three channels makes each output 255 minus its input, easy to check byte by
    // byte.
    p.reverse[0] = p.reverse[1] = p.reverse[2] = 1;
    CBasicLUT lut;
    lut.Build(p, false);

    // 24-bit, 3 pixels per row: rows padded from 9 to 12 bytes, the padding left alone, in place.
    std::vector<uint8_t> px24 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE,
                                 10, 20, 30, 40, 50, 60, 70, 80, 90, 0xEE, 0xEE, 0xEE};
    // With the flag true, rows are taken as padded to four bytes: 1 becomes 254, byte 8 (value 9)
    // becomes 246, and the second row starts at byte 12, where 10 becomes 245.
    lut.ApplyToPixels(px24.data(), px24.data(), 24, true, 3, 2);
    EXPECT_EQ(px24[0], 254);
    EXPECT_EQ(px24[8], 246);
    EXPECT_EQ(px24[9], 0xEE);
    EXPECT_EQ(px24[12], 245);

    // 32-bit: the fourth byte is carried over.
    const std::vector<uint8_t> src32 = {0, 10, 20, 0x33};
    std::vector<uint8_t> dst32(4, 0);
    lut.ApplyToPixels(src32.data(), dst32.data(), 32, true, 1, 1);
    // 0, 10 and 20 reverse to 255, 245 and 235.
    EXPECT_EQ(dst32, (std::vector<uint8_t>{255, 245, 235, 0x33}));

    // 16-bit 5-5-5: field f -> palette[f * 8] / 8 = 31 - f under reverse; bit 15 cleared.
    const int v = 0x8000 | (3 << 10) | (0 << 5) | 31;
    std::vector<uint8_t> px16 = {uint8_t(v), uint8_t(v >> 8)};
    // Two bytes, low byte first, hold the single pixel, so no padding is asked for.
    lut.ApplyToPixels(px16.data(), px16.data(), 16, false, 1, 1);
    const int out = px16[0] | (px16[1] << 8);
    EXPECT_EQ(out, (28 << 10) | (31 << 5) | 0);

    // Other depths are left alone.
    std::vector<uint8_t> px8 = {5, 6};
    lut.ApplyToPixels(px8.data(), px8.data(), 8, false, 2, 1);
    EXPECT_EQ(px8, (std::vector<uint8_t>{5, 6}));
}

// Default weights are all 255, so each channel counts alike.
TEST(BasicLut, GreyConversion)
{
    CBasicLUT lut;
    CBasicLutParams p;
    lut.Build(p, false);

    // Equal weights: (10 + 20 + 40) x 255 / 765 = 23.3 -> 23, for 24 and 32-bit pixels alike.
    const uint8_t bgr[8] = {10, 20, 40, 0, 10, 20, 40, 0};
    uint8_t grey[4] = {};
    lut.ApplyToGray(bgr, grey, 24, false, 1, 1);
    EXPECT_EQ(grey[0], 23);
    // With 32 bits the fourth byte of each pixel is skipped, so both pixels give 23.
    lut.ApplyToGray(bgr, grey, 32, false, 2, 1);
    EXPECT_EQ(grey[0], 23);
    EXPECT_EQ(grey[1], 23);

    // Weights are stored blue, green, red; LUT 1's mapping comes first.
    p.grayWeights[0] = 0;
    p.grayWeights[1] = 0;
    // Red is 40 in bgr; the reverse on channel 0 makes it 215, and a lone weight passes that value
    // through unchanged.
    p.grayWeights[2] = 200;  // red alone
    p.reverse[0] = 1;
    lut.Build(p, false);
    lut.ApplyToGray(bgr, grey, 24, false, 1, 1);
    EXPECT_EQ(grey[0], 215);

    // 16-bit goes by its fields even with a table given; 8-bit picks its entry; values past the
    // table count as black.
    const RgbQuad table[2] = {{0, 0, 0, 0}, {0, 0, 200, 0}};
    // table[1] has red 200 and nothing else, and index 0 is black; px16 sets only the top field,
    // to 31.
    const uint8_t px16[2] = {uint8_t(31 << 10), uint8_t((31 << 10) >> 8)};
    lut.ApplyToGray(px16, grey, 16, false, 1, 1, table, 2);
    EXPECT_EQ(grey[0], 7);  // red field 31 -> 248 -> reversed 7
    const uint8_t px8[3] = {1, 0, 5};
    lut.ApplyToGray(px8, grey, 8, false, 3, 1, table, 2);
    // Index 1 gives red 200, reversed to 55; index 0 is black, reversed to 255; index 5 is past
    // the two entries, so black, and also 255.
    EXPECT_EQ(grey[0], 55);
    EXPECT_EQ(grey[1], 255);
    EXPECT_EQ(grey[2], 255);
    // Without a table nothing is written.
    uint8_t untouched[3] = {9, 9, 9};
    lut.ApplyToGray(px8, untouched, 8, false, 3, 1);
    EXPECT_EQ(untouched[0], 9);
}

// With every weight zero, each pixel comes out 0, and the padding byte of each row is written too,
// replacing 0xAA.
TEST(BasicLut, AllWeightsZeroGiveBlackIncludingRowPadding)
{
    CBasicLutParams p;
    p.grayWeights[0] = p.grayWeights[1] = p.grayWeights[2] = 0;
    CBasicLUT lut;
    lut.Build(p, false);
    const std::vector<uint8_t> src(24, 200);
    std::vector<uint8_t> dest(8, 0xAA);  // 3 pixels -> rows of 4 bytes, 2 rows
    lut.ApplyToGray(src.data(), dest.data(), 24, true, 3, 2);
    EXPECT_EQ(dest, std::vector<uint8_t>(8, 0));
}

// Every field, even the unused word and the reserved ones, gets a non-default value, so the golden
// bytes show which ones the writer stores.
CBasicLutParams sampleRecord()
{
    CBasicLutParams p;
    p.unusedWord = 0x5A5A5A5A;
    p.reserved[0] = 1;
    p.reserved[1] = 2;
    p.reserved[2] = 3;
    p.brightness[0] = 10;
    p.brightness[1] = -20;
    p.brightness[2] = 127;
    p.contrast[0] = -128;
    p.contrast[2] = 5;
    p.gamma[1] = 2.5;
    p.gamma[2] = 5.0;
    p.expLog[0] = 50;
    p.expLog[1] = -50;
    p.reverse[1] = 1;
    p.grayDisplay = 1;
    p.grayWeights[0] = 10;  // blue
    p.grayWeights[1] = 20;
    p.grayWeights[2] = 30;  // red
    return p;
}

TEST(BasicLut, StoredRecordGoldenBytes)
{
    uint8_t rec[CBasicLutParams::kRecordBytes];
    // Filling with 0xCD first means a byte the writer skipped would show up as cd in the hex
    // compare.
    std::memset(rec, 0xCD, sizeof rec);
    sampleRecord().WriteRecord(rec);
    const QByteArray expected = hexBytes(
        "00000000 00000000"                    // class word and unset word: zeros, never memory
        "01000000 02000000 03000000"           // reserved
        "0a000000 ecffffff 7f000000"           // brightness
        "80ffffff 00000000 05000000"           // contrast
        "00000000"                             // filler
        "000000000000f03f 0000000000000440 0000000000001440"  // gamma 1.0, 2.5, 5.0
        "32000000 ceffffff 00000000"           // exp/log
        "00000000 01000000 00000000"           // reverse
        "01000000"                             // grey display
        "0a141e 00");                          // weights blue, green, red; filler
    // Guards the hand-written layout against a wrong byte count before the contents are compared.
    ASSERT_EQ(expected.size(), CBasicLutParams::kRecordBytes);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(rec), sizeof rec).toHex(),
              expected.toHex());

    CBasicLutParams back;
    // A full-length record reads back true and compares equal; unusedWord comes back 0 because it
    // is written as zeros.
    EXPECT_TRUE(back.ReadRecord(rec, sizeof rec));
    EXPECT_EQ(back, sampleRecord());
    EXPECT_EQ(back.grayDisplay, 1);
    EXPECT_EQ(back.reserved[2], 3);
    EXPECT_EQ(back.unusedWord, 0);
}

TEST(BasicLut, LoadedRecordsAreClampedAndShortOnesKeepDefaults)
{
    uint8_t rec[CBasicLutParams::kRecordBytes];
    // Every value is past its range or not a number, so each check below shows one clamp.
    CBasicLutParams absurd;
    absurd.brightness[0] = INT_MAX;
    absurd.contrast[1] = INT_MIN;
    absurd.expLog[2] = 1000;
    absurd.gamma[0] = std::nan("");
    absurd.gamma[1] = -3.0;
    absurd.gamma[2] = std::numeric_limits<double>::infinity();
    absurd.WriteRecord(rec);

    CBasicLutParams p;
    ASSERT_TRUE(p.ReadRecord(rec, sizeof rec));
    // Whole-number steps are held to -128 through 127, so 1000 becomes 127.
    EXPECT_EQ(p.brightness[0], 127);
    EXPECT_EQ(p.contrast[1], -128);
    EXPECT_EQ(p.expLog[2], 127);
    // A NaN or negative gamma becomes 1.0, and infinity becomes 5.0.
    EXPECT_EQ(p.gamma[0], 1.0);
    EXPECT_EQ(p.gamma[1], 1.0);
    EXPECT_EQ(p.gamma[2], 5.0);

    // Only whole fields are taken from a cut record: gamma (from byte 48) stays at its default.
    sampleRecord().WriteRecord(rec);
    // 50 bytes cover brightness and contrast (bytes 20 to 43) but only two bytes of the first
    // gamma, so no gamma is read and ReadRecord reports false; exp/log and weights keep their
    // defaults 0 and 255.
    CBasicLutParams cut;
    EXPECT_FALSE(cut.ReadRecord(rec, 50));
    EXPECT_EQ(cut.brightness[1], -20);
    EXPECT_EQ(cut.contrast[0], -128);
    EXPECT_EQ(cut.gamma[1], 1.0);
    EXPECT_EQ(cut.expLog[0], 0);
    EXPECT_EQ(cut.grayWeights[2], 255);
}

} // namespace
