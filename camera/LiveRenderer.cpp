#include "camera/LiveRenderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr uint32_t kRed = 0x00FF0000;

void xorPixel(QImage& img, int x, int y, uint32_t mask)
{
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height())
        return;
    reinterpret_cast<uint32_t*>(img.scanLine(y))[x] ^= mask;
}

void xorHLine(QImage& img, int x1, int x2, int y, uint32_t mask)
{
    if (y < 0 || y >= img.height())
        return;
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
    for (int y = std::max(0, y1); y <= std::min(img.height() - 1, y2); ++y)
        xorPixel(img, x, y, mask);
}

// Outline of the rectangle from (l, t) to (r, b) inclusive.
void xorRect(QImage& img, int l, int t, int r, int b, uint32_t mask)
{
    xorHLine(img, l, r, t, mask);
    if (b != t)
        xorHLine(img, l, r, b, mask);
    if (b - t > 1) {
        xorVLine(img, l, t + 1, b - 1, mask);
        if (r != l)
            xorVLine(img, r, t + 1, b - 1, mask);
    }
}

} // namespace

void CLiveRenderer::buildTables(const LiveDisplay& d)
{
    if (m_tablesFor == d.lutGeneration)
        return;
    m_tablesFor = d.lutGeneration;
    CBasicLUT mono, colour;
    const RgbQuad* mp = mono.Build(d.monoLut, true);
    const RgbQuad* cp = colour.Build(d.colourLut, false);
    for (int i = 0; i < 256; ++i) {
        m_mono[i] = 0xFF000000u | uint32_t(mp[i].red) << 16 | uint32_t(mp[i].green) << 8 | mp[i].blue;
        m_red[i] = uint32_t(cp[i].red) << 16;
        m_green[i] = uint32_t(cp[i].green) << 8;
        m_blue[i] = cp[i].blue;
        m_greyR[i] = cp[i].red;
        m_greyG[i] = cp[i].green;
        m_greyB[i] = cp[i].blue;
    }
    m_colourIdentity = colour.IsIdentity();
    const uint8_t* w = d.colourLut.grayWeights;  // blue, green, red
    m_greyWeights[0] = w[2];
    m_greyWeights[1] = w[1];
    m_greyWeights[2] = w[0];
    if (m_greyWeights[0] + m_greyWeights[1] + m_greyWeights[2] == 0)
        m_greyWeights[0] = m_greyWeights[1] = m_greyWeights[2] = 1;
}

bool CLiveRenderer::Render(const LiveFrame& frame, LiveDisplay& d, LiveViewBack& back, QImage& target)
{
    const int iw = frame.width, ih = frame.height;
    if (iw <= 0 || ih <= 0 || !frame.bits)
        return false;
    const int aw = d.areaWidth > 0 ? d.areaWidth : iw;
    const int ah = d.areaHeight > 0 ? d.areaHeight : ih;
    if (target.width() != aw || target.height() != ah || target.format() != QImage::Format_RGB32)
        target = QImage(aw, ah, QImage::Format_RGB32);
    buildTables(d);

    double dw = aw, dh = ah;
    if (d.fitToWindow) {
        if (double(iw) / ih <= double(aw) / ah)
            dw = double(ah) * iw / ih;
        else
            dh = double(aw) * ih / iw;
    }
    double scale = dw / iw;
    int w = int(dw * d.zoom), h = int(dh * d.zoom);
    bool wroteBack = false;

    if (!d.fitToWindow && m_lastFit) {
        m_savedZoom = d.zoom;
        m_savedScale = m_lastScale;
        m_savedPanX = d.panX;
        m_savedPanY = d.panY;
        if (d.zoom < 1.0)
            d.zoom = 1.0;
        w = int(dw * d.zoom);
        h = int(dh * d.zoom);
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
        if (m_savedZoom >= 0) {
            d.zoom = m_savedZoom;
            scale = m_savedScale;
            d.panX = m_savedPanX;
            d.panY = m_savedPanY;
            w = int(dw * d.zoom);
            h = int(dh * d.zoom);
        } else {
            w = int(iw * scale * d.zoom);
            h = int(ih * scale * d.zoom);
            const double unit = scale * d.zoom;
            d.panX = w < aw ? int((aw - w) / 2 / unit) : 0;
            d.panY = h < ah ? int((ah - h) / 2 / unit) : 0;
        }
        wroteBack = true;
    }
    if (wroteBack) {
        back.zoom = d.zoom;
        back.scale = scale;
        back.panX = d.panX;
        back.panY = d.panY;
        ++back.generation;
    }
    m_lastScale = scale;
    m_lastFit = d.fitToWindow;
    const int x0 = int(d.panX * scale * d.zoom), y0 = int(d.panY * scale * d.zoom);

    m_greyDisplay = d.colourLut.grayDisplay != 0;
    // Black around the picture only; the picture covers the rest.
    const QRect picture = QRect(x0, y0, w, h).intersected(target.rect());
    if (picture.isEmpty()) {
        target.fill(0xFF000000u);
    } else {
        const auto fillRows = [&](int y1, int y2, int x1, int x2) {
            for (int y = y1; y < y2; ++y)
                std::fill_n(reinterpret_cast<uint32_t*>(target.scanLine(y)) + x1, x2 - x1, 0xFF000000u);
        };
        fillRows(0, picture.top(), 0, aw);
        fillRows(picture.bottom() + 1, ah, 0, aw);
        fillRows(picture.top(), picture.bottom() + 1, 0, picture.left());
        fillRows(picture.top(), picture.bottom() + 1, picture.right() + 1, aw);
    }
    drawPixels(frame, target, x0, y0, w, h);

    const double unit = scale * d.zoom;
    if (d.reticleShown) {
        const int rx = int((d.panX + d.reticleX) * unit + unit / 2);
        const int ry = int((d.panY + d.reticleY) * unit + unit / 2);
        xorHLine(target, 0, aw - 1, ry, kWhite);
        xorVLine(target, rx, 0, ah - 1, kWhite);
    }
    drawZoomMap(target, d, iw, ih, scale);
    const auto box = [&](int l, int t, int r, int b, uint32_t mask) {
        if (l > r)
            std::swap(l, r);
        if (t > b)
            std::swap(t, b);
        if (l == r || t == b)
            return;
        xorRect(target, int((d.panX + l) * unit), int((d.panY + t) * unit), int((d.panX + r) * unit) - 1,
                int((d.panY + b) * unit) - 1, mask);
    };
    box(d.selLeft, d.selTop, d.selRight, d.selBottom, kWhite);
    if (d.videoTriggerShown)
        box(d.vtLeft, d.vtTop, d.vtRight, d.vtBottom, kRed);
    return wroteBack;
}

void CLiveRenderer::drawPixels(const LiveFrame& f, QImage& target, int x0, int y0, int w, int h)
{
    if (w <= 0 || h <= 0)
        return;
    const int aw = target.width(), ah = target.height();
    const int xa = std::max(0, x0), xb = std::min(aw, x0 + w);
    const int ya = std::max(0, y0), yb = std::min(ah, y0 + h);
    if (xa >= xb || ya >= yb)
        return;
    const int bytesPerPixel = f.bitsPerPixel / 8;
    const int64_t row = (int64_t(f.width) * f.bitsPerPixel + 31) / 32 * 4;
    m_xmap.resize(size_t(xb - xa));
    for (int x = xa; x < xb; ++x)
        m_xmap[size_t(x - xa)] = int(int64_t(x - x0) * f.width / w) * bytesPerPixel;
    const int* xmap = m_xmap.data();
    const int n = xb - xa;
    // Columns whose pixel can be read as four bytes without leaving its row.
    int wide = n;
    while (wide > 0 && xmap[wide - 1] + 4 > row)
        --wide;
    const int wsum = m_greyWeights[0] + m_greyWeights[1] + m_greyWeights[2];
    for (int y = ya; y < yb; ++y) {
        const int sy = int(int64_t(y - y0) * f.height / h);
        // Bottom row first in the frame.
        const uint8_t* src = f.bits + row * (f.height - 1 - sy);
        uint32_t* out = reinterpret_cast<uint32_t*>(target.scanLine(y)) + xa;
        if (bytesPerPixel == 1) {
            for (int i = 0; i < n; ++i)
                out[i] = m_mono[src[xmap[i]]];
        } else if (m_greyDisplay) {
            // Through the colour tables to grey by the weights, shown with the mono palette.
            for (int i = 0; i < n; ++i) {
                const uint8_t* p = src + xmap[i];
                const int grey = (m_greyR[p[2]] * m_greyWeights[0] + m_greyG[p[1]] * m_greyWeights[1] +
                                  m_greyB[p[0]] * m_greyWeights[2]) / wsum;
                out[i] = m_mono[grey];
            }
        } else if (m_colourIdentity) {
            int i = 0;
            if constexpr (std::endian::native == std::endian::little) {
                // Blue, green, red and one byte more in one load, that byte still inside the row.
                for (; i < wide; ++i) {
                    uint32_t v;
                    std::memcpy(&v, src + xmap[i], 4);
                    out[i] = 0xFF000000u | v;
                }
            }
            for (; i < n; ++i) {
                const uint8_t* p = src + xmap[i];
                out[i] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            }
        } else {
            for (int i = 0; i < n; ++i) {
                const uint8_t* p = src + xmap[i];
                out[i] = 0xFF000000u | m_red[p[2]] | m_green[p[1]] | m_blue[p[0]];
            }
        }
    }
}

void CLiveRenderer::drawZoomMap(QImage& target, const LiveDisplay& d, int iw, int ih, double scale)
{
    if (d.overviewCorner < 0 || d.overviewCorner > 3)
        return;
    const int aw = target.width(), ah = target.height();
    const double unit = scale * d.zoom;
    if (!d.fitToWindow && d.zoom <= 1.0)
        return;
    if (d.fitToWindow && d.panX > 0 && d.panY > 0 && aw / unit > iw + d.panX && ah / unit > ih + d.panY)
        return;
    const int bh = std::min(ah / 5, 50);
    if (bh <= 0)
        return;
    const int bw = bh * iw / ih;
    const double bs = double(bh) / ih;
    const int nearGap = d.fitToWindow ? 20 : 5, farGap = d.fitToWindow ? 20 : 10;
    const int c = d.overviewCorner;
    const int left = (c == 0 || c == 3) ? nearGap : aw - farGap - bw;
    const int top = (c == 0 || c == 1) ? nearGap : ah - farGap - bh;
    const int right = left + bw - 1, bottom = top + bh - 1;
    const int armX = std::max(1, bw / 5), armY = std::max(1, bh / 5);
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
    const int vw = int(aw / unit * bs + 0.5), vh = int(ah / unit * bs + 0.5);
    const int vx = left + int(0.5 - d.panX * bs), vy = top + int(0.5 - d.panY * bs);
    if (vw > 0 && vh > 0)
        xorRect(target, vx, vy, vx + vw - 1, vy + vh - 1, kWhite);
}
