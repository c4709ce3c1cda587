// What a save writes, decided before anything is written: frames, names, digits, the files of an
// older sequence, the size limit of an AVI, and TIFF frames as libtiff reads them back.
#include "platform/framework/RecordingPrompt.h"
#include "video/Dib.h"
#include "video/SavePlan.h"
#include "video/TiffWriter.h"
#include "common/TestFiles.h"

#include <QDir>
#include <gtest/gtest.h>
#include <tiffio.h>

using namespace videosave;

TEST(SavePlan, FramesOfARangeOrOfTheWholeVideoWithSkippedFrames)
{
    struct Case {
        RangeChoice choice;
        int zero, frames;
        int first, last, count;
    };
    const Case cases[] = {
        {{true, -100, 199, 0}, 500, 1000, 400, 699, 300},
        {{false, -100, 199, 0}, 500, 1000, 0, 999, 1000},
        {{false, 0, 0, 2}, 0, 10, 0, 9, 4},  // 0, 3, 6, 9
        {{true, 0, 9, 2}, 0, 1000, 0, 9, 4},
    };
    for (const Case& c : cases) {
        const FrameRange r = SavedFrames(c.choice, c.zero, c.frames);
        EXPECT_EQ(r.first, c.first);
        EXPECT_EQ(r.last, c.last);
        EXPECT_EQ(r.count(), c.count);
    }
    // The automatic save keeps its range inside the video and in order; a range that holds no
    // frame of the video gives none (first -1 below).
    struct Auto {
        bool range;
        int from, to, zero, frames, first, last;
    };
    for (const Auto& a : {Auto{false, 5, 9, 0, 100, 0, 99}, Auto{true, -600, 10, 500, 1000, 0, 510},
                          Auto{true, 900, 100, 0, 1000, 100, 900}, Auto{true, 3, 1, 0, 10, 1, 3},
                          Auto{true, 200, 50, 0, 60, 50, 59}, Auto{true, -100, -30, 30, 60, 0, 0},
                          Auto{true, 100, 200, 0, 60, -1, -1}, Auto{true, 200, 100, 0, 60, -1, -1},
                          Auto{true, -200, -31, 30, 60, -1, -1}}) {
        const std::optional<FrameRange> r = AutoSaveFrames(a.range, a.from, a.to, a.zero, a.frames);
        EXPECT_EQ(r ? std::make_pair(r->first, r->last) : std::make_pair(-1, -1), std::make_pair(a.first, a.last))
            << a.from << ".." << a.to;
    }
}

TEST(SavePlan, NamesOfVideoSequenceFilesAndCompanions)
{
    struct Case {
        const char* path;
        SaveFormat type;
        int frames;
        const char* base;
        const char* firstFile;
        const char* lastFile;
    };
    const Case cases[] = {
        {"/v/shot.bmp", SaveFormat::Bitmaps, 9, "/v/shot", "/v/shot_0.bmp", "/v/shot_8.bmp"},
        {"/v/shot.bmp", SaveFormat::Bitmaps, 10, "/v/shot", "/v/shot_00.bmp", "/v/shot_09.bmp"},
        {"/v/shot.tif", SaveFormat::Tiffs, 100, "/v/shot", "/v/shot_000.tif", "/v/shot_099.tif"},
        {"/v/shot_000123.jpg", SaveFormat::Jpegs, 10, "/v/shot", "/v/shot_00.jpg", "/v/shot_09.jpg"},
        // Brackets are plain characters of the name.
        {"/v/a[1].bmp", SaveFormat::Bitmaps, 10, "/v/a[1]", "/v/a[1]_00.bmp", "/v/a[1]_09.bmp"},
        {"/v/clip.avi", SaveFormat::Avi, 10, "/v/clip", "", ""},
        {"/v/clip.avi.AVI", SaveFormat::Avi, 10, "/v/clip", "", ""},
        {"/v.avi/clip", SaveFormat::Avi, 10, "/v.avi/clip", "", ""},
    };
    for (const Case& c : cases) {
        const SaveNames n = PlanNames(c.path, c.type);
        EXPECT_EQ(n.base, c.base) << c.path;
        EXPECT_EQ(n.companion("cfg"), QString(c.base) + ".cfg");
        if (!n.isSequence())
            continue;
        const int digits = SequenceDigits(c.frames);
        EXPECT_EQ(n.sequenceFile(0, digits), c.firstFile);
        EXPECT_EQ(n.sequenceFile(c.frames - 1, digits), c.lastFile);
        EXPECT_EQ(n.pattern(), QString(c.base) + "_*" + n.extension);
    }
}

TEST(SavePlan, OnlyFilesOfTheSequenceItselfCountAsItsOldFiles)
{
    TestDir dir;
    QStringList hundred;
    for (int i = 0; i < 100; ++i) {
        hundred << dir.file(QString("shot_%1.bmp").arg(i, 3, 10, QChar('0')));
        writeAll(hundred.back(), "x");
    }
    for (const char* other : {"shot_a.bmp", "shotx_001.bmp", "shot_.bmp", "shot_001.tif", "shot_001.bmp.bak",
                              "a1_000.bmp", "a[1]_x.bmp"})
        writeAll(dir.file(other), "x");
    QDir().mkdir(dir.file("shot_002.bmp.d"));
    EXPECT_EQ(ExistingSequenceFiles(dir.file("shot_"), ".bmp"), hundred);
    // A '[' in the name is no character class: a1_000.bmp is not a file of a[1].
    EXPECT_EQ(ExistingSequenceFiles(dir.file("a[1]_"), ".bmp"), QStringList());
    // The readers take names without regard to case, so such a file belongs to the sequence.
    EXPECT_TRUE(IsSequenceFile("SHOT_007.BMP", "shot_", ".bmp"));
    EXPECT_FALSE(IsSequenceFile("shot_-01.bmp", "shot_", ".bmp"));
}

TEST(SavePlan, InitialNameFromTheTitle)
{
    const std::pair<const char*, const char*> cases[] = {
        {"clip.avi", "clip.avi"}, {"rec[1of3].pvi", "rec"}, {"shot_*.bmp", "shot"}, {"shot.tif", "shot"}, {"raw", "raw"},
        // One '*' after the cut, then one '_': the order matters.
        {"take_*_.jpg", "take_*"}, {"take__*.jpg", "take_"},
        // A camera playback's base title: no space before the extension.
        {"Emulated Board 1 Playback ", "Emulated Board 1 Playback"}, {"run 2 [1of3].pvi", "run 2"}};
    for (const auto& [title, name] : cases)
        EXPECT_EQ(InitialSaveName(title), name) << title;
}

TEST(SavePlan, AviSizeLimitWarnsOnlyAboveTheLimit)
{
    fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped(rec);
    EXPECT_EQ(kAviSizeLimit, 2047480000);
    EXPECT_TRUE(ConfirmAviSize(kAviSizeLimit));
    EXPECT_TRUE(rec.calls().empty());

    rec.script({fw::Answer::No, fw::Answer::Yes});
    EXPECT_FALSE(ConfirmAviSize(kAviSizeLimit + 1));
    ASSERT_EQ(rec.calls().size(), 2u);
    EXPECT_EQ(rec.calls()[0].text, "Unable to save AVI.  The official Microsoft AVI file standard is limited to 2GB.\n"
                                   "Please save to an image sequence or save a sub-range of frames.");
    EXPECT_EQ(rec.calls()[0].caption, "Save Error");
    EXPECT_EQ(rec.calls()[1].text, "You may attempt to continue saving to an AVI file by using a compression codec.\n"
                                   "WARNING: If the resulting file exceeds 2GB, your file may not be playable.  "
                                   "Continue at your own risk.\nDo you wish to continue saving?");
    EXPECT_EQ(rec.calls()[1].caption, "Tavro");
    EXPECT_EQ(rec.calls()[1].buttons, fw::Prompt::Buttons::YesNo);
    EXPECT_TRUE(ConfirmAviSize(kAviSizeLimit + 1));
}

namespace {

struct TiffTags {
    uint16_t samples = 0, bits = 0, photometric = 0, extraCount = 0, extra = 99;
    uint32_t rowsPerStrip = 0;
    std::vector<uint8_t> topRow;
    uint16_t map[3] = {0, 0, 0};  // red, green, blue of entry 3 (palette files)
    uint16_t red15 = 1, red16 = 1;
};

TiffTags readTags(const QString& path)
{
    TiffTags t;
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return t;
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &t.samples);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &t.bits);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &t.photometric);
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &t.rowsPerStrip);
    uint16_t* extras = nullptr;
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &t.extraCount, &extras) && t.extraCount)
        t.extra = extras[0];
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (t.photometric == PHOTOMETRIC_PALETTE && TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b)) {
        t.map[0] = r[3], t.map[1] = g[3], t.map[2] = b[3];
        t.red15 = r[15];
        t.red16 = r[16];
    }
    t.topRow.resize(size_t(TIFFScanlineSize(tif)));
    TIFFReadScanline(tif, t.topRow.data(), 0, 0);
    TIFFClose(tif);
    return t;
}

} // namespace

TEST(TiffWriter, TagsAndTopRowByDepth)
{
    TestDir dir;
    // One 2x2 frame per case; the top row (stored last) holds the first pixel checked.
    struct Case {
        const char* name;
        int bits;
        int tableEntries;  // 0: none
        bool reversed;
        std::vector<uint8_t> topPixel;  // bytes of the stored top-left pixel
        uint16_t samples, photometric, extra;
        std::vector<uint8_t> readPixel;  // as the file holds it
        uint16_t paletteRed3;            // red of entry 3 in the colour map, scaled to 16 bits
    };
    const Case cases[] = {
        {"grey", 8, 256, false, {3}, 1, PHOTOMETRIC_MINISBLACK, 99, {3}, 0},
        {"reversed grey", 8, 256, true, {3}, 1, PHOTOMETRIC_PALETTE, 99, {3}, 252 * 257},
        {"16 colours", 8, 16, false, {3}, 1, PHOTOMETRIC_PALETTE, 99, {3}, 51 * 257},
        {"555", 16, 0, false, {0x1F, 0x7C}, 3, PHOTOMETRIC_RGB, 99, {0xF8, 0, 0xF8}, 0},
        {"24", 24, 0, false, {1, 2, 3}, 3, PHOTOMETRIC_RGB, 99, {3, 2, 1}, 0},
        {"32", 32, 0, false, {1, 2, 3, 0}, 4, PHOTOMETRIC_RGB, EXTRASAMPLE_UNSPECIFIED, {3, 2, 1, 0}, 0},
    };
    for (const Case& c : cases) {
        CDib dib(2, 2, c.bits);
        ASSERT_TRUE(dib.CreateSection()) << c.name;
        // The table of Create has 256 entries for 8 bits; a shorter one is made by hand.
        if (c.bits == 8 && c.tableEntries == 16) {
            std::vector<uint8_t> packed(40 + 16 * 4 + 8, 0);
            BitmapInfoHeader h = dib.Header();
            h.biClrUsed = 16;
            h.biSizeImage = 8;
            h.store(packed.data());
            for (int i = 0; i < 16; ++i)
                dibformat::putLe32(packed.data() + 40 + 4 * i, uint32_t(i * 17) * 0x010101u);
            ASSERT_TRUE(dib.AttachPackedDIB(packed.data(), packed.size()));
        } else if (c.bits == 8) {
            dib.SetGrayColorTable(c.reversed ? CDib::kGrayReversed : CDib::kGrayLinear);
        }
        std::copy(c.topPixel.begin(), c.topPixel.end(), dib.Row(1));
        const QString path = dir.file(QString(c.name) + ".tif");
        ASSERT_EQ(WriteTiffFrame(dib, path), 1) << c.name;
        const TiffTags t = readTags(path);
        EXPECT_EQ(t.samples, c.samples) << c.name;
        EXPECT_EQ(t.bits, 8) << c.name;
        EXPECT_EQ(t.photometric, c.photometric) << c.name;
        EXPECT_EQ(t.rowsPerStrip, 1u) << c.name;
        EXPECT_EQ(t.extra, c.extra) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(t.topRow.begin(), t.topRow.begin() + c.readPixel.size()), c.readPixel)
            << c.name;
        if (c.photometric == PHOTOMETRIC_PALETTE) {
            EXPECT_EQ(t.map[0], c.paletteRed3) << c.name;
        }
        if (c.tableEntries == 16) {
            // The colour map is filled up to 256 entries with black.
            EXPECT_EQ(t.red15, 255 * 257);
            EXPECT_EQ(t.red16, 0);
        }
    }
    // 1- and 4-bit frames are refused, and nothing of that name is made or removed.
    for (int bits : {1, 4}) {
        CDib dib(8, 2, bits);
        ASSERT_TRUE(dib.CreateSection());
        const QString path = dir.file(QString("d%1.tif").arg(bits));
        writeAll(path, "old");
        EXPECT_EQ(WriteTiffFrame(dib, path), 0);
        EXPECT_EQ(readAll(path), "old");
    }
}
