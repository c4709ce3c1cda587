/*
 * Tests the reference counting, size packing, sample search and read contracts of StreamBase
 * through FakeStream, made by FakeStream::make from a length, width and height, with an optional
 * flag set when the stream is freed. Each test starts with the one reference make hands out and
 * releases it at the end. Write-side calls must fail and change nothing, Info and ReadFormat must
 * fill their fixed layouts, and Read must answer size queries and refuse bad positions and small
 * buffers.
 */
#include "video/StreamBase.h"

#include "StreamFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace avi;
using fixtures::FakeStream;

TEST(StreamBase, CreatePacksSizeAndCountsReferences)
{
    bool freed = false;
    // make returns a stream that already holds one reference; freed turns true only when the count
    // reaches zero.
    FakeStream* s = FakeStream::make(7, 640, 480, &freed);
    EXPECT_EQ(s->refCount(), 1u);
    EXPECT_EQ(s->type(), streamtypeVIDEO);
    EXPECT_EQ(s->width(), 640);
    EXPECT_EQ(s->height(), 480);
    EXPECT_EQ(s->length(), 7);
    // The largest size a stream can have survives the 16-bit packing.
    s->Create(1, StreamBase::packSize(0xFFFF, 0xFFFF));
    EXPECT_EQ(s->width(), 0xFFFF);
    EXPECT_EQ(s->height(), 0xFFFF);
    // Re-initialising a live stream keeps its holders' references.
    EXPECT_EQ(s->AddRef(), 2u);
    // This Create must not reset the count to 1, or the two holders' Releases would free the
    // stream too early.
    s->Create(1, StreamBase::packSize(2, 2));
    EXPECT_EQ(s->refCount(), 2u);

    void* out = nullptr;
    // A successful QueryInterface hands out a new reference, so the count rises to 3; the IUnknown
    // query adds a fourth, which the next Release takes back to 3.
    EXPECT_EQ(s->QueryInterface(IID::IAVIStream, &out), AVIERR_OK);
    EXPECT_EQ(out, static_cast<IAVIStream*>(s));
    EXPECT_EQ(s->refCount(), 3u);
    EXPECT_EQ(s->QueryInterface(IID::IUnknown, &out), AVIERR_OK);
    EXPECT_EQ(s->Release(), 3u);

    EXPECT_EQ(s->Release(), 2u);
    EXPECT_EQ(s->Release(), 1u);
    EXPECT_FALSE(freed);
    // Only the Release that takes the count to zero frees the stream.
    EXPECT_EQ(s->Release(), 0u);
    EXPECT_TRUE(freed);
}

TEST(StreamBase, FindSampleAnswersFormatSearchesAndKeyFrames)
{
    FakeStream* s = FakeStream::make(10, 4, 4);
    struct Case {
        int32_t position, flags, expected;
    } cases[] = {
        {0, FIND_FORMAT | FIND_NEXT, 0},   {-3, FIND_FORMAT | FIND_NEXT, 0}, {1, FIND_FORMAT | FIND_NEXT, -1},
        {5, FIND_FORMAT | FIND_PREV, 0},   {5, FIND_FORMAT | FIND_FROM_START, 0},
        {5, FIND_KEY | FIND_NEXT, 5},      {7, FIND_ANY | FIND_PREV, 7},     {3, 0, 3},
    };
    // A FIND_FORMAT search finds the one format at 0: forward from 0 or before it gives 0, forward
    // from 1 gives -1, and backward or from the start gives 0. A key search forward from 5 gives 5
    // itself, and with no flags the position comes back unchanged.
    for (const Case& c : cases)
        EXPECT_EQ(s->FindSample(c.position, c.flags), c.expected) << c.position << " flags " << c.flags;
    s->Release();
}

TEST(StreamBase, WritingOperationsAreUnsupportedAndChangeNothing)
{
    FakeStream* s = FakeStream::make(3, 8, 2);
    uint8_t bytes[64] = {};
    int32_t size = 4;
    AVISTREAMINFO info;
    // Each write-side call returns AVIERR_UNSUPPORTED, ReadData included.
    EXPECT_EQ(s->SetFormat(0, bytes, 40), AVIERR_UNSUPPORTED);
    EXPECT_EQ(s->Write(0, 1, bytes, 16, 0, nullptr, nullptr), AVIERR_UNSUPPORTED);
    EXPECT_EQ(s->Delete(0, 1), AVIERR_UNSUPPORTED);
    EXPECT_EQ(s->ReadData(0, bytes, &size), AVIERR_UNSUPPORTED);
    EXPECT_EQ(s->WriteData(0, bytes, 4), AVIERR_UNSUPPORTED);
    EXPECT_EQ(s->SetInfo(&info, StreamBase::kInfoBytes), AVIERR_UNSUPPORTED);
    // Length and width are the same after all of these calls.
    EXPECT_EQ(s->length(), 3);
    EXPECT_EQ(s->width(), 8);
    s->Release();
}

TEST(StreamBase, InfoFillsTheSharedLayout)
{
    FakeStream* s = FakeStream::make(12, 320, 200);
    AVISTREAMINFO info;
    // One byte short of kInfoBytes is refused.
    EXPECT_EQ(s->Info(&info, StreamBase::kInfoBytes - 1), AVIERR_BUFFERTOOSMALL);
    // Filled with 0xAB first, so that any field or name unit left unwritten would show.
    std::memset(static_cast<void*>(&info), 0xAB, sizeof info);
    ASSERT_EQ(s->Info(&info, StreamBase::kInfoBytes), AVIERR_OK);
    EXPECT_EQ(info.fccType, streamtypeVIDEO);
    EXPECT_EQ(info.fccHandler, mmioFOURCC('D', 'I', 'B', ' '));
    EXPECT_EQ(info.dwScale, 1u);
    EXPECT_EQ(info.dwRate, 25u);
    EXPECT_EQ(info.dwLength, 12u);
    EXPECT_EQ(info.dwSuggestedBufferSize, 0u);
    EXPECT_EQ(info.dwFlags, 0u);
    EXPECT_EQ(info.rcFrame.right, 320);
    EXPECT_EQ(info.rcFrame.bottom, 200);
    // The name is 12 UTF-16 units with its terminator at index 12; unit 31, the last, is zero as
    // well.
    EXPECT_EQ(std::u16string(info.szName), u"Camera video");
    EXPECT_EQ(info.szName[12], 0);
    EXPECT_EQ(info.szName[31], 0);  // the rest of the block is cleared
    s->Release();
}

TEST(StreamBase, ReadFormatContract)
{
    FakeStream* s = FakeStream::make(2, 5, 3);
    int32_t size = 0;
    // A null buffer is a size query: 40 header bytes followed by 256 four-byte palette entries, 40
    // + 1024 = 1064.
    ASSERT_EQ(s->ReadFormat(0, nullptr, &size), AVIERR_OK);
    EXPECT_EQ(size, 40 + 1024);
    std::vector<uint8_t> format(2000, 0xEE);
    size = 0;  // a buffer with size 0 is a size query too
    EXPECT_EQ(s->ReadFormat(0, format.data(), &size), AVIERR_OK);
    EXPECT_EQ(size, 1064);
    // The size query writes nothing into the buffer.
    EXPECT_EQ(format[0], 0xEE);
    size = 1063;
    // One byte short of 1064 is refused.
    EXPECT_EQ(s->ReadFormat(0, format.data(), &size), AVIERR_BUFFERTOOSMALL);
    size = 2000;
    ASSERT_EQ(s->ReadFormat(0, format.data(), &size), AVIERR_OK);
    // With room to spare, size is set to the 1064 bytes written, and the byte just after them
    // stays 0xEE.
    EXPECT_EQ(size, 1064);
    const BitmapInfoHeader h = BitmapInfoHeader::load(format.data());
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 8);
    EXPECT_EQ(h.biClrUsed, 256u);
    // Width 5 at 8 bits gives 5-byte rows padded to 8, times 3 rows = 24.
    EXPECT_EQ(h.biSizeImage, 8u * 3u);  // rows padded to 4 bytes
    // Palette entry 200 holds 0xC8, which is 200, in each of its three colour bytes and zero in
    // the fourth.
    EXPECT_EQ(dibformat::getLe32(format.data() + 40 + 4 * 200), 0x00C8C8C8u);
    EXPECT_EQ(format[1064], 0xEE);
    // A null size pointer is a bad parameter.
    EXPECT_EQ(s->ReadFormat(0, format.data(), nullptr), AVIERR_BADPARAM);
    s->Release();
}

TEST(StreamBase, ReadContract)
{
    FakeStream* s = FakeStream::make(4, 6, 2);
    std::vector<uint8_t> frame(16, 0xEE);
    int32_t bytes = -1, samples = -1;
    // Outside 0..length-1.
    EXPECT_EQ(s->Read(4, 1, frame.data(), 16, &bytes, &samples), AVIERR_BADPARAM);
    EXPECT_EQ(s->Read(-1, 1, frame.data(), 16, &bytes, &samples), AVIERR_BADPARAM);
    // A size query touches nothing.
    ASSERT_EQ(s->Read(3, 5, nullptr, 0, &bytes, &samples), AVIERR_OK);
    // Width 6 gives rows padded to 8 bytes, times 2 rows = 16, and one sample is reported though 5
    // were asked.
    EXPECT_EQ(bytes, 16);
    EXPECT_EQ(samples, 1);
    EXPECT_EQ(frame[0], 0xEE);
    // Too small, and a buffer that claims no room at all.
    EXPECT_EQ(s->Read(3, 1, frame.data(), 15, &bytes, &samples), AVIERR_BUFFERTOOSMALL);
    EXPECT_EQ(s->Read(3, 1, frame.data(), 0, &bytes, &samples), AVIERR_BUFFERTOOSMALL);
    EXPECT_EQ(frame[0], 0xEE);
    // The last frame, one per call whatever `samples` says.
    bytes = samples = 0;
    // Asking for 9 samples still reads only frame 3.
    ASSERT_EQ(s->Read(3, 9, frame.data(), 16, &bytes, &samples), AVIERR_OK);
    EXPECT_EQ(samples, 1);
    EXPECT_EQ(bytes, 16);
    // The test expects the frame's last byte to be 3, the position read.
    EXPECT_EQ(frame[15], 3);
    // Null byte and sample outputs are accepted on a real read.
    EXPECT_EQ(s->Read(3, 1, frame.data(), 16, nullptr, nullptr), AVIERR_OK);
    s->Release();
}
