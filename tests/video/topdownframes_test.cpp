// A grey video stored top-down (Y800) and the same pictures stored as a bottom-up 8-bit bitmap
// video: every user of the frames (display, magnifier, pixel read-out, tracking's bitmaps, AVI
// save, image sequences, integrated video) must make the same of both, however the frame getter
// hands the rows out. FFmpeg's decoding of the grey file is the reference where it is installed.
#include "platform/AviTestSupport.h"
#include "platform/avi/AviFile.h"
#include "platform/framework/RecordingPrompt.h"
#include "video/Dib.h"
#include "video/FramePipeline.h"
#include "video/FrameSourceStream.h"
#include "video/PixelValues.h"
#include "video/SequenceExport.h"
#include "common/TestFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace topdownframes {

using namespace avi;
using namespace avitest;

constexpr int kHeight = 7, kFrames = 3;

uint8_t value(int k, int x, int y) { return uint8_t(x * 7 + y * 31 + k * 53 + (x ^ y)); }

// Frame k top-down and unpadded (as grey FOURCC files store it) or as bitmap rows.
Bytes frame(int w, int k, bool bitmapRows)
{
    const int64_t st = bitmapRows ? stride(w, 8) : w;
    Bytes b(size_t(st * kHeight), 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < w; ++x)
            b[size_t(st * (bitmapRows ? kHeight - 1 - y : y) + x)] = value(k, x, y);
    return b;
}

QString writeVideo(const TestDir& dir, const QString& name, int w, bool grey)
{
    FixtureSpec s;
    s.width = w;
    s.height = kHeight;
    s.bits = 8;
    if (grey)
        s.compression = mmioFOURCC('Y', '8', '0', '0');
    else
        s.palette = greyPalette();
    for (int k = 0; k < kFrames; ++k)
        s.frames.push_back(frame(w, k, !grey));
    const Bytes bytes = buildFixture(s);
    const QString path = dir.file(name);
    writeAll(path, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    return path;
}

struct Source {
    explicit Source(const QString& path) { EXPECT_EQ(AVIStreamOpenFromFile(&stream, path, streamtypeVIDEO, 0, OF_READ, nullptr), AVIERR_OK); }
    ~Source()
    {
        if (stream)
            AVIStreamRelease(stream);
    }
    PAVISTREAM stream = nullptr;
};

QByteArray imageBytes(const QImage& image)
{
    return QByteArray(reinterpret_cast<const char*>(image.constBits()), qsizetype(image.sizeInBytes()));
}

// Every file of a folder, by name, in one block.
QByteArray folderBytes(const QString& folder)
{
    QByteArray all;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
        all += name.toUtf8() + ':' + readAll(folder + '/' + name);
    return all;
}

// What one user of the frames makes of a video: bytes to compare.
using Consumer = std::function<QByteArray(PAVISTREAM stream, int width, const QString& work)>;

QByteArray perFrame(PAVISTREAM stream, const std::function<QByteArray(const void* packed, size_t bytes)>& use)
{
    PGETFRAME g = AVIStreamGetFrameOpen(stream, nullptr);
    EXPECT_NE(g, nullptr);
    QByteArray out;
    for (int k : {0, 2, 1}) {
        const void* packed = g ? AVIStreamGetFrame(g, k) : nullptr;
        EXPECT_NE(packed, nullptr);
        if (packed)
            out += use(packed, FramePipeline::PackedBytes(packed));
    }
    AVIStreamGetFrameClose(g);
    return out;
}

QByteArray exportSequence(PAVISTREAM stream, const QString& work, SaveFormat type)
{
    QDir().mkpath(work);
    SequenceExportJob job;
    job.type = type;
    job.prefix = work + "/seq_";
    job.stream = stream;
    job.last = kFrames - 1;
    job.askQuality = [] { return std::optional<int>(90); };
    EXPECT_EQ(ExportImageSequence(job), AVIERR_OK);
    return folderBytes(work);
}

const struct {
    const char* name;
    Consumer use;
} kConsumers[] = {
    {"display, scaled and offset",
     [](PAVISTREAM s, int w, const QString&) {
         FramePipeline pipeline;
         return perFrame(s, [&](const void* p, size_t bytes) {
             EXPECT_TRUE(pipeline.Render(p, bytes, DisplaySettings{}, QSize(2 * w + 3, 2 * kHeight + 1),
                                         QRect(2, 1, 2 * w, 2 * kHeight)));
             return imageBytes(pipeline.Image());
         });
     }},
    {"display, smoothed",
     [](PAVISTREAM s, int w, const QString&) {
         FramePipeline pipeline;
         DisplaySettings smooth;
         smooth.filter = FramePipeline::kSmooth;
         return perFrame(s, [&](const void* p, size_t bytes) {
             EXPECT_TRUE(pipeline.Render(p, bytes, smooth, QSize(w, kHeight), QRect(0, 0, w, kHeight)));
             return imageBytes(pipeline.Image());
         });
     }},
    {"magnifier region and displayed pixels",
     [](PAVISTREAM s, int, const QString&) {
         FramePipeline pipeline;
         return perFrame(s, [&](const void* p, size_t bytes) {
             EXPECT_TRUE(pipeline.RenderRegion(p, bytes, DisplaySettings{}, QSize(24, 15), QRect(3, 1, 8, 5)));
             QByteArray out = imageBytes(pipeline.Image());
             for (const QPoint& at : {QPoint(0, 0), QPoint(5, 6), QPoint(10, 3)}) {
                 const std::optional<QRgb> shown = pipeline.DisplayedPixel(p, bytes, at.x(), at.y());
                 out += QByteArray::number(shown ? *shown : 0u) + ',';
             }
             return out;
         });
     }},
    {"pixel read-out",
     [](PAVISTREAM s, int w, const QString&) {
         return perFrame(s, [&](const void* p, size_t bytes) {
             QByteArray out;
             for (int y = 0; y < kHeight; ++y)
                 for (int x = 0; x < w; ++x) {
                     const PixelValue v = pixelvalues::ReadPackedPixel(static_cast<const uint8_t*>(p), bytes, x, y, true);
                     out += char(v.value[0]) + QByteArray::number(v.channels);
                 }
             return out;
         });
     }},
    {"bitmap for tracking",
     [](PAVISTREAM s, int, const QString&) {
         QByteArray out;
         for (int k = 0; k < kFrames; ++k) {
             CDib dib;
             EXPECT_TRUE(dib.ReadAviFrame(s, k));
             out += QByteArray::number(dib.Height()) + ':'
                    + QByteArray(reinterpret_cast<const char*>(dib.Bits()), qsizetype(dib.ImageSize()));
         }
         return out;
     }},
    {"AVI save",
     [](PAVISTREAM s, int, const QString& work) {
         EXPECT_EQ(AVISave(work + ".avi", nullptr, {}, 1, s, nullptr), AVIERR_OK);
         return readAll(work + ".avi");
     }},
    {"bitmap sequence", [](PAVISTREAM s, int, const QString& work) { return exportSequence(s, work, SaveFormat::Bitmaps); }},
    {"TIFF sequence", [](PAVISTREAM s, int, const QString& work) { return exportSequence(s, work, SaveFormat::Tiffs); }},
    {"JPEG sequence", [](PAVISTREAM s, int, const QString& work) { return exportSequence(s, work, SaveFormat::Jpegs); }},
    {"integrated video frames",
     [](PAVISTREAM s, int w, const QString&) {
         IAVIStream* stamped = CreateFrameSourceStream(s, kFrames, 0, {}, w, kHeight, 1, 4, 1, nullptr);
         EXPECT_NE(stamped, nullptr);
         QByteArray out;
         for (int k = 0; stamped && k < kFrames; ++k) {
             QByteArray bytes(int(static_cast<FrameSourceStream*>(stamped)->frameBytes()), '\0');
             EXPECT_EQ(stamped->Read(k, 1, bytes.data(), int32_t(bytes.size()), nullptr, nullptr), AVIERR_OK);
             out += bytes;
         }
         if (stamped)
             stamped->Release();
         return out;
     }},
};

TEST(TopDownFrames, EveryUserMakesTheSameOfTopDownAndBottomUpStorage)
{
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped{prompt};
    TestDir dir;
    // 33: stored rows unpadded, each lands at its padded place; 36: one read for the whole frame.
    for (const int w : {33, 36}) {
        const QString grey = writeVideo(dir, QString("grey%1.avi").arg(w), w, true);
        const QString bitmap = writeVideo(dir, QString("bitmap%1.avi").arg(w), w, false);
        Source topDown(grey), bottomUp(bitmap);
        ASSERT_TRUE(topDown.stream && bottomUp.stream);
        for (const auto& c : kConsumers) {
            SCOPED_TRACE(QString("%1, width %2").arg(c.name).arg(w).toStdString());
            const QByteArray ours = c.use(topDown.stream, w, dir.file(QString("%1-grey%2").arg(c.name).arg(w)));
            const QByteArray theirs = c.use(bottomUp.stream, w, dir.file(QString("%1-bitmap%2").arg(c.name).arg(w)));
            EXPECT_FALSE(ours.isEmpty());
            EXPECT_TRUE(ours == theirs);
        }
    }
    EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join('\n').toStdString();
}

TEST(TopDownFrames, GreyFrameAndItsSaveDecodeAsFfmpegDecodesTheGreyFile)
{
    const QString ffmpeg = tool("ffmpeg");
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg not installed";
    TestDir dir;
    const int w = 33;
    const QString grey = writeVideo(dir, "grey.avi", w, true);
    const QByteArray theirs = run(ffmpeg, {"-v", "error", "-i", grey, "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    ASSERT_EQ(theirs.size(), w * kHeight * kFrames);

    Source source(grey);
    ASSERT_TRUE(source.stream);
    QByteArray ours;
    for (int k = 0; k < kFrames; ++k) {
        CDib dib;
        ASSERT_TRUE(dib.ReadAviFrame(source.stream, k));
        for (int y = 0; y < kHeight; ++y)
            ours += QByteArray(reinterpret_cast<const char*>(dib.Row(kHeight - 1 - y)), w);
    }
    EXPECT_TRUE(ours == theirs) << "our frames, top row first";

    // The save is an 8-bit bitmap video: ffmpeg gives its indices, then its table of 256 entries
    // (blue, green, red, opaque), frame after frame.
    const QString saved = dir.file("saved.avi");
    ASSERT_EQ(AVISave(saved, nullptr, {}, 1, source.stream, nullptr), AVIERR_OK);
    const QByteArray indexed = run(ffmpeg, {"-v", "error", "-i", saved, "-f", "rawvideo", "-pix_fmt", "pal8", "-"});
    const qsizetype picture = w * kHeight;
    ASSERT_EQ(indexed.size(), (picture + 1024) * kFrames);
    QByteArray greyTable;
    for (int i = 0; i < 256; ++i)
        greyTable += QByteArray(3, char(i)) + char(0xFF);
    for (int k = 0; k < kFrames; ++k) {
        const QByteArray one = indexed.mid(k * (picture + 1024), picture + 1024);
        EXPECT_TRUE(one.left(picture) == theirs.mid(k * picture, picture)) << "frame " << k;
        EXPECT_TRUE(one.mid(picture) == greyTable) << "frame " << k;
    }
}

} // namespace topdownframes
