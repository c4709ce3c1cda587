#pragma once
// Shared by the AVI tests: a hand-made RIFF builder for reader fixtures, synthetic frames, writing
// through the library calls, and reading frames back through a frame getter.
#include "platform/avi/AviFile.h"
#include "platform/avi/BitmapInfo.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace avitest {

using Bytes = std::vector<uint8_t>;

inline void put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
inline void put16(Bytes& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void putId(Bytes& b, const char* id) { b.insert(b.end(), id, id + 4); }
inline uint32_t get32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}

inline Bytes chunk(const char* id, const Bytes& data)
{
    Bytes b;
    putId(b, id);
    put32(b, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() & 1)
        b.push_back(0);
    return b;
}
inline Bytes list(const char* kind, const char* type, const Bytes& body)
{
    Bytes data;
    putId(data, type);
    data.insert(data.end(), body.begin(), body.end());
    return chunk(kind, data);
}
inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline int64_t stride(int w, int bits) { return dibformat::strideBytes(w, bits); }

// Frame k of a w x h picture at bits per pixel, as stored rows: a pattern unique per frame.
inline Bytes pattern(int w, int h, int bits, int k)
{
    Bytes b(size_t(stride(w, bits) * h));
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = uint8_t((i * 7 + size_t(k) * 31 + (i / 13)) & 0xFF);
    return b;
}

inline Bytes bitmapHeader(int w, int h, int bits, uint32_t compression = 0, int paletteEntries = 0)
{
    BitmapInfoHeader hd;
    hd.biWidth = w;
    hd.biHeight = h;
    hd.biBitCount = uint16_t(bits);
    hd.biCompression = compression;
    hd.biSizeImage = uint32_t(stride(w, bits) * (h < 0 ? -h : h));
    hd.biClrUsed = uint32_t(paletteEntries);
    Bytes b(40);
    hd.store(b.data());
    return b;
}

inline Bytes greyPalette(int entries = 256)
{
    Bytes b;
    for (int i = 0; i < entries; ++i) {
        const uint8_t v = uint8_t(entries == 256 ? i : i * 255 / (entries - 1));
        b.insert(b.end(), {v, v, v, 0});
    }
    return b;
}

// A hand-made AVI of one video stream, for reader tests.
struct FixtureSpec {
    int width = 6, height = 4, bits = 8;
    uint32_t compression = 0;  // a FOURCC for frames stored otherwise than as bitmap rows
    bool topDown = false;
    Bytes palette;  // after the header (8-bit)
    std::vector<Bytes> frames;  // an empty entry is a dropped frame
    enum class Index { Relative, Absolute, None } index = Index::Relative;
    bool recLists = false;  // frames wrapped in LIST 'rec '
    uint32_t rate = 30, scale = 1;
};

inline Bytes buildFixture(const FixtureSpec& s)
{
    Bytes avih;
    put32(avih, 1000000 * s.scale / s.rate);
    for (int i = 0; i < 3; ++i)
        put32(avih, 0);
    put32(avih, uint32_t(s.frames.size()));
    put32(avih, 0);
    put32(avih, 1);
    put32(avih, 0);
    put32(avih, uint32_t(s.width));
    put32(avih, uint32_t(s.height));
    for (int i = 0; i < 4; ++i)
        put32(avih, 0);
    Bytes strh;
    putId(strh, "vids");
    put32(strh, 0);
    put32(strh, 0);
    put32(strh, 0);
    put32(strh, 0);
    put32(strh, s.scale);
    put32(strh, s.rate);
    put32(strh, 0);
    put32(strh, uint32_t(s.frames.size()));
    for (int i = 0; i < 3; ++i)
        put32(strh, 0);
    for (int i = 0; i < 4; ++i)
        put16(strh, 0);
    const Bytes strf = bitmapHeader(s.width, s.topDown ? -s.height : s.height, s.bits, s.compression,
                                    int(s.palette.size() / 4)) + s.palette;
    const Bytes hdrl = list("LIST", "hdrl", chunk("avih", avih) + list("LIST", "strl", chunk("strh", strh) + chunk("strf", strf)));

    Bytes movi;
    std::vector<size_t> chunkAt;  // relative to the movi list's data, before the 'movi' tag
    for (const Bytes& f : s.frames) {
        const Bytes c = chunk("00db", f);
        if (s.recLists) {
            chunkAt.push_back(4 + movi.size() + 12);
            movi = movi + list("LIST", "rec ", c);
        } else {
            chunkAt.push_back(4 + movi.size());
            movi = movi + c;
        }
    }
    const Bytes head = Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '} + hdrl;
    const size_t moviTag = head.size() + 8;
    Bytes body = hdrl + list("LIST", "movi", movi);
    if (s.index != FixtureSpec::Index::None) {
        Bytes idx;
        for (size_t i = 0; i < s.frames.size(); ++i) {
            putId(idx, "00db");
            put32(idx, 0x10);
            put32(idx, uint32_t(chunkAt[i] + (s.index == FixtureSpec::Index::Absolute ? moviTag : 0)));
            put32(idx, uint32_t(s.frames[i].size()));
        }
        body = body + chunk("idx1", idx);
    }
    Bytes out{'R', 'I', 'F', 'F'};
    put32(out, uint32_t(body.size() + 4));
    putId(out, "AVI ");
    return out + body;
}

// Writes frames through the library calls, as the camera library does.
inline avi::HRESULT writeAvi(const QString& path, int w, int h, int bits, const std::vector<Bytes>& frames,
                             uint32_t rate = 30, const Bytes& palette = {}, const avi::AVICOMPRESSOPTIONS* opts = nullptr)
{
    using namespace avi;
    PAVIFILE file = nullptr;
    HRESULT hr = AVIFileOpen(&file, path, OF_CREATE | OF_WRITE, nullptr);
    if (hr != AVIERR_OK)
        return hr;
    AVISTREAMINFO info;
    info.fccType = streamtypeVIDEO;
    info.dwScale = 1;
    info.dwRate = rate;
    info.rcFrame = {0, 0, w, h};
    PAVISTREAM raw = nullptr, compressed = nullptr;
    hr = AVIFileCreateStream(file, &raw, &info);
    AVICOMPRESSOPTIONS none;
    if (hr == AVIERR_OK)
        hr = AVIMakeCompressedStream(&compressed, raw, opts ? opts : &none, nullptr);
    const Bytes format = bitmapHeader(w, h, bits, 0, int(palette.size() / 4)) + palette;
    if (hr == AVIERR_OK)
        hr = AVIStreamSetFormat(compressed, 0, format.data(), int32_t(format.size()));
    for (size_t i = 0; hr == AVIERR_OK && i < frames.size(); ++i)
        hr = AVIStreamWrite(compressed, int32_t(i), 1, frames[i].data(), int32_t(frames[i].size()), AVIIF_KEYFRAME,
                            nullptr, nullptr);
    AVIStreamRelease(compressed);
    AVIStreamRelease(raw);
    AVIFileRelease(file);
    return hr;
}

struct FrameRead {
    BitmapInfoHeader header;  // height made positive
    Bytes palette;
    Bytes bits;            // bottom-up, whatever order the getter handed out
    bool topDown = false;  // the getter handed the rows out top-down
};

// Every frame of the file's first video stream through a frame getter.
inline std::vector<FrameRead> readAllFrames(const QString& path, const BitmapInfoHeader* wanted = nullptr,
                                            avi::HRESULT* error = nullptr)
{
    using namespace avi;
    std::vector<FrameRead> out;
    PAVISTREAM s = nullptr;
    const HRESULT hr = AVIStreamOpenFromFile(&s, path, streamtypeVIDEO, 0, OF_READ, nullptr);
    if (error)
        *error = hr;
    if (hr != AVIERR_OK)
        return out;
    PGETFRAME g = AVIStreamGetFrameOpen(s, wanted);
    const int32_t n = AVIStreamLength(s);
    for (int32_t i = 0; g && i < n; ++i) {
        const auto* p = static_cast<const uint8_t*>(AVIStreamGetFrame(g, i));
        if (!p)
            break;
        FrameRead f;
        f.header = BitmapInfoHeader::load(p);
        const size_t pal = size_t(f.header.biClrUsed) * 4;
        f.palette.assign(p + 40, p + 40 + pal);
        f.topDown = f.header.biHeight < 0;
        f.header.biHeight = std::abs(f.header.biHeight);
        const int64_t st = stride(f.header.biWidth, f.header.biBitCount);
        const uint8_t* bits = p + 40 + pal;
        f.bits.resize(size_t(st * f.header.biHeight));
        for (int32_t y = 0; y < f.header.biHeight; ++y)
            std::memcpy(f.bits.data() + st * y, bits + st * (f.topDown ? f.header.biHeight - 1 - y : y), size_t(st));
        out.push_back(std::move(f));
    }
    AVIStreamGetFrameClose(g);
    AVIStreamRelease(s);
    return out;
}

// Rows of a bottom-up packed picture, top row first and without padding (ffmpeg's raw layout).
inline QByteArray topDownRows(const Bytes& bits, int w, int h, int bytesPerPixel)
{
    QByteArray out;
    const int64_t st = stride(w, bytesPerPixel * 8);
    for (int y = h - 1; y >= 0; --y)
        out.append(reinterpret_cast<const char*>(bits.data() + st * y), w * bytesPerPixel);
    return out;
}

inline QString tool(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

// Runs a tool; its standard output, or a null array when it failed.
inline QByteArray run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QByteArray();
    QByteArray out = p.readAllStandardOutput();
    if (out.isNull())
        out = QByteArray("");
    return out;
}

// An AVI's chunks as its idx1 index finds them (as the ffmpeg program writes them), to empty one
// as a dropped frame is written (size 0, no key flag; the freed bytes become a JUNK chunk so
// nothing else moves) or to overwrite its bytes with garbage that holds no start code.
class ChunkEditor {
public:
    explicit ChunkEditor(QByteArray file) : bytes(std::move(file))
    {
        for (qsizetype at = 12; at + 12 <= bytes.size(); at += 8 + ((le32(at + 4) + 1) & ~1u)) {
            if (bytes.mid(at, 4) == "LIST" && bytes.mid(at + 8, 4) == "movi")
                m_movi = at + 8;
            else if (bytes.mid(at, 4) == "idx1")
                m_idx1 = at + 8, m_count = int(le32(at + 4) / 16);
        }
        // Offsets from the 'movi' tag, or from the file's start.
        if (m_count > 0 && m_movi >= 0 && bytes.mid(m_movi + le32(m_idx1 + 8), 4) != bytes.mid(m_idx1, 4))
            m_base = 0;
    }
    bool ok() const { return m_movi >= 0 && m_count > 0; }
    int count() const { return m_count; }
    uint32_t size(int k) const { return le32(m_idx1 + 16 * k + 12); }
    bool key(int k) const { return le32(m_idx1 + 16 * k + 4) & 0x10; }
    // The first chunk from k on of at least 8 bytes, not a key frame where the file has others.
    int pick(int k) const
    {
        bool anyDelta = false;
        for (int i = 0; i < m_count; ++i)
            anyDelta = anyDelta || !key(i);
        while (k < m_count && (size(k) < 8 || (anyDelta && key(k))))
            ++k;
        return k;
    }
    void empty(int k)
    {
        const qsizetype at = chunkAt(k);
        const uint32_t padded = (size(k) + 1) & ~1u;
        put32(at + 4, 0);
        bytes.replace(at + 8, 4, "JUNK");
        put32(at + 12, padded - 8);
        put32(m_idx1 + 16 * k + 4, 0);
        put32(m_idx1 + 16 * k + 12, 0);
    }
    void damage(int k)
    {
        const qsizetype at = chunkAt(k) + 8;
        for (uint32_t i = 0; i < size(k); ++i)
            bytes[at + i] = char((i * 73 + 41) & 0xFF);  // never two zero bytes running
    }

    QByteArray bytes;

private:
    uint32_t le32(qsizetype at) const
    {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | uint8_t(bytes[at + i]);
        return v;
    }
    void put32(qsizetype at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char(v >> (8 * i));
    }
    qsizetype chunkAt(int k) const { return (m_base < 0 ? m_movi : m_base) + le32(m_idx1 + 16 * k + 8); }

    qsizetype m_movi = -1, m_idx1 = -1, m_base = -1;
    int m_count = 0;
};

// ffmpeg's decoding of a file's first frames as a player shows them, in pixFmt: each picture is
// the frame of the packet that brought it out of the decoder (the one after the packet before,
// for what the end drains out: ffmpeg's timestamp of the picture), less the stream's reorder depth
// as ffprobe finds it in headersFrom's stream (path's own by default: a damaged file's probe may
// find nothing); a frame without a picture of its own shows the one before, black before the
// first. decoder: ffmpeg's options naming another decoder than its own. Null when ffmpeg fails;
// *pictures: how many pictures it decoded.
inline QByteArray ffmpegFrames(const QString& path, int frames, qsizetype frameBytes, const char* pixFmt,
                               int* pictures = nullptr, const QString& headersFrom = QString(),
                               const QStringList& decoder = {})
{
    // The pictures and their timestamps from one decoding.
    const QString stamps = path + ".framemd5";
    const QByteArray raw = run(tool("ffmpeg"), (QStringList{"-v", "error", "-threads", "1"} + decoder + QStringList{"-i", path, "-map", "0:v:0", "-vsync",
                                                "passthrough", "-f", "rawvideo", "-pix_fmt", pixFmt, "-", "-map", "0:v:0",
                                                "-vsync", "passthrough", "-f", "framemd5", "-y", stamps}));
    QFile stampFile(stamps);
    const QByteArray listed = stampFile.open(QIODevice::ReadOnly) ? stampFile.readAll() : QByteArray();
    stampFile.close();
    stampFile.remove();
    const QByteArray headers = run(tool("ffprobe"), {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                     "stream=has_b_frames", "-of", "default=nw=1",
                                                     headersFrom.isEmpty() ? path : headersFrom});
    const int64_t delay = headers.trimmed().startsWith("has_b_frames=") ? headers.trimmed().mid(13).toLongLong() : 0;
    std::vector<int64_t> frameOf;
    for (const QByteArray& line : listed.split('\n'))
        if (!line.startsWith('#') && line.count(',') >= 5)
            frameOf.push_back(line.split(',')[1].trimmed().toLongLong());
    if (pictures)
        *pictures = int(frameOf.size());
    if (frameOf.empty() || raw.size() != frameBytes * qsizetype(frameOf.size()))
        return QByteArray();
    QByteArray out;
    size_t k = 0;
    for (int n = 0; n < frames; ++n) {
        while (k < frameOf.size() && frameOf[k] - delay <= n)
            ++k;
        out += k == 0 ? QByteArray(frameBytes, '\0') : raw.mid(qsizetype(k - 1) * frameBytes, frameBytes);
    }
    return out;
}

} // namespace avitest
