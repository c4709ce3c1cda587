/*
 * Implements the grey image wrapper and the search's helpers over OpenCV matrices. A region of
 * interest is stored as a clamped rectangle and only narrows what roiMat, GetBounds and FindMinMax
 * see; the pixel data stays whole. ThresholdBand and ExtractSubImage build new destination images.
 * RefinePeakByZoom enlarges a small neighbourhood ten times with cubic convolution and reports the
 * first maximum in tenths of a pixel.
 */
#include "analysis/imaging/IplImage.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <vector>

cv::Rect ClampedRect(const cv::Mat& m, int x0, int y0, int x1, int y1)
{
    // x and y are moved up to 0, but the size comes from the given corners, and only the far edges
    // are cut. For example, with 10 columns, x0 = 5 and x1 = 20 give width 16, which is cut to 5.
    cv::Rect r(std::max(x0, 0), std::max(y0, 0), x1 - x0 + 1, y1 - y0 + 1);
    r.width = std::max(0, std::min(r.width, m.cols - r.x));
    r.height = std::max(0, std::min(r.height, m.rows - r.y));
    return r;
}

bool CIplImage::Create(int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    m_mat = cv::Mat(height, width, CV_8UC1, cv::Scalar(0));
    m_roi.reset();
    return true;
}

void CIplImage::Free()
{
    m_mat.release();
    m_roi.reset();
}

int CIplImage::GetPixel(int x, int y) const
{
    if (m_mat.empty() || x < 0 || y < 0 || x >= m_mat.cols || y >= m_mat.rows)
        return 0;
    const int channels = m_mat.channels();
    const uint8_t* p = m_mat.ptr<uint8_t>(y) + size_t(x) * channels;
    // Only the first three channels are averaged, so a fourth channel is ignored. For example,
    // (10, 20, 30, 255) gives 20.
    const int n = std::min(channels, 3);
    int sum = 0;
    for (int c = 0; c < n; ++c)
        sum += p[c];
    return sum / n;
}

void CIplImage::PutPixel(int x, int y, int value)
{
    if (m_mat.empty() || x < 0 || y < 0 || x >= m_mat.cols || y >= m_mat.rows)
        return;
    // Only the first channel of the pixel is written.
    m_mat.ptr<uint8_t>(y)[size_t(x) * m_mat.channels()] = uint8_t(value);
}

void CIplImage::SetROI(int x0, int y0, int x1, int y1)
{
    if (m_mat.empty())
        return;
    m_roi = ClampedRect(m_mat, x0, y0, x1, y1);
}

QRect CIplImage::GetROI() const
{
    int x0, y0, x1, y1;
    GetBounds(x0, y0, x1, y1);
    return QRect(QPoint(x0, y0), QPoint(x1, y1));
}

void CIplImage::GetBounds(int& x0, int& y0, int& x1, int& y1) const
{
    const cv::Rect r = m_roi.value_or(cv::Rect(0, 0, m_mat.cols, m_mat.rows));
    x0 = r.x;
    y0 = r.y;
    x1 = r.x + r.width - 1;
    y1 = r.y + r.height - 1;
}

cv::Mat CIplImage::roiMat() const { return m_roi ? m_mat(*m_roi) : m_mat; }

void CIplImage::FindMinMax(int& max, int& maxX, int& maxY, int& min, int& minX, int& minY) const
{
    int x0, y0, x1, y1;
    GetBounds(x0, y0, x1, y1);
    // The region, or the whole image, is passed as bounds to the free function. That function
    // walks x outer and y inner and keeps the first extreme it finds.
    const MinMax m = ::FindMinMax(m_mat, cv::Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1));
    max = int(m.max);
    maxX = m.maxX;
    maxY = m.maxY;
    min = int(m.min);
    minX = m.minX;
    minY = m.minY;
}

void CopyIplImage(const CIplImage& source, CIplImage& destination)
{
    // Assignment copies the region but shares the pixel data; the clone on the next line then
    // gives the destination its own pixels.
    destination = source;
    destination.mat() = source.mat().clone();
}

void ExtractSubImage(const CIplImage& source, CIplImage& destination, int x0, int y0, int x1, int y1)
{
    destination.DeleteROI();
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    if (w <= 0 || h <= 0) {
        destination.Free();
        return;
    }
    // An existing 8-bit one-channel destination of the same size is reused as it is.
    if (destination.IsEmpty() || destination.GetWidth() != w || destination.GetHeight() != h
        || destination.mat().type() != CV_8UC1)
        destination.Create(w, h);
    const cv::Rect r = ClampedRect(source.mat(), x0, y0, x1, y1);
    if (r.width > 0 && r.height > 0)
        source.mat()(r).copyTo(destination.mat()(cv::Rect(0, 0, std::min(r.width, w), std::min(r.height, h))));
}

void ThresholdBand(const CIplImage& source, CIplImage& destination, int low, int high, bool keepMask, int value)
{
    low = std::clamp(low, 0, 255);
    high = std::clamp(high, 0, 255);
    const cv::Mat src = source.roiMat();
    cv::Mat mask;
    // With high 255, the value 255 itself counts as inside. Otherwise inRange is inclusive, so
    // high - 1 is passed: low 100 and high 200 select 100..199.
    if (high == 255)
        cv::compare(src, cv::Scalar(low), mask, cv::CMP_GE);
    else if (low >= high)
        mask = cv::Mat::zeros(src.size(), CV_8UC1);
    else
        cv::inRange(src, cv::Scalar(low), cv::Scalar(high - 1), mask);
    // The mask is 255 or 0, so AND with the source leaves the source's own value inside the band
    // and 0 outside.
    if (!keepMask)
        cv::bitwise_and(src, mask, mask);
    else if (value != 255)
        mask.setTo(cv::Scalar(value & 0xFF), mask);
    // The destination wraps the new mask, so any region it had is gone.
    destination = CIplImage(mask);
}

MinMax FindMinMax(const cv::Mat& image, const cv::Rect& bounds)
{
    MinMax out;
    const cv::Rect b = bounds & cv::Rect(0, 0, image.cols, image.rows);
    if (b.width <= 0 || b.height <= 0)
        return out;
    const auto walk = [&](auto sample) {
        // The walk is seeded with the first pixel, so an image with all equal values reports that
        // pixel for both extremes.
        double maxV = sample(b.x, b.y), minV = maxV;
        out.maxX = out.minX = b.x;
        out.maxY = out.minY = b.y;
        for (int x = b.x; x < b.x + b.width; ++x)
            for (int y = b.y; y < b.y + b.height; ++y) {
                const double v = sample(x, y);
                if (v > maxV) {
                    maxV = v;
                    out.maxX = x;
                    out.maxY = y;
                } else if (v < minV) {
                    minV = v;
                    out.minX = x;
                    out.minY = y;
                }
            }
        out.max = maxV;
        out.min = minV;
    };
    if (image.type() == CV_32FC1)
        walk([&](int x, int y) { return double(image.at<float>(y, x)); });
    else
        walk([&](int x, int y) { return double(image.at<uint8_t>(y, x)); });
    return out;
}

TenthPoint RefinePeakByZoom(const cv::Mat& image, int x, int y, int n, bool logValues)
{
    // An even n is made odd so the peak pixel sits at the centre. For example, n = 4 becomes 5,
    // with h = 2 and 51 samples a side.
    if (n % 2 == 0)
        ++n;
    const int h = (n - 1) / 2;
    const int big = 10 * n + 1;
    // A search refines a peak per blob per frame: the work areas stay with the thread.
    thread_local std::vector<float> patch, rows, zoomed, rowHighest;
    thread_local std::vector<int> taps;
    patch.resize(size_t(n) * n);
    rows.resize(size_t(n) * big);
    zoomed.resize(size_t(big) * big);
    rowHighest.resize(size_t(big));
    taps.resize(size_t(4) * big);
    const bool wide = image.type() == CV_32FC1;
    for (int j = 0; j < n; ++j) {
        const int sy = std::clamp(y - h + j, 0, image.rows - 1);
        for (int i = 0; i < n; ++i) {
            const int sx = std::clamp(x - h + i, 0, image.cols - 1);
            const float v = wide ? image.ptr<float>(sy)[sx] : float(image.ptr<uint8_t>(sy)[sx]);
            // The floor of 1e-4 keeps log away from zero and negative values.
            patch[size_t(j) * n + i] = logValues ? std::log(std::max(v, 1e-4f)) : v;
        }
    }
    // Sample X of the enlargement looks at source (X - 5) / 10, so source pixel i lands exactly on
    // 10i + 5 and a peak there comes back as the pixel itself. Separable cubic convolution
    // (Catmull-Rom), evaluated in floating point, edges repeated.
    static const auto weights = [] {
        std::array<std::array<float, 4>, 10> w{};
        // Catmull-Rom weights for fraction t = f/10. At f = 0 they are 0, 1, 0, 0, so a sample on
        // a source pixel takes that pixel's value unchanged.
        for (int f = 0; f < 10; ++f) {
            const float t = f / 10.0f, t2 = t * t, t3 = t2 * t;
            w[f][0] = 0.5f * (-t3 + 2 * t2 - t);
            w[f][1] = 0.5f * (3 * t3 - 5 * t2 + 2);
            w[f][2] = 0.5f * (-3 * t3 + 4 * t2 + t);
            w[f][3] = 0.5f * (t3 - t2);
        }
        return w;
    }();
    // The four source taps of sample X, the same along both axes; kept while n stays the same.
    thread_local int tapsFor = 0;
    if (tapsFor != n) {
        for (int X = 0; X < big; ++X) {
            // For sample X = 27, base is 2 and the fraction is 2, giving taps 1..4 (clamped to n -
            // 1). Samples 0..4 lie left of pixel 0, so base is -1 and their taps clamp to 0, 0, 0,
            // 1.
            const int base = X - 5 >= 0 ? (X - 5) / 10 : -1;
            for (int k = 0; k < 4; ++k)
                taps[size_t(4) * X + k] = std::clamp(base - 1 + k, 0, n - 1);
        }
        tapsFor = n;
    }
    // This is the remainder kept non-negative. X = 3 gives 8: a point 0.8 of the way from the
    // repeated edge to pixel 0.
    const auto frac = [](int X) { return ((X - 5) % 10 + 10) % 10; };
    for (int j = 0; j < n; ++j) {  // enlarged along x
        const float* src = patch.data() + size_t(j) * n;
        float* out = rows.data() + size_t(j) * big;
        for (int X = 0; X < big; ++X) {
            const float* w = weights[size_t(frac(X))].data();
            const int* t = taps.data() + size_t(4) * X;
            float v = 0;
            for (int k = 0; k < 4; ++k)
                v += w[k] * src[t[k]];
            out[X] = v;
        }
    }
    // Then along y, one enlarged row at a time, keeping each row's highest sample.
    using Lanes = float __attribute__((vector_size(16)));
    for (int Y = 0; Y < big; ++Y) {
        const float* w = weights[size_t(frac(Y))].data();
        const int* t = taps.data() + size_t(4) * Y;
        const float *r0 = rows.data() + size_t(t[0]) * big, *r1 = rows.data() + size_t(t[1]) * big,
                    *r2 = rows.data() + size_t(t[2]) * big, *r3 = rows.data() + size_t(t[3]) * big;
        float* out = zoomed.data() + size_t(Y) * big;
        // Four samples at a time; each lane sums its taps in the same order as one at a time.
        const Lanes w0 = {w[0], w[0], w[0], w[0]}, w1 = {w[1], w[1], w[1], w[1]}, w2 = {w[2], w[2], w[2], w[2]},
                    w3 = {w[3], w[3], w[3], w[3]};
        const float low = -std::numeric_limits<float>::infinity();
        Lanes highest = {low, low, low, low};
        int X = 0;
        for (; X + 4 <= big; X += 4) {
            Lanes a, b, c, d;
            std::memcpy(&a, r0 + X, sizeof a);
            std::memcpy(&b, r1 + X, sizeof b);
            std::memcpy(&c, r2 + X, sizeof c);
            std::memcpy(&d, r3 + X, sizeof d);
            Lanes v = {0, 0, 0, 0};
            v += w0 * a;
            v += w1 * b;
            v += w2 * c;
            v += w3 * d;
            // This is a per-lane maximum; the four lanes are combined once the vector loop ends.
            highest = v > highest ? v : highest;
            std::memcpy(out + X, &v, sizeof v);
        }
        float m = std::max(std::max(highest[0], highest[1]), std::max(highest[2], highest[3]));
        // The enlarged size 10n + 1 is never a multiple of 4 for odd n, so this scalar loop always
        // finishes the row. For example, 51 samples leave 3.
        for (; X < big; ++X) {
            float v = 0;
            v += w[0] * r0[X];
            v += w[1] * r1[X];
            v += w[2] * r2[X];
            v += w[3] * r3[X];
            out[X] = v;
            m = std::max(m, v);
        }
        rowHighest[size_t(Y)] = m;
    }
    // The first maximum in column order wins, as a column-major walk over the whole enlargement
    // finds it: the smallest column holding the maximum, and in it the top row.
    const float best = *std::max_element(rowHighest.begin(), rowHighest.end());
    // bestX starts past the last column. Each later row searches only columns left of the current
    // best, so a row takes over only with a smaller column, and an equal column keeps the upper
    // row.
    int bestX = big, bestY = 0;
    for (int Y = 0; Y < big; ++Y) {
        if (rowHighest[size_t(Y)] != best)
            continue;
        const float* row = zoomed.data() + size_t(Y) * big;
        for (int X = 0; X < bestX; ++X)
            if (row[X] == best) {
                bestX = X;
                bestY = Y;
                break;
            }
    }
    // Enlarged sample X lies at patch tenth X - 5, and patch column 0 is image column x - h. For
    // example, with n = 5 and x = 40, a peak at X = 25 gives 20 + 380 = 400, exactly pixel 40.
    return {bestX - 5 + 10 * (x - h), bestY - 5 + 10 * (y - h)};
}
