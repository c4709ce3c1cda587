#pragma once
// The value of one pixel of a frame bitmap, for the reticle read-out: the displayed colour
// components and how many channels the pixel has. Rows are bottom-up unless the height is negative;
// a point outside the bitmap, or whose bytes the buffer does not hold, reads as all zero.
#include "platform/avi/BitmapInfo.h"

#include <QRgb>
#include <cstddef>
#include <cstdint>

struct PixelValue {
    // 8-bit through a table, 16, 24 and 32 bits: blue, green, red. 8-bit without a table: value 2
    // is the index.
    uint8_t value[3] = {0, 0, 0};
    uint8_t channels = 0;  // 1 or 3; 0 for a point outside the bitmap

    bool operator==(const PixelValue& o) const
    {
        return value[0] == o.value[0] && value[1] == o.value[1] && value[2] == o.value[2] &&
               channels == o.channels;
    }
};

namespace pixelvalues {

// Header, colour table (tableCount entries, may be null) and pixel bits given separately.
PixelValue ReadPixel(const BitmapInfoHeader& header, const QRgb* table, int tableCount, const uint8_t* bits,
                     size_t bitsSize, int x, int y, bool useTable);

// A packed bitmap: header, colour table and bits in one block.
PixelValue ReadPackedPixel(const uint8_t* packed, size_t size, int x, int y, bool useTable);

} // namespace pixelvalues
