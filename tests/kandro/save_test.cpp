// Writing a recording: the RAW file's bytes, the .cfg beside it, and what a cancelled or failed
// save leaves (nothing). The main program's readers take the files back.
#include "kandro/SaveRecording.h"
#include "platform/avi/AviFile.h"
#include "core/CameraMemoryLink.h"
#include "video/CameraMemoryStream.h"
#include "video/CfgFile.h"
#include "video/RawVideoStream.h"

#include "common/TestFiles.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

using namespace kandro;

namespace {

// Frames whose every byte names the frame and the row, written bottom-up as the camera does.
class FakeFrames : public CameraMemoryLink {
public:
    // Serves a fake camera memory of width by height pixels, one byte a pixel in grey or three in
    // colour; the other members give fixed answers or do nothing, so only the frame reads vary.
    FakeFrames(int width, int height, bool colour) : m_w(width), m_h(height), m_colour(colour) {}
    // The frame index whose read reports failure; -1 matches no frame, so every read succeeds.
    int failAt = -1;
    std::atomic<int> reads{0};  // the save reads on several threads
    bool hasCamera() const override { return true; }
    int recordRate() const override { return 500; }
    QSize imageSize() const override { return {m_w, m_h}; }
    int recordedFrameCount() const override { return 0; }
    int cameraFrameCount() const override { return 0; }
    std::optional<CameraRecording> recordingSettings(int) const override { return std::nullopt; }
    bool isColor() const override { return m_colour; }
    ColorRows colorCoefficients(bool) const override { return {}; }
    void setColorCoefficients(const ColorRows&) override {}
    bool decodesColor() const override { return m_colour; }
    void setDecodesColor(bool) override {}
    // Fills one frame as the camera stores it, with rows padded to four bytes and bottom-up, each
    // row a single repeated byte from value(). The size argument is ignored, so the destination
    // must hold stride times height bytes.
    int64_t readMemoryFrame(int frame, void* destination, int64_t) override
    {
        // Counted before the failure check, so the failing read itself is part of the bounds the
        // failure test checks.
        ++reads;
        if (frame == failAt)
            return -1;
        // Rows pad to a multiple of four bytes: 5 grey pixels give a stride of 8, while 640 colour
        // pixels give 1920 with no padding.
        const int bpp = m_colour ? 3 : 1, stride = (m_w * bpp + 3) / 4 * 4;
        auto* d = static_cast<unsigned char*>(destination);
        for (int r = 0; r < m_h; ++r)  // stored row r is the picture's row h-1-r
            std::memset(d + r * stride, value(frame, m_h - 1 - r), std::size_t(stride));
        // Reports the padded size, which exceeds the picture when the width needs padding: 5 x 3
        // grey returns 24 bytes for 15 picture bytes.
        return int64_t(stride) * m_h;
    }
    int64_t readMemoryFrameEx(const MemoryFrameRequest& q, void* d, int64_t b) override { return readMemoryFrame(q.frame, d, b); }
    int cameraChainPosition() const override { return -1; }
    bool saysItDoesNotAnswer() const override { return false; }
    bool closeErasesMemory() const override { return false; }
    void playbackClosed() override {}
    // Frame 2, row 3 gives 35; the cast keeps only the low byte, so tall frames wrap (frame 2, row
    // 479 gives 511, kept as 255).
    static unsigned char value(int frame, int row) { return static_cast<unsigned char>(16 * frame + row); }

private:
    int m_w, m_h;
    bool m_colour;
};

// Builds a save job over a live camera-memory stream of the fake frames; the fake is shared so a
// test can set failAt after construction and read the read counter after the save.
struct Fixture {
    std::shared_ptr<FakeFrames> frames;
    avi::IAVIStream* stream;
    SaveJob job;
    Fixture(const QString& path, int type, int count, int width = 5, int height = 3, bool colour = false)
        : frames(std::make_shared<FakeFrames>(width, height, colour))
    {
        // The stream gets the same size, colour and rate as the fake, so the frames it asks for
        // match what readMemoryFrame writes.
        stream = CreateLiveCameraMemoryStream(frames, count, 500, width, height, colour);
        job.path = path;
        job.type = type;
        job.stream = stream;
        // Zero frame 1, trigger percent 50 and shutter 2000000 ns are the values the colour test
        // reads back from the .cfg.
        job.zeroFrame = 1;
        job.rate = 500;
        job.triggerPercent = 50;
        job.shutterNs = 2000000;
    }
    // Releases the stream created in the constructor when the test ends.
    ~Fixture() { stream->Release(); }
};

} // namespace

TEST(SaveRaw, OneFrameHeaderIsGolden)
{
    TestDir dir;
    Fixture f(dir.file("one.raw"), kSaveRaw, 1);
    // The golden header below is taken with zero frame 0 rather than the fixture's 1.
    f.job.zeroFrame = 0;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    int last = -1;
    // The progress callback returns true to go on; for a single frame its last value must be 100.
    ASSERT_EQ(WriteRawFrames(out, f.job, [&](int p) { last = p; return true; }), SaveOutcome::Saved);
    EXPECT_EQ(last, 100);
    const QByteArray golden = QByteArray::fromHex(
        "4f503035" "3c000000" "00000000" "05000000" "03000000" "00000000" "48000000" "08000000"
        "00000000" "00000000" "02000000" "3c000000" "0c000000" "0000000000000000" "0c00" "0200" "00000000"
        "f4010000");
    // The header is exactly 72 bytes; frame data starts right after it, an offset the other tests
    // also assume.
    EXPECT_EQ(out.data().left(72), golden);
    // Rows from the top down, unpadded.
    EXPECT_EQ(out.data().mid(72), QByteArray(5, char(FakeFrames::value(0, 0))) + QByteArray(5, char(FakeFrames::value(0, 1)))
                                      + QByteArray(5, char(FakeFrames::value(0, 2))));
}

TEST(SaveRaw, ColourFramesAreWholeAndReadBack)
{
    TestDir dir;
    const QString path = dir.file("run_c000001.raw");
    Fixture f(path, kSaveRaw, 3, 640, 480, true);
    ASSERT_EQ(WriteRecording(f.job, {}), SaveOutcome::Saved);
    // 921600 is 640 x 480 x 3: colour frames saved without row padding, none missing.
    EXPECT_EQ(QFile(path).size(), 72 + 3 * 921600);

    CCfgFileInfo cfg;
    ASSERT_TRUE(ReadSequenceConfigFile(dir.file("run_c000001.cfg"), cfg));
    EXPECT_EQ(cfg.FileName, "run_c000001.raw");
    EXPECT_EQ(cfg.FrameRate, 500);
    EXPECT_EQ(cfg.TriggerPosition, 50);
    EXPECT_EQ(cfg.ZeroFrame, 1);
    EXPECT_EQ(cfg.ExposureNs, 2000000);
    EXPECT_EQ(cfg.Decimation, 1);

    auto file = std::make_unique<QFile>(path);
    ASSERT_TRUE(file->open(QIODevice::ReadOnly));
    // The reader takes the opened file over through the moved pointer, and is released at the end
    // rather than deleted.
    RawVideoStream* raw = RawVideoStream::open(std::move(file));
    ASSERT_NE(raw, nullptr);
    // Every frame saved is read back, the last one too.
    EXPECT_EQ(avi::AVIStreamLength(raw), 3);
    std::vector<unsigned char> frame(640 * 480 * 3);
    int32_t got = 0;
    // Reads frame 2, the last one, into a buffer of exactly one frame's bytes.
    ASSERT_EQ(raw->Read(2, 1, frame.data(), int32_t(frame.size()), &got, nullptr), avi::AVIERR_OK);
    // Bottom-up again: the last stored row is the picture's top.
    EXPECT_EQ(frame[std::size_t(479) * 1920], FakeFrames::value(2, 0));
    EXPECT_EQ(frame[0], FakeFrames::value(2, 479));
    raw->Release();
}

TEST(SaveRecording, CancelReadFailureAndFullDiskLeaveNothing)
{
    struct Case {
        const char* name;
        int type;
        int failAt;       // a frame the camera refuses
        int cancelAt;     // percent at which Cancel is pressed
        bool badFolder;   // the file cannot be written
        SaveOutcome outcome;
        const char* message;
    };
    const Case cases[] = {
        {"cancel.raw", kSaveRaw, -1, 50, false, SaveOutcome::Cancelled, "File save operation cancelled."},
        {"cancel.avi", kSaveAvi, -1, 50, false, SaveOutcome::Cancelled, "File save operation cancelled."},
        {"unread.raw", kSaveRaw, 2, -1, false, SaveOutcome::ReadFailed, "Error reading from video stream while saving."},
        {"unread.avi", kSaveAvi, 2, -1, false, SaveOutcome::ReadFailed, "Error reading from video stream while saving."},
        {"full.raw", kSaveRaw, -1, -1, true, SaveOutcome::CreateFailed, "Failed to create raw file for saving."},
    };
    for (const Case& c : cases) {
        TestDir dir;
        // The folder named missing is never created, so the file cannot be opened and the save
        // fails at creation.
        const QString path = c.badFolder ? dir.file("missing/") + c.name : dir.file(c.name);
        Fixture f(path, c.type, 40);
        f.frames->failAt = c.failAt;
        // The callback returns false from the first progress at or above cancelAt; a negative
        // cancelAt never cancels.
        const SaveOutcome got = WriteRecording(f.job, [&](int p) { return c.cancelAt < 0 || p < c.cancelAt; });
        EXPECT_EQ(got, c.outcome) << c.name;
        EXPECT_TRUE(SaveOutcomeMessage(got, path).startsWith(c.message)) << c.name;
        // Only files are listed: after any failure no partial .raw, .avi or .cfg may remain in the
        // folder.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList()) << c.name;
        if (c.failAt >= 0) {
            // Frames are read a few ahead of the one written; the reading stops at the failure.
            EXPECT_GE(f.frames->reads, c.failAt + 1) << c.name;
            // Eight is the slack allowed for frames already being read ahead when the failure is
            // seen.
            EXPECT_LE(f.frames->reads, c.failAt + 1 + 8) << c.name << ": frames read after the failure";
        }
    }
}

TEST(SaveRaw, FramesLandInOrderWhateverThreadReadThem)
{
    // The large one is synced several times while it is written.
    const struct {
        int count, w, h;
    } cases[] = {{50, 5, 3}, {150, 640, 480}};
    for (const auto& c : cases) {
        TestDir dir;
        const QString path = dir.file("order.raw");
        Fixture f(path, kSaveRaw, c.count, c.w, c.h);
        ASSERT_EQ(WriteRecording(f.job, {}), SaveOutcome::Saved) << c.w;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Header plus unpadded grey frames: 50 frames of 5 x 3 give 72 + 750 bytes.
        ASSERT_EQ(bytes.size(), 72 + qint64(c.count) * c.w * c.h) << c.w;
        int misplaced = 0;
        for (int frame = 0; frame < c.count; ++frame)
            for (int row = 0; row < c.h; ++row)
                misplaced += static_cast<unsigned char>(bytes[72 + qint64(frame * c.h + row) * c.w])
                             != FakeFrames::value(frame, row);
        EXPECT_EQ(misplaced, 0) << c.w;
    }
}

TEST(SaveRaw, FullDeviceStopsTheSave)
{
    TestDir dir;
    Fixture f(dir.file("x.raw"), kSaveRaw, 4);
    QFile full(QStringLiteral("/dev/full"));
    // Unbuffered makes each write reach the device at once, so the full device's error comes back
    // from the write itself; systems without /dev/full skip the test.
    if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(WriteRawFrames(full, f.job, {}), SaveOutcome::WriteFailed);
}

TEST(SaveAvi, OurReaderTakesTheFramesBack)
{
    TestDir dir;
    const QString path = dir.file("p_c000000.avi");
    // Frames of 6 x 4 grey pixels, whose rows pad from 6 to 8 bytes in the returned bitmap.
    Fixture f(path, kSaveAvi, 3, 6, 4, false);
    ASSERT_EQ(WriteRecording(f.job, {}), SaveOutcome::Saved);
    EXPECT_TRUE(QFile::exists(dir.file("p_c000000.cfg")));
    avi::PAVISTREAM s = nullptr;
    ASSERT_EQ(avi::AVIStreamOpenFromFile(&s, path, avi::streamtypeVIDEO, 0, 0, nullptr), avi::AVIERR_OK);
    EXPECT_EQ(avi::AVIStreamLength(s), 3);
    avi::PGETFRAME g = avi::AVIStreamGetFrameOpen(s, nullptr);
    ASSERT_NE(g, nullptr);
    for (int i = 0; i < 3; ++i) {
        const auto* dib = static_cast<const unsigned char*>(avi::AVIStreamGetFrame(g, i));
        ASSERT_NE(dib, nullptr);
        // The picture bits follow a 40-byte bitmap header and a palette of 256 entries of 4 bytes
        // each.
        const unsigned char* bits = dib + 40 + 256 * 4;
        EXPECT_EQ(bits[0], FakeFrames::value(i, 3)) << "bottom row first";
        // Three stored rows of 8 bytes on, the fourth and last stored row is the picture's top row
        // 0.
        EXPECT_EQ(bits[3 * 8], FakeFrames::value(i, 0));
    }
    avi::AVIStreamGetFrameClose(g);
    avi::AVIStreamRelease(s);
}

TEST(SaveRecording, AFailedSaveNamesTheFileOrTheSequence)
{
    struct Case {
        const char* path;
        const char* message;
    };
    // AVI and RAW name one file; picture types name the sequence as base, star and extension, and
    // the double extension case expects the inner .avi dropped from the base.
    for (const Case& c : {Case{"/d/run.avi", "Error saving video to file /d/run.avi"},
                          Case{"/d/run.raw", "Error saving video to file /d/run.raw"},
                          Case{"/d/run.bmp", "Error saving video to files /d/run.bmp*.bmp"},
                          Case{"/d/run.avi.tif", "Error saving video to files /d/run.tif*.tif"}})
        EXPECT_EQ(SaveOutcomeMessage(SaveOutcome::WriteFailed, QString::fromLatin1(c.path)).toStdString(), c.message);
}
