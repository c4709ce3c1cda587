#pragma once
// FramePipeline: one video frame to the image the window shows, without a widget. It takes the
// frame as the stream hands it out (a packed bitmap: header, colour table, rows bottom-up), and
// for the part of the window the frame covers it
//   1. filters it (3x3 smooth or sharpen) into a work buffer when the view asks for a filter,
//   2. decides whether it is a colour frame (16/24/32 bits, or an 8-bit table with a coloured
//      entry),
//   3. maps it through the view's look-up tables: a grey frame through LUT 2's grey palette when
//      that is not the identity, a colour frame through LUT 1, or - with "show colour as grey" -
//      to grey through LUT 1's channel weights and then LUT 2's palette; whatever shows as grey
//      then goes through the view's grey-level curve,
//   4. scales it nearest-neighbour into the destination rectangle of the pan/zoom base,
// all in one pass per output row, straight into an RGB32 image of the window's size; everything
// outside the destination is black. The stream's frame is only read, never mapped in place.
//
// Buffers are members sized from the frame and the window and only ever grown, so once a video
// plays none of ours is allocated per frame (large windows are converted in bands of rows on
// OpenCV's worker threads, whose bookkeeping is the library's). Keep no copies of Image() between
// frames: a shared image would be detached (copied) by the next render.
#include "video/BasicLut.h"
#include "video/RawDecodeBuffer.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CDib;
class ImageProcessing;

struct DisplaySettings {
    int filter = 0;                       // FramePipeline::Filter
    const CBasicLUT* colorLut = nullptr;  // LUT 1 (colour pixels and tables); none = identity
    const CBasicLUT* grayLut = nullptr;   // LUT 2 (grey palette); none = identity
    bool showColorAsGray = false;         // the first LUT record's grey-display word
    // The view's grey-level curve (CDib::GrayCurve) and its growth, applied to what shows as grey
    // after LUT 2.
    int grayCurve = 0;
    int grayGrowth = 0;
};

class FramePipeline {
public:
    enum Filter { kUnfiltered = 0, kSmooth = 1, kSharpen = 2 };

    FramePipeline();
    ~FramePipeline();
    FramePipeline(const FramePipeline&) = delete;
    FramePipeline& operator=(const FramePipeline&) = delete;

    // Renders a packed bitmap of `bytes` bytes. `client` is the size of the image made, `dest`
    // the rectangle (in it) the whole frame is stretched into; it may reach beyond the image.
    // False, with the image left as it was, for a frame that cannot be shown: a damaged or short
    // header, a depth other than 8, 16, 24 or 32 bits, compressed pixels.
    bool Render(const void* packed, size_t bytes, const DisplaySettings& settings,
                const QSize& client, const QRect& dest);
    bool Render(const CDib& dib, const DisplaySettings& settings, const QSize& client,
                const QRect& dest);
    // A magnifier's way: the part `source` of the frame (picture coordinates, row 0 at the top) is
    // stretched over the whole image of size `client`. The part is limited to the frame; nothing of
    // it left there gives a black image.
    bool RenderRegion(const void* packed, size_t bytes, const DisplaySettings& settings,
                      const QSize& client, const QRect& source);

    const QImage& Image() const { return m_image; }
    // Colour decision of the last frame rendered.
    bool FrameIsColor() const { return m_isColor; }
    // The part of the frame in view, in picture coordinates (row 0 at the top); empty when none.
    QRect SourceRect() const { return m_sourceRect; }
    // The colour the last Render gives pixel (x, y) of the same frame (picture coordinates), in or
    // out of view: filtered as the view filters (a pixel out of view is filtered on its own here),
    // then through the frame's tables. Nothing for a point outside the frame or a frame that
    // cannot be shown.
    std::optional<QRgb> DisplayedPixel(const void* packed, size_t bytes, int x, int y);
    // The last frame was shown in grey levels (a grey frame, or colour shown as grey).
    bool ShowsGrey() const { return !m_isColor || m_grayOutput; }
    // What each index of the last 8-bit frame shows as (opaque RGB), 256 entries.
    const uint32_t* DisplayPalette8() const { return m_palette8; }

    // Size a packed bitmap's header claims for itself (header, table and rows), for blocks made by
    // our own frame getters; 0 when the header is not one this pipeline draws.
    static size_t PackedBytes(const void* packed);

    // The filter's output buffer; tests check that it is reused.
    const uint8_t* WorkBuffer() const { return m_work.data(); }

private:
    struct Frame;
    struct Span;

    bool layout(const void* packed, size_t bytes, Frame& frame) const;
    bool render(const Frame& frame, const DisplaySettings& settings, const QSize& client,
                const QRect& dest);
    bool prepareImage(const QSize& client);
    void buildMaps(const Frame& frame, const QRect& dest, Span& span);
    const uint8_t* filter(const Frame& frame, int mode, const Span& span);
    void filter16(ImageProcessing& library, const Frame& frame, int mode, const QRect& roi);
    void buildTables(const Frame& frame, const DisplaySettings& settings);
    void convertRows(const Frame& frame, const uint8_t* bits, const Span& span);
    void convertBand(const Frame& frame, const uint8_t* bits, const Span& span, uchar* base,
                     qsizetype bytesPerLine, int yBegin, int yEnd) const;
    void fillMargins(const Span& span);

    QImage m_image;
    bool m_isColor = false;
    bool m_grayOutput = false;  // colour frame shown as grey
    QRect m_sourceRect;
    QRect m_filteredRows;  // stored rows and columns the filter wrote into m_work; empty: unfiltered
    int m_filterMode = kUnfiltered;  // of the last render

    CRawDecodeBuffer m_work;           // filtered frame, the source's stride
    std::vector<uint8_t> m_unpacked;   // 5-5-5 fields spread to bytes while filtering
    std::vector<uint8_t> m_unpackedOut;
    std::vector<int32_t> m_xOffsets;   // source byte offset of each output column in view
    std::vector<int32_t> m_yRows;      // stored source row of each output row in view

    // Per-frame tables: outputs are opaque RGB32 values, sums are weighted channel values.
    uint32_t m_palette8[256] = {};
    uint32_t m_blue[256] = {}, m_green[256] = {}, m_red[256] = {};
    uint32_t m_blue5[32] = {}, m_green5[32] = {}, m_red5[32] = {};
    uint32_t m_grayPalette[256] = {};
    int m_weightSum = 0;

    CBasicLUT m_identity;
};
