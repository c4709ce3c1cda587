/*
 * Wraps an 8-bit mosaic stream so that each frame read comes out as padded, bottom-up 24-bit
 * colour, using the coefficients held in the stream. The constructor learns from the source's
 * format how its frames are stored. Read then takes one frame through readMosaic into padded
 * bottom-up rows, rearranges it into the presented layout given by the orientation helpers,
 * converts it under the colour library's guard, and maps the colour back to the source's layout.
 * The last colour frame stays in m_colour, where whiteBalanceRegion measures, so a region balance
 * needs a successful Read first. While disabled, Read and ReadFormat go straight to the source.
 */
#include "video/ColorConvertStream.h"

#include "platform/avi/AviParser.h"
#include "platform/avi/BitmapInfo.h"
#include "video/ClrFile.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace avi;

namespace {

// A half turn is a mirror and a flip.
MosaicOrientation normalised(MosaicOrientation o)
{
    // Rotation is taken modulo four, and the mask also maps negative counts into 0..3. After this
    // step only 0, 1 and 3 reach the mapping code.
    o.rotation &= 3;
    if (o.rotation == 2) {
        o.rotation = 0;
        o.mirror = !o.mirror;
        o.flip = !o.flip;
    }
    return o;
}

// Rounds a row's byte count up to a multiple of four: 5 gives 8, and 12 stays 12.
int32_t paddedRow(int bytes) { return (bytes + 3) & ~3; }

// Upper bound on the source format block the constructor reads; any size outside the
// header-to-bound range leaves the defaults in place.
constexpr int32_t kMaxFormatBytes = 1 << 20;

}  // namespace

void PresentedSize(int w, int h, const MosaicOrientation& o, int& presentedWidth, int& presentedHeight)
{
    const bool turned = (o.rotation & 1) != 0;
    presentedWidth = turned ? h : w;
    presentedHeight = turned ? w : h;
}

// At rotation 0, presented rows count from the top while memory rows count from the bottom, hence
// h - 1 - ly unless flipped. Example with w 4, h 3, one turn and no mirror or flip: presented (0,
// 0) gives k 2 and j 0, so row 2 (the top row in memory) and x 3.
void SourceOfPresented(int lx, int ly, int w, int h, const MosaicOrientation& given, int& x, int& row)
{
    const MosaicOrientation o = normalised(given);
    if (o.rotation == 0) {
        row = o.flip ? ly : h - 1 - ly;
        x = o.mirror ? w - 1 - lx : lx;
        return;
    }
    // Source row k (taken from the bottom when mirrored) becomes a presented column; its pixels,
    // read right to left unless flipped, run down (one turn) or up (three turns) that column.
    const int k = o.rotation == 1 ? h - 1 - lx : lx;
    const int j = o.rotation == 1 ? ly : w - 1 - ly;
    row = o.mirror ? h - 1 - k : k;
    x = o.flip ? j : w - 1 - j;
}

// Undoes SourceOfPresented step by step: source x 3, row 2 from the example gives k 2 and j 0, and
// back to lx 0, ly 0.
void PresentedOfSource(int x, int row, int w, int h, const MosaicOrientation& given, int& lx, int& ly)
{
    const MosaicOrientation o = normalised(given);
    if (o.rotation == 0) {
        ly = o.flip ? row : h - 1 - row;
        lx = o.mirror ? w - 1 - x : x;
        return;
    }
    const int k = o.mirror ? h - 1 - row : row;
    const int j = o.flip ? x : w - 1 - x;
    lx = o.rotation == 1 ? h - 1 - k : k;
    ly = o.rotation == 1 ? j : w - 1 - j;
}

ColorConvertStream::ColorConvertStream(IAVIStream* source, int width, int height, const colorlib::Matrix& coefficients)
    : m_source(source), m_width(width), m_height(height), m_given(coefficients), m_working(coefficients)
{
    // Both frame sizes use four-byte-padded rows; for width 6 a colour row of 18 bytes pads to 20.
    m_monoFrameBytes = paddedRow(width) * height;
    m_colourFrameBytes = paddedRow(3 * width) * height;
    // Grey FOURCC frames are stored top-down without row padding, bitmaps with a negative height
    // top-down: their rows are put bottom-up and padded as the mosaic is read.
    m_storedStride = paddedRow(width);
    int32_t size = 0;
    std::vector<uint8_t> format;
    // The first ReadFormat with a null buffer only asks for the size. The block is read only when
    // that size holds at least an info header and stays within kMaxFormatBytes; otherwise the
    // padded bottom-up defaults stand.
    if (m_source->ReadFormat(0, nullptr, &size) == AVIERR_OK && size >= dibformat::kInfoHeaderBytes
        && size <= kMaxFormatBytes)
        format.resize(size_t(size));
    if (!format.empty() && m_source->ReadFormat(0, format.data(), &size) == AVIERR_OK) {
        const BitmapInfoHeader h = BitmapInfoHeader::load(format.data());
        const bool grey = isGreyFormat(h.biCompression);
        m_storedStride = grey ? width : paddedRow(width);
        m_storedTopDown = grey || h.biHeight < 0;
    }
}

ColorConvertStream::~ColorConvertStream() = default;

HRESULT ColorConvertStream::Info(AVISTREAMINFO* info, int32_t size)
{
    const HRESULT hr = m_source->Info(info, size);
    // The suggested buffer grows to a colour frame only while colour is on, and only if the
    // caller's structure is large enough for the field.
    if (hr == AVIERR_OK && m_enabled && info && size >= int32_t(sizeof(AVISTREAMINFO)))
        info->dwSuggestedBufferSize = uint32_t(m_colourFrameBytes);
    return hr;
}

int32_t ColorConvertStream::FindSample(int32_t position, int32_t flags) { return m_source->FindSample(position, flags); }

HRESULT ColorConvertStream::ReadData(FOURCC id, void* data, int32_t* size) { return m_source->ReadData(id, data, size); }

HRESULT ColorConvertStream::ReadFormat(int32_t position, void* format, int32_t* size)
{
    if (!m_enabled)
        return m_source->ReadFormat(position, format, size);
    if (!size)
        return AVIERR_BADPARAM;
    int32_t sourceSize = 0;
    HRESULT hr = m_source->ReadFormat(position, nullptr, &sourceSize);
    if (hr != AVIERR_OK)
        return hr;
    if (sourceSize < dibformat::kInfoHeaderBytes)
        return AVIERR_BADFORMAT;
    std::vector<uint8_t> block(static_cast<size_t>(sourceSize));
    hr = m_source->ReadFormat(position, block.data(), &sourceSize);
    if (hr != AVIERR_OK)
        return hr;
    // The source's header is the base, so fields left unset here, such as the width, keep the
    // source's values. The rest describes the padded 24-bit frame Read produces.
    BitmapInfoHeader h = BitmapInfoHeader::load(block.data());
    h.biSize = dibformat::kInfoHeaderBytes;
    h.biCompression = 0;  // plain bottom-up 24-bit rows, whatever the mosaic's own form
    h.biHeight = m_height;
    h.biBitCount = 24;
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    h.biSizeImage = uint32_t(m_colourFrameBytes);
    std::vector<uint8_t> out(dibformat::kInfoHeaderBytes);
    h.store(out.data());
    return copyFormat(out, format, size);
}

HRESULT ColorConvertStream::Read(int32_t start, int32_t samples, void* buffer, int32_t bufferSize, int32_t* bytesRead,
                                 int32_t* samplesRead)
{
    if (!m_enabled)
        return m_source->Read(start, samples, buffer, bufferSize, bytesRead, samplesRead);
    // A null buffer is a size query: it reports one colour frame and one sample and reads nothing.
    if (!buffer) {
        if (bytesRead)
            *bytesRead = m_colourFrameBytes;
        if (samplesRead)
            *samplesRead = 1;
        return AVIERR_OK;
    }
    if (bufferSize < m_colourFrameBytes)
        return AVIERR_BUFFERTOOSMALL;
    // Scratch buffers are resized on every call, and an allocation failure returns AVIERR_MEMORY
    // before anything is read. Only the frame at start is converted, whatever samples asks for.
    try {
        m_padded.resize(size_t(m_monoFrameBytes));
        m_presented.resize(size_t(m_width) * m_height);
        m_colour.resize(size_t(m_width) * m_height * 3);
    } catch (const std::bad_alloc&) {
        return AVIERR_MEMORY;
    }
    const HRESULT hr = readMosaic(start);
    if (hr != AVIERR_OK)
        return hr;

    const int w = m_width, h = m_height;
    const int32_t monoStride = paddedRow(w);
    const int32_t colourStride = paddedRow(3 * w);
    int lw = 0, lh = 0;
    PresentedSize(w, h, m_orientation, lw, lh);
    const MosaicOrientation o = normalised(m_orientation);
    // Unturned layouts move whole rows, reversed when mirrored; quarter turns need a
    // pixel-by-pixel gather.
    if (o.rotation == 0) {
        for (int ly = 0; ly < lh; ++ly) {
            int x = 0, row = 0;
            SourceOfPresented(0, ly, w, h, o, x, row);
            const uint8_t* s = m_padded.data() + size_t(row) * monoStride;
            uint8_t* d = m_presented.data() + size_t(ly) * lw;
            if (o.mirror)
                std::reverse_copy(s, s + w, d);
            else
                std::memcpy(d, s, size_t(w));
        }
    } else {
        for (int ly = 0; ly < lh; ++ly) {
            for (int lx = 0; lx < lw; ++lx) {
                int x = 0, row = 0;
                SourceOfPresented(lx, ly, w, h, o, x, row);
                m_presented[size_t(ly) * lw + lx] = m_padded[size_t(row) * monoStride + x];
            }
        }
    }
    {
        // The guard holds the shared library for the whole conversion. Threads and SIMD are set
        // for this frame, then put back to 0 and true before the guard ends, so later users start
        // from that state. Any nonzero result from MonoToRgb is reported as AVIERR_MEMORY.
        colorlib::ColorLibGuard lib;
        lib->setThreads(m_threads);
        lib->setSimd(m_simd);
        lib->SetColorMatrix(m_working);
        const int rc = lib->MonoToRgb(lw, lh, m_expandMode, 0, !m_filtering, m_presented.data(), m_colour.data());
        lib->setThreads(0);
        lib->setSimd(true);
        if (rc != 0)
            return AVIERR_MEMORY;
    }
    // whiteBalanceRegion refuses to measure until this is set.
    m_haveColour = true;
    auto* out = static_cast<uint8_t*>(buffer);
    for (int row = 0; row < h; ++row) {
        uint8_t* d = out + size_t(row) * colourStride;
        // Padding bytes are zeroed so the caller's buffer holds no leftover bytes there.
        std::memset(d + 3 * w, 0, size_t(colourStride - 3 * w));
        // Unturned, unmirrored rows map one to one and are copied whole; all other cases fall
        // through to the per-pixel scatter.
        if (o.rotation == 0) {
            int lx = 0, ly = 0;
            PresentedOfSource(0, row, w, h, o, lx, ly);
            const uint8_t* s = m_colour.data() + size_t(ly) * lw * 3;
            if (!o.mirror) {
                std::memcpy(d, s, size_t(w) * 3);
                continue;
            }
        }
        for (int x = 0; x < w; ++x) {
            int lx = 0, ly = 0;
            PresentedOfSource(x, row, w, h, o, lx, ly);
            std::memcpy(d + 3 * x, m_colour.data() + (size_t(ly) * lw + lx) * 3, 3);
        }
    }
    if (bytesRead)
        *bytesRead = m_colourFrameBytes;
    if (samplesRead)
        *samplesRead = 1;
    return AVIERR_OK;
}

// The source frame into m_padded as bottom-up rows padded to four bytes.
HRESULT ColorConvertStream::readMosaic(int32_t n)
{
    // A source stored bottom-up with padded rows already matches m_padded and is read straight
    // into it; any other storage goes through m_stored.
    const bool asBitmap = !m_storedTopDown && m_storedStride == paddedRow(m_width);
    const int32_t storedBytes = m_storedStride * m_height;
    uint8_t* into = m_padded.data();
    if (!asBitmap) {
        try {
            m_stored.resize(size_t(storedBytes));
        } catch (const std::bad_alloc&) {
            return AVIERR_MEMORY;
        }
        into = m_stored.data();
    }
    int32_t got = 0;
    // Exactly one stored frame is read, bounded by the stored size rather than the padded one.
    const HRESULT hr = m_source->Read(n, 1, into, storedBytes, &got, nullptr);
    if (hr != AVIERR_OK)
        return hr;
    if (got < storedBytes)  // a short frame would be read past its end
        std::memset(into + std::max(got, 0), 0, size_t(storedBytes - std::max(got, 0)));
    if (!asBitmap) {
        const int32_t stride = paddedRow(m_width);
        // Example: a top-down source of width 6 has stride 6, so padded row r (stride 8) gets
        // stored row height - 1 - r followed by two zero bytes.
        for (int row = 0; row < m_height; ++row) {
            uint8_t* d = m_padded.data() + size_t(row) * stride;
            std::memcpy(d, m_stored.data() + size_t(m_storedTopDown ? m_height - 1 - row : row) * m_storedStride,
                        size_t(m_width));
            std::memset(d + m_width, 0, size_t(stride - m_width));
        }
    }
    return AVIERR_OK;
}

int ColorConvertStream::whiteBalanceRegion(int left, int top, int width, int height)
{
    if (!m_haveColour || width <= 0 || height <= 0)
        return colorlib::kRegionOutside;
    // Cut to the picture, then find the rectangle's corners in the presented layout (rows of the
    // picture count from the top; the frame's memory rows from the bottom).
    const int x0 = std::max(left, 0), y0 = std::max(top, 0);
    // The right and bottom edges are computed in 64 bits so that left + width cannot overflow;
    // left -5 with width 10 clips to columns 0..4.
    const int x1 = int(std::min<int64_t>(int64_t(left) + width, m_width)) - 1;
    const int y1 = int(std::min<int64_t>(int64_t(top) + height, m_height)) - 1;
    if (x1 < x0 || y1 < y0)
        return colorlib::kRegionOutside;
    int ax = 0, ay = 0, bx = 0, by = 0;
    // Picture y counts from the top, so the memory row is m_height - 1 - y.
    PresentedOfSource(x0, m_height - 1 - y0, m_width, m_height, m_orientation, ax, ay);
    PresentedOfSource(x1, m_height - 1 - y1, m_width, m_height, m_orientation, bx, by);
    int lw = 0, lh = 0;
    PresentedSize(m_width, m_height, m_orientation, lw, lh);
    colorlib::ColorLibGuard lib;
    // Sizes the library to the presented frame, whose width its WhiteBalanceRegion uses to index
    // m_colour; a failure here is answered as outside.
    if (lib->AllocBuffers(lw, lh) != 0)
        return colorlib::kRegionOutside;
    // The working matrix is loaded first so that the balance scales it. The library's matrix after
    // the balance becomes the new m_working, and the means are kept for whiteBalanceMeans.
    lib->SetColorMatrix(m_working);
    // Orientation can swap or reverse the two corners, hence min and abs when forming the
    // presented rectangle.
    const int rc = lib->WhiteBalanceRegion(std::min(ax, bx), std::min(ay, by), std::abs(ax - bx) + 1,
                                           std::abs(ay - by) + 1, m_colour.data());
    m_working = lib->GetColorMatrix();
    lib->GetWhiteBalance(&m_means[0], &m_means[1], &m_means[2]);
    return rc;
}

void ColorConvertStream::whiteBalanceMeans(int& red, int& green, int& blue) const
{
    red = m_means[0];
    green = m_means[1];
    blue = m_means[2];
}

IAVIStream* CreateColorConvertStream(IAVIStream* source, const QString& clrPath, int width, int height, QString* why)
{
    // Bad sizes and unreadable files return null before any stream exists. A stream made here
    // starts enabled, unlike one built directly.
    if (!source || width < 1 || height < 1) {
        if (why)
            *why = QStringLiteral("the video has no frames to convert");
        return nullptr;
    }
    colorlib::Matrix rows{};
    if (!ReadClrFile(clrPath, rows, why))
        return nullptr;
    auto* stream = new (std::nothrow) ColorConvertStream(source, width, height, rows);
    if (stream)
        stream->setEnabled(true);
    return stream;
}
