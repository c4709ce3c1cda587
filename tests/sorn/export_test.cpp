// Worker threads and the export of recorded frames to AVI files, read back by our reader and, where
// installed, by ffprobe.
#include "SornTestSupport.h"

#include "platform/avi/AviFile.h"
#include "platform/avi/BitmapInfo.h"
#include "sorn/CAVIFile.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <atomic>
#include <csignal>

#include <sys/resource.h>

namespace {

using Bytes = std::vector<unsigned char>;

// The 32-bit frames of an AVI file as the screen shows them: row 0 on top, grey values.
struct ShownAvi {
    // width and height come from the stream's bitmap header, and frames from the stream length;
    // they stay 0 when the open fails.
    int width = 0, height = 0, frames = 0;
    std::vector<Bytes> images;  // one grey byte per pixel, top row first
    // The stream header as AVIStreamInfo fills it; the tests check its dwRate and dwScale for the
    // frame rate.
    avi::AVISTREAMINFO info;
    int bitCount = 0;
};

// Opens the file's video stream and reads its bitmap header. Each 32-bit frame becomes one byte
// per pixel: the first of its four bytes, with the bottom-up file rows turned top-first. On a
// failed open it returns an empty ShownAvi with frames 0, so callers assert on frames before they
// index images.
ShownAvi readAvi(const QString& path)
{
    ShownAvi shown;
    avi::PAVISTREAM stream = nullptr;
    EXPECT_EQ(avi::AVIStreamOpenFromFile(&stream, path, avi::streamtypeVIDEO, 0, avi::OF_READ, nullptr), avi::AVIERR_OK);
    if (!stream)
        return shown;
    avi::AVIStreamInfo(stream, &shown.info, sizeof shown.info);
    // The format buffer holds just the 40-byte bitmap info header; formatBytes passes in its
    // capacity.
    std::uint8_t format[40];
    std::int32_t formatBytes = sizeof format;
    avi::AVIStreamReadFormat(stream, 0, format, &formatBytes);
    const ::BitmapInfoHeader header = ::BitmapInfoHeader::load(format);
    shown.width = header.biWidth;
    shown.height = header.biHeight;
    shown.bitCount = header.biBitCount;
    shown.frames = avi::AVIStreamLength(stream);
    for (int f = 0; f < shown.frames; ++f) {
        // Four bytes per pixel: a 3 x 2 frame reads into 24 bytes.
        std::vector<std::uint8_t> bits(std::size_t(shown.width * shown.height * 4));
        std::int32_t bytes = 0, samples = 0;
        avi::AVIStreamRead(stream, f, 1, bits.data(), std::int32_t(bits.size()), &bytes, &samples);
        Bytes image(std::size_t(shown.width * shown.height));
        for (int r = 0; r < shown.height; ++r)  // bottom-up in the file
            for (int c = 0; c < shown.width; ++c)
                image[std::size_t(r * shown.width + c)] = bits[std::size_t(((shown.height - 1 - r) * shown.width + c) * 4)];
        shown.images.push_back(image);
    }
    avi::AVIStreamRelease(stream);
    return shown;
}

// The counter is static because the procedure is a capture-less lambda, which can reach no local.
// The test checks that a wrapper never run never calls the procedure, that Run starts the thread
// once, and that a copy waits on the same thread.
TEST(VantThread, StartsAtItsGateAndIsWaitedFor)
{
    static std::atomic<int> calls{0};
    auto procedure = [](void* p) -> unsigned int {
        ++calls;
        return *static_cast<unsigned int*>(p);
    };
    unsigned int answer = 42;
    {
        VANTThread never(&answer, procedure);
        EXPECT_TRUE(never.IsThreadSuspended());
        // A thread that has not run has nothing to suspend, so Suspend gives 0.
        EXPECT_EQ(never.Suspend(), 0ul) << "not running: nothing to suspend";
    }
    EXPECT_EQ(calls, 0) << "a thread never run does not run when its wrapper goes";

    VANTThread worker(&answer, procedure, 2);
    // The copy is taken before Run, yet its Wait returns the procedure's 42, so both wrappers
    // share one thread.
    VANTThread copy = worker;
    EXPECT_EQ(worker.Run(), 1ul);
    EXPECT_FALSE(worker.IsThreadSuspended());
    // A second Run does not start the procedure again: calls stays 1.
    EXPECT_EQ(worker.Run(), 0ul);
    EXPECT_EQ(copy.Wait(), 42u) << "copies share the thread";
    EXPECT_EQ(calls, 1);
    // Once the procedure has returned, Suspend gives 0 and the thread reads as suspended.
    EXPECT_EQ(worker.Suspend(), 0ul);
    EXPECT_TRUE(worker.IsThreadSuspended());

    // A default-built wrapper has no procedure: it reads as suspended and Wait yields 0.
    VANTThread none;
    EXPECT_TRUE(none.IsThreadSuspended());
    EXPECT_EQ(none.Wait(), 0u);
}

// aviSeries splits a frame count into per-file counts by sensor mode. For example, 700 in mode 0
// gives 300, 300, 100; 361 in mode 2 gives 360, 1; a count of 0 gives no files.
TEST(AviSeries, FramesPerFileFollowTheSensorMode)
{
    struct Case {
        unsigned count;
        int mode;
        std::vector<unsigned> files;
    } cases[] = {
        {700, 0, {300, 300, 100}}, {250, 0, {250}},       {600, 1, {600}},
        {361, 2, {360, 1}},        {2500, 3, {1200, 1200, 100}}, {0, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sorn::aviSeries(c.count, c.mode), c.files) << c.count << " in mode " << c.mode;
}

// CAVIFile is written as a 3 x 2 grey movie and read back: each row comes out reversed, so
// {1,2,3,4,5,6} shows as {3,2,1,6,5,4}. The frames it rejects leave the writer OK and are not
// counted: one of 5 bytes for 6 pixels, and a 2 x 2 Bitmap for a 3 x 2 writer.
TEST(AviFile, GreyFramesAreShownMirroredAsTheCameraShowsThem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("row.avi");
    {
        CAVIFile file(path.toStdString(), 3, 2);
        const unsigned char rows[] = {1, 2, 3, 4, 5, 6};
        EXPECT_TRUE(file.AddFrame(rows, sizeof rows));
        EXPECT_FALSE(file.AddFrame(rows, 5)) << "short frame";
        const std::uint32_t other[4] = {};
        EXPECT_FALSE(file.AddFrame(CAVIFile::Bitmap{2, 2, other})) << "size differs from the writer's";
        EXPECT_TRUE(file.IsOK());
        EXPECT_EQ(file.FramesWritten(), 1);
    }
    const ShownAvi shown = readAvi(path);
    ASSERT_EQ(shown.frames, 1);
    EXPECT_EQ(shown.images[0], (Bytes{3, 2, 1, 6, 5, 4}));
    EXPECT_EQ(shown.bitCount, 32);
    EXPECT_EQ(shown.info.dwRate, 60u);
    EXPECT_EQ(shown.info.dwScale, 1u);

    // A path in a missing folder fails on its first AddFrame, and every later AddFrame fails as
    // well.
    CAVIFile unwritable(dir.filePath("no/such/folder.avi").toStdString(), 3, 2);
    const unsigned char grey[6] = {};
    EXPECT_FALSE(unwritable.AddFrame(grey, 6));
    EXPECT_FALSE(unwritable.IsOK());
    EXPECT_FALSE(unwritable.AddFrame(grey, 6)) << "failed once, stays unusable";
}

class Export : public SornTest {
protected:
    // A connected camera that recorded this many 320 x 228 frames and stopped.
    void recordStopped(int frames)
    {
        // Records at the 320 x 228 format, advancing the emulator 4 ms per frame asked for: 40
        // frames is 160 ms. It then stops, so the frames can be read out.
        connectCamera();
        ASSERT_EQ(VANTSetImageFormat(VANT_FORMAT_320x228), VANT_OK);
        ASSERT_EQ(VANTSetCameraMode(VANT_MODE_RECORD), VANT_OK);
        emu.advanceMs(frames * 4);
        ASSERT_EQ(VANTSetCameraMode(VANT_MODE_STOP), VANT_OK);
    }
    // Pixels of the file's picture i that are not the camera's frame (rows mirrored in the file).
    static int differentPixels(const ShownAvi& shown, int i, long frame)
    {
        // Compares the file's picture with the camera's frame mirrored: file column c must equal
        // camera column 319-c. A return of 0 means the two match.
        Bytes camera(320 * 228);
        EXPECT_EQ(VANTGetFrame(frame, camera.data()), VANT_OK);
        int different = 0;
        for (int r = 0; r < 228; ++r)
            for (int c = 0; c < 320; ++c)
                different += shown.images[std::size_t(i)][std::size_t(r * 320 + c)] != camera[std::size_t(r * 320 + 319 - c)];
        return different;
    }
};

TEST_F(Export, RecordedFramesReachTheFileAsTheCameraGivesThem)
{
    const std::string base = dir.filePath("run_").toStdString();
    // Before a camera is connected the export fails as not connected. Afterwards a count of 0 and
    // a null base name are rejected as bad arguments.
    EXPECT_EQ(VANTSaveAVI(base.c_str(), 0, 5), VANT_ERR_NOT_CONNECTED);
    recordStopped(40);
    EXPECT_EQ(VANTSaveAVI(base.c_str(), 0, 0), VANT_ERR_BAD_ARGUMENT);
    EXPECT_EQ(VANTSaveAVI(nullptr, 0, 5), VANT_ERR_BAD_ARGUMENT);

    // The start frame is signed, so -4 passes through the unsigned parameter as std::uint32_t(-4).
    // Five frames fit in one file, base + "001.avi", so no "002.avi" appears.
    ASSERT_EQ(VANTSaveAVI(base.c_str(), std::uint32_t(-4), 5), VANT_OK);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(base + "002.avi")));
    const QString file = QString::fromStdString(base + "001.avi");
    const ShownAvi shown = readAvi(file);
    ASSERT_EQ(shown.frames, 5);
    ASSERT_EQ(shown.width, 320);
    ASSERT_EQ(shown.height, 228);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(differentPixels(shown, i, -4 + i), 0) << "frame " << i;

    // The ffprobe check runs only where ffprobe is on the path; otherwise the test ends here.
    const QString ffprobe = QStandardPaths::findExecutable("ffprobe");
    if (ffprobe.isEmpty())
        return;
    QProcess probe;
    probe.start(ffprobe, {"-v", "error", "-select_streams", "v:0", "-show_entries",
                          "stream=codec_name,pix_fmt,width,height,r_frame_rate,nb_frames", "-of", "default=nw=1", file});
    ASSERT_TRUE(probe.waitForFinished(20000));
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    // bgra: 32 bits a pixel, stored as they are.
    for (const char* line : {"codec_name=rawvideo", "pix_fmt=bgra", "width=320", "height=228", "r_frame_rate=60/1", "nb_frames=5"})
        EXPECT_TRUE(out.contains(line)) << line << " in " << out.toStdString();
}

// A frame the camera fails to give once is read again: the file holds the frames asked for, not
// the ones after a gap.
TEST_F(Export, AFrameTheCameraFailsOnceIsReadAgainNotSkipped)
{
    const std::string base = dir.filePath("again_").toStdString();
    recordStopped(40);
    // From here the file must hold frames -20 to -16 in order, even though grabs fail.
    emu.failGrabs(0, 10);  // every grab of one readout
    ASSERT_EQ(VANTSaveAVI(base.c_str(), std::uint32_t(-20), 5), VANT_OK);
    const ShownAvi shown = readAvi(QString::fromStdString(base + "001.avi"));
    ASSERT_EQ(shown.frames, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(differentPixels(shown, i, -20 + i), 0) << "frame " << i;
}

// A file whose last bytes (its index, written as it is closed) the disk refuses is no file: the
// export says so.
TEST_F(Export, AFileTheDiskCannotFinishIsReported)
{
    const std::string base = dir.filePath("full_").toStdString();
    const QString file = QString::fromStdString(base + "001.avi");
    recordStopped(40);
    // A first export of two frames measures the full file size, and the file is then removed so
    // the second export writes afresh.
    ASSERT_EQ(VANTSaveAVI(base.c_str(), std::uint32_t(-4), 2), VANT_OK);
    const qint64 whole = QFileInfo(file).size();
    ASSERT_TRUE(QFile::remove(file));

    // Files may not grow past all but the last byte: the rest fails as on a full disk.
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    // Under a size limit, a write past it raises SIGXFSZ, whose default action ends the process.
    // Ignoring the signal turns the write into an error the export can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = rlim_t(whole - 1);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = VANTSaveAVI(base.c_str(), std::uint32_t(-4), 2);
    // The size limit and the signal handler are restored before the check, so a failing EXPECT
    // does not leave them set.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(result, VANT_ERR_FILE);
}

TEST_F(Export, AFailingCameraEndsTheExportAndIsReported)
{
    const std::string base = dir.filePath("none_").toStdString();
    recordStopped(20);
    // With every grab failing, the export gives VANT_ERR_TIMEOUT and no "001.avi" is left on disk.
    emu.failGrabs(0, 1000000);
    EXPECT_EQ(VANTSaveAVI(base.c_str(), std::uint32_t(-4), 5), VANT_ERR_TIMEOUT);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(base + "001.avi")));
}

}  // namespace
