/*
 * Draws one camera frame into a window-sized RGB32 image. It rebuilds lookup tables when the table
 * generation changes, and adjusts zoom and pan on entering or leaving fit-to-window, reporting the
 * adjustment back. It then blackens the margins, maps each area pixel to its image pixel through
 * LiveGeometry, and XORs the reticle, overview map, selection and video-trigger outlines on top.
 * For up to four target images, keyed by cache key, it remembers where the picture and overlays
 * lay, so an unchanged margin needs blackening only under the old overlays.
 */
#include "camera/LiveRenderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// These are XOR masks: white flips all three colour bytes and red only the red byte, leaving alpha
// alone, so drawing the same line twice restores the pixels.
constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr uint32_t kRed = 0x00FF0000;

// Writes px(0) .. px(n - 1) to out. The picture is not read here again but shown by another
// thread later: whole aligned 16-byte pieces go past the cache, which keeps the frames of other
// cameras in it and spares reading the lines before writing them.
template <class Pixel>
inline void writeRow(uint32_t* out, int n, Pixel px)
{
    int i = 0;
#if defined(__SSE2__)
    // Plain stores run until out + i sits on a 16-byte boundary, which _mm_stream_si128 requires.
    for (; i < n && (reinterpret_cast<uintptr_t>(out + i) & 15) != 0; ++i)
        out[i] = px(i);
    // Four pixels go in each streamed store, and a tail of fewer than four falls to the loop
    // below.
    for (; i + 4 <= n; i += 4) {
        const __m128i four = _mm_setr_epi32(int(px(i)), int(px(i + 1)), int(px(i + 2)), int(px(i + 3)));
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + i), four);
    }
#endif
    // Without SSE2, this loop writes the whole row.
    for (; i < n; ++i)
        out[i] = px(i);
}

void xorPixel(QImage& img, int x, int y, uint32_t mask)
{
    // Coordinates outside the image are ignored pixel by pixel.
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height())
        return;
    reinterpret_cast<uint32_t*>(img.scanLine(y))[x] ^= mask;
}

void xorHLine(QImage& img, int x1, int x2, int y, uint32_t mask)
{
    if (y < 0 || y >= img.height())
        return;
    // The ends may come either way round and are clipped to the image; a line wholly off to one
    // side leaves x1 > x2, so nothing is written.
    if (x1 > x2)
        std::swap(x1, x2);
    x1 = std::max(0, x1);
    x2 = std::min(img.width() - 1, x2);
    auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int x = x1; x <= x2; ++x)
        row[x] ^= mask;
}

void xorVLine(QImage& img, int x, int y1, int y2, uint32_t mask)
{
    if (y1 > y2)
        std::swap(y1, y2);
    // Here only y is clipped, and xorPixel still rejects an x outside the image.
    for (int y = std::max(0, y1); y <= std::min(img.height() - 1, y2); ++y)
        xorPixel(img, x, y, mask);
}

// Outline of the rectangle from (l, t) to (r, b) inclusive.
void xorRect(QImage& img, int l, int t, int r, int b, uint32_t mask)
{
    xorHLine(img, l, r, t, mask);
    // Each edge pixel is flipped exactly once: a one-row rectangle gets only its top line, and the
    // sides run strictly between the top and bottom rows so corners are not flipped back.
    if (b != t)
        xorHLine(img, l, r, b, mask);
    // When b - t is 1, no rows lie between top and bottom, so no sides are drawn.
    if (b - t > 1) {
        xorVLine(img, l, t + 1, b - 1, mask);
        if (r != l)
            xorVLine(img, r, t + 1, b - 1, mask);
    }
}

} // namespace

void CLiveRenderer::buildTables(const LiveDisplay& d)
{
    // The tables are rebuilt only when the display's table generation differs from the one last
    // built.
    if (m_tablesFor == d.lutGeneration)
        return;
    m_tablesFor = d.lutGeneration;
    CBasicLUT mono, colour;
    const RgbQuad* mp = mono.Build(d.monoLut, true);
    const RgbQuad* cp = colour.Build(d.colourLut, false);
    for (int i = 0; i < 256; ++i) {
        // Mono entries carry full alpha. Colour channels are stored pre-shifted to their place in
        // the pixel so drawPixels can OR them together, while the grey tables keep the plain byte
        // for weighting.
        m_mono[i] = 0xFF000000u | uint32_t(mp[i].red) << 16 | uint32_t(mp[i].green) << 8 | mp[i].blue;
        m_red[i] = uint32_t(cp[i].red) << 16;
        m_green[i] = uint32_t(cp[i].green) << 8;
        m_blue[i] = cp[i].blue;
        m_greyR[i] = cp[i].red;
        m_greyG[i] = cp[i].green;
        m_greyB[i] = cp[i].blue;
    }
    m_colourIdentity = colour.IsIdentity();
    // The weights arrive blue, green, red and are reversed, so index 0 weighs red as the grey sum
    // in drawPixels expects.
    const uint8_t* w = d.colourLut.grayWeights;  // blue, green, red
    m_greyWeights[0] = w[2];
    m_greyWeights[1] = w[1];
    m_greyWeights[2] = w[0];
    // All-zero weights would divide by zero in drawPixels, so they become equal weights.
    if (m_greyWeights[0] + m_greyWeights[1] + m_greyWeights[2] == 0)
        m_greyWeights[0] = m_greyWeights[1] = m_greyWeights[2] = 1;
}

bool CLiveRenderer::Render(const LiveFrame& frame, LiveDisplay& d, LiveViewBack& back, QImage& target)
{
    const int iw = frame.width, ih = frame.height;
    // An empty frame draws nothing and reports no write-back.
    if (iw <= 0 || ih <= 0 || !frame.bits)
        return false;
    const int aw = d.areaWidth > 0 ? d.areaWidth : iw;
    const int ah = d.areaHeight > 0 ? d.areaHeight : ih;
    // The image is reallocated only when the size or format changes; a new image has a new cache
    // key, so no remembered margin entry matches it.
    if (target.width() != aw || target.height() != ah || target.format() != QImage::Format_RGB32)
        target = QImage(aw, ah, QImage::Format_RGB32);
    buildTables(d);

    // Where the picture goes is the view's mapping of the window to the image, so that what the
    // mouse picks is what is drawn under it.
    const auto geometry = [&] { return LiveGeometry::Of(d, QSize(iw, ih), QSize(aw, ah)); };
    double scale = geometry().scale();
    bool wroteBack = false;

    // On leaving fit-to-window, the fitted zoom, scale and pan are saved for a later return. Zoom
    // is raised to at least 1, and the pan is pulled in so the picture still covers the area. For
    // example, with aw 800, scale 1 and zoom 1, a pan of -50 gives -50 + 800 < 800, so it becomes
    // 0.
    if (!d.fitToWindow && m_lastFit) {
        m_savedZoom = d.zoom;
        m_savedScale = m_lastScale;
        m_savedPanX = d.panX;
        m_savedPanY = d.panY;
        if (d.zoom < 1.0)
            d.zoom = 1.0;
        // w and h are the picture's size at the new zoom, since outside fit the unzoomed picture
        // is the whole area; unit is area pixels per image pixel.
        const int w = int(aw * d.zoom), h = int(ah * d.zoom);
        const double unit = scale * d.zoom;
        // Keep the image's far edge at or beyond the area's; a positive pan goes to 0.
        if (d.panX > 0)
            d.panX = 0;
        else if (d.panX * unit + w < aw)
            d.panX = std::min(0, int(std::ceil((aw - w) / unit)));
        if (d.panY > 0)
            d.panY = 0;
        else if (d.panY * unit + h < ah)
            d.panY = std::min(0, int(std::ceil((ah - h) / unit)));
        wroteBack = true;
    } else if (d.fitToWindow && !m_lastFit) {
        // A saved zoom of 0 or more comes from an earlier leave and is restored. Otherwise the
        // picture is centred: with aw 800, box width 533 and unit 0.833, panX = int(267 / 2 /
        // 0.833) = 160.
        if (m_savedZoom >= 0) {
            d.zoom = m_savedZoom;
            scale = m_savedScale;
            d.panX = m_savedPanX;
            d.panY = m_savedPanY;
        } else {
            const QRect box = geometry().picture();
            const double unit = scale * d.zoom;
            d.panX = box.width() < aw ? int((aw - box.width()) / 2 / unit) : 0;
            d.panY = box.height() < ah ? int((ah - box.height()) / 2 / unit) : 0;
        }
        wroteBack = true;
    }
    // Whatever this call changed goes to back with a new generation, and the return value tells
    // the caller a write-back happened.
    if (wroteBack) {
        back.zoom = d.zoom;
        back.scale = scale;
        back.panX = d.panX;
        back.panY = d.panY;
        ++back.generation;
    }
    const LiveGeometry g = geometry();
    m_lastScale = g.scale();
    m_lastFit = d.fitToWindow;
    m_greyDisplay = d.colourLut.grayDisplay != 0;
    // Black around the picture only; the picture covers the rest. A picture this renderer drew
    // last over the same rectangle, untouched since (same cache key), is black there already but
    // where its overlays went.
    const QRect picture = g.picture().intersected(target.rect());
    // There are four slots keyed by the target's cache key. A target not seen before takes the
    // next slot in turn, with count -1 marking its margins as unknown.
    Left* left = nullptr;
    for (Left& l : m_left)
        if (l.key != 0 && l.key == target.cacheKey())
            left = &l;
    if (!left) {
        left = &m_left[m_nextLeft];
        m_nextLeft = (m_nextLeft + 1) % 4;
        left->count = -1;
    }
    // A picture wholly outside the target leaves nothing to draw but black.
    if (picture.isEmpty()) {
        target.fill(0xFF000000u);
    } else {
        const auto fill = [&](const QRect& r) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                writeRow(reinterpret_cast<uint32_t*>(target.scanLine(y)) + r.left(), r.width(),
                         [](int) { return 0xFF000000u; });
        };
        // These are the strips above, below, left of and right of the picture. For an 800×400 area
        // with the picture at (133, 0, 533×400), the top and bottom strips are empty, the left
        // strip is 133 wide, and the right strip starts at 666 and is 134 wide.
        const QRect margins[4] = {QRect(0, 0, aw, picture.top()), QRect(0, picture.bottom() + 1, aw, ah - 1 - picture.bottom()),
                                  QRect(0, picture.top(), picture.left(), picture.height()),
                                  QRect(picture.right() + 1, picture.top(), aw - 1 - picture.right(), picture.height())};
        // When the picture rectangle is unchanged, the margins are still black except where last
        // frame's overlays were XORed, so only those parts are filled.
        const bool known = left->count >= 0 && left->picture == picture;
        for (const QRect& m : margins) {
            if (!known)
                fill(m);
            else
                for (int i = 0; i < left->count; ++i)
                    fill(m.intersected(left->overlays[i]));
        }
    }
    left->picture = picture;
    left->count = 0;
    const auto mark = [&](const QRect& r) {
        // At most five overlays are remembered, which is exactly what this function can mark: two
        // reticle lines, the overview map, the selection and the video trigger.
        if (!r.isEmpty() && left->count < 5)
            left->overlays[left->count++] = r;
    };
    // The pixels go down before the overlays, which XOR onto them.
    drawPixels(frame, target, g);
#if defined(__SSE2__)
    _mm_sfence();  // the streamed pixels are in place before the overlays and the hand-over
#endif

    if (d.reticleShown) {
        // The reticle crosses the middle of its pixel's area pixels, and its lines span the whole
        // area.
        const QPoint at = g.areaPoint(QPoint(d.reticleX, d.reticleY), LiveGeometry::kCentre);
        xorHLine(target, 0, aw - 1, at.y(), kWhite);
        xorVLine(target, at.x(), 0, ah - 1, kWhite);
        mark(QRect(0, at.y(), aw, 1));
        mark(QRect(at.x(), 0, 1, ah));
    }
    mark(drawZoomMap(target, d, iw, ih, g.scale()));
    // Left, top, right, bottom are the first and the last pixel inside; one with no width or
    // height is none.
    const auto box = [&](int l, int t, int r, int b, uint32_t mask) {
        if (l > r)
            std::swap(l, r);
        if (t > b)
            std::swap(t, b);
        if (l == r || t == b)
            return;
        const QPoint from = g.areaPoint(QPoint(l, t));
        // The far corner of pixel r, less one, is the last area pixel r covers, so the outline
        // encloses image pixels l through r inclusive.
        const QPoint to = g.areaPoint(QPoint(r, b), LiveGeometry::kFarCorner) - QPoint(1, 1);
        xorRect(target, from.x(), from.y(), to.x(), to.y(), mask);
        mark(QRect(from, to).normalized());
    };
    box(d.selLeft, d.selTop, d.selRight, d.selBottom, kWhite);
    if (d.videoTriggerShown)
        box(d.vtLeft, d.vtTop, d.vtRight, d.vtBottom, kRed);
    // The key is read after all writing, so it identifies the contents as drawn now.
    left->key = target.cacheKey();
    return wroteBack;
}

void CLiveRenderer::drawPixels(const LiveFrame& f, QImage& target, const LiveGeometry& g)
{
    const QRect box = g.picture();
    if (box.width() <= 0 || box.height() <= 0)
        return;
    const int aw = target.width(), ah = target.height();
    // The sum is formed in 64 bits because at high zoom the picture's left edge plus its width can
    // pass INT_MAX.
    const int xa = std::max(0, box.left()), xb = int(std::min<int64_t>(aw, int64_t(box.left()) + box.width()));
    const int ya = std::max(0, box.top()), yb = int(std::min<int64_t>(ah, int64_t(box.top()) + box.height()));
    if (xa >= xb || ya >= yb)
        return;
    const int bytesPerPixel = f.bitsPerPixel / 8;
    // Frame rows are padded to a multiple of four bytes: a 641-pixel 24-bit row is (15384 + 31) /
    // 32 × 4 = 1924 bytes.
    const int64_t row = (int64_t(f.width) * f.bitsPerPixel + 31) / 32 * 4;
    m_xmap.resize(size_t(xb - xa));
    // Each output column's source byte offset is computed once and reused for every row.
    for (int x = xa; x < xb; ++x)
        m_xmap[size_t(x - xa)] = g.column(x) * bytesPerPixel;
    const int* xmap = m_xmap.data();
    const int n = xb - xa;
    // Columns whose pixel can be read as four bytes without leaving its row.
    int wide = n;
    // For example, in a 640-pixel 24-bit row of 1920 bytes, column 639 starts at 1917, and 1917 +
    // 4 > 1920, so that column is read byte by byte.
    while (wide > 0 && xmap[wide - 1] + 4 > row)
        --wide;
    const int wsum = m_greyWeights[0] + m_greyWeights[1] + m_greyWeights[2];
    for (int y = ya; y < yb; ++y) {
        const int sy = g.row(y);
        // Bottom row first in the frame.
        const uint8_t* src = f.bits + row * (f.height - 1 - sy);
        uint32_t* out = reinterpret_cast<uint32_t*>(target.scanLine(y)) + xa;
        if (bytesPerPixel == 1) {
            writeRow(out, n, [&](int i) { return m_mono[src[xmap[i]]]; });
        } else if (m_greyDisplay) {
            // Through the colour tables to grey by the weights, shown with the mono palette.
            writeRow(out, n, [&](int i) {
                const uint8_t* p = src + xmap[i];
                // Every table entry is a byte and wsum is the sum of the weights, so grey stays in
                // 0 to 255 and indexes the palette.
                const int grey = (m_greyR[p[2]] * m_greyWeights[0] + m_greyG[p[1]] * m_greyWeights[1] +
                                  m_greyB[p[0]] * m_greyWeights[2]) / wsum;
                return m_mono[grey];
            });
        } else if (m_colourIdentity) {
            const auto bytes = [&](int i) {
                const uint8_t* p = src + xmap[i];
                return 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            };
            if constexpr (std::endian::native == std::endian::little) {
                // Blue, green, red and one byte more in one load, that byte still inside the row.
                writeRow(out, wide, [&](int i) {
                    uint32_t v;
                    std::memcpy(&v, src + xmap[i], 4);
                    // The extra byte lands in the alpha position, and OR with 0xFF000000 sets it
                    // to full.
                    return 0xFF000000u | v;
                });
                for (int i = wide; i < n; ++i)
                    out[i] = bytes(i);
            } else {
                writeRow(out, n, bytes);
            }
        } else {
            writeRow(out, n, [&](int i) {
                const uint8_t* p = src + xmap[i];
                return 0xFF000000u | m_red[p[2]] | m_green[p[1]] | m_blue[p[0]];
            });
        }
    }
}

QRect CLiveRenderer::drawZoomMap(QImage& target, const LiveDisplay& d, int iw, int ih, double scale)
{
    // Any corner value outside 0 to 3 means no overview map.
    if (d.overviewCorner < 0 || d.overviewCorner > 3)
        return {};
    const int aw = target.width(), ah = target.height();
    const double unit = scale * d.zoom;
    // Outside fit, the map appears only when zoomed in past 1.
    if (!d.fitToWindow && d.zoom <= 1.0)
        return {};
    // When fitting, a positive pan on both axes with the image's far edges inside the area means
    // the whole image shows, so no map is drawn.
    if (d.fitToWindow && d.panX > 0 && d.panY > 0 && aw / unit > iw + d.panX && ah / unit > ih + d.panY)
        return {};
    // The map is a fifth of the area's height, at most 50, with its width in the image's
    // proportion: ah 400 and a 640×480 image give 50×66 with bs = 50 / 480.
    const int bh = std::min(ah / 5, 50);
    if (bh <= 0)
        return {};
    const int bw = bh * iw / ih;
    const double bs = double(bh) / ih;
    const int nearGap = d.fitToWindow ? 20 : 5, farGap = d.fitToWindow ? 20 : 10;
    const int c = d.overviewCorner;
    // Corners 0 and 3 sit on the left and corners 0 and 1 on top, each at its gap from the edge.
    const int left = (c == 0 || c == 3) ? nearGap : aw - farGap - bw;
    const int top = (c == 0 || c == 1) ? nearGap : ah - farGap - bh;
    const int right = left + bw - 1, bottom = top + bh - 1;
    const int armX = std::max(1, bw / 5), armY = std::max(1, bh / 5);
    // The corner brackets are drawn twice, the second time one pixel further out, giving them
    // two-pixel thickness.
    for (int grow = 0; grow <= 1; ++grow) {
        const int l = left - grow, t = top - grow, r = right + grow, b = bottom + grow;
        xorHLine(target, l, l + armX, t, kWhite);
        xorHLine(target, r - armX, r, t, kWhite);
        xorHLine(target, l, l + armX, b, kWhite);
        xorHLine(target, r - armX, r, b, kWhite);
        xorVLine(target, l, t + 1, t + armY, kWhite);
        xorVLine(target, r, t + 1, t + armY, kWhite);
        xorVLine(target, l, b - armY, b - 1, kWhite);
        xorVLine(target, r, b - armY, b - 1, kWhite);
    }
    // The view rectangle is the area's size in image pixels (area / unit) scaled to the map and
    // placed by the pan: a pan of -320 with bs 50 / 480 puts vx at left + int(0.5 + 33.3) = left +
    // 33.
    const int vw = int(aw / unit * bs + 0.5), vh = int(ah / unit * bs + 0.5);
    const int vx = left + int(0.5 - d.panX * bs), vy = top + int(0.5 - d.panY * bs);
    // The returned rectangle covers the brackets' outer ring and the view box, so the next frame
    // can blacken whatever of them fell in the margins.
    QRect drawn(QPoint(left - 1, top - 1), QPoint(right + 1, bottom + 1));
    if (vw > 0 && vh > 0) {
        xorRect(target, vx, vy, vx + vw - 1, vy + vh - 1, kWhite);
        drawn |= QRect(vx, vy, vw, vh);
    }
    return drawn;
}
