// The streams over a camera's memory: frame sizes and formats, the frames the camera writes, a
// camera that refuses or answers short, the depth mode and matrices of a Veloxa buffer, and the
// camera link the stream keeps.
#include "platform/avi/AviFile.h"
#include "platform/avi/BitmapInfo.h"
#include "video/CameraMemoryStream.h"
#include "common/FakeCameraMemory.h"

#include <gtest/gtest.h>

using namespace avi;

namespace {

// Releases the stream at the end of a test.
struct Held {
    IAVIStream* s;
    ~Held()
    {
        // Null when a Create call refused its arguments, so there is nothing to release.
        if (s)
            AVIStreamRelease(s);
    }
};

// Reads one sample into a null buffer, which makes the stream report a frame's byte count; -1 when
// the stream rejects the query.
int64_t sizeQuery(IAVIStream* s)
{
    int32_t bytes = -1;
    return s->Read(0, 1, nullptr, 0, &bytes, nullptr) == AVIERR_OK ? bytes : -1;
}

// Fetches the format in two calls: the first, with a null buffer, only sets size; the second fills
// a block of at least 40 bytes, so load always has a full header to read.
BitmapInfoHeader format(IAVIStream* s, int32_t& size)
{
    size = 0;
    s->ReadFormat(0, nullptr, &size);
    std::vector<uint8_t> block(size_t(std::max(size, 40)));
    EXPECT_EQ(s->ReadFormat(0, block.data(), &size), AVIERR_OK);
    return BitmapInfoHeader::load(block.data());
}

} // namespace

TEST(CameraMemoryStream, CopyRowsFlippedPutsTheFirstRowLastAndLeavesThePadding)
{
    const uint8_t src[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::vector<uint8_t> dst(12, 0xEE);
    // Three rows of three bytes go into rows with a stride of 4; the source's last row lands first
    // and each fourth byte keeps its 0xEE fill.
    CopyRowsFlipped(src, dst.data(), 3, 3, 4);
    EXPECT_EQ(dst, (std::vector<uint8_t>{7, 8, 9, 0xEE, 4, 5, 6, 0xEE, 1, 2, 3, 0xEE}));
    std::vector<uint8_t> tight(9, 0);
    // Without a stride argument the rows are packed at the source width.
    CopyRowsFlipped(src, tight.data(), 3, 3);
    EXPECT_EQ(tight, (std::vector<uint8_t>{7, 8, 9, 4, 5, 6, 1, 2, 3}));
}

TEST(CameraMemoryStream, FrameSizesAndFormatsFollowWidthAndColour)
{
    auto cam = std::make_shared<FakeCameraMemory>();
    // depthWord is passed as the Veloxa depth argument; rowBytes is the expected frame size
    // divided by the height of 7.
    struct Case {
        bool veloxa;
        int width;
        bool colour;
        int depthWord;
        int64_t rowBytes;  // frame bytes / height
        int bits;
    };
    // Live colour rows are the width rounded up to a multiple of 4, times 3 (642 gives 644 x 3 =
    // 1932); Veloxa colour rows are width x 3 rounded up to 4 (1926 gives 1928, 15 gives 16); grey
    // rows are the width rounded up to 4 in both.
    const Case cases[] = {
        {false, 642, true, 0, 644 * 3, 24},  // the board camera's read is given width rounded up x 3
        {false, 642, false, 0, 644, 8},
        {false, 8, true, 0, 24, 24},
        {true, 642, true, 0, 1928, 24},      // a 24-bit frame's own padded rows
        {true, 642, false, 0, 644, 8},
        {true, 5, true, 0x100, 8, 8},        // a raw request above the low byte: 8-bit output
        {true, 5, true, 0, 16, 24},
    };
    for (const Case& c : cases) {
        IAVIStream* s = c.veloxa
                            ? CreateVeloxaMemoryStream(cam, 0, 3, 500, c.width, 7, c.colour, c.depthWord, nullptr,
                                                       false, false, 0)
                            : CreateLiveCameraMemoryStream(cam, 3, 500, c.width, 7, c.colour);
        Held held{s};
        ASSERT_TRUE(s) << c.width;
        // The frame size is rowBytes times the 7 rows.
        EXPECT_EQ(sizeQuery(s), 7 * c.rowBytes) << c.veloxa << " " << c.width;
        int32_t size = 0;
        const BitmapInfoHeader h = format(s, size);
        EXPECT_EQ(h.biBitCount, c.bits) << c.width;
        EXPECT_EQ(h.biWidth, c.width);
        EXPECT_EQ(h.biHeight, 7);  // bottom-up
        // An 8-bit format carries 256 palette entries of 4 bytes after the 40-byte header.
        EXPECT_EQ(size, 40 + (c.bits == 8 ? 1024 : 0)) << c.width;
        EXPECT_EQ(AVIStreamLength(s), 3);
        // Only a Veloxa stream with 24-bit output reports colour; a live stream answers false even
        // when it is in colour.
        EXPECT_EQ(VeloxaStreamIsColorOutput(s), c.veloxa && c.bits == 24);
    }
    // Sizes a stream cannot have, and no camera link.
    for (const auto& [w, h] : {std::pair{0, 4}, {4, 0}, {-1, 4}, {0x10000, 4}}) {
        // Zero, negative and 0x10000-wide sizes are all refused by both creators.
        EXPECT_EQ(CreateLiveCameraMemoryStream(cam, 3, 500, w, h, false), nullptr) << w << "x" << h;
        EXPECT_EQ(CreateVeloxaMemoryStream(cam, 0, 3, 500, w, h, false, 0, nullptr, false, false, 0), nullptr);
    }
    EXPECT_EQ(CreateLiveCameraMemoryStream(nullptr, 3, 500, 8, 4, false), nullptr);
    EXPECT_EQ(CreateVeloxaMemoryStream(nullptr, 0, 3, 500, 8, 4, false, 0, nullptr, false, false, 0), nullptr);
}

TEST(CameraMemoryStream, ReadsGiveTheCamerasFramesAndFailWhenTheCameraDoesNot)
{
    // Frame 3 as the camera wrote it (bottom-up): stored row r holds memory row height-1-r.
    for (const bool veloxa : {false, true}) {
        auto cam = std::make_shared<FakeCameraMemory>();
        cam->recording.width = 6;  // rows of 8 bytes: padding to skip
        cam->recording.height = 3;
        IAVIStream* s = veloxa ? CreateVeloxaMemoryStream(cam, 2, 10, 500, 6, 3, false, 0, nullptr, false, false, 0)
                               : CreateLiveCameraMemoryStream(cam, 10, 500, 6, 3, false);
        Held held{s};
        ASSERT_TRUE(s);
        // 24 bytes: three rows of 8, since the width of 6 is padded to 4.
        std::vector<uint8_t> frame(24, 0);
        int32_t bytes = 0, samples = 0;
        ASSERT_EQ(s->Read(3, 1, frame.data(), 24, &bytes, &samples), AVIERR_OK);
        EXPECT_EQ(bytes, 24);
        EXPECT_EQ(samples, 1);
        // Row r of the bottom-up frame must equal camera row 2 - r of frame 3; the two padding
        // bytes per row are not checked.
        for (int r = 0; r < 3; ++r)
            for (int x = 0; x < 6; ++x)
                ASSERT_EQ(frame[size_t(r * 8 + x)], FakeCameraMemory::pixel(3, x, 2 - r)) << veloxa << r << x;
        // One byte short of a frame gives BUFFERTOOSMALL; frame 10 of a 10-frame stream lies past
        // the end and gives BADPARAM.
        EXPECT_EQ(s->Read(3, 1, frame.data(), 23, nullptr, nullptr), AVIERR_BUFFERTOOSMALL);
        EXPECT_EQ(s->Read(10, 1, frame.data(), 24, nullptr, nullptr), AVIERR_BADPARAM);

        // Refused, short, and a camera that is gone: no frame.
        cam->refuseFrom = 5;
        // A refusing camera, a short answer and an absent camera all surface as FILEREAD.
        EXPECT_EQ(s->Read(5, 1, frame.data(), 24, nullptr, nullptr), AVIERR_FILEREAD) << veloxa;
        cam->refuseFrom.reset();
        cam->shortFrom = 6;
        EXPECT_EQ(s->Read(6, 1, frame.data(), 24, nullptr, nullptr), AVIERR_FILEREAD) << veloxa;
        // Short answers start at frame 6, so frame 4 still reads until the camera is marked
        // absent.
        EXPECT_EQ(s->Read(4, 1, frame.data(), 24, nullptr, nullptr), AVIERR_OK);
        cam->present = false;
        EXPECT_EQ(s->Read(4, 1, frame.data(), 24, nullptr, nullptr), AVIERR_FILEREAD) << veloxa;
    }
}

TEST(CameraMemoryStream, VeloxaDepthModeMatricesAndTheRequestTheCameraGets)
{
    // The coding between camera head and interface, both ways; the bytes above pass.
    const std::pair<int, int> headToInterface[] = {{1, 4}, {2, 3}, {3, 2}, {6, 5}, {7, 6}, {0, 0}, {4, 0}, {5, 0}};
    for (const auto& [head, iface] : headToInterface)
        EXPECT_EQ(MapVeloxaDepthMode(head, DepthCoding::HeadToInterface), iface) << head;
    // Codes without a counterpart map to 0 in both directions.
    const std::pair<int, int> interfaceToHead[] = {{2, 3}, {3, 2}, {4, 1}, {5, 6}, {6, 7}, {0, 0}, {1, 0}, {7, 0}};
    for (const auto& [iface, head] : interfaceToHead)
        EXPECT_EQ(MapVeloxaDepthMode(iface, DepthCoding::InterfaceToHead), head) << iface;
    // Only the low byte is translated: 0x0201 keeps its high byte 0x02 and maps 1 to 4.
    EXPECT_EQ(MapVeloxaDepthMode(0x0201, DepthCoding::HeadToInterface), 0x0204);

    auto cam = std::make_shared<FakeCameraMemory>();
    // A diagonal matrix with distinct entries, so a copy can be told apart from zero.
    const ColorRows given{{{1.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 2}}};
    // A monochrome camera has no depth format: -1, whatever is set.
    {
        IAVIStream* mono = CreateVeloxaMemoryStream(cam, 0, 3, 500, 8, 4, false, 2, &given, false, false, 0);
        Held held{mono};
        EXPECT_EQ(VeloxaStreamGetDepthMode(mono), -1);
        VeloxaStreamSetDepthMode(mono, 3);
        EXPECT_EQ(VeloxaStreamGetDepthMode(mono), -1);
        std::vector<uint8_t> frame(32);
        ASSERT_EQ(mono->Read(0, 1, frame.data(), 32, nullptr, nullptr), AVIERR_OK);
        // The request the camera saw carries no depth mode and 8 bits per pixel.
        EXPECT_EQ(cam->requests.back().depthMode, -1);
        EXPECT_EQ(cam->requests.back().bitsPerPixel, 8);
    }
    IAVIStream* s = CreateVeloxaMemoryStream(cam, 4, 3, 500, 8, 4, true, 7, &given, true, false, 2);
    Held held{s};
    ASSERT_TRUE(s);
    EXPECT_EQ(VeloxaStreamGetDepthMode(s), 7);
    // The value set is what Get returns, in head coding; Read translates it for the request.
    VeloxaStreamSetDepthMode(s, 1);
    EXPECT_EQ(VeloxaStreamGetDepthMode(s), 1);
    ColorRows m{};
    // Matrix slots 0 and 1 both return the given rows.
    ASSERT_TRUE(VeloxaStreamGetMatrix(s, m, 0));
    EXPECT_EQ(m, given);
    ASSERT_TRUE(VeloxaStreamGetMatrix(s, m, 1));
    EXPECT_EQ(m, given);
    std::vector<uint8_t> frame(4 * 24);
    ASSERT_EQ(s->Read(2, 1, frame.data(), int32_t(frame.size()), nullptr, nullptr), AVIERR_OK);
    // Each Read records one request on the fake camera; back() is the one from this Read.
    const MemoryFrameRequest& r = cam->requests.back();
    EXPECT_EQ(r.bufferIndex, 4);
    EXPECT_EQ(r.frame, 2);
    EXPECT_EQ(r.bitsPerPixel, 24);
    EXPECT_EQ(r.depthMode, 4);  // head 1 in the interface's coding
    EXPECT_TRUE(r.rawBayer);
    EXPECT_EQ(r.rows, given);
    EXPECT_TRUE(r.flipHorizontal);
    EXPECT_FALSE(r.flipVertical);
    EXPECT_EQ(r.rotation, 2);
    // Without rows both matrices stay zero; other streams answer nothing.
    IAVIStream* bare = CreateVeloxaMemoryStream(cam, 0, 3, 500, 8, 4, true, 0, nullptr, false, false, 0);
    Held heldBare{bare};
    ASSERT_TRUE(VeloxaStreamGetMatrix(bare, m, 1));
    EXPECT_EQ(m, ColorRows{});
    IAVIStream* live = CreateLiveCameraMemoryStream(cam, 3, 500, 8, 4, false);
    Held heldLive{live};
    // A live stream has no matrices and no depth mode: false and -1.
    EXPECT_FALSE(VeloxaStreamGetMatrix(live, m, 0));
    EXPECT_EQ(VeloxaStreamGetDepthMode(live), -1);
}

TEST(CameraMemoryStream, TheStreamKeepsItsCameraLinkUntilItGoes)
{
    auto cam = std::make_shared<FakeCameraMemory>();
    // The weak pointer watches the camera without keeping it alive.
    std::weak_ptr<FakeCameraMemory> watch = cam;
    IAVIStream* s = CreateVeloxaMemoryStream(cam, 0, 3, 500, 8, 4, false, 0, nullptr, false, false, 0);
    ASSERT_TRUE(s);
    // The stream's own shared_ptr is now the only owner, so the camera lives on and reads still
    // succeed.
    cam.reset();
    EXPECT_FALSE(watch.expired());
    std::vector<uint8_t> frame(32);
    EXPECT_EQ(s->Read(1, 1, frame.data(), 32, nullptr, nullptr), AVIERR_OK);
    AVIStreamRelease(s);
    // Releasing the stream dropped the last owner.
    EXPECT_TRUE(watch.expired());
}
