// Editable streams (paste of ranges and single frames, rate change) saved with AVISave, from AVI
// files and from a stream kind of the program's own; progress, abort and failure leave no partial
// file behind.
#include "AviTestSupport.h"

#include "common/TestFiles.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace avi;
using namespace avitest;

namespace {

// A stream of the program's own kind: 8-bit grey frames made on request, with counted references.
class MadeStream final : public IAVIStream {
public:
    // bits chooses 8-bit grey frames with a palette, or frames of another depth with a bare
    // header, as the 24-bit instances use.
    MadeStream(int frames, int bits = 8) : m_frames(frames), m_bits(bits) {}
    // 10 by 6 differs from the 12 by 8 file source, so pastes between the two are refused.
    static constexpr int W = 10, H = 6;
    uint32_t refs() const { return m_refs; }
    // Frame k is a pattern seeded with 100 + k, so its pixels differ from the file source's frames
    // seeded 0 to 9.
    static Bytes frame(int k, int bits = 8) { return pattern(W, H, bits, 100 + k); }

    // No other interface is offered; out is cleared before the failure is returned.
    HRESULT QueryInterface(IID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++m_refs; }
    // Release never deletes: instances live on the test's stack, and refs() lets tests check that
    // every reference taken was given back.
    uint32_t Release() override { return --m_refs; }  // owned by the test
    HRESULT Create(intptr_t, intptr_t) override { return AVIERR_OK; }
    // Fills a zeroed structure only when it fits: 25 frames per second, the frame count as length
    // and a 10 by 6 rectangle.
    HRESULT Info(AVISTREAMINFO* info, int32_t size) override
    {
        if (size < int32_t(sizeof *info))
            return AVIERR_BUFFERTOOSMALL;
        *info = AVISTREAMINFO{};
        info->fccType = streamtypeVIDEO;
        info->fccHandler = comptypeDIB;
        info->dwScale = 1;
        info->dwRate = 25;
        info->dwLength = uint32_t(m_frames);
        info->rcFrame = {0, 0, W, H};
        return AVIERR_OK;
    }
    // Every frame has its own data, so any search but a format search returns the position itself;
    // the one format is at 0, so a forward format search from past 0 finds none.
    int32_t FindSample(int32_t position, int32_t flags) override
    {
        if ((flags & FIND_TYPE) == FIND_FORMAT)
            return ((flags & FIND_DIR) == FIND_NEXT && position > 0) ? -1 : 0;
        return position;
    }
    HRESULT ReadFormat(int32_t, void* format, int32_t* size) override
    {
        // At 8 bits the format is a header declaring 256 colours plus the grey palette; other
        // depths get the bare header.
        const Bytes f = m_bits == 8 ? bitmapHeader(W, H, 8, 0, 256) + greyPalette() : bitmapHeader(W, H, m_bits);
        // A null buffer or a zero size is a size query: only *size is set.
        if (!format || *size == 0) {
            *size = int32_t(f.size());
            return AVIERR_OK;
        }
        if (*size < int32_t(f.size()))
            return AVIERR_BUFFERTOOSMALL;
        std::memcpy(format, f.data(), f.size());
        *size = int32_t(f.size());
        return AVIERR_OK;
    }
    HRESULT SetFormat(int32_t, const void*, int32_t) override { return AVIERR_UNSUPPORTED; }
    // Always delivers one frame whatever count is asked; a null or zero-sized buffer still reports
    // the frame's byte size.
    HRESULT Read(int32_t start, int32_t, void* buffer, int32_t bufferSize, int32_t* bytesRead,
                 int32_t* samplesRead) override
    {
        if (start < 0 || start >= m_frames)
            return AVIERR_BADPARAM;
        const Bytes f = frame(start, m_bits);
        if (buffer && bufferSize) {
            if (bufferSize < int32_t(f.size()))
                return AVIERR_BUFFERTOOSMALL;
            std::memcpy(buffer, f.data(), f.size());
        }
        if (bytesRead)
            *bytesRead = int32_t(f.size());
        if (samplesRead)
            *samplesRead = 1;
        return AVIERR_OK;
    }
    // Read-only: writes, deletes and format or info changes are refused.
    HRESULT Write(int32_t, int32_t, const void*, int32_t, uint32_t, int32_t*, int32_t*) override
    {
        return AVIERR_UNSUPPORTED;
    }
    HRESULT Delete(int32_t, int32_t) override { return AVIERR_UNSUPPORTED; }
    HRESULT ReadData(FOURCC, void*, int32_t*) override { return AVIERR_UNSUPPORTED; }
    HRESULT WriteData(FOURCC, const void*, int32_t) override { return AVIERR_UNSUPPORTED; }
    HRESULT SetInfo(const AVISTREAMINFO*, int32_t) override { return AVIERR_UNSUPPORTED; }

private:
    int m_frames;
    int m_bits;
    // Starts at 1 for the test's own reference, so 1 at the end means no one else still holds the
    // stream.
    uint32_t m_refs = 1;
};

class AviSaveTest : public ::testing::Test {
protected:
    // A 10-frame 8-bit AVI at 1000 frames per second, opened as a stream.
    PAVISTREAM openSource()
    {
        // Each call appends ten frames to m_frames, so a test calls this once.
        for (int k = 0; k < 10; ++k)
            m_frames.push_back(pattern(12, 8, 8, k));
        const QString path = m_dir.file("source.avi");
        // 12 by 8 at 8 bits, 1000 frames per second, grey palette; the returned stream is the
        // caller's to release.
        EXPECT_EQ(writeAvi(path, 12, 8, 8, m_frames, 1000, greyPalette()), AVIERR_OK);
        PAVISTREAM s = nullptr;
        EXPECT_EQ(AVIStreamOpenFromFile(&s, path, streamtypeVIDEO, 0, OF_READ, nullptr), AVIERR_OK);
        return s;
    }

    // Reopens a saved file only to read its stream information, releasing the stream before
    // returning.
    static AVISTREAMINFO infoOf(const QString& path)
    {
        AVISTREAMINFO info;
        PAVISTREAM s = nullptr;
        if (AVIStreamOpenFromFile(&s, path, streamtypeVIDEO, 0, OF_READ, nullptr) == AVIERR_OK) {
            AVIStreamInfo(s, &info, sizeof info);
            AVIStreamRelease(s);
        }
        return info;
    }

    TestDir m_dir;
    std::vector<Bytes> m_frames;
};

TEST_F(AviSaveTest, SkippedFramesAndRateChangeAsTheSaveBuildsThem)
{
    PAVISTREAM source = openSource();
    ASSERT_NE(source, nullptr);
    // Skip 2 over frames 0..9: pasted one at a time, then the rate divided by 3.
    PAVISTREAM edit = nullptr;
    ASSERT_EQ(CreateEditableStream(&edit, nullptr), AVIERR_OK);
    // f runs 0, 3, 6, 9, four single-frame pastes; pos is the current length each time, so every
    // paste appends.
    for (int32_t f = 0; f <= 9; f += 3) {
        int32_t pos = AVIStreamLength(edit), len = 0;
        ASSERT_EQ(EditStreamPaste(edit, &pos, &len, source, f, 1), AVIERR_OK);
        EXPECT_EQ(len, 1);
    }
    AVISTREAMINFO info;
    ASSERT_EQ(AVIStreamInfo(edit, &info, sizeof info), AVIERR_OK);
    EXPECT_EQ(info.dwLength, 4u);
    EXPECT_EQ(info.dwRate, 1000u) << "the source's rate until changed";
    // Scale 1 and rate 333 make the rate a third of the source's 1000.
    info.dwScale = 1;
    info.dwRate = 333;
    ASSERT_EQ(EditStreamSetInfo(edit, &info, sizeof info), AVIERR_OK);

    std::vector<int> progress;
    const QString out = m_dir.file("skip.avi");
    // The callback gets percent done and returns 0 to go on; four frames give calls at 25, 50, 75
    // and 100.
    ASSERT_EQ(AVISave(out, nullptr, [&](int p) { progress.push_back(p); return 0; }, 1, edit, nullptr), AVIERR_OK);
    EXPECT_EQ(progress, (std::vector<int>{25, 50, 75, 100}));
    const std::vector<FrameRead> back = readAllFrames(out);
    ASSERT_EQ(back.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(back[i].bits, m_frames[3 * i]) << "saved frame " << i;
    EXPECT_EQ(back[0].palette, greyPalette());
    EXPECT_EQ(infoOf(out).dwRate, 333u);

    // A range: one paste of frames 4..7.
    PAVISTREAM range = nullptr;
    ASSERT_EQ(CreateEditableStream(&range, nullptr), AVIERR_OK);
    int32_t pos = 0, len = 0;
    // One paste of four frames from position 4 into an empty stream; with no info set, the saved
    // file keeps the source rate.
    ASSERT_EQ(EditStreamPaste(range, &pos, &len, source, 4, 4), AVIERR_OK);
    ASSERT_EQ(AVISave(m_dir.file("range.avi"), nullptr, nullptr, 1, range, nullptr), AVIERR_OK);
    const std::vector<FrameRead> r = readAllFrames(m_dir.file("range.avi"));
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].bits, m_frames[4]);
    EXPECT_EQ(r[3].bits, m_frames[7]);
    EXPECT_EQ(infoOf(m_dir.file("range.avi")).dwRate, 1000u);

    AVIStreamRelease(range);
    AVIStreamRelease(edit);
    EXPECT_EQ(AVIStreamRelease(source), 0u) << "edit lists gave back their references";
}

TEST_F(AviSaveTest, PastesInsertAndRefuseOtherLayouts)
{
    PAVISTREAM file = openSource();
    ASSERT_NE(file, nullptr);
    MadeStream made(5);
    MadeStream colour(5, 24);
    PAVISTREAM edit = nullptr;
    // The editable stream starts with made's five frames, 0 to 4, and holds one reference on made,
    // raising its count to 2.
    ASSERT_EQ(CreateEditableStream(&edit, &made), AVIERR_OK);
    EXPECT_EQ(made.refs(), 2u);
    int32_t pos = 2, len = 0;
    // Asking for 10 frames from position 3 gets only frames 3 and 4, inserted at 2: the list
    // becomes 0 1 3 4 2 3 4.
    ASSERT_EQ(EditStreamPaste(edit, &pos, &len, &made, 3, 10), AVIERR_OK);
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(len, 2) << "clipped to what the source has";
    pos = 99;
    // Frame 0 appended at position 7 makes eight frames.
    ASSERT_EQ(EditStreamPaste(edit, &pos, &len, &made, 0, 1), AVIERR_OK);
    EXPECT_EQ(pos, 7) << "a position past the end appends";
    EXPECT_EQ(AVIStreamLength(edit), 8);
    pos = 0;
    // None of these pastes changes the list, which the eight saved frames below confirm: a 24-bit
    // source, a 12 by 8 source, a start that made lacks, and a target that is not editable.
    EXPECT_EQ(EditStreamPaste(edit, &pos, &len, &colour, 0, 1), AVIERR_BADFORMAT);
    EXPECT_EQ(EditStreamPaste(edit, &pos, &len, file, 0, 1), AVIERR_BADFORMAT) << "12 x 8 is not 10 x 6";
    EXPECT_EQ(EditStreamPaste(edit, &pos, &len, &made, 5, 1), AVIERR_BADPARAM);
    EXPECT_EQ(EditStreamPaste(file, &pos, &len, &made, 0, 1), AVIERR_UNSUPPORTED) << "not an editable stream";

    // 0 1 | 3 4 | 2 3 4 | 0
    const int expected[] = {0, 1, 3, 4, 2, 3, 4, 0};
    const QString out = m_dir.file("mixed.avi");
    ASSERT_EQ(AVISave(out, nullptr, nullptr, 1, edit, nullptr), AVIERR_OK);
    const std::vector<FrameRead> back = readAllFrames(out);
    ASSERT_EQ(back.size(), 8u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(back[i].bits, MadeStream::frame(expected[i])) << "frame " << i;
    // made reports 25 frames per second, and the saved file keeps that rate.
    EXPECT_EQ(infoOf(out).dwRate, 25u);
    AVIStreamRelease(edit);
    // Releasing the edit stream gave back the reference it held on made.
    EXPECT_EQ(made.refs(), 1u);
    AVIStreamRelease(file);
}

TEST_F(AviSaveTest, AbortOrFailureLeavesTheOldFileAndNothingElse)
{
    MadeStream made(8);
    const QString out = m_dir.file("target.avi");
    writeAll(out, "previous contents");
    int calls = 0;
    // Eight frames move progress in steps of about 12 percent, so the fourth call, at 50, is the
    // first to return nonzero and the save stops with AVIERR_USERABORT.
    EXPECT_EQ(AVISave(out, nullptr, [&](int p) { ++calls; return p >= 50 ? 1 : 0; }, 1, &made, nullptr),
              AVIERR_USERABORT);
    EXPECT_EQ(calls, 4);
    // The target is replaced only when a save finishes: the old contents survive and no other file
    // is left in the directory.
    EXPECT_EQ(readAll(out), QByteArray("previous contents"));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"target.avi"}) << "no temporary left";

    const QString fresh = m_dir.file("fresh.avi");
    // Aborting at the first call on a new name creates no file at all.
    EXPECT_EQ(AVISave(fresh, nullptr, [](int) { return 1; }, 1, &made, nullptr), AVIERR_USERABORT);
    EXPECT_FALSE(QFile::exists(fresh));

    // Not writable there: an error, and still nothing left behind.
    EXPECT_EQ(AVISave(m_dir.file("no/such/folder.avi"), nullptr, nullptr, 1, &made, nullptr), AVIERR_FILEOPEN);
    // A stream count of 2 with one stream given is refused.
    EXPECT_EQ(AVISave(out, nullptr, nullptr, 2, &made, nullptr), AVIERR_BADPARAM);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"target.avi"});

    ASSERT_EQ(AVISave(out, nullptr, nullptr, 1, &made, nullptr), AVIERR_OK);
    EXPECT_EQ(readAllFrames(out).size(), 8u) << "a finished save replaces the old file";
    // Aborted, failed and finished saves alike gave back their references on made.
    EXPECT_EQ(made.refs(), 1u);
}

TEST_F(AviSaveTest, CompressedSaveWithTheChosenEncoder)
{
    MadeStream made(3, 24);
    AVICOMPRESSOPTIONS opts;
    opts.fccType = streamtypeVIDEO;
    opts.fccHandler = mmioFOURCC('M', 'J', 'P', 'G');
    opts.dwQuality = 0xFFFFFFFFu;
    const QString out = m_dir.file("mj.avi");
    ASSERT_EQ(AVISave(out, nullptr, nullptr, 1, &made, &opts), AVIERR_OK);
    PAVISTREAM s = nullptr;
    ASSERT_EQ(AVIStreamOpenFromFile(&s, out, streamtypeVIDEO, 0, OF_READ, nullptr), AVIERR_OK);
    // A 40-byte buffer holds the whole format because 24-bit frames carry no palette; its
    // compression field names the encoder.
    int32_t size = 40;
    Bytes fmt(40);
    ASSERT_EQ(AVIStreamReadFormat(s, 0, fmt.data(), &size), AVIERR_OK);
    EXPECT_EQ(BitmapInfoHeader::load(fmt.data()).biCompression, opts.fccHandler);
    AVIStreamRelease(s);
    const std::vector<FrameRead> back = readAllFrames(out);
    ASSERT_EQ(back.size(), 3u);
    // Decoded on reading, the frames come back at 24 bits and the source width.
    EXPECT_EQ(back[0].header.biBitCount, 24);
    EXPECT_EQ(back[0].header.biWidth, MadeStream::W);

    // A lossless grey encoder keeps 8-bit frames exact and 8-bit.
    MadeStream grey(3);
    opts.fccHandler = mmioFOURCC('F', 'F', 'V', '1');
    ASSERT_EQ(AVISave(m_dir.file("ffv1.avi"), nullptr, nullptr, 1, &grey, &opts), AVIERR_OK);
    const std::vector<FrameRead> lossless = readAllFrames(m_dir.file("ffv1.avi"));
    ASSERT_EQ(lossless.size(), 3u);
    EXPECT_EQ(lossless[2].header.biBitCount, 8);
    // Row padding is not picture: compare the pixels.
    EXPECT_EQ(topDownRows(lossless[2].bits, MadeStream::W, MadeStream::H, 1),
              topDownRows(MadeStream::frame(2), MadeStream::W, MadeStream::H, 1));

    opts.fccHandler = mmioFOURCC('Z', 'Z', 'Z', 'Z');
    // A fourcc no encoder provides fails with AVIERR_NOCOMPRESSOR and leaves no file.
    EXPECT_EQ(AVISave(m_dir.file("none.avi"), nullptr, nullptr, 1, &grey, &opts), AVIERR_NOCOMPRESSOR);
    EXPECT_FALSE(QFile::exists(m_dir.file("none.avi")));
}

} // namespace
