// Writing AVI files: the exact bytes of a tiny file, OpenDML segments past a lowered limit, and the
// write calls as the camera library makes them.
#include "AviTestSupport.h"

#include "common/TestFiles.h"

#include <gtest/gtest.h>

using namespace avi;
using namespace avitest;

namespace {

// The whole file as a byte vector for exact comparison.
Bytes fileBytes(const QString& path)
{
    const QByteArray b = readAll(path);
    return Bytes(b.begin(), b.end());
}

// Converts hex text, as used in the expected-bytes tables, into a byte vector.
Bytes hex(const char* text)
{
    const QByteArray b = hexBytes(text);
    return Bytes(b.begin(), b.end());
}

// Returns an empty vector when the range runs past the end, so a short file fails the comparison
// instead of reading out of range.
Bytes slice(const Bytes& b, size_t from, size_t count)
{
    return from + count <= b.size() ? Bytes(b.begin() + long(from), b.begin() + long(from + count)) : Bytes();
}

// Lowers the segment size limit for one scope and restores the previous limit in the destructor,
// so an assertion that leaves early still restores it for later tests.
class SegmentLimit {
public:
    explicit SegmentLimit(int64_t bytes) : m_old(AviSegmentLimit()) { AviSetSegmentLimit(bytes); }
    ~SegmentLimit() { AviSetSegmentLimit(m_old); }

private:
    int64_t m_old;
};

// 2 x 2 pixels, 24 bits, 2 frames at 30 per second: every header field and index worked out by hand.
TEST(AviWriter, TinyFileHasTheExpectedBytes)
{
    TestDir dir;
    const QString path = dir.file("tiny.avi");
    const std::vector<Bytes> frames = {pattern(2, 2, 24, 0), pattern(2, 2, 24, 1)};
    ASSERT_EQ(writeAvi(path, 2, 2, 24, frames, 30), AVIERR_OK);
    const Bytes b = fileBytes(path);
    // Any change in layout alters this size first.
    ASSERT_EQ(b.size(), 4756u);

    const Bytes head = hex(
        "52494646 8c120000 41564920"  // RIFF, 4748, 'AVI '
        "4c495354 ec110000 6864726c"  // LIST hdrl
        "61766968 38000000"  // avih
        "35820000 e0010000 00000000 10000000 02000000 00000000 01000000 10000000 02000000 02000000"
        "00000000 00000000 00000000 00000000"
        "4c495354 94100000 7374726c"  // LIST strl
        "73747268 38000000 76696473 00000000 00000000 00000000 00000000 01000000 1e000000"
        "00000000 02000000 10000000 00000000 00000000 00000000 02000200"
        "73747266 28000000"  // strf: the bitmap header
        "28000000 02000000 02000000 01001800 00000000 10000000 00000000 00000000 00000000 00000000"
        "696e6478 18100000"  // indx, 24 + 256 x 16 bytes
        "04000000 01000000 30306462 00000000 00000000 00000000"  // super index, one entry in use
        "3c120000 00000000 30000000 02000000");  // ix00 at 4668, 48 bytes, 2 frames
    // Compared region by region, so a failure points at the part that differs.
    EXPECT_EQ(slice(b, 0, head.size()), head);
    // Every byte between the written headers and offset 4340 is zero.
    EXPECT_EQ(slice(b, head.size(), 4340 - head.size()), Bytes(4340 - head.size(), 0));

    Bytes odml = hex("4c495354 04010000 6f646d6c 646d6c68 f8000000 02000000");
    odml.resize(odml.size() + 244, 0);
    // The odml list's expected header and first fields, followed by 244 zero bytes.
    EXPECT_EQ(slice(b, 4340, odml.size()), odml);

    // The movi list at 4608: each frame as a chunk header and its pixels, followed by index
    // chunks.
    const Bytes movi = hex("4c495354 64000000 6d6f7669") + hex("30306462 10000000") + frames[0]
        + hex("30306462 10000000") + frames[1]
        + hex("69783030 28000000 02000001 02000000 30306462 08120000 00000000 00000000"
              "0c000000 10000000 24000000 10000000")
        + hex("69647831 20000000 30306462 10000000 04000000 10000000 30306462 10000000 1c000000 10000000");
    EXPECT_EQ(slice(b, 4608, movi.size()), movi);

    // The same frames give the same file.
    ASSERT_EQ(writeAvi(dir.file("again.avi"), 2, 2, 24, frames, 30), AVIERR_OK);
    // Output depends only on the frames and settings, so two writes match byte for byte.
    EXPECT_EQ(fileBytes(dir.file("again.avi")), b);
}

TEST(AviWriter, LargeFilesContinueInOpenDmlSegments)
{
    // A 256 KiB limit forces segments: 40 frames of 160 by 120 at 8 bits are 19200 bytes each,
    // 768000 in all, more than two segments can hold.
    const SegmentLimit limit(256 * 1024);
    TestDir dir;
    const QString path = dir.file("odml.avi");
    std::vector<Bytes> frames;
    for (int k = 0; k < 40; ++k)
        frames.push_back(pattern(160, 120, 8, k));
    ASSERT_EQ(writeAvi(path, 160, 120, 8, frames, 1000, greyPalette()), AVIERR_OK);
    const Bytes b = fileBytes(path);

    // Top level: RIFF 'AVI ' then 'AVIX' segments back to back, none over the limit.
    std::vector<std::string> forms;
    size_t pos = 0;
    // Walks the top-level RIFF chunks; each takes an 8-byte header plus its size padded to even,
    // and the walk must land exactly on the file end.
    while (pos + 12 <= b.size()) {
        ASSERT_EQ(std::string(b.begin() + long(pos), b.begin() + long(pos) + 4), "RIFF");
        const uint32_t size = get32(b, pos + 4);
        EXPECT_LE(size, 256u * 1024u);
        forms.emplace_back(b.begin() + long(pos) + 8, b.begin() + long(pos) + 12);
        pos += 8 + size + (size & 1);
    }
    EXPECT_EQ(pos, b.size());
    ASSERT_GE(forms.size(), 3u);
    EXPECT_EQ(forms[0], "AVI ");
    for (size_t i = 1; i < forms.size(); ++i)
        EXPECT_EQ(forms[i], "AVIX");

    // The super index lists one ix00 per segment, whose durations add up to every frame.
    const size_t indx = 12 + 12 + 64 + 12 + 64 + 8 + 40 + 1024;
    ASSERT_EQ(std::string(b.begin() + long(indx), b.begin() + long(indx) + 4), "indx");
    // The entries-in-use count at +12 must equal the number of segments.
    ASSERT_EQ(get32(b, indx + 12), forms.size());
    uint32_t frameSum = 0;
    for (size_t i = 0; i < forms.size(); ++i) {
        // Entries start at +32 and take 16 bytes: the 8-byte offset of a segment's ix00, a size
        // and, at +12, the frames it covers.
        const size_t e = indx + 32 + 16 * i;
        const size_t ix = get32(b, e);
        EXPECT_EQ(std::string(b.begin() + long(ix), b.begin() + long(ix) + 4), "ix00");
        frameSum += get32(b, e + 12);
    }
    EXPECT_EQ(frameSum, 40u);
    // Past the indx chunk, the odml list header and the dmlh chunk header lies the total frame
    // count of all segments.
    const size_t dmlh = indx + 8 + 24 + 16 * 256 + 12 + 8;
    EXPECT_EQ(get32(b, dmlh), 40u);
    EXPECT_EQ(get32(b, 24 + 8 + 16), get32(b, indx + 32 + 12)) << "avih counts the first segment";

    const std::vector<FrameRead> back = readAllFrames(path);
    ASSERT_EQ(back.size(), 40u);
    for (int k = 0; k < 40; ++k)
        ASSERT_EQ(back[size_t(k)].bits, frames[size_t(k)]) << "frame " << k;
}

TEST(AviWriter, CameraStyleWritesWithGapsAndFixedFormat)
{
    TestDir dir;
    const QString path = dir.file("cam.avi");
    PAVIFILE file = nullptr;
    // The same calls a camera library makes: one stream, a compressed-stream wrapper, then frames
    // by position.
    ASSERT_EQ(AVIFileOpen(&file, path, OF_CREATE | OF_WRITE, nullptr), AVIERR_OK);
    AVISTREAMINFO info;
    info.fccType = streamtypeVIDEO;
    info.dwScale = 1;
    info.dwRate = 60;
    PAVISTREAM raw = nullptr, comp = nullptr;
    ASSERT_EQ(AVIFileCreateStream(file, &raw, &info), AVIERR_OK);
    PAVISTREAM second = nullptr;
    // A file takes one stream only.
    EXPECT_EQ(AVIFileCreateStream(file, &second, &info), AVIERR_UNSUPPORTED);
    AVICOMPRESSOPTIONS none;
    ASSERT_EQ(AVIMakeCompressedStream(&comp, raw, &none, nullptr), AVIERR_OK);
    const Bytes fmt = bitmapHeader(3, 2, 32);
    const Bytes f0 = pattern(3, 2, 32, 0), f3 = pattern(3, 2, 32, 3);
    EXPECT_EQ(AVIStreamWrite(comp, 0, 1, f0.data(), int32_t(f0.size()), AVIIF_KEYFRAME, nullptr, nullptr),
              AVIERR_BADFORMAT) << "no format yet";
    ASSERT_EQ(AVIStreamSetFormat(comp, 0, fmt.data(), int32_t(fmt.size())), AVIERR_OK);
    ASSERT_EQ(AVIStreamWrite(comp, 0, 1, f0.data(), int32_t(f0.size()), AVIIF_KEYFRAME, nullptr, nullptr), AVIERR_OK);
    // Writing position 3 after 0 leaves positions 1 and 2 empty; writing back to 1 afterwards is
    // refused.
    ASSERT_EQ(AVIStreamWrite(comp, 3, 1, f3.data(), int32_t(f3.size()), AVIIF_KEYFRAME, nullptr, nullptr), AVIERR_OK);
    EXPECT_EQ(AVIStreamWrite(comp, 1, 1, f3.data(), int32_t(f3.size()), AVIIF_KEYFRAME, nullptr, nullptr),
              AVIERR_UNSUPPORTED) << "written frames stay";
    const Bytes other = bitmapHeader(4, 2, 32);
    // Once set, the format cannot change to another size.
    EXPECT_EQ(AVIStreamSetFormat(comp, 0, other.data(), int32_t(other.size())), AVIERR_UNSUPPORTED);
    AVIFILEINFO fi;
    ASSERT_EQ(AVIFileInfo(file, &fi, sizeof fi), AVIERR_OK);
    // The length runs to the last written position, 0 to 3, so 4.
    EXPECT_EQ(fi.dwLength, 4u);
    // Released in the camera library's order: streams, then the file.
    AVIStreamRelease(comp);
    AVIStreamRelease(raw);
    AVIFileRelease(file);

    const std::vector<FrameRead> back = readAllFrames(path);
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back[0].bits, f0);
    EXPECT_EQ(back[1].bits, f0) << "frames skipped by the writer repeat the one before";
    EXPECT_EQ(back[2].bits, f0);
    EXPECT_EQ(back[3].bits, f3);
    PAVISTREAM s = nullptr;
    ASSERT_EQ(AVIStreamOpenFromFile(&s, path, streamtypeVIDEO, 0, OF_READ, nullptr), AVIERR_OK);
    AVISTREAMINFO got;
    ASSERT_EQ(AVIStreamInfo(s, &got, sizeof got), AVIERR_OK);
    EXPECT_EQ(got.dwRate, 60u);
    EXPECT_EQ(got.dwScale, 1u);
    AVIStreamRelease(s);
}

TEST(AviWriter, FileThatStoppedBeforeItsEndStillReads)
{
    // A writer that never got to finish leaves JUNK for the index and no sizes: the movi list is walked.
    TestDir dir;
    const QString path = dir.file("open.avi");
    PAVIFILE file = nullptr;
    ASSERT_EQ(AVIFileOpen(&file, path, OF_CREATE | OF_WRITE, nullptr), AVIERR_OK);
    AVISTREAMINFO info;
    info.fccType = streamtypeVIDEO;
    info.dwScale = 1;
    info.dwRate = 25;
    PAVISTREAM raw = nullptr;
    ASSERT_EQ(AVIFileCreateStream(file, &raw, &info), AVIERR_OK);
    const Bytes fmt = bitmapHeader(4, 4, 8, 0, 256) + greyPalette();
    ASSERT_EQ(AVIStreamSetFormat(raw, 0, fmt.data(), int32_t(fmt.size())), AVIERR_OK);
    for (int k = 0; k < 3; ++k) {
        const Bytes f = pattern(4, 4, 8, k);
        ASSERT_EQ(AVIStreamWrite(raw, k, 1, f.data(), int32_t(f.size()), AVIIF_KEYFRAME, nullptr, nullptr), AVIERR_OK);
    }
    // Copy the file as it is on disk now, before the handles are released.
    const QByteArray unfinished = readAll(path);
    AVIStreamRelease(raw);
    AVIFileRelease(file);
    // The copy keeps the file as it was before the releases, so the reader sees the unfinished
    // layout and not what releasing wrote.
    writeAll(dir.file("copy.avi"), unfinished);
    const std::vector<FrameRead> back = readAllFrames(dir.file("copy.avi"));
    ASSERT_EQ(back.size(), 3u);
    // The last frame's pixels are found by walking the movi list.
    EXPECT_EQ(back[2].bits, pattern(4, 4, 8, 2));
}

} // namespace
