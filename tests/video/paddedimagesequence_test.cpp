#include "video/PaddedImageSequenceStream.h"

#include "StreamFixtures.h"
#include "common/TestFiles.h"
#include "platform/avi/AviFile.h"
#include "video/ImageSequenceStream.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <vector>

using namespace avi;
using fixtures::firstPixel;
using fixtures::readFrame;
using fixtures::writeGreyBmp;

namespace {

constexpr int kPaddedW = 64, kPaddedH = 32;

// Bytes of the rows below the label line: equal for a frame and the file it shows.
std::vector<uint8_t> lowerRows(const std::vector<uint8_t>& frame) { return {frame.begin(), frame.begin() + kPaddedW * 8}; }
std::vector<uint8_t> topRow(const std::vector<uint8_t>& frame) { return {frame.end() - kPaddedW, frame.end()}; }

// A frame file's own pixels, read without any stream.
std::vector<uint8_t> fileFrame(const QString& path)
{
    SequenceFrameReader reader;
    if (reader.open(path) != AVIERR_OK)
        return {};
    std::vector<uint8_t> px(size_t(reader.imageBytes()));
    reader.readPixels(px.data(), int64_t(px.size()));
    return px;
}

struct Stream {
    IAVIStream* s = nullptr;
    explicit Stream(IAVIStream* stream) : s(stream) {}
    ~Stream()
    {
        if (s)
            s->Release();
    }
    IAVIStream* operator->() const { return s; }
    explicit operator bool() const { return s != nullptr; }
    int32_t length() const { return static_cast<StreamBase*>(s)->length(); }
    const QStringList& names() const { return static_cast<PaddedImageSequenceStream*>(s)->names(); }
};

} // namespace

TEST(PaddedImageSequence, MissingFramesRepeatedOrDropped)
{
    TestDir dir;
    for (int n : {7, 8, 10, 11, 12})
        writeGreyBmp(dir.file(QString("run%1.bmp").arg(n, 4, 10, QChar('0'))), kPaddedW, kPaddedH, n);
    const auto file8 = fileFrame(dir.file("run0008.bmp"));
    ASSERT_EQ(firstPixel(file8), 8);

    Stream repeat(CreatePaddedImageSequenceStream(dir.file("run0011.bmp"), false, false));
    ASSERT_TRUE(repeat);
    EXPECT_EQ(repeat.length(), 6);
    AVISTREAMINFO info;
    ASSERT_EQ(repeat->Info(&info, sizeof info), AVIERR_OK);
    EXPECT_EQ(std::u16string(info.szName), u"Image sequence");
    EXPECT_EQ(info.dwRate, 25u);
    EXPECT_EQ(info.rcFrame.right, kPaddedW);
    int32_t size = 0;
    EXPECT_EQ(repeat->ReadFormat(5, nullptr, &size), AVIERR_OK);
    EXPECT_EQ(size, 1064);
    EXPECT_EQ(repeat->ReadFormat(6, nullptr, &size), AVIERR_BADPARAM);

    const auto frame1 = readFrame(repeat.s, 1);
    const auto frame2 = readFrame(repeat.s, 2);
    EXPECT_EQ(firstPixel(frame1), 8);
    EXPECT_EQ(frame1, file8);  // a frame that exists is not marked
    // Frame 2 (run0009) shows run0008 with "Missing Frame" over its top-left corner.
    EXPECT_EQ(lowerRows(frame2), lowerRows(file8));
    EXPECT_NE(topRow(frame2), topRow(file8));
    EXPECT_EQ(firstPixel(readFrame(repeat.s, 3)), 10);

    Stream drop(CreatePaddedImageSequenceStream(dir.file("run0011.bmp"), true, false));
    EXPECT_EQ(drop.length(), 5);
    EXPECT_EQ(firstPixel(readFrame(drop.s, 2)), 10);
    EXPECT_EQ(readFrame(drop.s, 1), file8);

    HRESULT hr = 0;
    readFrame(drop.s, 5, &hr);
    EXPECT_EQ(hr, AVIERR_BADPARAM);
}

TEST(PaddedImageSequence, NamesPaddedPlainAndNegative)
{
    TestDir dir;
    for (int n = 1; n <= 10; ++n)
        writeGreyBmp(dir.file(QString("a%1.bmp").arg(n)), 4, 4, n);
    writeGreyBmp(dir.file("a05.bmp"), 4, 4, 99);  // not how a plain sequence writes 5
    Stream plain(CreatePaddedImageSequenceStream(dir.file("a3.bmp"), false, false));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain.length(), 10);
    ASSERT_EQ(plain.names().size(), 10);
    for (int n = 1; n <= 10; ++n)
        EXPECT_TRUE(plain.names()[n - 1].endsWith(QString("/a%1.bmp").arg(n))) << plain.names()[n - 1].toStdString();
    EXPECT_EQ(firstPixel(readFrame(plain.s, 4)), 5);

    const std::pair<const char*, int> shots[] = {
        {"shot-0002.bmp", 202}, {"shot-0001.bmp", 201}, {"shot0000.bmp", 0}, {"shot0001.bmp", 1}};
    for (const auto& [name, value] : shots)
        writeGreyBmp(dir.file(name), 4, 4, value);
    Stream negative(CreatePaddedImageSequenceStream(dir.file("shot0001.bmp"), false, false));
    ASSERT_TRUE(negative);
    EXPECT_EQ(negative.length(), 4);
    EXPECT_EQ(static_cast<PaddedImageSequenceStream*>(negative.s)->firstFrameNumber(), -2);
    EXPECT_EQ(firstPixel(readFrame(negative.s, 0)), 202);
    EXPECT_EQ(firstPixel(readFrame(negative.s, 2)), 0);  // shot0000 is the third frame

    // A name without a number is a sequence of one.
    writeGreyBmp(dir.file("photo.bmp"), 4, 4, 77);
    Stream single(CreatePaddedImageSequenceStream(dir.file("photo.bmp"), false, false));
    ASSERT_TRUE(single);
    EXPECT_EQ(single.length(), 1);
    EXPECT_EQ(firstPixel(readFrame(single.s, 0)), 77);

    EXPECT_EQ(CreatePaddedImageSequenceStream(dir.file("absent7.bmp"), false, false), nullptr);
    writeAll(dir.file("junk1.bmp"), "not a bitmap");
    EXPECT_EQ(CreatePaddedImageSequenceStream(dir.file("junk1.bmp"), false, false), nullptr);
}

TEST(PaddedImageSequence, FolderIsListedOnceAndMatchedExactly)
{
    TestDir dir;
    // Wildcard characters in a name match only themselves; prefix and extension ignore case.
    writeGreyBmp(dir.file("cam*1.bmp"), 4, 4, 1);
    writeGreyBmp(dir.file("cam*2.bmp"), 4, 4, 2);
    writeGreyBmp(dir.file("CAM*4.BMP"), 4, 4, 4);
    writeGreyBmp(dir.file("camX3.bmp"), 4, 4, 3);
    writeGreyBmp(dir.file("cam*5.tif"), 4, 4, 5);
    Stream wild(CreatePaddedImageSequenceStream(dir.file("cam*1.bmp"), true, false));
    ASSERT_TRUE(wild);
    EXPECT_EQ(wild.length(), 3);
    EXPECT_EQ(firstPixel(readFrame(wild.s, 2)), 4);

    // Numbers a billion apart open at once, and a gap reads the frame before it.
    writeGreyBmp(dir.file("b1.bmp"), kPaddedW, kPaddedH, 1);
    writeGreyBmp(dir.file("b999999999.bmp"), kPaddedW, kPaddedH, 9);
    QElapsedTimer timer;
    timer.start();
    Stream sparse(CreatePaddedImageSequenceStream(dir.file("b1.bmp"), false, false));
    ASSERT_TRUE(sparse);
    EXPECT_EQ(sparse.length(), 999999999);
    EXPECT_EQ(firstPixel(readFrame(sparse.s, 500000000)), 1);
    EXPECT_EQ(firstPixel(readFrame(sparse.s, 999999998)), 9);
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_EQ(Stream(CreatePaddedImageSequenceStream(dir.file("b1.bmp"), true, false)).length(), 2);

    // A span no stream can hold is refused when it would be repeated, and fine when dropped.
    writeGreyBmp(dir.file("c-2000000000.bmp"), 4, 4, 1);
    writeGreyBmp(dir.file("c2000000000.bmp"), 4, 4, 2);
    EXPECT_EQ(CreatePaddedImageSequenceStream(dir.file("c2000000000.bmp"), false, false), nullptr);
    EXPECT_EQ(Stream(CreatePaddedImageSequenceStream(dir.file("c2000000000.bmp"), true, false)).length(), 2);
}

TEST(PaddedImageSequence, CameraHeaderLabelsAndReadFailures)
{
    TestDir dir;
    QByteArray block(1024, '\0');
    block[20] = 'M';
    auto spec = fixtures::tiffSpec(8, 4, 8, 1, 1, QByteArray(32, '\x30'));
    spec.cameraBlock = block;
    writeAll(dir.file("cam0005.tif"), fixtures::makeTiff(spec));
    // The second frame is 16-bit: it opens, but its pixels cannot be shown.
    writeAll(dir.file("cam0006.tif"), fixtures::makeTiff(fixtures::tiffSpec(8, 4, 16, 1, 1, QByteArray(64, '\x01'))));

    Stream tiff(CreatePaddedImageSequenceStream(dir.file("cam0006.tif"), false, false));
    ASSERT_TRUE(tiff);
    uint8_t header[kCameraHeaderBytes] = {};
    ASSERT_EQ(PaddedSequenceGetCameraHeader(tiff.s, header), 1);
    EXPECT_EQ(header[0], 'M');
    EXPECT_EQ(dibformat::getLe16(header + 32), 5);

    HRESULT hr = 0;
    readFrame(tiff.s, 1, &hr);
    EXPECT_EQ(hr, AVIERR_FILEREAD);  // and no message box (the test prompt would fail the test)
    EXPECT_EQ(SequenceStreamReadFailure(tiff.s),
              "Unhandled image format encountered.\nUnable to load.\n\ncam0006.tif\nIts images have 16 bits per "
              "pixel; images of 8, 24 or 32 bits per pixel can be shown.");
    readFrame(tiff.s, 0, &hr);
    EXPECT_EQ(hr, AVIERR_OK);
    EXPECT_TRUE(SequenceStreamReadFailure(tiff.s).isEmpty());

    // Labels on: every frame carries its file's path; the switch belongs to this kind only.
    const auto plainFrame = readFrame(tiff.s, 0);
    EXPECT_FALSE(PaddedSequenceGetLabelFrames(tiff.s));
    PaddedSequenceSetLabelFrames(tiff.s, true);
    EXPECT_TRUE(PaddedSequenceGetLabelFrames(tiff.s));
    EXPECT_NE(readFrame(tiff.s, 0), plainFrame);
    ImageSequenceSetLabelFrames(tiff.s, false);
    EXPECT_TRUE(PaddedSequenceGetLabelFrames(tiff.s));
    EXPECT_FALSE(ImageSequenceGetLabelFrames(tiff.s));

    // BMP sequences have no camera header.
    writeGreyBmp(dir.file("p1.bmp"), 4, 4, 1);
    Stream bmp(CreatePaddedImageSequenceStream(dir.file("p1.bmp"), false, false));
    EXPECT_EQ(PaddedSequenceGetCameraHeader(bmp.s, header), 0);
}

TEST(PaddedImageSequence, EachFrameShowsThroughItsOwnFilesTable)
{
    // Image tools write each file with a table of its own: here linear, reversed, and one of 16
    // entries. Every pixel is index 3 (shown as 3, 252 and 51); each frame must show it through its own file's table, read
    // in any order, as an 8-bit frame and asked for 24 bits.
    TestDir dir;
    const std::vector<std::vector<uint32_t>> tables = fixtures::distinctGreyTables();
    fixtures::writeIndexedBmp(dir.file("t0001.bmp"), 5, 2, tables[0], 3);
    fixtures::writeIndexedBmp(dir.file("t0002.bmp"), 5, 2, tables[1], 3);
    fixtures::writeIndexedBmp(dir.file("t0003.bmp"), 5, 2, tables[2], 3);
    const int shown[] = {3, 252, 51};
    const uint32_t entries[] = {256, 256, 16};
    Stream seq(CreatePaddedImageSequenceStream(dir.file("t0001.bmp"), true, false));
    ASSERT_TRUE(seq);
    BitmapInfoHeader want24;
    want24.biBitCount = 24;
    for (const BitmapInfoHeader* wanted : {static_cast<const BitmapInfoHeader*>(nullptr),
                                           static_cast<const BitmapInfoHeader*>(&want24)}) {
        PGETFRAME g = AVIStreamGetFrameOpen(seq.s, wanted);
        ASSERT_NE(g, nullptr);
        for (int k : {0, 1, 2, 1, 0, 2, 2}) {
            const auto* p = static_cast<const uint8_t*>(AVIStreamGetFrame(g, k));
            ASSERT_NE(p, nullptr);
            const BitmapInfoHeader h = BitmapInfoHeader::load(p);
            const uint8_t* colour = p + 40 + 4 * 3;  // table entry 3
            if (wanted) {
                ASSERT_EQ(h.biBitCount, 24);
                colour = p + 40 + 3 * 4;  // pixel (4, bottom row)
            } else {
                EXPECT_EQ(h.biClrUsed, entries[k]) << "frame " << k;
                EXPECT_EQ(p[40 + 4 * h.biClrUsed + 4], 3) << "the pixels are the indices";
            }
            EXPECT_EQ(colour[0], shown[k]) << "frame " << k << (wanted ? " as 24 bits" : "");
            EXPECT_EQ(colour[1], shown[k]);
            EXPECT_EQ(colour[2], shown[k]);
        }
        AVIStreamGetFrameClose(g);
    }
}
