// One recording of the emulated camera saved as AVI, BMP, TIFF and RAW, read back by readers we
// did not write: FFmpeg for all four (rate, frame count, every frame equal to the camera's), OpenCV
// for the bitmaps.
#include "kandro/Kandro.h"
#include "kandro/SaveRecording.h"
#include "platform/framework/RecordingPrompt.h"
#include "sorn/Sorn.h"
#include "sorn/SornEmulator.h"
#include "video/CfgFile.h"
#include "video/CameraMemoryStream.h"

#include "FfmpegFrames.h"
#include "KandroTestSupport.h"
#include "common/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QtEndian>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

using namespace kandro;

namespace {

QString ffprobe(const QString& path, const QString& entry)
{
    return QString::fromLatin1(runTool("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0",
                                               "-show_entries", "stream=" + entry, "-of", "csv=p=0", path}))
        .trimmed();
}

class SavedFormats : public ::testing::Test {
protected:
    sorncam::Control& emu = SornEmulator();
    TestDir dir;
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped{prompt};
    std::unique_ptr<CKandro> camera;

    void SetUp() override
    {
        VANTDisconnect();
        emu.resetAll();
        emu.useVirtualClock(true);
        writeAll(dir.file("sorn.xml"), "<sorn/>");
        ASSERT_EQ(VANTLoadConfigFile(dir.file("sorn.xml").toLocal8Bit().constData()), VANT_OK);
    }
    void TearDown() override
    {
        camera.reset();
        VANTDisconnect();
        emu.resetAll();
    }
};

} // namespace

TEST_F(SavedFormats, OneRecordingInFourFormatsReadsBackAsTheCamerasFrames)
{
    emu.addCamera({});
    camera = std::make_unique<CKandro>();
    ASSERT_EQ(camera->Connect(nullptr), 0);
    ASSERT_EQ(camera->Initialize(0), 0);
    ASSERT_EQ(camera->SetImageSize(320, 240), 0);
    ASSERT_EQ(camera->SetRecordRate(250), 0);
    camera->SetTriggerPosition(1, 100, -1);
    ASSERT_EQ(ArmTriggerAndWaitDone(*camera, emu), 1);
    ASSERT_EQ(camera->SetMode(kModePlayback, 0, 0, nullptr), 0);

    int w = 0, h = 0, count = 0, first = 0;
    camera->GetImageSize(&w, &h);
    camera->GetFrameCount(&count);
    camera->GetFirstFrame(&first);
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 228);
    const int frames = 6, start = first - frames + 1;
    ASSERT_GE(start, 0) << count;

    // The camera's frames, top-down, as every reader should see them.
    QByteArray expected;
    const int stride = (w + 3) / 4 * 4;
    std::vector<unsigned char> dib(std::size_t(stride) * h);
    for (int i = 0; i < frames; ++i) {
        int size = 0;
        ASSERT_EQ(camera->GetFrame(start + i, &size, dib.data()), 0);
        for (int r = h - 1; r >= 0; --r)
            expected.append(reinterpret_cast<const char*>(dib.data()) + std::size_t(r) * stride, w);
    }

    auto link = MakeCameraMemoryLink(camera.get(), start, 250, w, h, false, frames);
    avi::IAVIStream* stream = CreateLiveCameraMemoryStream(link, frames, 250, w, h, false);
    SaveJob job;
    job.stream = stream;
    job.zeroFrame = frames - 1;
    job.rate = 250;
    job.triggerPercent = 100;
    for (int type : {kSaveAvi, kSaveRaw}) {
        job.type = type;
        job.path = dir.file("k1_c000000" + SaveTypeExtension(type));
        ASSERT_EQ(WriteRecording(job, {}), SaveOutcome::Saved) << type;
    }
    QString firstName;
    for (int type : {kSaveBmp, kSaveTif}) {
        job.type = type;
        job.path = dir.file("k1_c000000_*" + SaveTypeExtension(type));
        ASSERT_EQ(WritePictureSequence(job, dir.file("k1_c000000_"), {}, &firstName), SaveOutcome::Saved) << type;
    }
    stream->Release();

    // AVI: the recording's rate in the header, every frame.
    const QString avi = dir.file("k1_c000000.avi");
    EXPECT_EQ(ffprobe(avi, "time_base"), "1/250");
    EXPECT_EQ(ffprobe(avi, "avg_frame_rate"), "250/1");
    EXPECT_EQ(ffprobe(avi, "nb_read_frames"), QString::number(frames));
    EXPECT_TRUE(ffmpegGrey({"-i", avi}) == expected);

    // RAW: the header's rate; the frames after it as plain grey pictures.
    const QByteArray raw = readAll(dir.file("k1_c000000.raw"));
    ASSERT_GE(raw.size(), 72);
    EXPECT_EQ(qFromLittleEndian<qint32>(raw.constData() + 68), 250);
    EXPECT_EQ(qFromLittleEndian<qint32>(raw.constData() + 8), frames - 1);
    EXPECT_TRUE(ffmpegGrey({"-f", "rawvideo", "-pix_fmt", "gray", "-video_size", QStringLiteral("%1x%2").arg(w).arg(h),
                            "-skip_initial_bytes", "72", "-i", dir.file("k1_c000000.raw")})
                == expected);

    // Picture sequences: numbered from 0, one file a frame; the rate goes with the .cfg.
    for (const char* ext : {"bmp", "tif"}) {
        const QString pattern = dir.file(QStringLiteral("k1_c000000_%d.") + ext);
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("k1_c000000_*.") + ext}, QDir::Files).size(), frames);
        EXPECT_TRUE(ffmpegGrey({"-start_number", "0", "-i", pattern}) == expected) << ext;
    }
    // One record for the sequence, where the main program looks: named without the frame digits.
    CCfgFileInfo cfg;
    ASSERT_TRUE(ReadSequenceConfigFile(dir.file("k1_c000000.cfg"), cfg));
    EXPECT_EQ(cfg.FileName, "k1_c000000.tif");
    EXPECT_EQ(cfg.FrameRate, 250);
    EXPECT_EQ(cfg.ZeroFrame, frames - 1);
    EXPECT_FALSE(QFile::exists(dir.file("k1_c000000_0.cfg")));

    // Bitmaps: the declared file size is the file's, and OpenCV reads the same pictures.
    QByteArray opencvFrames;
    for (int i = 0; i < frames; ++i) {
        const QString path = dir.file(QStringLiteral("k1_c000000_%1.bmp").arg(i));
        const QByteArray bytes = readAll(path);
        ASSERT_GE(bytes.size(), 14);
        EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 2), quint32(bytes.size())) << i;
        const cv::Mat m = cv::imread(path.toStdString(), cv::IMREAD_GRAYSCALE);
        ASSERT_EQ(m.cols, w);
        ASSERT_EQ(m.rows, h);
        for (int r = 0; r < h; ++r)
            opencvFrames.append(reinterpret_cast<const char*>(m.ptr(r)), w);
    }
    EXPECT_TRUE(opencvFrames == expected);
    EXPECT_TRUE(prompt.calls().empty());
}
