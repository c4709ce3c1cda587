// Kept out of the tracking module, which never reads a bitmap: only the tests make images from one.
#include "analysis/imaging/IplImage.h"

#include "video/Dib.h"

#include <algorithm>
#include <vector>

namespace {

// Luminance of one colour, the weights the library used for its grey conversion.
uint8_t luma(int r, int g, int b) { return uint8_t((299 * r + 587 * g + 114 * b + 500) / 1000); }

// Grey of picture row y (top-down) of the bitmap into out (width bytes).
void greyRow(const CDib& dib, int y, uint8_t* out, const uint8_t* tableGrey)
{
    // Picture rows are read bottom-up from the bitmap: with a height of 480, picture row 0 is
    // stored row 479.
    const uint8_t* row = dib.Row(dib.Height() - 1 - y);
    const int w = dib.Width();
    switch (dib.BitCount()) {
    case 8:
        // An 8-bit pixel is a palette index, turned into grey through the table ConvertFromDIB
        // built.
        for (int x = 0; x < w; ++x)
            out[x] = tableGrey[row[x]];
        break;
    case 16:
        for (int x = 0; x < w; ++x) {
            // Two bytes, low first, with 5 bits per channel at bits 10, 5 and 0; the top bit is
            // ignored. Each channel is stretched to 0..255: 31 gives 255, 16 gives 131.
            const int v = row[2 * x] | row[2 * x + 1] << 8;
            const int r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
            out[x] = luma(r * 255 / 31, g * 255 / 31, b * 255 / 31);
        }
        break;
    case 24:
        for (int x = 0; x < w; ++x)
            out[x] = luma(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        break;
    case 32:
        for (int x = 0; x < w; ++x)
            out[x] = luma(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
        break;
    default:
        // ConvertFromDIB refuses other depths before any row is read.
        std::fill_n(out, w, uint8_t(0));
    }
}

} // namespace

bool CIplImage::ConvertFromDIB(const CDib& dib, const QRect* rect)
{
    // Freed first, so every false return leaves the image empty.
    Free();
    if (dib.IsEmpty() || !dib.HasBits() || dib.Width() <= 0 || dib.Height() <= 0)
        return false;
    const int bits = dib.BitCount();
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    // The identity table treats the indexes as grey levels when an 8-bit bitmap has no colour
    // table; entries past ColorCount stay identity.
    uint8_t tableGrey[256];
    for (int i = 0; i < 256; ++i)
        tableGrey[i] = uint8_t(i);
    if (bits == 8 && dib.ColorTable())
        for (int i = 0; i < std::min(dib.ColorCount(), 256); ++i) {
            const QRgb c = dib.ColorTable()[i];
            tableGrey[i] = luma(qRed(c), qGreen(c), qBlue(c));
        }
    cv::Rect part(0, 0, dib.Width(), dib.Height());
    if (rect) {
        cv::Mat whole(dib.Height(), dib.Width(), CV_8UC1);
        // The throwaway matrix only gives ClampedRect the bitmap's size to clamp the rectangle to.
        part = ClampedRect(whole, rect->left(), rect->top(), rect->right(), rect->bottom());
        if (part.width <= 0 || part.height <= 0)
            return false;
    }
    m_mat = cv::Mat(part.height, part.width, CV_8UC1);
    // greyRow converts whole rows, so the buffer is the bitmap's full width and only part.x
    // onwards, part.width bytes, is copied.
    std::vector<uint8_t> row(size_t(dib.Width()));
    for (int y = 0; y < part.height; ++y) {
        greyRow(dib, part.y + y, row.data(), tableGrey);
        std::copy_n(row.data() + part.x, part.width, m_mat.ptr<uint8_t>(y));
    }
    return true;
}
