#pragma once
// Small frame files made by the stream tests: BMP frames through CDib, TIFF files assembled by hand
// (so a test can place a camera block or choose any depth), and a stream's frame read back whole.
#include "platform/avi/AviStream.h"
#include "platform/avi/BitmapInfo.h"
#include "platform/io/BinaryFile.h"
#include "video/Dib.h"
#include "video/StreamBase.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace fixtures {

// A stream kind of the tests: 8-bit frames whose every byte is the frame index, camera-style
// information, and a flag that tells when Release freed it.
class FakeStream : public StreamBase {
public:
    static FakeStream* make(int32_t length, int width, int height, bool* freed = nullptr)
    {
        auto* s = new FakeStream(freed);
        s->Create(length, packSize(width, height));
        return s;
    }
    avi::HRESULT Info(avi::AVISTREAMINFO* info, int32_t size) override { return cameraInfo(info, size); }
    avi::HRESULT ReadFormat(int32_t position, void* format, int32_t* size) override
    {
        return putFormat(frameHeader(width(), height(), 8), nullptr, 256, format, size);
    }
    avi::HRESULT Read(int32_t start, int32_t, void* buffer, int32_t bufferSize, int32_t* bytesRead,
                      int32_t* samplesRead) override
    {
        avi::HRESULT hr = checkPosition(start);
        const int64_t bytes = dibformat::strideBytes(width(), 8) * height();
        bool fill = false;
        if (hr == avi::AVIERR_OK)
            hr = checkBuffer(bytes, buffer, bufferSize, fill);
        if (hr != avi::AVIERR_OK)
            return hr;
        if (fill && buffer)
            std::memset(buffer, start & 0xFF, size_t(bytes));
        reportRead(bytes, bytesRead, samplesRead);
        return avi::AVIERR_OK;
    }

private:
    explicit FakeStream(bool* freed) : m_freed(freed) {}
    ~FakeStream() override
    {
        if (m_freed)
            *m_freed = true;
    }
    bool* m_freed = nullptr;
};

// An 8-bit grey BMP whose pixel (x, stored row y) is value + x + 3y (mod 256).
inline void writeGreyBmp(const QString& path, int width, int height, int value)
{
    CDib dib(width, height, 8);
    dib.SetGrayColorTable(CDib::kGrayLinear);
    dib.CreateSection();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            dib.Row(y)[x] = uint8_t(value + x + 3 * y);
    BinaryFile f;
    if (!f.open(path, BinaryFile::WriteNew) || !dib.Write(f))
        throw std::runtime_error("cannot write " + path.toStdString());
}

// An 8-bit BMP whose every pixel is `index`, with a colour table of its own (entries 0x00RRGGBB,
// as many as given), as image tools write them.
inline void writeIndexedBmp(const QString& path, int width, int height, const std::vector<uint32_t>& table,
                            uint8_t index)
{
    const int64_t stride = dibformat::strideBytes(width, 8);
    const uint32_t pixelsAt = uint32_t(dibformat::kFileHeaderBytes + dibformat::kInfoHeaderBytes + 4 * table.size());
    std::vector<uint8_t> b(pixelsAt, 0);
    dibformat::putLe16(b.data(), dibformat::kBmpType);
    dibformat::putLe32(b.data() + 2, uint32_t(pixelsAt + stride * height));
    dibformat::putLe32(b.data() + 10, pixelsAt);
    BitmapInfoHeader h;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = 8;
    h.biSizeImage = uint32_t(stride * height);
    h.biClrUsed = uint32_t(table.size());
    h.store(b.data() + dibformat::kFileHeaderBytes);
    for (size_t i = 0; i < table.size(); ++i)
        dibformat::putLe32(b.data() + dibformat::kFileHeaderBytes + dibformat::kInfoHeaderBytes + 4 * i, table[i]);
    b.resize(size_t(pixelsAt + stride * height), index);
    BinaryFile f;
    if (!f.open(path, BinaryFile::WriteNew))
        throw std::runtime_error("cannot write " + path.toStdString());
    f.write(b.data(), int64_t(b.size()));
}

// Three grey colour tables that show index 3 differently: linear (3), reversed (252) and one of 16
// entries (51).
inline std::vector<std::vector<uint32_t>> distinctGreyTables()
{
    std::vector<std::vector<uint32_t>> t{std::vector<uint32_t>(256), std::vector<uint32_t>(256), std::vector<uint32_t>(16)};
    for (uint32_t i = 0; i < 256; ++i) {
        t[0][i] = i * 0x010101u;
        t[1][i] = (255 - i) * 0x010101u;
    }
    for (uint32_t i = 0; i < 16; ++i)
        t[2][i] = i * 17 * 0x010101u;
    return t;
}

// The first stored byte of a frame: what writeGreyBmp wrote as `value`.
inline int firstPixel(const std::vector<uint8_t>& frame) { return frame.empty() ? -1 : frame[0]; }

// One whole frame through the stream's Read; empty on failure.
inline std::vector<uint8_t> readFrame(avi::IAVIStream* stream, int32_t frame, avi::HRESULT* result = nullptr)
{
    int32_t bytes = 0;
    avi::HRESULT hr = stream->Read(frame, 1, nullptr, 0, &bytes, nullptr);
    std::vector<uint8_t> out;
    if (hr == avi::AVIERR_OK) {
        out.resize(size_t(bytes));
        hr = stream->Read(frame, 1, out.data(), bytes, &bytes, nullptr);
        if (hr != avi::AVIERR_OK)
            out.clear();
    }
    if (result)
        *result = hr;
    return out;
}

struct TiffSpec {
    int width = 0;
    int height = 0;
    int bitsPerSample = 8;
    int samples = 1;
    int photometric = 1;  // 0 min-is-white, 1 min-is-black, 2 RGB, 3 palette
    QByteArray pixels;    // rows top-down, unpadded, as the file stores them
    std::vector<uint16_t> colormap;  // red, green, blue runs of 2^bits entries (palette only)
    QByteArray cameraBlock;          // 1,024 bytes placed behind the marker 00 00 17 85
    bool tiled = false;              // one 16 x 16 tile instead of a strip
};

inline TiffSpec tiffSpec(int width, int height, int bits, int samples, int photometric, const QByteArray& pixels)
{
    TiffSpec s;
    s.width = width;
    s.height = height;
    s.bitsPerSample = bits;
    s.samples = samples;
    s.photometric = photometric;
    s.pixels = pixels;
    return s;
}

// A little-endian baseline TIFF with one image in one strip (or tile).
inline QByteArray makeTiff(const TiffSpec& s)
{
    struct Entry {
        uint16_t tag, type;
        uint32_t count, value;
    };
    const bool palette = !s.colormap.empty();
    const int entryCount = (s.tiled ? 11 : 9) + (palette ? 1 : 0);
    const uint32_t ifdEnd = 8 + 2 + 12 * entryCount + 4;
    QByteArray out(int(ifdEnd), '\0');
    auto append16 = [&](uint16_t v) { out.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = char(v >> (8 * i));
    };
    auto put16 = [&](int at, uint16_t v) {
        out[at] = char(v & 0xFF);
        out[at + 1] = char(v >> 8);
    };

    uint32_t bitsValue = uint32_t(s.bitsPerSample);
    if (s.samples > 2) {
        bitsValue = uint32_t(out.size());
        for (int i = 0; i < s.samples; ++i)
            append16(uint16_t(s.bitsPerSample));
    }
    if (!s.cameraBlock.isEmpty()) {
        const int marker = 200;  // 128 + 18 words
        if (out.size() > marker)
            throw std::logic_error("camera block does not fit");
        out.resize(marker, '\0');
        out.append(QByteArray::fromHex("00001785")).append(s.cameraBlock);
    }
    uint32_t colormapAt = 0;
    if (palette) {
        colormapAt = uint32_t(out.size());
        for (uint16_t v : s.colormap)
            append16(v);
    }
    const uint32_t pixelsAt = uint32_t(out.size());
    out.append(s.pixels);

    std::vector<Entry> entries = {
        {256, 4, 1, uint32_t(s.width)},
        {257, 4, 1, uint32_t(s.height)},
        {258, 3, uint32_t(s.samples), bitsValue},
        {259, 3, 1, 1},
        {262, 3, 1, uint32_t(s.photometric)},
    };
    if (s.tiled) {
        entries.push_back({277, 3, 1, uint32_t(s.samples)});
        entries.push_back({284, 3, 1, 1});
        entries.push_back({322, 4, 1, 16});
        entries.push_back({323, 4, 1, 16});
        entries.push_back({324, 4, 1, pixelsAt});
        entries.push_back({325, 4, 1, uint32_t(s.pixels.size())});
    } else {
        entries.push_back({273, 4, 1, pixelsAt});
        entries.push_back({277, 3, 1, uint32_t(s.samples)});
        entries.push_back({278, 4, 1, uint32_t(s.height)});
        entries.push_back({279, 4, 1, uint32_t(s.pixels.size())});
    }
    if (palette)
        entries.push_back({320, 3, uint32_t(s.colormap.size()), colormapAt});
    if (int(entries.size()) != entryCount)
        throw std::logic_error("entry count");

    out[0] = 'I';
    out[1] = 'I';
    put16(2, 42);
    put32(4, 8);
    put16(8, uint16_t(entries.size()));
    int at = 10;
    for (const Entry& e : entries) {
        put16(at, e.tag);
        put16(at + 2, e.type);
        put32(at + 4, e.count);
        if (e.type == 3 && e.count == 1)
            put16(at + 8, uint16_t(e.value));
        else
            put32(at + 8, e.value);
        at += 12;
    }
    put32(at, 0);
    return out;
}

} // namespace fixtures
