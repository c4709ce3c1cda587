#pragma once
// The search of one feature in one frame, as pure functions over images.
//
// Positions: a pixel's index is its centre. A region is given by its inclusive corners, and its
// width w is right - left (one less than the pixels it covers), so left + w / 2 is the centre of
// the region for odd and even sizes alike (an even number of pixels puts it half-way between two).
// Found positions are whole tenths of a pixel, in the same coordinates.
#include "analysis/TrackImaging.h"
#include "analysis/imaging/BlobFinder.h"
#include "analysis/imaging/IplImage.h"

#include <opencv2/imgproc.hpp>

#include <vector>

namespace tracksearch {

static_assert(kCorrelationCoefficientNormed == cv::TM_CCOEFF_NORMED);

// The search window of a region whose top-left corner is (left, top): x0, y0 and the size, clamped
// to the image; the expected centre in tenths of a pixel.
struct Window {
    int x0 = 0, y0 = 0, width = 0, height = 0;
    int centreX10 = 0, centreY10 = 0;
};
Window SearchWindow(int left, int top, int w, int h, double factor, int imageWidth, int imageHeight);

// A blob's peak as the decision walks them, in the finder's order.
struct Peak {
    int x10 = 0, y10 = 0;
    int value = 0;
};
struct Decision {
    Result result = kNothing;
    int strongest = -1, nearest = -1;  // indexes into the peaks
    int64_t nearestDistance100 = 0;    // squared distance in hundredths of a square pixel
};
// The strongest is the first peak strictly higher than all before it, the nearest the first
// strictly nearer the expected centre; nearest beyond the limit: kTooFar; nearest not the
// strongest: kAmbiguous.
Decision Decide(const std::vector<Peak>& peaks, int expectedX10, int expectedY10, double distanceLimit);

// Work images kept between searches so a run allocates little.
struct Scratch {
    CIplImage correlation;  // 8-bit, the window's size
    cv::Mat surface;        // the same as floats
    cv::Mat logSurface;     // its logarithm, for the sub-pixel peak
    CBlobFinder blobs;
    std::vector<Peak> peaks;
};

// Normalised cross-correlation of the template over the window: `correlation` (8-bit, the window's
// size, 0 where the template does not fit) and `surface` (floats, same places), the value at
// (u, v) belonging to the template centred at (u, v) + the odd part of its half size. A flat
// template or window correlates nowhere (all 0). False when the template does not fit. `highest`,
// when given, receives the highest 8-bit level.
bool NormCrossCorrelate(const cv::Mat& window, const cv::Mat& templ, int method, CIplImage& correlation,
                        cv::Mat& surface, int* highest = nullptr);

// Finds the template, whose region had its top-left corner at (left, top) and size w x h, in the
// frame.
Outcome SearchFeature(const cv::Mat& frame, const cv::Mat& templ, int left, int top, int w, int h,
                      const Params& params, Scratch& scratch);

} // namespace tracksearch
