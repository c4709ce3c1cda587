// The Image Settings rules without widgets (links, means, clamps, pointer visibility) and the .lut
// file: its bytes, its round trip and how a loaded file meets the current source.
#include "video/ImageSettings.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using M = ImageSettingsModel;

namespace {

// Writes v as four little-endian bytes starting at offset at; b must already be long enough for at
// + 4.
void le32(QByteArray& b, int at, int32_t v) { qToLittleEndian<int32_t>(v, b.data() + at); }
// Stores the bit pattern of v as eight little-endian bytes, so a double lands in the file exactly
// as its IEEE representation. The memcpy moves the bits without reading the double through an
// integer pointer.
void leDouble(QByteArray& b, int at, double v)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &v, 8);
    qToLittleEndian<uint64_t>(bits, b.data() + at);
}

// Builds a model whose colour fields differ per channel, so a value written to the wrong offset or
// channel shows up in the byte comparison. For example, brightness becomes {10, -20, 30}, expLog
// {-1, 0, 1} and reverse {1, 0, 1}, which covers signs and zeros too.
M sample()
{
    M m;
    CBasicLutParams& c = m.colour;
    for (int k = 0; k < 3; ++k) {
        c.reserved[k] = 7 + k;
        c.brightness[k] = 10 * (k + 1) * (k == 1 ? -1 : 1);
        c.contrast[k] = 5 + k;
        c.gamma[k] = 1.5 + 0.5 * k;
        c.expLog[k] = k - 1;
        c.reverse[k] = k != 1;
        c.grayWeights[k] = uint8_t(11 * (k + 1));
    }
    c.grayDisplay = 1;
    c.unusedWord = 0x5a5a5a5a;  // never reaches the file
    // The black-and-white record takes the lowest brightness and highest gamma that the clamps
    // accept, so a load that clamps must still keep them.
    m.bw.brightness[0] = -128;
    m.bw.gamma[0] = 5.0;
    // Uneven selection and links give the options words non-uniform values; the round-trip test
    // shows that loadFile rewrites both.
    m.options.channelSelected = {1, 0, 1};
    m.options.link = {1, 0, 0, 1};
    return m;
}

// The file as its layout describes it, written field by field at the stated offsets.
QByteArray expectedFile(const M& m)
{
    // 259 bytes are the 11-byte tag, two 104-byte records (ending at 219) and ten 4-byte options
    // words (219 + 40 = 259).
    QByteArray b(259, '\0');
    // Copies 11 bytes so the NUL that ends the ten-character tag lands at offset 10; the bad-files
    // test checks that byte.
    std::memcpy(b.data(), "LUTFILEv.1", 11);
    for (int r = 0; r < 2; ++r) {
        const CBasicLutParams& p = r == 0 ? m.colour : m.bw;
        // Colour starts at 11 and black-and-white at 11 + 104 = 115; the load-clamp test writes at
        // these same bases.
        const int o = 11 + 104 * r;  // words 0 and 4 of each record stay 0
        for (int k = 0; k < 3; ++k) {
            le32(b, o + 8 + 4 * k, p.reserved[k]);
            le32(b, o + 20 + 4 * k, p.brightness[k]);
            le32(b, o + 32 + 4 * k, p.contrast[k]);
            // Gammas are 8-byte doubles at offsets 48, 56 and 64, so the next field starts at 72.
            leDouble(b, o + 48 + 8 * k, p.gamma[k]);
            le32(b, o + 72 + 4 * k, p.expLog[k]);
            le32(b, o + 84 + 4 * k, p.reverse[k]);
            // Each grey weight takes one byte, at offsets 100 to 102 of the record.
            b[o + 100 + k] = char(p.grayWeights[k]);
        }
        le32(b, o + 96, p.grayDisplay);
    }
    // The options start right after the second record: 115 + 104 = 219.
    le32(b, 219, m.options.colorSource);
    for (int k = 0; k < 3; ++k)
        le32(b, 223 + 4 * k, m.options.channelSelected[k]);
    for (int k = 0; k < 4; ++k)
        le32(b, 235 + 4 * k, m.options.link[k]);
    return b;  // words 8 and 9 (offsets 251, 255) stay 0
}

} // namespace

TEST(ImageSettingsModel, LinkedPointerMovesTheSelectedChannelsAndShowsTheirMean)
{
    M m;
    m.options.channelSelected = {1, 0, 1};
    // Only brightness is linked; link is indexed by quantity.
    m.options.link[M::Brightness] = 1;
    // Green is not selected, so its -7 must survive every linked move and stay out of the mean.
    m.colour.brightness[1] = -7;
    // Whatever pointer reports, a linked quantity moves every selected channel.
    for (int pointer : {0, 3}) {
        // Using 40 + pointer gives each pass a different value, so the second pass cannot succeed
        // on what the first one left behind.
        EXPECT_TRUE(m.movePointer(M::Brightness, pointer, 40 + pointer));
        EXPECT_EQ(m.colour.brightness[0], 40 + pointer);
        EXPECT_EQ(m.colour.brightness[1], -7);
        EXPECT_EQ(m.colour.brightness[2], 40 + pointer);
        EXPECT_EQ(m.linkedValue(M::Brightness), 40 + pointer);
    }
    m.colour.brightness[0] = 10;
    m.colour.brightness[2] = 21;
    // The mean of red 10 and blue 21 is 15.5; green's -7 is left out because green is not
    // selected.
    EXPECT_EQ(m.linkedValue(M::Brightness), 15);
    m.colour.brightness[0] = -10;
    m.colour.brightness[2] = -21;
    EXPECT_EQ(m.linkedValue(M::Brightness), -15);  // truncated toward zero
    m.colour.gamma[0] = 1.5;
    m.colour.gamma[2] = 1.8;
    EXPECT_EQ(m.linkedValue(M::Gamma), 16);  // mean 1.65, in tenths
    m.options.channelSelected = {0, 0, 0};
    // With no channel selected there is nothing to average, so no value is returned.
    EXPECT_FALSE(m.linkedValue(M::Brightness).has_value());
}

TEST(ImageSettingsModel, UnlinkedPointersMoveTheirOwnChannel)
{
    M m;
    m.options.channelSelected = {0, 1, 1};
    // An unlinked pointer writes only its own channel; green keeps its 0.
    EXPECT_TRUE(m.movePointer(M::Contrast, 2, -50));
    EXPECT_EQ(m.colour.contrast[2], -50);
    EXPECT_EQ(m.colour.contrast[1], 0);
    // The linked pointer of an unlinked quantity stands for the first selected channel.
    EXPECT_TRUE(m.movePointer(M::Contrast, 3, 9));
    EXPECT_EQ(m.colour.contrast[1], 9);
    EXPECT_EQ(m.colour.contrast[0], 0);
    // Channel 0 is not selected, yet its own pointer still moves it; gamma pointer values are
    // tenths, so 25 is stored as 2.5.
    EXPECT_TRUE(m.movePointer(M::Gamma, 0, 25));
    EXPECT_DOUBLE_EQ(m.colour.gamma[0], 2.5);
    m.options.channelSelected = {0, 0, 0};
    // With no channel selected the linked pointer stands for no channel: the move is refused and
    // nothing changes.
    EXPECT_FALSE(m.movePointer(M::ExpLog, 3, 5));
    EXPECT_EQ(m.colour.expLog[0], 0);
}

TEST(ImageSettingsModel, PointerVisibilityFollowsLinksAndSelection)
{
    M m;
    m.options.channelSelected = {0, 1, 1};
    // When unlinked, pointer p is visible only if channel p is selected, and the linked pointer 3
    // is hidden.
    EXPECT_FALSE(m.pointerVisible(M::Gamma, 0));
    EXPECT_TRUE(m.pointerVisible(M::Gamma, 1));
    EXPECT_FALSE(m.pointerVisible(M::Gamma, 3));
    // Asking for unselected channel 0 gives the first selected channel, 1; a selected channel
    // keeps its own pointer.
    EXPECT_EQ(m.activePointer(M::Gamma, 0), 1);
    EXPECT_EQ(m.activePointer(M::Gamma, 2), 2);
    // Once linked, all three channel pointers hide and the linked pointer 3 becomes the active
    // one.
    m.options.link[M::Gamma] = 1;
    for (int p = 0; p < 3; ++p)
        EXPECT_FALSE(m.pointerVisible(M::Gamma, p));
    EXPECT_EQ(m.activePointer(M::Gamma, 1), 3);
}

TEST(ImageSettingsModel, TypedValuesAreClamped)
{
    struct Case {
        M::Quantity q;
        double typed, stored;
    };
    // Each case is a typed value and the value that must be stored. The out-of-range, huge and NaN
    // inputs fall back to a range end or to gamma's 1.0.
    const Case cases[] = {{M::Brightness, 300, 127},  {M::Contrast, -300, -128}, {M::ExpLog, 1e12, 127},
                          {M::Gamma, 0.5, 1.0},       {M::Gamma, 7, 5.0},         {M::Gamma, 2.25, 2.25},
                          {M::Gamma, std::nan(""), 1.0}};
    for (const Case& c : cases) {
        M m;
        m.options.channelSelected = {1, 1, 1};
        // The same typed value goes to colour channel 1 and to the black-and-white record; both
        // must clamp alike.
        m.editValue(c.q, 1, c.typed);
        m.editBwValue(c.q, c.typed);
        // Gamma is compared as the stored double, and the other quantities through their pointer
        // values.
        const double colour = c.q == M::Gamma ? m.colour.gamma[1] : m.pointerValue(c.q, 1);
        const double bw = c.q == M::Gamma ? m.bw.gamma[0] : m.bwPointerValue(c.q);
        EXPECT_EQ(colour, c.stored) << c.q << " " << c.typed;
        EXPECT_EQ(bw, c.stored) << c.q << " " << c.typed;
        // Channel 0 keeps its default (gamma 1.0, otherwise 0), which shows that an unlinked edit
        // touches only the channel it names.
        EXPECT_EQ(c.q == M::Gamma ? m.colour.gamma[0] : m.pointerValue(c.q, 0), c.q == M::Gamma ? 1.0 : 0.0);
    }
    // Linked, the typed value goes to every selected channel.
    M m;
    m.options.channelSelected = {1, 0, 1};
    m.options.link[M::Brightness] = 1;
    // Channel 1 is not selected, yet a linked edit through it lands on the selected channels 0 and
    // 2.
    m.editValue(M::Brightness, 1, 300);
    EXPECT_EQ(m.colour.brightness[0], 127);
    EXPECT_EQ(m.colour.brightness[1], 0);
    EXPECT_EQ(m.colour.brightness[2], 127);
}

TEST(ImageSettingsFile, BytesFollowTheLayoutAndRoundTrip)
{
    const M m = sample();
    const QByteArray bytes = m.fileBytes();
    ASSERT_EQ(bytes.size(), 259);
    EXPECT_EQ(bytes, expectedFile(m));

    M loaded;
    // Links are all on before the load, so it can be seen that loading rewrites them.
    loaded.options.link = {1, 1, 1, 1};
    // On success loadFile returns no message.
    EXPECT_FALSE(loaded.loadFile(bytes).has_value());
    EXPECT_EQ(loaded.colour, m.colour);
    EXPECT_EQ(loaded.colour.grayDisplay, 1);
    EXPECT_EQ(loaded.bw, m.bw);
    // Links stay only where the file's channels agree, and they all differ here; the selection
    // follows the source.
    M expected = m;
    expected.options.channelSelected = {1, 1, 1};
    expected.options.link = {0, 0, 0, 0};
    // Comparing fileBytes checks the records and every options word at once.
    EXPECT_EQ(loaded.fileBytes(), expected.fileBytes());
}

TEST(ImageSettingsFile, LinksStayWhereTheChannelsAgree)
{
    M saved;
    // Only contrast differs between channels, so only its link is dropped. An off link stays off,
    // and quantities whose channels all agree keep their links.
    saved.colour.brightness[0] = saved.colour.brightness[1] = saved.colour.brightness[2] = 12;
    saved.colour.contrast[2] = 1;
    M m;
    m.options.link = {1, 1, 0, 1};
    ASSERT_FALSE(m.loadFile(saved.fileBytes()).has_value());
    EXPECT_EQ(m.options.link, (std::array<int32_t, 4>{1, 0, 0, 1}));
}

TEST(ImageSettingsFile, ColourFileOnAGreySourceSelectsNothingAndShowsGrey)
{
    M saved = sample();
    saved.colour.grayDisplay = 0;
    M m;
    // A colour source of 0 is a grey source.
    m.options.colorSource = 0;
    ASSERT_FALSE(m.loadFile(saved.fileBytes()).has_value());
    EXPECT_EQ(m.options.channelSelected, (std::array<int32_t, 3>{0, 0, 0}));
    // The file's grayDisplay 0 is overridden to 1 for a grey source, while the channel values
    // still load.
    EXPECT_EQ(m.colour.grayDisplay, 1);
    EXPECT_EQ(m.colour.brightness[2], 30);
}

TEST(ImageSettingsFile, BadFilesChangeNothingAndSayWhy)
{
    const QByteArray good = sample().fileBytes();
    QByteArray noNul = good;
    // Keeps the right tag but overwrites its terminating NUL.
    noNul[10] = ' ';
    const struct {
        QByteArray bytes;
        const char* why;
    } cases[] = {
        {QByteArray(), "File does not contain image settings.  Error loading."},
        {QByteArray("LUTFILEv.2") + good.mid(10), "File does not contain image settings.  Error loading."},
        {noNul, "File does not contain image settings.  Error loading."},
        {good.left(11), "Error loading image settings from file."},
        {good.left(258), "Error loading image settings from file."},
    };
    for (const auto& c : cases) {
        M m;
        m.colour.brightness[0] = 3;
        m.options.link = {1, 1, 1, 1};
        // Snapshots records and options, links included, so the comparison after the load proves a
        // failed load changes nothing.
        const QByteArray before = m.fileBytes();
        // value_or maps success to an empty string, so a load that wrongly succeeds fails the
        // comparison. Files of 11 and 258 bytes have a valid tag but are short.
        EXPECT_EQ(m.loadFile(c.bytes).value_or(QString()), QString::fromLatin1(c.why)) << c.bytes.size();
        EXPECT_EQ(m.fileBytes(), before);
    }
}

TEST(ImageSettingsFile, LoadedValuesAreClampedToTheDialogsRanges)
{
    // Starts from a valid default file and overwrites single fields at their layout offsets with
    // out-of-range values.
    QByteArray bytes = M().fileBytes();
    le32(bytes, 11 + 20, 1000);
    le32(bytes, 11 + 32 + 4, std::numeric_limits<int32_t>::min());
    leDouble(bytes, 11 + 48, std::numeric_limits<double>::infinity());
    leDouble(bytes, 11 + 56, std::nan(""));
    // Offset 115 + 48 is the first gamma of the black-and-white record.
    leDouble(bytes, 115 + 48, -3.0);
    M m;
    ASSERT_FALSE(m.loadFile(bytes).has_value());
    // Brightness 1000 and contrast INT_MIN clamp to 127 and -128. An infinite gamma clamps to 5.0,
    // while NaN and -3.0 give 1.0.
    EXPECT_EQ(m.colour.brightness[0], 127);
    EXPECT_EQ(m.colour.contrast[1], -128);
    EXPECT_EQ(m.colour.gamma[0], 5.0);
    EXPECT_EQ(m.colour.gamma[1], 1.0);
    EXPECT_EQ(m.bw.gamma[0], 1.0);
}
