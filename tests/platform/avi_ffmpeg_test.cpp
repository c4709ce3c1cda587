// Interoperability with FFmpeg's own tools: ffprobe accepts what we write, our decoded frames
// match ffmpeg's per-frame checksums (framemd5) for files we wrote and for an MJPEG file that the
// ffmpeg program wrote, and the ffmpeg program's compressed files, intact, with a dropped frame or
// with an unreadable chunk, give ffmpeg's picture at every frame. Skipped where the tools are not
// installed.
#include "AviTestSupport.h"

#include "platform/avi/CompressedFrames.h"
#include "platform/avi/PackedDib.h"

#include "common/TestFiles.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <random>

#include <gtest/gtest.h>

using namespace avi;
using namespace avitest;

namespace {

class AviFfmpeg : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_ffprobe = tool("ffprobe");
        m_ffmpeg = tool("ffmpeg");
        if (m_ffprobe.isEmpty() || m_ffmpeg.isEmpty())
            GTEST_SKIP() << "ffmpeg/ffprobe not installed";
    }

    // key=value lines of ffprobe about the first video stream, frames counted by decoding.
    QMap<QString, QString> probe(const QString& path)
    {
        const QByteArray out = run(m_ffprobe, {"-v", "error", "-count_frames", "-select_streams", "v:0",
                                               "-show_entries", "stream=codec_name,width,height,r_frame_rate,nb_read_frames",
                                               "-of", "default=noprint_wrappers=1", path});
        QMap<QString, QString> values;
        for (const QByteArray& line : out.split('\n')) {
            const int eq = line.indexOf('=');
            if (eq > 0)
                values.insert(QString::fromLatin1(line.left(eq)), QString::fromLatin1(line.mid(eq + 1)).trimmed());
        }
        return values;
    }

    // ffmpeg's checksum of each decoded frame in the given pixel format.
    QStringList frameMd5(const QString& path, const char* pixFmt) { return frameMd5({"-i", path}, pixFmt); }
    // The same for any input ffmpeg takes.
    QStringList frameMd5(const QStringList& input, const char* pixFmt)
    {
        const QByteArray out = run(m_ffmpeg, QStringList{"-v", "error"} + input
                                                 + QStringList{"-f", "framemd5", "-pix_fmt", pixFmt, "-"});
        QStringList sums;
        for (const QByteArray& line : out.split('\n'))
            if (!line.startsWith('#') && line.count(',') >= 5)
                sums << QString::fromLatin1(line.mid(line.lastIndexOf(',') + 1)).trimmed();
        return sums;
    }

    static QString md5(const QByteArray& bytes)
    {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    }

    QString m_ffprobe, m_ffmpeg;
    TestDir m_dir;
};

TEST_F(AviFfmpeg, ProbeAcceptsOurFiles)
{
    struct Case {
        const char* name;
        int w, h, bits;
        uint32_t rate;
        int frames;
        int64_t segmentLimit;
    } cases[] = {
        {"grey 8-bit", 30, 20, 8, 1000, 7, int64_t(1) << 30},
        {"24-bit", 17, 9, 24, 60, 5, int64_t(1) << 30},
        {"OpenDML segments", 160, 120, 8, 500, 40, 256 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t old = AviSegmentLimit();
        AviSetSegmentLimit(c.segmentLimit);
        std::vector<Bytes> frames;
        for (int k = 0; k < c.frames; ++k)
            frames.push_back(pattern(c.w, c.h, c.bits, k));
        const QString path = m_dir.file("p.avi");
        const HRESULT hr = writeAvi(path, c.w, c.h, c.bits, frames, c.rate, c.bits == 8 ? greyPalette() : Bytes());
        AviSetSegmentLimit(old);
        ASSERT_EQ(hr, AVIERR_OK);
        const QMap<QString, QString> v = probe(path);
        EXPECT_EQ(v.value("codec_name"), "rawvideo");
        EXPECT_EQ(v.value("width").toInt(), c.w);
        EXPECT_EQ(v.value("height").toInt(), c.h);
        EXPECT_EQ(v.value("r_frame_rate"), QString("%1/1").arg(c.rate));
        EXPECT_EQ(v.value("nb_read_frames").toInt(), c.frames);
    }
}

TEST_F(AviFfmpeg, UncompressedFramesMatchFfmpegChecksums)
{
    // 8-bit grey with a width that needs row padding, and 24-bit BGR. ffmpeg turns a palette
    // picture into "gray" through limited-range luma, which is not the identity even for a grey
    // table, so 8-bit frames are compared as pal8: the rows followed by the palette, each entry a
    // native 32-bit word with alpha 255.
    struct Case {
        int w, h, bits;
        const char* pixFmt;
    } cases[] = {{30, 20, 8, "pal8"}, {17, 9, 24, "bgr24"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixFmt);
        std::vector<Bytes> frames;
        for (int k = 0; k < 6; ++k)
            frames.push_back(pattern(c.w, c.h, c.bits, k));
        const QString path = m_dir.file(QString("u%1.avi").arg(c.bits));
        ASSERT_EQ(writeAvi(path, c.w, c.h, c.bits, frames, 25, c.bits == 8 ? greyPalette() : Bytes()), AVIERR_OK);
        const QStringList theirs = frameMd5(path, c.pixFmt);
        const std::vector<FrameRead> ours = readAllFrames(path);
        ASSERT_EQ(theirs.size(), 6);
        ASSERT_EQ(ours.size(), 6u);
        for (int k = 0; k < 6; ++k) {
            QByteArray picture = topDownRows(ours[size_t(k)].bits, c.w, c.h, c.bits / 8);
            if (c.bits == 8) {
                ASSERT_EQ(ours[size_t(k)].palette.size(), 1024u);
                for (size_t i = 0; i < 1024; i += 4)
                    picture.append(reinterpret_cast<const char*>(&ours[size_t(k)].palette[i]), 3).append(char(0xFF));
            }
            EXPECT_EQ(md5(picture), theirs[k]) << "frame " << k;
        }
    }
}

TEST_F(AviFfmpeg, GreyFilesFromTheFfmpegProgramReadFrameExact)
{
    // ffmpeg writes 8-bit grey as raw Y800 (or the tag asked for): rows top-down, unpadded (33
    // pixels wide here). Ours come as 8-bit bitmaps with a grey table, handed out top-down as
    // stored (rows padded).
    const int w = 33, h = 21;
    for (const char* tag : {"Y800", "Y8  ", "GREY"}) {
        SCOPED_TRACE(tag);
        const QString path = m_dir.file("grey.avi");
        QFile::remove(path);
        ASSERT_FALSE(run(m_ffmpeg, {"-v", "error", "-f", "lavfi", "-i", QString("testsrc=size=%1x%2:rate=25").arg(w).arg(h),
                                    "-frames:v", "5", "-pix_fmt", "gray", "-c:v", "rawvideo", "-vtag", tag, path})
                         .isNull());
        const QStringList theirs = frameMd5(path, "gray");
        const std::vector<FrameRead> ours = readAllFrames(path);
        ASSERT_EQ(theirs.size(), 5);
        ASSERT_EQ(ours.size(), 5u);
        for (int k = 0; k < 5; ++k) {
            const FrameRead& f = ours[size_t(k)];
            EXPECT_EQ(f.header.biBitCount, 8);
            EXPECT_EQ(f.header.biHeight, h);
            EXPECT_TRUE(f.topDown);
            EXPECT_EQ(f.palette, greyPalette());
            EXPECT_EQ(md5(topDownRows(f.bits, w, h, 1)), theirs[k]) << "frame " << k;
        }
    }
}

TEST_F(AviFfmpeg, RawRgbFromTheFfmpegProgramReadsTheRightWayUpInEitherRowOrder)
{
    // ffmpeg stores raw 24-bit rows top-down under a negative height; asked to, it declares a
    // positive height over rows it was given upside down: a bottom-up file as other tools write.
    const int w = 17, h = 9;
    const QString source = QString("testsrc=size=%1x%2:rate=25").arg(w).arg(h);
    const QStringList truth = frameMd5({"-f", "lavfi", "-i", source, "-frames:v", "3"}, "bgr24");
    ASSERT_EQ(truth.size(), 3);
    const struct {
        const char* name;
        QStringList options;
    } cases[] = {{"top-down", {}}, {"bottom-up", {"-vf", "vflip", "-flipped_raw_rgb", "1"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = m_dir.file(QString("%1.avi").arg(c.name));
        ASSERT_FALSE(run(m_ffmpeg, QStringList{"-v", "error", "-f", "lavfi", "-i", source, "-frames:v", "3"} + c.options
                                       + QStringList{"-c:v", "rawvideo", "-pix_fmt", "bgr24", path})
                         .isNull());
        ASSERT_EQ(frameMd5(path, "bgr24"), truth) << "ffmpeg reads its own file the right way up";
        const std::vector<FrameRead> ours = readAllFrames(path);
        ASSERT_EQ(ours.size(), 3u);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(md5(topDownRows(ours[size_t(k)].bits, w, h, 3)), truth[k]) << "frame " << k;
    }
}

TEST_F(AviFfmpeg, MjpegFromTheFfmpegProgramDecodesAsFfmpegDoes)
{
    const QString path = m_dir.file("mj.avi");
    ASSERT_FALSE(run(m_ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-frames:v", "6",
                                "-c:v", "mjpeg", "-q:v", "3", path})
                     .isNull());
    const QStringList theirs = frameMd5(path, "bgr24");
    // Read out of order too: random access must land on the same pictures.
    PAVISTREAM s = nullptr;
    ASSERT_EQ(AVIStreamOpenFromFile(&s, path, streamtypeVIDEO, 0, OF_READ, nullptr), AVIERR_OK);
    ASSERT_EQ(AVIStreamLength(s), 6);
    ASSERT_EQ(theirs.size(), 6);
    PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
    ASSERT_NE(g, nullptr);
    for (int k : {0, 1, 2, 5, 3, 4, 4, 0}) {
        const auto* p = static_cast<const uint8_t*>(AVIStreamGetFrame(g, k));
        ASSERT_NE(p, nullptr);
        const BitmapInfoHeader h = BitmapInfoHeader::load(p);
        ASSERT_EQ(h.biBitCount, 24);
        ASSERT_EQ(h.biWidth, 64);
        ASSERT_EQ(h.biHeight, 48);
        const Bytes bits(p + 40, p + 40 + 64 * 3 * 48);
        EXPECT_EQ(md5(topDownRows(bits, 64, 48, 3)), theirs[k]) << "frame " << k;
    }
    AVIStreamGetFrameClose(g);
    AVIStreamRelease(s);
}

TEST_F(AviFfmpeg, PredictedFramesDecodeFromTheirKeyFrameInAnyOrder)
{
    // MPEG-4 part 2 with a key frame every 4 frames: every other frame needs the ones before it.
    const QString path = m_dir.file("p.avi");
    ASSERT_FALSE(run(m_ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-frames:v", "10",
                                "-c:v", "mpeg4", "-g", "4", "-bf", "0", "-q:v", "4", path})
                     .isNull());
    const QStringList theirs = frameMd5(path, "bgr24");
    ASSERT_EQ(theirs.size(), 10);
    PAVISTREAM s = nullptr;
    ASSERT_EQ(AVIStreamOpenFromFile(&s, path, streamtypeVIDEO, 0, OF_READ, nullptr), AVIERR_OK);
    EXPECT_EQ(s->FindSample(7, FIND_PREV | FIND_KEY), 4);
    PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
    ASSERT_NE(g, nullptr);
    for (int k : {9, 2, 3, 7, 0, 8, 1, 6, 5, 4, 5}) {
        const auto* p = static_cast<const uint8_t*>(AVIStreamGetFrame(g, k));
        ASSERT_NE(p, nullptr) << "frame " << k;
        const Bytes bits(p + 40, p + 40 + 64 * 3 * 48);
        EXPECT_EQ(md5(topDownRows(bits, 64, 48, 3)), theirs[k]) << "frame " << k;
    }
    AVIStreamGetFrameClose(g);
    AVIStreamRelease(s);
}

struct CompressedCase {
    const char* name;
    QStringList codec;
    QStringList fallback = {};  // ffmpeg's decoder for the reference where its own gives no picture
    friend void PrintTo(const CompressedCase& c, std::ostream* os) { *os << c.name; }
};

class AviCompressedNumbering : public AviFfmpeg, public ::testing::WithParamInterface<CompressedCase> {
protected:
    static constexpr int kW = 64, kH = 48, kFrames = 100;
    static constexpr qsizetype kFrameBytes = qsizetype(kW) * kH * 3;
};

TEST_P(AviCompressedNumbering, EveryFrameIsFfmpegsPictureThereHoweverReached)
{
    // Frames are numbered by the file's index: pictures a codec hands out late and reordered,
    // pictures shown before their group's key frame (open groups, also where a stream-copy cut
    // begins), a dropped (empty) chunk and a chunk the codec cannot read, among the first ones or
    // the last, must neither shift later frames nor lose the last ones, played, stepped back or
    // jumped to.
    const QString source = m_dir.file("source.avi");
    ASSERT_FALSE(run(m_ffmpeg, QStringList{"-v", "error", "-f", "lavfi", "-i",
                                           QString("testsrc2=size=%1x%2:rate=25").arg(kW).arg(kH), "-frames:v",
                                           QString::number(kFrames)}
                                   + GetParam().codec + QStringList{source})
                     .isNull());
    const ChunkEditor intact(readAll(source));
    ASSERT_TRUE(intact.ok());
    ASSERT_EQ(intact.count(), kFrames);
    const QString cutPath = m_dir.file("cut.avi");
    ASSERT_FALSE(run(m_ffmpeg, {"-v", "error", "-ss", "1.0", "-i", source, "-c", "copy", cutPath}).isNull());

    enum Edit { None, Empty, Damage, Cut };
    const struct {
        const char* name;
        Edit edit;
        int chunk;  // -1: the last
    } variants[] = {{"intact", None, 0},          {"an empty chunk", Empty, 10},   {"a damaged chunk", Damage, 41},
                    {"chunk 0 damaged", Damage, 0}, {"chunk 1 damaged", Damage, 1}, {"chunk 2 damaged", Damage, 2},
                    {"the last chunk damaged", Damage, -1}, {"a cut", Cut, 0}};
    for (const auto& variant : variants) {
        SCOPED_TRACE(variant.name);
        ChunkEditor edited = variant.edit == Cut ? ChunkEditor(readAll(cutPath)) : intact;
        ASSERT_TRUE(edited.ok());
        const int frames = edited.count();
        if (variant.edit == Empty)
            edited.empty(intact.pick(variant.chunk));
        else if (variant.edit == Damage)
            edited.damage(variant.chunk < 0 ? frames - 1 : variant.chunk > 2 ? intact.pick(variant.chunk) : variant.chunk);
        const QString path = m_dir.file("edited.avi");
        writeAll(path, edited.bytes);
        int pictures = 0;
        QByteArray theirs = ffmpegFrames(path, frames, kFrameBytes, "bgr24", &pictures, source);
        if (theirs.isEmpty() && !GetParam().fallback.isEmpty())
            theirs = ffmpegFrames(path, frames, kFrameBytes, "bgr24", &pictures, source, GetParam().fallback);
        ASSERT_EQ(theirs.size(), frames * kFrameBytes);
        if (variant.edit == None) {
            ASSERT_EQ(pictures, kFrames) << "ffmpeg gives every frame a picture";
        }

        std::vector<int> straight, back, jumps;
        for (int k = 0; k < frames; ++k)
            straight.push_back(k), back.push_back(frames - 1 - k);
        jumps = straight;
        std::shuffle(jumps.begin(), jumps.end(), std::mt19937(78));
        const struct {
            const char* name;
            const std::vector<int>& order;
        } roads[] = {{"played", straight}, {"stepped back", back}, {"jumped to", jumps}};

        PAVISTREAM s = nullptr;
        ASSERT_EQ(AVIStreamOpenFromFile(&s, path, streamtypeVIDEO, 0, OF_READ, nullptr), AVIERR_OK);
        ASSERT_EQ(AVIStreamLength(s), frames);
        for (const auto& road : roads) {
            SCOPED_TRACE(road.name);
            PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
            ASSERT_NE(g, nullptr);
            int wrong = 0;
            for (int k : road.order) {
                const auto* p = static_cast<const uint8_t*>(AVIStreamGetFrame(g, k));
                if (!p) {
                    if (++wrong <= 3)
                        ADD_FAILURE() << "frame " << k << " is not read";
                    continue;
                }
                const QByteArray ours = topDownRows(Bytes(p + 40, p + 40 + kFrameBytes), kW, kH, 3);
                const QByteArray expected = theirs.mid(k * kFrameBytes, kFrameBytes);
                int worst = 0;
                for (qsizetype i = 0; i < kFrameBytes; ++i)
                    worst = std::max(worst, std::abs(int(uint8_t(ours[i])) - int(uint8_t(expected[i]))));
                if (worst > 1 && ++wrong <= 3)
                    ADD_FAILURE() << "frame " << k << " differs from ffmpeg's by " << worst << " levels";
            }
            EXPECT_EQ(wrong, 0) << "frames wrong";
            AVIStreamGetFrameClose(g);
        }
        AVIStreamRelease(s);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, AviCompressedNumbering,
    ::testing::Values(
        CompressedCase{"H264Baseline", {"-c:v", "libx264", "-profile:v", "baseline", "-g", "25", "-pix_fmt", "yuv420p"}},
        CompressedCase{"H264MainBFrames", {"-c:v", "libx264", "-profile:v", "main", "-bf", "3", "-g", "25", "-pix_fmt", "yuv420p"}},
        CompressedCase{"H264OpenGop", {"-c:v", "libx264", "-x264-params", "open-gop=1:keyint=12:bframes=3", "-pix_fmt", "yuv420p"}},
        CompressedCase{"Mpeg4", {"-c:v", "mpeg4", "-bf", "0", "-g", "12", "-q:v", "4"}},
        CompressedCase{"Mpeg4BFrames", {"-c:v", "mpeg4", "-bf", "2", "-g", "12", "-q:v", "4"}},
        CompressedCase{"Mpeg2", {"-c:v", "mpeg2video", "-bf", "2", "-g", "12", "-q:v", "4"}},
        CompressedCase{"Mjpeg", {"-c:v", "mjpeg", "-q:v", "3"}},
        // ffmpeg's program gets no picture from its own VP9 decoder when the first chunk is
        // damaged; libvpx's decoding stands in there.
        CompressedCase{"Vp9", {"-c:v", "libvpx-vp9", "-g", "25", "-b:v", "300k", "-deadline", "realtime", "-cpu-used", "8"},
                       {"-c:v", "libvpx-vp9"}}),
    [](const ::testing::TestParamInfo<CompressedCase>& info) { return std::string(info.param.name); });

// The chunks of a file's video stream, counting the reads.
class CountedChunks final : public ChunkReader {
public:
    explicit CountedChunks(PAVISTREAM s) : m_s(s) {}
    int32_t chunkCount() const override { return AVIStreamLength(m_s); }
    int64_t readChunk(int32_t n, std::vector<uint8_t>& packet) override
    {
        ++reads;
        int32_t bytes = 0;
        if (m_s->Read(n, 1, nullptr, 0, &bytes, nullptr) != AVIERR_OK)
            return -1;
        packet.resize(size_t(std::max(bytes, 1)));
        return bytes == 0 || m_s->Read(n, 1, packet.data(), bytes, &bytes, nullptr) == AVIERR_OK ? bytes : -1;
    }
    int32_t keyAtOrBefore(int32_t n) const override { return m_s->FindSample(n, FIND_PREV | FIND_KEY); }
    int32_t keyAtOrAfter(int32_t n) const override { return m_s->FindSample(n, FIND_NEXT | FIND_KEY); }
    int reads = 0;

private:
    PAVISTREAM m_s;
};

TEST_F(AviFfmpeg, SteppingBackThroughAGroupDecodesItAboutOnceWithinTheMemoryGiven)
{
    // One group of 100 frames with B-frames. Stepped back from its end, every picture is the one
    // played forwards, the held pictures stay within the memory given, and the chunks read show
    // how often the group was decoded: about once when the group fits, ten times or so when a
    // tenth of it does (each miss decodes up to the frame asked, holding the pictures nearest it),
    // not once a click (some 5000 chunks).
    const QString path = m_dir.file("group.avi");
    ASSERT_FALSE(run(m_ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-frames:v", "100",
                                "-c:v", "libx264", "-bf", "3", "-g", "100", "-pix_fmt", "yuv420p", path})
                     .isNull());
    PAVISTREAM s = nullptr;
    ASSERT_EQ(AVIStreamOpenFromFile(&s, path, streamtypeVIDEO, 0, OF_READ, nullptr), AVIERR_OK);
    ASSERT_EQ(s->FindSample(99, FIND_PREV | FIND_KEY), 0);
    const auto picture = [](CompressedFrames& frames, int k) {
        bool beforeFirst = false;
        const AVFrame* f = frames.picture(k, &beforeFirst);
        PackedDib dib;
        EXPECT_TRUE(f && frames.pack(f, true, dib)) << "frame " << k;
        return f ? QByteArray(reinterpret_cast<const char*>(dib.bits()), qsizetype(dib.imageBytes())) : QByteArray();
    };
    int32_t formatBytes = 0;
    ASSERT_EQ(s->ReadFormat(0, nullptr, &formatBytes), AVIERR_OK);
    std::vector<uint8_t> format(static_cast<size_t>(formatBytes), 0);
    ASSERT_EQ(s->ReadFormat(0, format.data(), &formatBytes), AVIERR_OK);
    std::vector<QByteArray> played;
    size_t onePicture = 0;
    {
        CountedChunks chunks(s);
        CompressedFrames frames(chunks);
        ASSERT_TRUE(frames.open(format));
        for (int k = 0; k < 100; ++k)
            played.push_back(picture(frames, k));
        onePicture = frames.heldBytes() / frames.heldPictures();
    }
    const struct {
        size_t pictures;  // that fit the memory given
        int maxReads;
    } cases[] = {{200, 110}, {10, 1200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pictures);
        CountedChunks chunks(s);
        CompressedFrames frames(chunks, c.pictures * onePicture);
        ASSERT_TRUE(frames.open(format));
        int wrong = 0;
        for (int k = 99; k >= 0; --k) {
            wrong += picture(frames, k) != played[size_t(k)];
            EXPECT_LE(frames.heldBytes(), std::max<size_t>(c.pictures, 2) * onePicture);
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_LE(chunks.reads, c.maxReads);
    }
    AVIStreamRelease(s);
}

TEST_F(AviFfmpeg, OurMjpegIsReadableByBothAndCloseToTheSource)
{
    const int w = 48, h = 32;
    std::vector<Bytes> frames;
    for (int k = 0; k < 4; ++k) {
        Bytes f(size_t(stride(w, 24) * h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* px = f.data() + stride(w, 24) * y + 3 * x;
                px[0] = uint8_t(4 * x + 10 * k);
                px[1] = uint8_t(6 * y);
                px[2] = 128;
            }
        frames.push_back(f);
    }
    AVICOMPRESSOPTIONS opts;
    opts.fccType = streamtypeVIDEO;
    opts.fccHandler = mmioFOURCC('M', 'J', 'P', 'G');
    opts.dwQuality = 9000;
    const QString path = m_dir.file("ours_mj.avi");
    ASSERT_EQ(writeAvi(path, w, h, 24, frames, 50, Bytes(), &opts), AVIERR_OK);
    const QMap<QString, QString> v = probe(path);
    EXPECT_EQ(v.value("codec_name"), "mjpeg");
    EXPECT_EQ(v.value("nb_read_frames").toInt(), 4);
    EXPECT_EQ(v.value("r_frame_rate"), "50/1");

    const std::vector<FrameRead> ours = readAllFrames(path);
    ASSERT_EQ(ours.size(), 4u);
    const QStringList theirs = frameMd5(path, "bgr24");
    ASSERT_EQ(theirs.size(), 4);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(md5(topDownRows(ours[k].bits, w, h, 3)), theirs[int(k)]);
        int64_t diff = 0;
        for (size_t i = 0; i < frames[k].size(); ++i)
            diff += std::abs(int(ours[k].bits[i]) - int(frames[k][i]));
        EXPECT_LT(double(diff) / double(frames[k].size()), 6.0) << "frame " << k << " is the picture we wrote";
    }
}

} // namespace
