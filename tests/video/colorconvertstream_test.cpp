/*
 * Checks ColorConvertStream, which wraps an 8-bit mosaic source and serves 24-bit colour frames
 * converted through the colour library. MosaicSource hands out one fixed bottom-up frame. The
 * tests map presented pixels to source pixels and back in all 16 orientations, build frames whose
 * presented layout is known, and compare the stream's output with the library's own MonoToRgb on
 * that layout. Further tests cover how the stream holds the source's reference, a refused
 * coefficient file and region balance on a grey frame. A last test checks that a top-down Y800
 * file matches the same frames stored as padded bitmaps.
 */
#include "video/ColorConvertStream.h"

#include "platform/avi/BitmapInfo.h"
#include "video/ClrFile.h"
#include "common/TestFiles.h"
#include "platform/AviTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

using namespace avi;
using Bytes = std::vector<uint8_t>;

namespace {

// Bottom-up 8-bit frames with rows padded to 4 bytes; frame 9 fails.
class MosaicSource final : public RefCountedStream {
public:
    MosaicSource(int w, int h, Bytes frame, bool* freed) : m_w(w), m_h(h), m_frame(std::move(frame)), m_freed(freed) {}
    HRESULT Info(AVISTREAMINFO* info, int32_t) override
    {
        *info = AVISTREAMINFO{};
        // Ten frames, so frame 9, the failing one, is within the stream's length.
        info->dwLength = 10;
        return AVIERR_OK;
    }
    int32_t FindSample(int32_t position, int32_t) override { return position; }
    // A 40-byte header followed by 1024 zero bytes, the size of a 256-entry table.
    HRESULT ReadFormat(int32_t, void* format, int32_t* size) override
    {
        BitmapInfoHeader h;
        h.biWidth = m_w;
        h.biHeight = m_h;
        h.biBitCount = 8;
        std::vector<uint8_t> bytes(40 + 1024);
        h.store(bytes.data());
        return copyFormat(bytes, format, size);
    }
    HRESULT Read(int32_t start, int32_t, void* buffer, int32_t size, int32_t* bytes, int32_t* samples) override
    {
        // The failure comes before the size check, so any buffer sees it.
        if (start == 9)
            return AVIERR_FILEREAD;
        if (size < int32_t(m_frame.size()))
            return AVIERR_BUFFERTOOSMALL;
        std::memcpy(buffer, m_frame.data(), m_frame.size());
        if (bytes)
            *bytes = int32_t(m_frame.size());
        if (samples)
            *samples = 1;
        return AVIERR_OK;
    }

private:
    // The destructor is private, so the object goes only through the base class's release path;
    // the flag shows a test when that happened.
    ~MosaicSource() override
    {
        if (m_freed)
            *m_freed = true;
    }
    int m_w, m_h;
    Bytes m_frame;
    bool* m_freed;
};

// Rounds a row's byte count up to a multiple of 4: 5 becomes 8, 21 becomes 24, 30 becomes 32 and
// 90 becomes 92.
int stride(int bytes) { return (bytes + 3) & ~3; }

// All 16 combinations of mirror, flip and quarter turns 0 to 3, built in the struct's order
// {mirror, flip, rotation}.
std::vector<MosaicOrientation> allOrientations()
{
    std::vector<MosaicOrientation> all;
    for (int rotation = 0; rotation < 4; ++rotation)
        for (bool mirror : {false, true})
            for (bool flip : {false, true})
                all.push_back({mirror, flip, rotation});
    return all;
}

// Used both as the stream's rows and as the library's reference rows, so the two outputs can be
// compared directly.
const colorlib::Matrix kStreamIdentity4 = {{{4, 0, 0}, {0, 4, 0}, {0, 0, 4}}};

}  // namespace

TEST(ColorConvertStream, EveryOrientationRoundTripsAtItsSize)
{
    const int w = 5, h = 3;
    for (const MosaicOrientation& o : allOrientations()) {
        int lw = 0, lh = 0;
        PresentedSize(w, h, o, lw, lh);
        // The presented size may swap width and height, but it must keep all 15 pixels.
        ASSERT_EQ(lw * lh, w * h);
        std::set<std::pair<int, int>> reached;
        for (int ly = 0; ly < lh; ++ly) {
            for (int lx = 0; lx < lw; ++lx) {
                int x = -1, row = -1, bx = -1, by = -1;
                SourceOfPresented(lx, ly, w, h, o, x, row);
                ASSERT_TRUE(x >= 0 && x < w && row >= 0 && row < h);
                reached.insert({x, row});
                PresentedOfSource(x, row, w, h, o, bx, by);
                // Each presented pixel must land inside the frame and map back to itself, and
                // together they must reach 15 distinct source pixels, so the two maps are inverse
                // bijections.
                EXPECT_EQ(std::pair(bx, by), std::pair(lx, ly))
                    << o.mirror << o.flip << o.rotation << " at " << lx << "," << ly;
            }
        }
        EXPECT_EQ(reached.size(), size_t(w * h));
    }
    // Plain: the bottom-up frame turned top-down. A quarter turn: source row k, read right to
    // left, goes down presented column h - 1 - k.
    int x = 0, row = 0;
    SourceOfPresented(1, 0, w, h, {}, x, row);
    // Presented (1, 0), on the top row, comes from source row h - 1 = 2, the last stored row of a
    // bottom-up frame.
    EXPECT_EQ(std::pair(x, row), std::pair(1, h - 1));
    SourceOfPresented(h - 1 - 0, 1, w, h, {false, false, 1}, x, row);
    // Presented column h - 1 - 0 = 2 is source row 0. One step down reads it from the right, so x
    // = w - 1 - 1 = 3.
    EXPECT_EQ(std::pair(x, row), std::pair(w - 1 - 1, 0));
    // A half turn is a mirror and a flip.
    SourceOfPresented(1, 0, w, h, {false, false, 2}, x, row);
    int x2 = 0, row2 = 0;
    SourceOfPresented(1, 0, w, h, {true, true, 0}, x2, row2);
    EXPECT_EQ(std::pair(x, row), std::pair(x2, row2));
}

TEST(ColorConvertStream, ConvertsInThePresentedLayoutAndMapsBack)
{
    const int w = 7, h = 5;  // 7 x 3 = 21 bytes a colour row, padded to 24
    // A fixed seed so a failure repeats.
    std::mt19937 rng(5);
    for (const MosaicOrientation& o : allOrientations()) {
        int lw = 0, lh = 0;
        PresentedSize(w, h, o, lw, lh);
        Bytes presented(size_t(lw) * lh);
        for (auto& v : presented)
            v = uint8_t(rng());
        // The source that presents exactly this mosaic.
        Bytes frame(size_t(stride(w)) * h, 0);
        for (int ly = 0; ly < lh; ++ly)
            for (int lx = 0; lx < lw; ++lx) {
                int x = 0, row = 0;
                SourceOfPresented(lx, ly, w, h, o, x, row);
                // Each random presented value is written back where SourceOfPresented says it
                // comes from, so the stream turned by o sees exactly presented.
                frame[size_t(row) * stride(w) + x] = presented[size_t(ly) * lw + lx];
            }
        Bytes expected(presented.size() * 3);
        {
            colorlib::ColorLibGuard lib;
            lib->SetColorMatrix(kStreamIdentity4);
            // The library's conversion of the presented layout is what each stream pixel must
            // match.
            ASSERT_EQ(lib->MonoToRgb(lw, lh, 2, 0, true, presented.data(), expected.data()), 0);
        }
        auto* stream = new ColorConvertStream(new MosaicSource(w, h, frame, nullptr), w, h, kStreamIdentity4);
        stream->setDepthMode(3);  // the library's twice 8 bits
        EXPECT_EQ(stream->depthMode(), 3);
        stream->setOrientation(o);
        // Off: the mosaic as it is.
        Bytes mono(frame.size());
        ASSERT_EQ(stream->Read(0, 1, mono.data(), int32_t(mono.size()), nullptr, nullptr), AVIERR_OK);
        // While disabled the stream passes the source frame through unchanged, padding included.
        EXPECT_EQ(mono, frame);

        stream->setEnabled(true);
        int32_t size = 0;
        // A null buffer only asks for the size: 40 bytes, a header with no table once colour is
        // on.
        ASSERT_EQ(stream->ReadFormat(0, nullptr, &size), AVIERR_OK);
        ASSERT_EQ(size, 40);
        Bytes format(40);
        ASSERT_EQ(stream->ReadFormat(0, format.data(), &size), AVIERR_OK);
        const BitmapInfoHeader head = BitmapInfoHeader::load(format.data());
        EXPECT_EQ(head.biBitCount, 24);
        EXPECT_EQ(head.biWidth, w);
        EXPECT_EQ(head.biHeight, h);
        // Colour rows are 21 bytes padded to 24, so the image is 24 x 5 = 120 bytes.
        EXPECT_EQ(head.biSizeImage, uint32_t(24 * h));
        Bytes colour(size_t(24 * h));
        // A buffer one byte short is refused rather than filled partly.
        EXPECT_EQ(stream->Read(0, 1, colour.data(), int32_t(colour.size()) - 1, nullptr, nullptr), AVIERR_BUFFERTOOSMALL);
        int32_t got = 0;
        ASSERT_EQ(stream->Read(0, 1, colour.data(), int32_t(colour.size()), &got, nullptr), AVIERR_OK);
        EXPECT_EQ(got, 24 * h);
        for (int row = 0; row < h; ++row)
            for (int x = 0; x < w; ++x) {
                int lx = 0, ly = 0;
                // Output stays in source layout: pixel (x, row) takes the reference colour at its
                // presented position.
                PresentedOfSource(x, row, w, h, o, lx, ly);
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(colour[size_t(row) * 24 + 3 * x + c], expected[(size_t(ly) * lw + lx) * 3 + c])
                        << o.mirror << o.flip << o.rotation;
            }
        // The source's read error on frame 9 passes through unchanged.
        EXPECT_EQ(stream->Read(9, 1, colour.data(), int32_t(colour.size()), nullptr, nullptr), AVIERR_FILEREAD);
        stream->Release();
    }
}

TEST(ColorConvertStream, OwnsItsSourceAndRefusesABadClr)
{
    bool freed = false;
    auto* source = new MosaicSource(4, 2, Bytes(8, 1), &freed);
    source->AddRef();  // the caller's own
    TestDir dir;
    QFile bad(dir.file("bad.clr"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("coefficients");
    bad.close();
    QString why;
    EXPECT_EQ(CreateColorConvertStream(source, dir.file("bad.clr"), 4, 2, &why), nullptr);
    EXPECT_EQ(why, QStringLiteral("it is not a color coefficient file"));
    // Creation gave 1 and the caller's AddRef made 2. A failed create leaves the count at 2.
    EXPECT_EQ(source->refCount(), 2u);

    ASSERT_TRUE(WriteClrFile(dir.file("good.clr"), kStreamIdentity4));
    // After this the count goes to 1 when the caller releases and to 0 when the stream releases.
    // So the stream holds one of the two existing references rather than adding its own.
    IAVIStream* stream = CreateColorConvertStream(source, dir.file("good.clr"), 4, 2);
    ASSERT_NE(stream, nullptr);
    auto* convert = static_cast<ColorConvertStream*>(stream);
    // A stream made from a file starts enabled and keeps the file's rows as its given matrix.
    EXPECT_TRUE(convert->enabled());
    EXPECT_EQ(convert->givenMatrix(), kStreamIdentity4);
    source->Release();  // the caller lets go of its own reference first
    EXPECT_FALSE(freed);
    Bytes colour(size_t(convert->frameBytes()));
    EXPECT_EQ(stream->Read(0, 1, colour.data(), int32_t(colour.size()), nullptr, nullptr), AVIERR_OK);
    stream->Release();
    EXPECT_TRUE(freed);
}

TEST(ColorConvertStream, GreyRegionBalanceEqualisesTheMeans)
{
    // A flat grey mosaic whose red samples read brighter than the rest.
    const int w = 16, h = 8;
    Bytes frame(size_t(w) * h, 0);
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) {
            // Here ly counts rows top-down. Red samples sit on even ly at odd x, one pixel in
            // four, at 100, and the rest are 60.
            const int ly = h - 1 - row;
            const bool red = ly % 2 == 0 && x % 2 == 1;
            frame[size_t(row) * w + x] = red ? 100 : 60;
        }
    auto* stream = new ColorConvertStream(new MosaicSource(w, h, frame, nullptr), w, h, kStreamIdentity4);
    stream->setDepthMode(3);  // values doubled
    stream->setEnabled(true);
    // Before the first Read there is no converted frame to measure.
    EXPECT_EQ(stream->whiteBalanceRegion(0, 0, w, h), colorlib::kRegionOutside);  // no frame yet
    Bytes colour(size_t(stream->frameBytes()));
    ASSERT_EQ(stream->Read(0, 1, colour.data(), int32_t(colour.size()), nullptr, nullptr), AVIERR_OK);
    // These are the means of the 8 x 4 block at columns 4 to 11 and rows 2 to 5, 32 pixels per
    // channel. Of 8 rows, rows 2 to 5 are the same counted from either end, so this matches the
    // region balanced below.
    const auto means = [&] {
        long sums[3] = {};
        for (int row = 2; row < 6; ++row)
            for (int x = 4; x < 12; ++x)
                for (int c = 0; c < 3; ++c)
                    sums[c] += colour[size_t(row) * w * 3 + 3 * x + c];
        return std::array<long, 3>{sums[0] / 32, sums[1] / 32, sums[2] / 32};
    };
    // 24-bit bitmap pixels are stored blue, green, red, so index 2 is the brighter red.
    EXPECT_GT(means()[2], means()[1] + 20);
    EXPECT_EQ(stream->whiteBalanceRegion(4, 2, 8, 4), 0);
    // A region starting at x = w lies wholly off the frame.
    EXPECT_EQ(stream->whiteBalanceRegion(w, 0, 4, 4), colorlib::kRegionOutside);
    int r = 0, g = 0, b = 0;
    stream->whiteBalanceMeans(r, g, b);
    // Means come in doubled units: red 100 becomes 200 and green 60 becomes 120.
    EXPECT_EQ(r, 200);
    EXPECT_EQ(g, 120);
    ASSERT_EQ(stream->Read(0, 1, colour.data(), int32_t(colour.size()), nullptr, nullptr), AVIERR_OK);
    const auto after = means();
    // After the next Read, red and blue agree with green to within one step.
    EXPECT_NEAR(after[2], after[1], 1);
    EXPECT_NEAR(after[0], after[1], 1);
    EXPECT_TRUE(stream->enabled());
    stream->Release();
}

TEST(ColorConvertStream, GreyFourccMosaicShowsTheColourOfTheSameFramesAsBitmaps)
{
    // A Y800 file stores its rows top-down and unpadded; with its .clr its frames must show the
    // colour of the same mosaics stored as 8-bit bitmaps with a grey table, as the frame getter
    // hands them out.
    const int w = 30, h = 20;  // rows of 30 bytes, which bitmaps pad to 32
    TestDir dir;
    ASSERT_TRUE(WriteClrFile(dir.file("m.clr"), kStreamIdentity4));
    avitest::FixtureSpec grey, bitmap;
    grey.width = bitmap.width = w;
    grey.height = bitmap.height = h;
    // Both files share size and frames. Y800 stores rows of 30 bytes top-down, while the bitmap
    // file uses a grey table and bottom-up rows of 32.
    grey.compression = mmioFOURCC('Y', '8', '0', '0');
    bitmap.palette = avitest::greyPalette();
    for (int k = 0; k < 3; ++k) {
        Bytes topDown(size_t(w) * h), bottomUp(size_t(stride(w)) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The pattern shifts with k so a mix-up between frames shows.
                const auto v = uint8_t(((x * 37 + y * 11 + k * 53) ^ (x * y)) & 0xFF);
                topDown[size_t(y) * w + x] = v;
                // Picture row y is stored at h - 1 - y in the bottom-up copy.
                bottomUp[size_t(h - 1 - y) * stride(w) + x] = v;
            }
        grey.frames.push_back(topDown);
        bitmap.frames.push_back(bottomUp);
    }
    // Each frame's colour picture as top-down rows.
    const auto colourOf = [&](const avitest::FixtureSpec& spec, const char* name) {
        const Bytes file = avitest::buildFixture(spec);
        writeAll(dir.file(name), QByteArray(reinterpret_cast<const char*>(file.data()), qsizetype(file.size())));
        std::vector<Bytes> pictures;
        PAVISTREAM s = nullptr;
        EXPECT_EQ(AVIStreamOpenFromFile(&s, dir.file(name), streamtypeVIDEO, 0, OF_READ, nullptr), AVIERR_OK);
        IAVIStream* colour = CreateColorConvertStream(s, dir.file("m.clr"), w, h);
        EXPECT_NE(colour, nullptr);
        if (!colour)
            return pictures;
        PGETFRAME g = AVIStreamGetFrameOpen(colour, nullptr);
        EXPECT_NE(g, nullptr);
        for (int k = 0; g && k < 3; ++k) {
            const auto* p = static_cast<const uint8_t*>(AVIStreamGetFrame(g, k));
            EXPECT_NE(p, nullptr);
            if (!p)
                break;
            const BitmapInfoHeader hd = BitmapInfoHeader::load(p);
            EXPECT_EQ(hd.biBitCount, 24);
            Bytes rows;
            for (int y = 0; y < h; ++y) {
                // The header is 40 bytes with no table, and each colour row is 90 bytes padded to
                // 92. A negative height means top-down rows; otherwise picture row y sits at h - 1
                // - y.
                const uint8_t* row = p + 40 + size_t(stride(3 * w)) * (hd.biHeight < 0 ? y : h - 1 - y);
                rows.insert(rows.end(), row, row + 3 * w);
            }
            pictures.push_back(rows);
        }
        AVIStreamGetFrameClose(g);
        colour->Release();
        return pictures;
    };
    const std::vector<Bytes> fromBitmaps = colourOf(bitmap, "bitmap.avi");
    ASSERT_EQ(fromBitmaps.size(), 3u);
    // Both files must give byte-identical pictures for all three frames.
    EXPECT_TRUE(fromBitmaps == colourOf(grey, "y800.avi"));
}
