// The integrated video built from a real video window: bands under every frame with the channel
// values, the refusals with their messages, and the "Create Integrated Video" dialog.
#include "platform/AviTestSupport.h"
#include "VideoTestSupport.h"
#include "platform/framework/ControlMap.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/RecordingPrompt.h"
#include "common/ActingPrompt.h"
#include "common/FakeChannelData.h"
#include "common/FakeFrameLink.h"
#include "common/TestFiles.h"
#include "video/MeldVideo.h"
#include "video/MeldVideoDlg.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace avi;

namespace {

// One video window with its data and an integrated-video builder. The prompt records every message
// for the fixture's lifetime.
struct MeldFixture {
    FakeFrameLink link;  // first: the views report to it until they go
    TestDir dir;
    fw::MainFrame frame;
    fw::DocManager docs{&frame};
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped{prompt};
    StampingSettings settings;
    CMeldVideo meld{&link, settings};
    FakeChannelData data;
    CAVIView* view = nullptr;

    // Registers the video template so that opening an .avi file creates a CAVIView.
    MeldFixture() { addVideoTemplate(docs, &link); }

    // A video of `frames` frames (frame k: the pattern of k) opened and active, data attached.
    CAVIView* open(const QString& name, int width, int height, int bits = 8, int frames = 3, uint32_t rate = 250)
    {
        std::vector<avitest::Bytes> pictures;
        // Frame k gets pattern k, so each frame's image rows differ from the others.
        for (int k = 0; k < frames; ++k)
            pictures.push_back(avitest::pattern(width, height, bits, k));
        const QString path = dir.file(name);
        // 8-bit videos get a grey palette and other depths get none; a write failure returns null.
        if (avitest::writeAvi(path, width, height, bits, pictures, rate,
                              bits == 8 ? avitest::greyPalette() : avitest::Bytes{}) != AVIERR_OK)
            return nullptr;
        fw::Document* doc = docs.openDocumentFile(path);
        view = doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
        QApplication::processEvents();
        // Makes this view the active video and gives it the shared fake data.
        link.active = view;
        if (view)
            view->attachChannelData(&data);
        // Proposes the destination from the source path; clip.avi becomes clip_srb.avi in the same
        // folder.
        meld.destinationPath = CMeldVideo::ProposedDestination(path, QString());
        return view;
    }
    // Reads back every written frame; when info is given it also fills the stream header so tests
    // can check the rate.
    std::vector<avitest::FrameRead> written(AVISTREAMINFO* info = nullptr) const
    {
        if (info) {
            PAVISTREAM s = nullptr;
            if (AVIStreamOpenFromFile(&s, meld.destinationPath, streamtypeVIDEO, 0, OF_READ, nullptr) == AVIERR_OK) {
                AVIStreamInfo(s, info, sizeof *info);
                AVIStreamRelease(s);
            }
        }
        return avitest::readAllFrames(meld.destinationPath);
    }
    // Lists the folder's files sorted by name.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }
};

// Rows rows of an 8-bit band from `first` (counted from the bottom), top row first, one character
// per pixel: '.' for 0, else the glyph level 1 to F.
QStringList bandText(const avitest::Bytes& bits, int width, int first, int rows)
{
    // Stored rows are bottom-up, so the highest row is printed first. The glyph level is v / 17,
    // so 255 gives 'F' and 90 gives '5'.
    const int64_t stride = dibformat::strideBytes(width, 8);
    QStringList out;
    for (int r = first + rows - 1; r >= first; --r) {
        QString line;
        for (int x = 0; x < width; ++x) {
            const uint8_t v = bits[size_t(r * stride + x)];
            line += v == 0 ? QChar('.') : QChar("0123456789ABCDEF"[v / 17]);
        }
        out << line;
    }
    return out;
}

// The band text alone, drawn where a band starts.
avitest::Bytes stamped(const QString& text, int width, GlyphSize size)
{
    // Draws the text alone, at column 0, into a zeroed band of the glyph's height.
    const int64_t stride = dibformat::strideBytes(width, 8);
    avitest::Bytes band(size_t(stride * size.height));
    DrawStampText({band.data(), stride, width, 1}, 0, text, size);
    return band;
}

// Copies rows first to first + rows - 1 in stored order, using the stride for the given depth.
avitest::Bytes rowsOf(const avitest::Bytes& bits, int width, int bits_, int first, int rows)
{
    const int64_t stride = dibformat::strideBytes(width, bits_);
    return avitest::Bytes(bits.begin() + first * stride, bits.begin() + (first + rows) * stride);
}

} // namespace

TEST(MeldVideo, OneChannelBandGoldenUnderAnUnchangedImageAtTheSourceRate)
{
    MeldFixture f;
    constexpr int kWidth = 130, kHeight = 4;  // rows padded to 132; the text runs past the edge
    ASSERT_TRUE(f.open(QStringLiteral("clip.avi"), kWidth, kHeight));
    f.data = FakeChannelData::ramp(1, 3, 4);
    StampingChannel& ch = f.settings.channel(0);
    ch.label = QStringLiteral("V");
    ch.factor = 2.0f;
    ch.offset = 0.5f;
    ch.units = QStringLiteral("mV");

    ASSERT_TRUE(f.meld.Meld()) << f.prompt.texts().join('|').toStdString();
    EXPECT_TRUE(f.prompt.texts().isEmpty());
    // At 130 pixels wide the automatic font takes the small glyphs.
    EXPECT_EQ(f.meld.glyphSize(), kSmallGlyphs);
    AVISTREAMINFO info;
    const auto frames = f.written(&info);
    ASSERT_EQ(frames.size(), 3u);
    // The integrated video keeps the source's rate of 250.
    EXPECT_EQ(info.dwRate / info.dwScale, 250u);
    // One 16-row band per channel sits under the 4 image rows.
    EXPECT_EQ(frames[1].header.biHeight, kHeight + 16);
    // Frame 1 reads scan 4: 1.0 x 2 + 0.5.
    const QStringList golden = {
        // clang-format off
        "..................................................................................................................................",
        "..................................................................................................................................",
        ".4F1...E4.....................................................6CED7...............7FFFF2.....8EE8........................4F1...E4.",
        "..E4..4E......................................................7414E6..............7A........6E22E6........................E4..4E..",
        "..A8..8A..........................................................A9..............7A........B8..8B.............1EBD7E9....A8..8A..",
        "..6C..C6..........................................................D6..............7EDC6.....D5555E.............1F19B1E1...6C..C6..",
        "..1F11F1.........................................................8C...............3326F5....E5994E.............1E.78.D2...1F11F1..",
        "...C55C.........................................................6D1...................9A....D5..5E.............1E.78.D3....C55C...",
        "...7998........................................................6D1....................8A....B8..8B.............1E.78.D3....7998...",
        "...3DD3.......................................................6D2.........AA......6214E6....6E22D6.............1E.78.D3....3DD3...",
        "....DE........................................................CFFFFB......CC......AEFD7......8EE8..............1E.78.D3.....DE....",
        "..................................................................................................................................",
        "..................................................................................................................................",
        "..................................................................................................................................",
        "..................................................................................................................................",
        "..................................................................................................................................",
        // clang-format on
    };
    // The band fills the lowest 16 stored rows, and the image starts at row 16.
    const QStringList band = bandText(frames[1].bits, kWidth, 0, 16);
    EXPECT_EQ(band, golden) << band.join('\n').toStdString();
    // Every frame's image rows come through unchanged, each with its own pattern.
    for (size_t k = 0; k < frames.size(); ++k)
        EXPECT_EQ(rowsOf(frames[k].bits, kWidth, 8, 16, kHeight), avitest::pattern(kWidth, kHeight, 8, int(k))) << k;
}

TEST(MeldVideo, OnlySwitchedOnChannelsGetBandsTheFirstDirectlyUnderTheImage)
{
    MeldFixture f;
    constexpr int kWidth = 200, kHeight = 6;
    ASSERT_TRUE(f.open(QStringLiteral("three.avi"), kWidth, kHeight));
    f.data = FakeChannelData::ramp(3, 3, 2);
    // Channel 1 is switched off, so only channels 0 and 2 get bands.
    f.link.channelsOn[1] = false;
    const char* labels[] = {"A", "B", "C"};
    for (int c = 0; c < 3; ++c) {
        f.settings.channel(c).label = QString::fromLatin1(labels[c]);
        f.settings.channel(c).units = QStringLiteral("u%1").arg(c);
    }
    f.settings.channel(2).factor = 0.0f;  // label and units, no value

    ASSERT_TRUE(f.meld.Meld());
    EXPECT_EQ(f.meld.selectedChannels(), std::vector<int>({0, 2}));
    const auto frames = f.written();
    ASSERT_EQ(frames.size(), 3u);
    // Two bands of 16 rows each under the 6 image rows.
    EXPECT_EQ(frames[2].header.biHeight, kHeight + 2 * 16);
    // Frame 2 reads scan 4 of each channel.
    EXPECT_EQ(rowsOf(frames[2].bits, kWidth, 8, 16, 16), stamped(QStringLiteral("A     1.00 u0"), kWidth, kSmallGlyphs));
    EXPECT_EQ(rowsOf(frames[2].bits, kWidth, 8, 0, 16), stamped(QStringLiteral("C u2"), kWidth, kSmallGlyphs));
    // The image rows start above both bands, at row 32.
    EXPECT_EQ(rowsOf(frames[2].bits, kWidth, 8, 32, kHeight), avitest::pattern(kWidth, kHeight, 8, 2));
}

TEST(MeldVideo, EveryDepthAndAPaddedWidthGetTheSameStampExpandedAndUnsheared)
{
    constexpr int kWidth = 642, kHeight = 5;  // wider than 320: the large glyphs
    avitest::Bytes greyBand;
    // The 8-bit band is kept as the reference that every other depth must reproduce.
    for (int bits : {8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        MeldFixture f;
        ASSERT_TRUE(f.open(QStringLiteral("d%1.avi").arg(bits), kWidth, kHeight, bits, 2));
        f.data = FakeChannelData::ramp(1, 2, 1);
        f.settings.channel(0).label = QStringLiteral("Pressure");
        f.settings.channel(0).units = QStringLiteral("kPa");
        ASSERT_TRUE(f.meld.Meld()) << f.prompt.texts().join('|').toStdString();
        EXPECT_EQ(f.meld.glyphSize(), kLargeGlyphs);
        const auto frames = f.written();
        ASSERT_EQ(frames.size(), 2u);
        const avitest::FrameRead& out = frames[1];
        ASSERT_EQ(out.header.biBitCount, bits);
        ASSERT_EQ(out.header.biHeight, kHeight + 32);
        // The image sits above the 32-row band of large glyphs.
        EXPECT_EQ(rowsOf(out.bits, kWidth, bits, 32, kHeight), avitest::pattern(kWidth, kHeight, bits, 1));
        const avitest::Bytes band = rowsOf(out.bits, kWidth, bits, 0, 32);
        if (bits == 8) {
            greyBand = band;
            EXPECT_EQ(band, stamped(QStringLiteral("Pressure     0.25 kPa"), kWidth, kLargeGlyphs));
            continue;
        }
        const int bpp = bits / 8;
        const int64_t stride = dibformat::strideBytes(kWidth, bits), greyStride = dibformat::strideBytes(kWidth, 8);
        for (int r = 0; r < 32; ++r)
            for (int x = 0; x < kWidth; ++x) {
                const uint8_t g = greyBand[size_t(r * greyStride + x)];
                const uint8_t* p = band.data() + r * stride + int64_t(x) * bpp;
                if (bpp == 2) {
                    // A 16-bit pixel holds the 5-bit grey level (g >> 3) in each of its three
                    // 5-bit fields, so g = 255 gives 31 x 0x0421 = 0x7FFF.
                    ASSERT_EQ(p[0] | (p[1] << 8), (g >> 3) * 0x0421) << r << "," << x;
                } else {
                    // At 24 and 32 bits the first three bytes equal the grey level; a fourth byte
                    // is not checked.
                    ASSERT_TRUE(p[0] == g && p[1] == g && p[2] == g) << r << "," << x;
                }
            }
    }
}

TEST(MeldVideo, AutoSelectTakesTheLargeGlyphsAbove320Pixels)
{
    struct Case {
        int font, width, glyph;
    };
    // The automatic font picks by width, 640 giving 32-row glyphs and 320 giving 16, while an
    // explicit small or large font ignores the width.
    for (const Case& c : {Case{StampingSettings::AutoFont, 640, 32}, Case{StampingSettings::AutoFont, 320, 16},
                          Case{StampingSettings::SmallFont, 640, 16}, Case{StampingSettings::LargeFont, 320, 32}}) {
        SCOPED_TRACE(c.width);
        MeldFixture f;
        ASSERT_TRUE(f.open(QStringLiteral("w.avi"), c.width, 2, 8, 1));
        f.data = FakeChannelData::ramp(2, 1, 1);
        f.settings.font = c.font;
        ASSERT_TRUE(f.meld.Meld());
        const auto frames = f.written();
        ASSERT_EQ(frames.size(), 1u);
        // Two channels give two bands; for example, 2 + 2 x 32 = 66 rows.
        EXPECT_EQ(frames[0].header.biHeight, 2 + 2 * c.glyph);
    }
}

TEST(MeldVideo, RefusalsSayWhyAndWriteNothing)
{
    // Missing video or data come with the abort caption, and the other refusals with an empty
    // caption.
    const QString plain;
    const QString aborted = QString::fromLatin1(CMeldVideo::kAbortCaption);
    struct Case {
        const char* name;
        std::function<void(MeldFixture&)> setUp;
        const char* text;
        QString caption;
    };
    const std::vector<Case> cases = {
        {"no video", [](MeldFixture& f) { f.link.active = nullptr; }, CMeldVideo::kNoSourceText, aborted},
        {"no data", [](MeldFixture& f) { f.view->attachChannelData(nullptr); }, CMeldVideo::kNoDataText, aborted},
        {"no data frames", [](MeldFixture& f) { f.data.frames = 0; }, CMeldVideo::kNoDataText, aborted},
        // 3 frames of 4 scans placed after the video's last frame.
        {"data that reach no frame", [](MeldFixture& f) { f.data.zeroScan = -12; }, CMeldVideo::kTooFewScansText, plain},
        {"no scans", [](MeldFixture& f) { f.data.scans = 0; }, CMeldVideo::kNoScansText, plain},
        {"no channel on", [](MeldFixture& f) { f.link.channelsOn.fill(false); }, CMeldVideo::kNoChannelText, plain},
        {"cancelled", [](MeldFixture& f) { f.link.cancelAtStep = 1; }, CMeldVideo::kAbortedText, plain},
        {"unwritable",
         [](MeldFixture& f) { f.meld.destinationPath = f.dir.file(QStringLiteral("missing/clip_srb.avi")); },
         CMeldVideo::kSaveFailedText, plain},
        {"no room", [](MeldFixture& f) { f.link.freeKB = 1; }, nullptr, plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeldFixture f;
        ASSERT_TRUE(f.open(QStringLiteral("clip.avi"), 64, 8, 8, 3));
        f.data = FakeChannelData::ramp(1, 3, 4);
        // An older integrated video stays as it was.
        writeAll(f.meld.destinationPath, "older");
        c.setUp(f);
        EXPECT_FALSE(f.meld.Meld());
        if (c.text) {
            ASSERT_EQ(f.prompt.calls().size(), 1u);
            EXPECT_EQ(f.prompt.calls()[0].text, QString::fromLatin1(c.text));
            EXPECT_EQ(f.prompt.calls()[0].caption, c.caption);
        } else {
            EXPECT_TRUE(f.prompt.calls().empty());
        }
        EXPECT_EQ(readAll(f.dir.file(QStringLiteral("clip_srb.avi"))), QByteArray("older"));
        EXPECT_EQ(f.files(), QStringList({"clip.avi", "clip_srb.avi"}));
        // A refusal must not leave the document marked as saving.
        EXPECT_FALSE(f.view->GetDocument()->isSaving());
    }
    // A depth the band cannot be drawn into whole bytes of.
    int opened = 0;
    // At least one of these depths must open, or the loop would check nothing.
    for (const int bits : {4, 12}) {
        SCOPED_TRACE(bits);
        MeldFixture f;
        if (!f.open(QStringLiteral("clip.avi"), 64, 8, bits, 3))
            continue;  // not a video the program opens at all
        ++opened;
        f.data = FakeChannelData::ramp(1, 3, 4);
        EXPECT_FALSE(f.meld.Meld());
        EXPECT_EQ(f.prompt.texts(), QStringList(QString::fromLatin1(CMeldVideo::kDepthText)));
        // No earlier file was planted here, so the destination must not exist at all.
        EXPECT_EQ(f.files(), QStringList({"clip.avi"}));
    }
    EXPECT_GT(opened, 0);
}

// The video asked for is the one melded, whichever video is active once the overwrite question is
// answered; one that closed meanwhile is melded into nothing.
TEST(MeldVideo, TheVideoAskedForIsMeldedWhateverIsActiveAfterTheQuestion)
{
    for (const bool askedCloses : {false, true}) {
        SCOPED_TRACE(askedCloses);
        MeldFixture f;
        // The other video has 5 frames and the asked one 3, so the written frame count shows which
        // one was melded.
        CAVIView* other = f.open(QStringLiteral("other.avi"), 64, 8, 8, 5);
        CAVIView* asked = f.open(QStringLiteral("clip.avi"), 64, 8, 8, 3);
        ASSERT_TRUE(other && asked);
        f.data = FakeChannelData::ramp(1, 3, 4);
        writeAll(f.meld.destinationPath, "older");
        ActingPrompt acting;
        fw::ScopedPrompt scoped(acting);
        // Yes answers the question about overwriting the planted file.
        acting.script(fw::Answer::Yes);
        // Runs while the question is on screen, standing in for whatever the user does meanwhile.
        acting.whileShown = [&](const QString&) {
            // A close the program makes under the box leaves another video active.
            if (askedCloses)
                asked->GetDocument()->onCloseDocument();
            f.link.active = other;
        };
        const CMeldVideo::Outcome outcome = f.meld.MeldWithProgress();
        ASSERT_GE(acting.texts().size(), 1);
        EXPECT_EQ(acting.texts()[0], QString::fromLatin1(CMeldVideo::kOverwriteText));
        if (askedCloses) {
            // A video closed during the question yields NotWritten and leaves the earlier file as
            // it was.
            EXPECT_EQ(outcome, CMeldVideo::Outcome::NotWritten);
            EXPECT_EQ(readAll(f.meld.destinationPath), QByteArray("older"));
            // The closed video goes once the event loop runs; here that is now.
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } else {
            EXPECT_EQ(outcome, CMeldVideo::Outcome::Written) << acting.texts().join('|').toStdString();
            // Three frames prove that the asked video was melded, not the active one.
            EXPECT_EQ(f.written().size(), 3u);
        }
    }
}

TEST(MeldVideo, TheDiskCheckAsksForTheWholeIntegratedVideoWhereItGoes)
{
    MeldFixture f;
    ASSERT_TRUE(f.open(QStringLiteral("clip.avi"), 642, 100, 24, 3));
    f.data = FakeChannelData::ramp(2, 3, 1);
    // Writing into a subfolder separates the destination's folder from the source's.
    QDir(f.dir.path()).mkdir(QStringLiteral("out"));
    f.meld.destinationPath = f.dir.file(QStringLiteral("out/clip_srb.avi"));
    ASSERT_TRUE(f.meld.Meld());
    // The space check is made once, on the destination's folder.
    ASSERT_EQ(f.link.diskCheckPaths, QStringList({f.dir.file(QStringLiteral("out"))}));
    const qint64 written = QFileInfo(f.meld.destinationPath).size();
    // The kilobytes asked for cover the written file to within one kilobyte of rounding, and
    // overshoot it by less than 32 KB.
    EXPECT_GE(f.link.diskChecks[0] * 1024 + 1024, written);
    EXPECT_LT(f.link.diskChecks[0] * 1024, written + 32 * 1024);
}

TEST(MeldVideoDlg, ProposesTheSrbNameAndMeldsWithTheFramesProgressWindow)
{
    MeldFixture f;
    ASSERT_TRUE(f.open(QStringLiteral("shot1.avi"), 64, 8, 8, 3));
    // Clears the status texts from opening, so that only the build's own texts remain.
    f.link.statusTexts.clear();  // the open's own
    f.data = FakeChannelData::ramp(1, 3, 1);
    f.settings.font = StampingSettings::LargeFont;
    // With the destination cleared, the dialog must propose one itself.
    f.meld.destinationPath.clear();

    // The browse call-back checks that it starts at the proposed path and answers other.avi.
    auto* dlg = new CMeldVideoDlg(&f.link, f.meld, f.settings, [&](const QString& start) {
        EXPECT_EQ(start, f.dir.file(QStringLiteral("shot1_srb.avi")));
        return f.dir.file(QStringLiteral("other.avi"));
    });
    QPointer<CMeldVideoDlg> alive(dlg);
    dlg->show();
    auto* edit = fw::control<QLineEdit>(dlg, CMeldVideoDlg::IDC_DESTINATION);
    // The edit shows only the file name, while the builder holds the full path.
    EXPECT_EQ(edit->text(), QStringLiteral("shot1_srb.avi"));
    EXPECT_EQ(f.meld.destinationPath, f.dir.file(QStringLiteral("shot1_srb.avi")));
    // The large font is the second radio button; IDC_FONT + 2 stands for the automatic font.
    EXPECT_TRUE(fw::control<QRadioButton>(dlg, CMeldVideoDlg::IDC_FONT + 1)->isChecked());

    // Browse names another file; the dialog shows its name.
    dlg->OnBrowse();
    EXPECT_EQ(edit->text(), QStringLiteral("other.avi"));

    // An existing destination is asked about; No leaves it.
    writeAll(f.dir.file(QStringLiteral("other.avi")), "older");
    f.prompt.script(fw::Answer::No);
    fw::control<QRadioButton>(dlg, CMeldVideoDlg::IDC_FONT + 2)->setChecked(true);
    dlg->OnMeld();
    EXPECT_EQ(f.prompt.texts(), QStringList({CMeldVideoDlg::kOverwriteText}));
    EXPECT_EQ(f.prompt.calls()[0].caption, QStringLiteral("Warning"));
    EXPECT_EQ(readAll(f.dir.file(QStringLiteral("other.avi"))), QByteArray("older"));
    // The font choice is stored even though the answer was No.
    EXPECT_EQ(f.settings.font, StampingSettings::AutoFont);
    // The status text is set for the build and cleared afterwards.
    EXPECT_EQ(f.link.statusTexts, QStringList({"Melding data and video...", ""}));
    ASSERT_TRUE(alive);

    // While the progress window serves other work the build waits its turn.
    f.prompt.clear();
    f.prompt.script(fw::Answer::Yes);
    // While the progress window is busy, a Yes still brings up the busy message and writes
    // nothing.
    f.link.processing = true;
    dlg->OnMeld();
    EXPECT_EQ(f.prompt.texts(), QStringList({CMeldVideoDlg::kOverwriteText, CMeldVideoDlg::kBusyText}));
    EXPECT_EQ(readAll(f.dir.file(QStringLiteral("other.avi"))), QByteArray("older"));
    ASSERT_TRUE(alive);

    // Yes replaces it; the new video opens and the dialog goes.
    f.link.processing = false;
    f.prompt.clear();
    f.prompt.script(fw::Answer::Yes);
    dlg->OnMeld();
    // The dialog deletes itself later, so deferred deletes must run before its pointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f.prompt.texts(), QStringList({CMeldVideoDlg::kOverwriteText}));
    EXPECT_FALSE(f.link.processing);
    EXPECT_FALSE(f.link.steps.empty());
    // The finished video is opened through the link, and the dialog is gone.
    EXPECT_EQ(f.link.openedFiles, QStringList({f.dir.file(QStringLiteral("other.avi"))}));
    EXPECT_EQ(f.written().size(), 3u);
    EXPECT_FALSE(alive);
}
