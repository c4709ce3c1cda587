#pragma once
// The tracker's image layer: CIplImage, an 8-bit grey image with an optional region of interest,
// and the few operations the search needs over it. Images hold their rows top-down (row 0 is the
// top of the picture, as picks and regions count), whatever order the bitmap they came from
// stores. Everything here is a plain function of its inputs: no windows, no messages, safe on any
// thread as long as each image is used by one thread at a time.
//
// Errors of the image library arrive as ImageLayerError (a cv::Exception is turned into one at the
// run's edge); nobody ends the program over them.
#include "analysis/TrackImaging.h"

#include <opencv2/core.hpp>

#include <QRect>

#include <optional>

class CDib;

class CIplImage {
public:
    CIplImage() = default;
    // Wraps a Mat (shared, not copied); any channel count is accepted for pixel reads.
    explicit CIplImage(const cv::Mat& mat) : m_mat(mat) {}

    // A cleared 8-bit grey image; nothing for a size that is not positive.
    bool Create(int width, int height);
    // The bitmap as 8-bit grey, top-down; with rect (inclusive corners) only that part, clamped to
    // the bitmap. Palette bitmaps go through their colour table. False (and empty) for an empty
    // bitmap or a rectangle wholly outside.
    bool ConvertFromDIB(const CDib& dib, const QRect* rect = nullptr);
    void Free();
    bool IsEmpty() const { return m_mat.empty(); }

    int GetWidth() const { return m_mat.cols; }
    int GetHeight() const { return m_mat.rows; }
    // 0 outside the image; the mean of at most three channels otherwise.
    int GetPixel(int x, int y) const;
    void PutPixel(int x, int y, int value);

    // Inclusive corners; negative offsets become 0 and a region running past the right or bottom
    // edge is cut there.
    void SetROI(int x0, int y0, int x1, int y1);
    bool HasROI() const { return m_roi.has_value(); }
    void DeleteROI() { m_roi.reset(); }
    // The region as inclusive corners, or the whole image without one.
    QRect GetROI() const;
    void GetBounds(int& x0, int& y0, int& x1, int& y1) const;

    // Over the bounds, x outer and y inner; a later pixel replaces an extreme only when strictly
    // beyond it, so the first found wins.
    void FindMinMax(int& max, int& maxX, int& maxY, int& min, int& minX, int& minY) const;

    cv::Mat& mat() { return m_mat; }
    const cv::Mat& mat() const { return m_mat; }
    // The region of interest's pixels (shared), or the whole image.
    cv::Mat roiMat() const;

private:
    cv::Mat m_mat;
    std::optional<cv::Rect> m_roi;
};

// The rectangle of inclusive corners clamped to the image, as SetROI does.
cv::Rect ClampedRect(const cv::Mat& m, int x0, int y0, int x1, int y1);

// The destination becomes a deep copy of the source (its region included).
void CopyIplImage(const CIplImage& source, CIplImage& destination);
// Copies the rectangle (inclusive, clamped as SetROI) into destination, which is made anew when its
// size differs from the rectangle's; the source's region is left as it was.
void ExtractSubImage(const CIplImage& source, CIplImage& destination, int x0, int y0, int x1, int y1);
// low and high are clamped to 0..255. high 255: 255 where pixel >= low; otherwise 255 where
// low <= pixel < high; else 0. Then keepMask 0 keeps the source's values inside, and keepMask 1 with
// another value than 255 gives that value in place of 255.
void ThresholdBand(const CIplImage& source, CIplImage& destination, int low, int high, bool keepMask, int value);

// The column-major, first-wins extremes of a one-channel 8-bit or 32-bit float image within bounds
// (inclusive corners).
struct MinMax {
    double max = 0, min = 0;
    int maxX = 0, maxY = 0, minX = 0, minY = 0;
};
MinMax FindMinMax(const cv::Mat& image, const cv::Rect& bounds);

// The sub-pixel peak near pixel (x, y): the n x n neighbourhood (n made odd, edge pixels repeated)
// is enlarged to (10n + 1) samples a side with bicubic interpolation, sample i of the source at
// 10i + 5, and the enlargement's first maximum gives the position in whole tenths of a pixel.
// Works on 8-bit or float images.
struct TenthPoint {
    int x10 = 0, y10 = 0;
};
// With logValues the samples are taken as log(max(v, 1e-4)) first (a peak close to a Gaussian
// then zooms as a paraboloid).
TenthPoint RefinePeakByZoom(const cv::Mat& image, int x, int y, int n, bool logValues = false);
