// Pictures stored top-down (a Y800 grey video, TIFF sequences) and the same pictures stored
// bottom-up (an 8-bit bitmap video, BMP sequences): every user of the frames (display, magnifier,
// pixel read-out, tracking's bitmaps, AVI save, image sequences, integrated video) must make the
// same of both, however the frame getter hands the rows out. FFmpeg's decoding of the grey file is
// the reference where it is installed.
#include "platform/AviTestSupport.h"
#include "StreamFixtures.h"
#include "platform/avi/AviFile.h"
#include "platform/avi/AviRef.h"
#include "platform/io/BinaryFile.h"
#include "platform/framework/RecordingPrompt.h"
#include "video/Dib.h"
#include "video/FramePipeline.h"
#include "video/FrameSourceStream.h"
#include "video/PaddedImageSequenceStream.h"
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

// Every picture here is 7 rows high and each video holds 3 frames; the ffmpeg test sizes its
// expected output from both constants.
constexpr int kHeight = 7, kFrames = 3;

// Derives a pixel byte from frame and position, wrapping modulo 256 through the uint8_t cast:
// frame 1 at (2, 3) is 14 + 93 + 53 + (2 ^ 3 = 1) = 161, and frame 2 at (32, 6) is 224 + 186 + 106
// + 38 = 554, stored as 42.
uint8_t value(int k, int x, int y) { return uint8_t(x * 7 + y * 31 + k * 53 + (x ^ y)); }

// Frame k top-down and unpadded (as grey FOURCC files store it) or as bitmap rows.
Bytes frame(int w, int k, bool bitmapRows)
{
    // Bitmap rows take their length from stride(w, 8); grey rows are exactly w bytes, so a grey
    // frame is w * 7 bytes with no padding.
    const int64_t st = bitmapRows ? stride(w, 8) : w;
    // The buffer starts zeroed, and only the first w bytes of each row are written, so any padding
    // in a bitmap row stays zero in both frames compared.
    Bytes b(size_t(st * kHeight), 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < w; ++x)
            b[size_t(st * (bitmapRows ? kHeight - 1 - y : y) + x)] = value(k, x, y);
    return b;
}

QString writeVideo(const TestDir& dir, const QString& name, int w, bool grey)
{
    // The grey file carries the Y800 compression code and no palette. The bitmap file has no
    // compression set, but gets the grey palette so that its indices show the same values.
    FixtureSpec s;
    s.width = w;
    s.height = kHeight;
    s.bits = 8;
    if (grey)
        s.compression = mmioFOURCC('Y', '8', '0', '0');
    else
        s.palette = greyPalette();
    // Each frame is laid out to match the file's storage: top-down and unpadded for grey,
    // bottom-up bitmap rows otherwise.
    for (int k = 0; k < kFrames; ++k)
        s.frames.push_back(frame(w, k, !grey));
    const Bytes bytes = buildFixture(s);
    const QString path = dir.file(name);
    writeAll(path, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    return path;
}


// Takes the image's whole buffer, scanline padding included, so two renders are compared byte for
// byte.
QByteArray imageBytes(const QImage& image)
{
    return QByteArray(reinterpret_cast<const char*>(image.constBits()), qsizetype(image.sizeInBytes()));
}

// Every file of a folder, by name, in one block.
QByteArray folderBytes(const QString& folder)
{
    // Files are taken sorted by name, and each name is prefixed to its contents. Two folders
    // therefore match only if their names, order and bytes all agree.
    QByteArray all;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name))
        all += name.toUtf8() + ':' + readAll(folder + '/' + name);
    return all;
}

// What one user of the frames makes of a video: bytes to compare.
struct Video {
    // The stream is borrowed from the test's StreamRef, and no consumer releases it.
    PAVISTREAM stream = nullptr;
    int width = 0;
    int bits = 8;
    int frames = 0;
};
using Consumer = std::function<QByteArray(const Video& v, const QString& work)>;

// Fetches frames in the order 0, 2, 1, not one after another, and concatenates the results in that
// order. For each frame it passes use the packed frame and its size from PackedBytes.
QByteArray perFrame(PAVISTREAM stream, const std::function<QByteArray(const void* packed, size_t bytes)>& use)
{
    PGETFRAME g = AVIStreamGetFrameOpen(stream, nullptr);
    EXPECT_NE(g, nullptr);
    QByteArray out;
    for (int k : {0, 2, 1}) {
        // With no getter, every frame is null, so each of the three fails its expectation and adds
        // nothing.
        const void* packed = g ? AVIStreamGetFrame(g, k) : nullptr;
        EXPECT_NE(packed, nullptr);
        if (packed)
            out += use(packed, FramePipeline::PackedBytes(packed));
    }
    AVIStreamGetFrameClose(g);
    return out;
}

// The prefix puts every exported file inside the work folder, so folderBytes sees that export
// alone. The quality question is answered with 90 without asking, and the export covers frames 0
// through frames - 1.
QByteArray exportSequence(const Video& v, const QString& work, SaveFormat type)
{
    QDir().mkpath(work);
    SequenceExportJob job;
    job.type = type;
    job.prefix = work + "/seq_";
    job.stream = v.stream;
    job.last = v.frames - 1;
    job.askQuality = [] { return std::optional<int>(90); };
    EXPECT_EQ(ExportImageSequence(job, DiskFrameWriter()), AVIERR_OK);
    return folderBytes(work);
}

// Each consumer gets a Video and a work path unique to the consumer, source, width and storage,
// and returns bytes. The test requires those bytes to be equal for the top-down and bottom-up
// copies.
const struct {
    const char* name;
    Consumer use;
} kConsumers[] = {
    {"display, scaled and offset",
     [](const Video& v, const QString&) {
         FramePipeline pipeline;
         return perFrame(v.stream, [&](const void* p, size_t bytes) {
             // The frame is drawn at twice its size into a larger target with a margin: for width
             // 33 the target is 69 x 15 and the picture 66 x 14 at (2, 1).
             EXPECT_TRUE(pipeline.Render(p, bytes, DisplaySettings{}, QSize(2 * v.width + 3, 2 * kHeight + 1),
                                         QRect(2, 1, 2 * v.width, 2 * kHeight)));
             return imageBytes(pipeline.Image());
         });
     }},
    {"display, smoothed",
     [](const Video& v, const QString&) {
         FramePipeline pipeline;
         DisplaySettings smooth;
         smooth.filter = FramePipeline::kSmooth;
         return perFrame(v.stream, [&](const void* p, size_t bytes) {
             // Smoothing is applied at one to one size, into a target exactly the frame's size.
             EXPECT_TRUE(pipeline.Render(p, bytes, smooth, QSize(v.width, kHeight), QRect(0, 0, v.width, kHeight)));
             return imageBytes(pipeline.Image());
         });
     }},
    {"magnifier region and displayed pixels",
     [](const Video& v, const QString&) {
         FramePipeline pipeline;
         return perFrame(v.stream, [&](const void* p, size_t bytes) {
             // Renders the part of the frame given by QRect(3, 1, 8, 5) into a 24 x 15 image. It
             // then reads three displayed pixels, and any that come back empty are recorded as 0.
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
     [](const Video& v, const QString&) {
         return perFrame(v.stream, [&](const void* p, size_t bytes) {
             QByteArray out;
             for (int y = 0; y < kHeight; ++y)
                 for (int x = 0; x < v.width; ++x) {
                     // Every pixel of the frame adds its three value bytes followed by its channel
                     // count.
                     const PixelValue px = pixelvalues::ReadPackedPixel(static_cast<const uint8_t*>(p), bytes, x, y, true);
                     out += QByteArray(reinterpret_cast<const char*>(px.value), 3) + QByteArray::number(px.channels);
                 }
             return out;
         });
     }},
    {"bitmap for tracking",
     [](const Video& v, const QString&) {
         QByteArray out;
         for (int k = 0; k < v.frames; ++k) {
             // Each frame is read on its own through CDib. Its height is put into the compared
             // bytes alongside the pixels, so both storages must also report the same height.
             CDib dib;
             EXPECT_TRUE(dib.ReadAviFrame(v.stream, k));
             out += QByteArray::number(dib.Height()) + ':'
                    + QByteArray(reinterpret_cast<const char*>(dib.Bits()), qsizetype(dib.ImageSize()));
         }
         return out;
     }},
    {"AVI save",
     [](const Video& v, const QString& work) {
         // The whole saved file is compared, so the headers written must match as well as the
         // frame data.
         EXPECT_EQ(AVISave(work + ".avi", nullptr, {}, 1, v.stream, nullptr), AVIERR_OK);
         return readAll(work + ".avi");
     }},
    {"bitmap sequence", [](const Video& v, const QString& work) { return exportSequence(v, work, SaveFormat::Bitmaps); }},
    {"TIFF sequence", [](const Video& v, const QString& work) { return exportSequence(v, work, SaveFormat::Tiffs); }},
    {"JPEG sequence", [](const Video& v, const QString& work) { return exportSequence(v, work, SaveFormat::Jpegs); }},
    {"integrated video frames",
     [](const Video& v, const QString&) {
         // The wrapped stream is read one frame at a time through Read, into a buffer sized by the
         // wrapper's frameBytes, and is released after the last frame.
         IAVIStream* stamped = CreateFrameSourceStream(v.stream, v.frames, 0, {}, v.width, kHeight, 1, 4, v.bits / 8, nullptr);
         EXPECT_NE(stamped, nullptr);
         QByteArray out;
         for (int k = 0; stamped && k < v.frames; ++k) {
             QByteArray bytes(int(static_cast<FrameSourceStream*>(stamped)->frameBytes()), '\0');
             EXPECT_EQ(stamped->Read(k, 1, bytes.data(), int32_t(bytes.size()), nullptr, nullptr), AVIERR_OK);
             out += bytes;
         }
         if (stamped)
             stamped->Release();
         return out;
     }},
};

// Colour pixel (x, y) of frame k as blue, green, red.
uint32_t colour(int k, int x, int y) { return uint32_t(value(k, x, y)) * 0x010203u + uint32_t(x * 40 + k); }

// A numbered sequence of frames 1, 2 and 4 (frame 3 is missing, so it repeats under the "Missing
// Frame" label): TIFF files of one strip, top-down, or BMP files, bottom-up.
QString writeSequence(const TestDir& dir, const QString& prefix, int w, int bits, bool tiff)
{
    // Frame numbers 1, 2 and 4 give four-digit names such as tif33_0004.tif. Frame 3 has no file.
    const int numbers[] = {1, 2, 4};
    for (int i = 0; i < 3; ++i) {
        const int k = numbers[i];
        const QString path = dir.file(QString("%1%2.%3").arg(prefix).arg(k, 4, 10, QChar('0')).arg(tiff ? "tif" : "bmp"));
        // TIFF pixels are written top row first: one byte per pixel for grey, or red, green and
        // blue for colour.
        if (tiff) {
            QByteArray pixels;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint32_t c = colour(k, x, y);
                    if (bits == 8)
                        pixels += char(value(k, x, y));
                    else  // red, green, blue
                        pixels += char(c >> 16) + QByteArray(1, char(c >> 8)) + char(c);
                }
            writeAll(path, fixtures::makeTiff(fixtures::tiffSpec(w, kHeight, 8, bits / 8, bits == 8 ? 1 : 2, pixels)));
        } else {
            // BMP rows are addressed bottom-up, image row y at Row(kHeight - 1 - y), with 24-bit
            // pixels stored blue, green, red. For frame 1 at (0, 0), value 53 gives colour
            // 0x356A9F + 1 = 0x356AA0, so the stored bytes are A0, 6A, 35.
            CDib dib(w, kHeight, bits);
            if (bits == 8)
                dib.SetGrayColorTable(CDib::kGrayLinear);
            dib.CreateSection();
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < w; ++x) {
                    uint8_t* px = dib.Row(kHeight - 1 - y) + x * bits / 8;
                    const uint32_t c = colour(k, x, y);
                    if (bits == 8) {
                        px[0] = value(k, x, y);
                    } else {
                        px[0] = uint8_t(c);
                        px[1] = uint8_t(c >> 8);
                        px[2] = uint8_t(c >> 16);
                    }
                }
            BinaryFile f;
            // Each file must be newly created and fully written, or the expectation fails.
            EXPECT_TRUE(f.open(path, BinaryFile::WriteNew) && dib.Write(f));
        }
    }
    // Returns the path of file 0001, which openVideo uses to open the whole sequence.
    return dir.file(QString("%1%2.%3").arg(prefix).arg(1, 4, 10, QChar('0')).arg(tiff ? "tif" : "bmp"));
}

// An .avi path opens as an AVI video stream; any other path opens as an image sequence. On failure
// the StreamRef stays empty, and the caller's ASSERT catches that.
StreamRef openVideo(const QString& path)
{
    StreamRef s;
    if (path.endsWith(".avi"))
        EXPECT_EQ(AVIStreamOpenFromFile(s.put(), path, streamtypeVIDEO, 0, OF_READ, nullptr), AVIERR_OK);
    else
        s.reset(CreatePaddedImageSequenceStream(path, false, false));
    return s;
}

// Each source writes the same pictures in both storages: a Y800 AVI or TIFF files top-down, and a
// palette AVI or BMP files bottom-up. Names carry the width and the storage, so all the files can
// share one folder.
const struct {
    const char* name;
    int bits;
    std::function<QString(const TestDir&, int width, bool topDown)> write;
} kSources[] = {
    {"grey AVI", 8,
     [](const TestDir& dir, int w, bool topDown) {
         return writeVideo(dir, QString("%1%2.avi").arg(topDown ? "grey" : "bitmap").arg(w), w, topDown);
     }},
    {"grey image sequence", 8,
     [](const TestDir& dir, int w, bool topDown) {
         return writeSequence(dir, QString("%1%2_").arg(topDown ? "tif" : "bmp").arg(w), w, 8, topDown);
     }},
    {"colour image sequence", 24,
     [](const TestDir& dir, int w, bool topDown) {
         return writeSequence(dir, QString("%1%2c_").arg(topDown ? "tif" : "bmp").arg(w), w, 24, topDown);
     }},
};

TEST(TopDownFrames, EveryUserMakesTheSameOfTopDownAndBottomUpStorage)
{
    // Any prompt raised during the test is recorded rather than shown, and the final check
    // requires that none was raised.
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped{prompt};
    TestDir dir;
    // 33: stored rows unpadded, each lands at its padded place; 36: one read for the whole frame.
    for (const auto& source : kSources)
        for (const int w : {33, 36}) {
            StreamRef topDown = openVideo(source.write(dir, w, true));
            StreamRef bottomUp = openVideo(source.write(dir, w, false));
            ASSERT_TRUE(topDown && bottomUp) << source.name;
            // Frame counts come from the streams themselves, so the sequence stream's count is
            // checked rather than assumed.
            const Video a{topDown.get(), w, source.bits, AVIStreamLength(topDown.get())};
            const Video b{bottomUp.get(), w, source.bits, AVIStreamLength(bottomUp.get())};
            ASSERT_GE(a.frames, 3);
            ASSERT_EQ(a.frames, b.frames);
            {
                // A negative biHeight in the packed header marks top-down rows. This checks that
                // the top-down copy is handed out in its stored order.
                PGETFRAME g = AVIStreamGetFrameOpen(a.stream, nullptr);
                const void* p = g ? AVIStreamGetFrame(g, 0) : nullptr;
                ASSERT_NE(p, nullptr) << source.name;
                EXPECT_LT(BitmapInfoHeader::load(static_cast<const uint8_t*>(p)).biHeight, 0)
                    << source.name << ": handed out in the stored order, one read";
                AVIStreamGetFrameClose(g);
            }
            for (const auto& c : kConsumers) {
                const QString what = QString("%1 of a %2, width %3").arg(c.name, source.name).arg(w);
                SCOPED_TRACE(what.toStdString());
                // Distinct work paths keep the two saves and the two exported sequences from
                // overwriting each other.
                const QByteArray ours = c.use(a, dir.file(what + " top-down"));
                const QByteArray theirs = c.use(b, dir.file(what + " bottom-up"));
                EXPECT_FALSE(ours.isEmpty());
                EXPECT_TRUE(ours == theirs);
            }
        }
    EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join('\n').toStdString();
}

TEST(TopDownFrames, GreyFrameAndItsSaveDecodeAsFfmpegDecodesTheGreyFile)
{
    // An empty path from tool means ffmpeg was not found, and the test is skipped.
    const QString ffmpeg = tool("ffmpeg");
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg not installed";
    TestDir dir;
    const int w = 33;
    const QString grey = writeVideo(dir, "grey.avi", w, true);
    // ffmpeg's raw grey output is top row first and unpadded: 33 * 7 * 3 = 693 bytes.
    const QByteArray theirs = run(ffmpeg, {"-v", "error", "-i", grey, "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    ASSERT_EQ(theirs.size(), w * kHeight * kFrames);

    StreamRef source = openVideo(grey);
    ASSERT_TRUE(source);
    QByteArray ours;
    for (int k = 0; k < kFrames; ++k) {
        CDib dib;
        ASSERT_TRUE(dib.ReadAviFrame(source.get(), k));
        // CDib rows are bottom-up, so row kHeight - 1 - y is image row y. Only w bytes are kept
        // from each row, which drops any padding.
        for (int y = 0; y < kHeight; ++y)
            ours += QByteArray(reinterpret_cast<const char*>(dib.Row(kHeight - 1 - y)), w);
    }
    EXPECT_TRUE(ours == theirs) << "our frames, top row first";

    // The save is an 8-bit bitmap video: ffmpeg gives its indices, then its table of 256 entries
    // (blue, green, red, opaque), frame after frame.
    const QString saved = dir.file("saved.avi");
    ASSERT_EQ(AVISave(saved, nullptr, {}, 1, source.get(), nullptr), AVIERR_OK);
    const QByteArray indexed = run(ffmpeg, {"-v", "error", "-i", saved, "-f", "rawvideo", "-pix_fmt", "pal8", "-"});
    // Each pal8 frame is 231 index bytes plus a 1024-byte table of 256 entries of four bytes, so
    // all three frames make (231 + 1024) * 3 = 3765 bytes.
    const qsizetype picture = w * kHeight;
    ASSERT_EQ(indexed.size(), (picture + 1024) * kFrames);
    QByteArray greyTable;
    for (int i = 0; i < 256; ++i)
        greyTable += QByteArray(3, char(i)) + char(0xFF);
    for (int k = 0; k < kFrames; ++k) {
        // Frame k's slice: its indices must equal ffmpeg's grey frame k, and its table must be the
        // grey table.
        const QByteArray one = indexed.mid(k * (picture + 1024), picture + 1024);
        EXPECT_TRUE(one.left(picture) == theirs.mid(k * picture, picture)) << "frame " << k;
        EXPECT_TRUE(one.mid(picture) == greyTable) << "frame " << k;
    }
}

} // namespace topdownframes
