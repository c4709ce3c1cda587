#pragma once
// CDib: the program's in-memory image. A 40-byte bitmap information header, its colour table and
// the pixel rows, stored bottom-up (row 0 is the bottom row of the picture) with every row padded
// to a multiple of 4 bytes. Frames from video streams, BMP files, the magnifier's image and the
// tracker's source images all pass through it.
//
// The object always owns its memory: attaching a packed bitmap or setting pixels copies them, so no
// caller block can be freed or turned over behind its back. What used to be a GDI palette is a
// table of opaque colours (Palette()); what used to be a DIB section is pixel memory made for the
// header (CreateSection()). Drawing goes through QPainter with nearest-neighbour scaling.
//
// Colour-table entries are QRgb values laid out as the file stores them: the little-endian 32-bit
// word of blue, green, red, reserved, so qRed/qGreen/qBlue work and the reserved byte sits in the
// alpha position and survives a read/write round trip. Drawing ignores it.
#include "platform/avi/BitmapInfo.h"

#include <QImage>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QVector>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace avi {
class IAVIStream;
}

class BinaryFile;
class QPainter;

class CDib {
public:
    // Flags of CopyRectToBuffer / CopyRectToBufferRaw. The channel flags pick one component; which
    // one depends on the depth (24-bit: 2 blue, 4 green, 8 red; 16-bit: 2 red, 4 green, 8 blue).
    enum CopyFlag {
        kCopyChannel2 = 2,
        kCopyChannel4 = 4,
        kCopyChannel8 = 8,
        kCopyTopDown = 16,     // first buffer row is the top row of the rectangle
        kCopyThroughTable = 32 // go through the colour table (grey for 8-bit, red otherwise)
    };
    enum GrayCurve { kGrayLinear = 0, kGrayReversed = 1, kGrayLog = 2, kGrayExp = 3 };

    CDib() = default;
    // A header for the geometry with a zeroed colour table and no pixels; empty when the geometry
    // is not usable (width or height not positive, unknown bit count, too large).
    CDib(int width, int height, int bitCount);
    ~CDib() { Empty(); }
    CDib(const CDib&) = delete;
    CDib& operator=(const CDib&) = delete;

    bool Create(int width, int height, int bitCount);
    void Empty();
    bool IsEmpty() const { return !m_hasHeader; }
    QSize GetSize() const;

    // Header fields. Height is always positive: top-down input is turned over on the way in.
    const BitmapInfoHeader& Header() const { return m_header; }
    int Width() const { return m_header.biWidth; }
    int Height() const { return m_header.biHeight; }
    int BitCount() const { return m_header.biBitCount; }
    int BytesPerRow() const;
    int ColorCount() const { return int(m_colorTable.size()); }
    // Bytes of pixel data as read, written and reported; at least BytesPerRow() x Height() is
    // always allocated, even when a header claims less.
    uint32_t ImageSize() const { return m_imageSize; }

    QRgb* ColorTable() { return m_colorTable.isEmpty() ? nullptr : m_colorTable.data(); }
    const QRgb* ColorTable() const { return m_colorTable.isEmpty() ? nullptr : m_colorTable.data(); }

    bool HasBits() const { return !m_pixels.empty(); }
    uint8_t* Bits() { return m_pixels.empty() ? nullptr : m_pixels.data(); }
    const uint8_t* Bits() const { return m_pixels.empty() ? nullptr : m_pixels.data(); }
    // Stored row y (0 = bottom row of the picture); null without pixels or out of range.
    uint8_t* Row(int y);
    const uint8_t* Row(int y) const;

    // Zeroed pixel memory for the header, once; false without a header or when already made.
    bool CreateSection();
    bool HasSection() const { return m_section; }
    // Opaque colours of the colour table; none for an image without a table.
    bool MakePalette();
    const QVector<QRgb>& Palette() const { return m_palette; }

    // Takes a copy of a packed bitmap: header, colour table and pixels in one block of `bytes`.
    // Top-down rows (negative height) are turned over. False, and empty, for an unusable block.
    bool AttachPackedDIB(const void* packed, size_t bytes);
    // The same for a decoder's frame, whose size its header gives.
    bool AttachPackedFrame(const void* packed);
    // Frame `frame` of a video stream (clamped to the stream's frames) as a packed bitmap in its
    // natural format. False, and empty, when the stream gives none.
    bool ReadAviFrame(avi::IAVIStream* stream, int frame);

    // Stretches the source rectangle onto dest with nearest-neighbour sampling. src is in picture
    // coordinates with y = 0 at the top as displayed; an empty src means the whole picture. False
    // when there is nothing to draw.
    bool Draw(QPainter& painter, const QRect& dest, const QRect& src = QRect()) const;
    // A top-down copy for drawing: Indexed8 for 1/4/8 bits (table padded to 256 opaque entries),
    // RGB555 for 16, BGR888 for 24, RGB32 for 32 bits. Null image when empty.
    QImage toQImage() const;

    // Fills every colour-table entry with a grey curve (GrayCurve); `growth` shapes log and exp.
    void SetGrayColorTable(int mode, double growth = 100.0);
    // The grey level each level 0..255 shows as under that curve; an unknown mode leaves levels
    // unchanged.
    static void GrayCurveLevels(int mode, double growth, uint8_t levels[256]);

    // BMP file at the file's current position. Read answers false and leaves the object empty for
    // anything malformed or truncated; Write answers false on an I/O error or without pixels.
    bool Read(BinaryFile& file);
    bool Write(BinaryFile& file) const;
    // The BMP file of a packed bitmap: the bytes AttachPackedDIB and Write give, written straight
    // from the block (no copy of the pixels unless the rows must be turned over). False for an
    // unusable block or an I/O error.
    static bool WritePackedDIB(BinaryFile& file, const void* packed, size_t bytes);
    // The object in an archive: its BMP image written (storing) or read at the archive's
    // position, after what the archive buffered went to the file. Answers as Write and Read.
    bool Serialize(BinaryFile& archive, bool storing);

    // An 8-bit linear-grey image; `width` bytes per source row are copied (zeros without pixels).
    bool CreateGray8FromBuffer(const uint8_t* pixels, int width, int height);
    // Deep copy of header, colour table and pixels; the rows turned over when `flip` is set.
    bool CopyFrom(const CDib& other, bool flip = false);

    // Rectangle copies. x0..x1 and y0..y1 are inclusive, y counting stored rows (0 = bottom row);
    // x1 or y1 of 0 means the last column or row. Without kCopyTopDown the buffer rows follow the
    // stored order starting at y0. False for a rectangle outside the image, an unsupported depth or
    // a buffer smaller than the rectangle needs.
    bool CopyRectToBufferRaw(uint8_t* buffer, size_t bufferBytes, int flags, int x0, int x1, int y0,
                             int y1) const;
    bool CopyRectToBuffer(uint8_t* buffer, size_t bufferBytes, int flags, int x0, int x1, int y0,
                          int y1) const;

    // The image as blue-green-red pixels in stored row order, rows padded to 4 bytes when asked.
    size_t Rgb24Bytes(bool padRows) const;
    bool ConvertToRgb24(uint8_t* dest, size_t destBytes, bool padRows) const;

private:
    // Checks a header from outside; on success gives the colour count and the row-data size.
    static bool checkHeader(const BitmapInfoHeader& h, int& colours, int64_t& rowData);
    void adoptHeader(const BitmapInfoHeader& h, int colours);
    int64_t rowDataBytes() const;  // BytesPerRow() x Height()
    void flipRows();
    bool resolveRect(int& x0, int& x1, int& y0, int& y1) const;
    QImage makeImage(const QRect& src) const;

    BitmapInfoHeader m_header;
    bool m_hasHeader = false;
    QVector<QRgb> m_colorTable;
    QVector<QRgb> m_palette;
    std::vector<uint8_t> m_pixels;
    uint32_t m_imageSize = 0;
    bool m_section = false;
};
