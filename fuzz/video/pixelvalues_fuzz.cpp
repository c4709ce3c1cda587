// Reading pixels of an arbitrary packed bitmap: the first four bytes pick the point, the rest is
// the bitmap. Every point, in or out, must read without touching bytes past the block, and a point
// outside the header's image must read as zero.
#include "video/PixelValues.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const int x = int(int16_t(dibformat::getLe16(data)));
    const int y = int(int16_t(dibformat::getLe16(data + 2)));
    // A copy of exactly the block's size, so a sanitizer sees any read past its end.
    const std::vector<uint8_t> packed(data + 4, data + size);
    for (bool useTable : {false, true}) {
        const PixelValue v = pixelvalues::ReadPackedPixel(packed.data(), packed.size(), x, y, useTable);
        if (v.channels != 0 && v.channels != 1 && v.channels != 3)
            std::abort();
        if (packed.size() >= size_t(dibformat::kInfoHeaderBytes)) {
            const BitmapInfoHeader h = BitmapInfoHeader::load(packed.data());
            const int64_t rows = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
            if ((x < 0 || y < 0 || x >= h.biWidth || y >= rows) && !(v == PixelValue()))
                std::abort();
        }
    }
    return 0;
}
