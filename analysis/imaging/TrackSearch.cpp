#include "analysis/imaging/TrackSearch.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>

namespace tracksearch {

Window SearchWindow(int left, int top, int w, int h, double factor, int imageWidth, int imageHeight)
{
    Window win;
    // Centre in tenths, exact for odd and even sizes.
    win.centreX10 = 10 * left + 5 * w;
    win.centreY10 = 10 * top + 5 * h;
    const double cx = win.centreX10 / 10.0, cy = win.centreY10 / 10.0;
    const double r = 0.5 * std::sqrt(double(w) * w + double(h) * h) * factor;
    const int size = int(2 * r);
    win.x0 = std::clamp(int(cx - r), 0, std::max(imageWidth, 0));
    win.width = win.x0 + size > imageWidth ? imageWidth - win.x0 : size;
    win.y0 = std::clamp(int(cy - r), 0, std::max(imageHeight, 0));
    win.height = win.y0 + size > imageHeight ? imageHeight - win.y0 : size;
    win.width = std::max(win.width, 0);
    win.height = std::max(win.height, 0);
    return win;
}

Decision Decide(const std::vector<Peak>& peaks, int expectedX10, int expectedY10, double distanceLimit)
{
    Decision d;
    if (peaks.empty())
        return d;
    double strongestValue = 0.0;
    int64_t nearest = 100000000;  // 1,000,000 square pixels in hundredths
    for (int i = 0; i < int(peaks.size()); ++i) {
        const Peak& p = peaks[size_t(i)];
        if (p.value > strongestValue) {
            strongestValue = p.value;
            d.strongest = i;
        }
        const int64_t dx = p.x10 - expectedX10, dy = p.y10 - expectedY10;
        const int64_t d2 = dx * dx + dy * dy;
        if (d2 < nearest) {
            nearest = d2;
            d.nearest = i;
        }
    }
    if (d.nearest < 0)
        return d;
    d.nearestDistance100 = nearest;
    if (double(nearest) > distanceLimit * 100.0)
        d.result = kTooFar;
    else
        d.result = d.nearest == d.strongest ? kFound : kAmbiguous;
    return d;
}

namespace {

// Zero outside `inner`, leaving inside to be written (zero bits are 0 in floats as well).
void clearAround(cv::Mat& image, const cv::Rect& inner)
{
    const size_t px = image.elemSize(), width = size_t(image.cols) * px;
    const size_t before = size_t(inner.x) * px, after = size_t(inner.x + inner.width) * px;
    for (int y = 0; y < image.rows; ++y) {
        uint8_t* row = image.ptr(y);
        if (y < inner.y || y >= inner.y + inner.height) {
            std::memset(row, 0, width);
        } else {
            std::memset(row, 0, before);
            std::memset(row + after, 0, width - after);
        }
    }
}

// Every pixel the same (the correlation's deviation would be zero).
bool isFlat(const cv::Mat& templ)
{
    if (templ.type() == CV_8UC1) {  // the usual template: one look at each pixel, no library call
        const uint8_t first = templ.at<uint8_t>(0, 0);
        for (int y = 0; y < templ.rows; ++y) {
            const uint8_t* row = templ.ptr<uint8_t>(y);
            for (int x = 0; x < templ.cols; ++x)
                if (row[x] != first)
                    return false;
        }
        return true;
    }
    if (templ.channels() != 1) {
        cv::Scalar mean, stddev;
        cv::meanStdDev(templ, mean, stddev);
        return stddev[0] <= 0.0;
    }
    double lowest = 0, highest = 0;
    cv::minMaxLoc(templ, &lowest, &highest);
    return lowest == highest;
}

} // namespace

bool NormCrossCorrelate(const cv::Mat& window, const cv::Mat& templ, int method, CIplImage& correlation,
                        cv::Mat& surface, int* highest)
{
    if (highest)
        *highest = 0;
    if (templ.empty() || window.cols < templ.cols || window.rows < templ.rows) {
        correlation.Free();
        return false;
    }
    if (correlation.IsEmpty() || correlation.GetWidth() != window.cols || correlation.GetHeight() != window.rows)
        correlation.Create(window.cols, window.rows);
    correlation.DeleteROI();
    surface.create(window.rows, window.cols, CV_32FC1);
    if (isFlat(templ)) {  // a flat template matches nothing
        correlation.mat().setTo(0);
        surface.setTo(0);
        return true;
    }
    thread_local cv::Mat result;
    cv::matchTemplate(window, templ, result, method);
    const cv::Rect placed(templ.cols / 2 - (templ.cols % 2 == 0 ? 1 : 0), templ.rows / 2 - (templ.rows % 2 == 0 ? 1 : 0),
                          result.cols, result.rows);
    clearAround(correlation.mat(), placed);
    clearAround(surface, placed);
    // Flat stretches of the window divide by zero inside the library: no match there. Kept to
    // 0..1; a NaN fails the first comparison and becomes 0. One pass writes both forms; the 8-bit
    // one rounds as convertTo does (to nearest, ties to even): adding and taking away 1.5 x 2^23
    // rounds a value of 0..255 so, and unlike a rounding call per pixel the loop vectorises.
    constexpr float kRound = 12582912.0f;
    uint8_t top = 0;  // the highest level, found on the way (the zeros around it never exceed it)
    for (int y = 0; y < result.rows; ++y) {
        const float* row = result.ptr<float>(y);
        float* value = surface.ptr<float>(placed.y + y) + placed.x;
        uint8_t* level = correlation.mat().ptr<uint8_t>(placed.y + y) + placed.x;
        for (int x = 0; x < result.cols; ++x) {
            const float v = row[x];
            const float positive = v > 0.0f ? v : 0.0f;
            const float kept = positive < 1.0f ? positive : 1.0f;
            value[x] = kept;
            level[x] = uint8_t(int32_t((kept * 255.0f + kRound) - kRound));
        }
        for (int x = 0; x < result.cols; ++x)
            top = level[x] > top ? level[x] : top;
    }
    if (highest)
        *highest = top;
    return true;
}

Outcome SearchFeature(const cv::Mat& frame, const cv::Mat& templ, int left, int top, int w, int h,
                      const Params& params, Scratch& s)
{
    Outcome out;
    const Window win = SearchWindow(left, top, w, h, params.windowFactor, frame.cols, frame.rows);
    if (win.width <= 0 || win.height <= 0)
        return out;
    // The window lies inside the frame: the search reads it in place.
    int highest = 0;
    if (!NormCrossCorrelate(frame(cv::Rect(win.x0, win.y0, win.width, win.height)), templ, params.method, s.correlation,
                            s.surface, &highest))
        return out;
    out.peak = highest;
    if (out.peak <= 0 || out.peak < params.minimumPeak)
        return out;
    const int threshold = std::max(1, int(out.peak * params.thresholdRatio * (1.0 / 255.0) * 255.0));
    // Foreground where the correlation reaches the threshold (ThresholdBand's band up to 255),
    // marked straight into the finder's labels.
    s.blobs.SetThresholded(s.correlation.mat(), threshold, CBlobFinder::kEight);
    s.blobs.LabelBlobs();
    out.blobCapExceeded = s.blobs.exceededCap();
    if (s.blobs.count() == 0)
        return out;
    // The peak of a correlation is close to a Gaussian; its logarithm is then close to a
    // paraboloid, which the zoom's cubic reproduces, so the tenths are not pulled towards whole
    // pixels.
    s.blobs.LocateBlobs(s.correlation.mat(), params.zoom, s.surface, true);
    // The correlation is placed by the template's whole half size; an even template's centre lies
    // half a pixel further on.
    const int halfX10 = templ.cols % 2 == 0 ? 5 : 0, halfY10 = templ.rows % 2 == 0 ? 5 : 0;
    std::vector<Peak>& peaks = s.peaks;
    peaks.clear();
    for (int i = 0; i < s.blobs.count(); ++i) {
        const CBlobFinder::Blob& b = s.blobs.blobInOrder(i);
        peaks.push_back({b.peakX10 + halfX10, b.peakY10 + halfY10, b.peakValue});
    }
    const Decision d = Decide(peaks, win.centreX10 - 10 * win.x0, win.centreY10 - 10 * win.y0, params.distanceLimit);
    if (d.nearest < 0)
        return out;
    out.result = d.result;
    out.nearestX10 = peaks[size_t(d.nearest)].x10 + 10 * win.x0;
    out.nearestY10 = peaks[size_t(d.nearest)].y10 + 10 * win.y0;
    out.strongestX10 = peaks[size_t(std::max(d.strongest, 0))].x10 + 10 * win.x0;
    out.strongestY10 = peaks[size_t(std::max(d.strongest, 0))].y10 + 10 * win.y0;
    return out;
}

} // namespace tracksearch
