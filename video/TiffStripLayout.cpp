#include "video/TiffStripLayout.h"

#include "platform/avi/BitmapInfo.h"

#include <algorithm>
#include <tiff.h>
#include <cstring>

namespace tiffstrips {

namespace {

constexpr uint16_t kShort = TIFF_SHORT;
constexpr uint16_t kLong = TIFF_LONG;
constexpr int64_t kHeaderBytes = 8;
constexpr int64_t kEntryBytes = 12;
// libtiff refuses directories of more entries; so do we, before reading them.
constexpr int64_t kMaxEntries = 4096;

struct Order {
    bool big = false;
    uint16_t u16(const uint8_t* p) const { return big ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[0] | p[1] << 8); }
    uint32_t u32(const uint8_t* p) const
    {
        return big ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                   : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
};

// One directory entry as stored; the value field is kept as bytes, since the directory's own bytes
// do not outlive the next read.
struct Entry {
    bool present = false;
    uint16_t type = 0;
    uint32_t count = 0;
    uint8_t field[4] = {};
};

// A single SHORT (or, where `longToo`, LONG) value.
bool scalar(const Order& o, const Entry& e, bool longToo, uint32_t& value)
{
    if (!e.present || e.count != 1)
        return false;
    if (e.type == kShort)
        value = o.u16(e.field);
    else if (e.type == kLong && longToo)
        value = o.u32(e.field);
    else
        return false;
    return true;
}

// An absent SHORT tag must be at its default, a present one must hold `wanted`.
bool shortIs(const Order& o, const Entry& e, uint32_t wanted)
{
    uint32_t v = 0;
    return !e.present || (scalar(o, e, false, v) && v == wanted);
}

// `count` SHORT or LONG values, inline when they fit in the entry.
bool array(Source& source, int64_t fileBytes, const Order& o, const Entry& e, int64_t count,
           std::vector<uint64_t>& out)
{
    if (!e.present || int64_t(e.count) != count || (e.type != kShort && e.type != kLong))
        return false;
    const int64_t size = e.type == kShort ? 2 : 4;
    const int64_t bytes = count * size;  // count is at most the image's rows
    const uint8_t* p = e.field;
    if (bytes > 4) {
        const int64_t at = o.u32(e.field);
        if (at < kHeaderBytes || bytes > fileBytes - at || !(p = source.bytesAt(at, bytes)))
            return false;
    }
    out.resize(size_t(count));
    for (int64_t i = 0; i < count; ++i)
        out[size_t(i)] = size == 2 ? o.u16(p + 2 * i) : o.u32(p + 4 * i);
    return true;
}

constexpr uint16_t kTags[] = {TIFFTAG_IMAGEWIDTH,    TIFFTAG_IMAGELENGTH,  TIFFTAG_BITSPERSAMPLE,   TIFFTAG_COMPRESSION,
                              TIFFTAG_PHOTOMETRIC,   TIFFTAG_FILLORDER,    TIFFTAG_STRIPOFFSETS,    TIFFTAG_SAMPLESPERPIXEL,
                              TIFFTAG_ROWSPERSTRIP,  TIFFTAG_STRIPBYTECOUNTS, TIFFTAG_PLANARCONFIG, TIFFTAG_COLORMAP,
                              TIFFTAG_TILEWIDTH,     TIFFTAG_TILELENGTH,   TIFFTAG_TILEOFFSETS,     TIFFTAG_TILEBYTECOUNTS,
                              TIFFTAG_EXTRASAMPLES,  TIFFTAG_SAMPLEFORMAT};
constexpr int kTagCount = int(sizeof kTags / sizeof kTags[0]);

int indexOf(uint16_t tag)
{
    const auto* it = std::find(kTags, kTags + kTagCount, tag);
    return it == kTags + kTagCount ? -1 : int(it - kTags);
}

} // namespace

bool read(Source& source, Layout& layout)
{
    const int64_t fileBytes = source.size();
    if (fileBytes < kHeaderBytes)
        return false;
    const uint8_t* head = source.bytesAt(0, kHeaderBytes);
    if (!head)
        return false;
    Order o;
    if (head[0] == 'M' && head[1] == 'M')
        o.big = true;
    else if (head[0] != 'I' || head[1] != 'I')
        return false;
    if (o.u16(head + 2) != 42)  // BigTIFF (43) and anything else go to libtiff
        return false;
    const int64_t ifd = o.u32(head + 4);
    if (ifd < kHeaderBytes || ifd > fileBytes - 2)
        return false;
    const uint8_t* countBytes = source.bytesAt(ifd, 2);
    if (!countBytes)
        return false;
    const int64_t entries = o.u16(countBytes);
    const int64_t ifdBytes = 2 + entries * kEntryBytes + 4;
    if (entries == 0 || entries > kMaxEntries || ifdBytes > fileBytes - ifd)
        return false;
    const uint8_t* dir = source.bytesAt(ifd, ifdBytes);
    if (!dir || o.u32(dir + ifdBytes - 4) != 0)  // one image only
        return false;

    Entry found[kTagCount];
    int previous = -1;
    for (int64_t i = 0; i < entries; ++i) {
        const uint8_t* e = dir + 2 + i * kEntryBytes;
        const uint16_t tag = o.u16(e);
        if (int(tag) <= previous)  // out of order or repeated: libtiff's to sort out
            return false;
        previous = tag;
        const int at = indexOf(tag);
        if (at < 0)
            continue;  // libtiff skips what it does not need for the pixels; so do we
        Entry& entry = found[at];
        entry.present = true;
        entry.type = o.u16(e + 2);
        entry.count = o.u32(e + 4);
        std::memcpy(entry.field, e + 8, 4);
    }
    const auto entry = [&](uint16_t tag) -> const Entry& { return found[indexOf(tag)]; };

    for (uint16_t refused : {TIFFTAG_COLORMAP, TIFFTAG_TILEWIDTH, TIFFTAG_TILELENGTH, TIFFTAG_TILEOFFSETS,
                             TIFFTAG_TILEBYTECOUNTS, TIFFTAG_EXTRASAMPLES})
        if (entry(refused).present)
            return false;
    uint32_t width = 0, height = 0, bits = 0, photometric = 0;
    if (!scalar(o, entry(TIFFTAG_IMAGEWIDTH), true, width) || !scalar(o, entry(TIFFTAG_IMAGELENGTH), true, height)
        || !scalar(o, entry(TIFFTAG_BITSPERSAMPLE), false, bits) || bits != 8 || !scalar(o, entry(TIFFTAG_PHOTOMETRIC), false, photometric)
        || photometric > 1 || !shortIs(o, entry(TIFFTAG_COMPRESSION), 1) || !shortIs(o, entry(TIFFTAG_SAMPLESPERPIXEL), 1)
        || !shortIs(o, entry(TIFFTAG_FILLORDER), 1) || !shortIs(o, entry(TIFFTAG_PLANARCONFIG), 1) || !shortIs(o, entry(TIFFTAG_SAMPLEFORMAT), 1))
        return false;
    if (width == 0 || height == 0 || width > uint32_t(INT32_MAX) || height > uint32_t(INT32_MAX)
        || dibformat::strideBytes(width, 8) > dibformat::kMaxImageBytes / int64_t(height))
        return false;
    uint32_t rowsPerStrip = height;
    if (entry(TIFFTAG_ROWSPERSTRIP).present && (!scalar(o, entry(TIFFTAG_ROWSPERSTRIP), true, rowsPerStrip) || rowsPerStrip == 0))
        return false;
    // libtiff counts strips in 32 bits: where height + rows per strip - 1 passes 2^32 - 1 it finds
    // no strips and refuses the file, all but the "one strip" value 2^32 - 1. So do we.
    if (rowsPerStrip != UINT32_MAX && uint64_t(height) + rowsPerStrip - 1 >= UINT32_MAX)
        return false;
    const int64_t stripRows = std::min<int64_t>(rowsPerStrip, height);
    const int64_t strips = (int64_t(height) + stripRows - 1) / stripRows;
    // Each strip holds at least a row, so a file holds no more strips than bytes.
    if (strips > fileBytes || !array(source, fileBytes, o, entry(TIFFTAG_STRIPOFFSETS), strips, layout.offsets)
        || !array(source, fileBytes, o, entry(TIFFTAG_STRIPBYTECOUNTS), strips, layout.byteCounts))
        return false;
    for (int64_t s = 0; s < strips; ++s) {
        const int64_t need = std::min(stripRows, int64_t(height) - s * stripRows) * int64_t(width);
        const uint64_t offset = layout.offsets[size_t(s)];
        const uint64_t bytes = layout.byteCounts[size_t(s)];
        if (offset < uint64_t(kHeaderBytes) || bytes < uint64_t(need) || bytes > uint64_t(fileBytes)
            || offset > uint64_t(fileBytes) - bytes)
            return false;
    }
    layout.width = int32_t(width);
    layout.height = int32_t(height);
    layout.photometric = uint16_t(photometric);
    layout.stripRows = stripRows;
    return true;
}

} // namespace tiffstrips
