#pragma once
// CBlobFinder: labels the connected foreground areas (blobs) of a small 8-bit image in raster
// order, at most kMaxBlobs of them, numbers them 1..n by their smallest first label, orders them by
// increasing pixel count, and finds each blob's peak on a second image to a tenth of a pixel. The
// tables are fixed arrays inside the object: a search allocates nothing per call.
//
// Going past the cap stops the scan and raises exceededCap(); the finder shows nothing itself,
// so a caller inside a tracking run can report it once for the whole run.
#include "analysis/imaging/IplImage.h"

#include <array>
#include <cstdint>

class CBlobFinder {
public:
    static constexpr int kMaxBlobs = 254;
    // Foreground rules: 1 pixel 255, 2 pixel 0, 3 pixel below 255, anything else pixel not 0.
    enum Rule { kEqual255 = 1, kEqual0 = 2, kBelow255 = 3, kNotZero = 4 };
    // Connectivity: 2 adds the diagonal neighbours above to left and above.
    enum Connectivity { kFour = 1, kEight = 2 };

    struct Blob {
        float centroidX = 0, centroidY = 0;
        int pixels = 0;
        int peakX10 = 0, peakY10 = 0;  // tenths of a pixel, set by LocateBlobs
        int peakValue = 0;
    };

    // The label image becomes a copy of source (its region of interest only).
    void SetImage(const CIplImage& source, int rule, int connectivity);
    // As SetImage of the mask "source >= threshold" under kEqual255, without making the mask.
    void SetThresholded(const cv::Mat& source, int threshold, int connectivity);
    void LabelBlobs();
    // For each blob, the highest value of `values` under it (first in column-major order), refined
    // over an n x n neighbourhood on `refine` (values itself when empty), which must have the same
    // size.
    void LocateBlobs(const cv::Mat& values, int n, const cv::Mat& refine = cv::Mat(), bool logRefine = false);
    void FreeImages();

    int count() const { return m_count; }
    bool exceededCap() const { return m_exceeded; }
    // The blob at position i of the walking order (increasing size).
    const Blob& blobInOrder(int i) const { return m_blobs[size_t(m_order[size_t(i)])]; }
    // Blob by number 1..count.
    const Blob& blob(int number) const { return m_blobs[size_t(number - 1)]; }
    // After labelling: 255 background, else the blob number.
    const cv::Mat& labels() const { return m_labels; }

private:
    bool isForeground(uint8_t v) const;
    int classOf(int label);

    int m_count = 0;
    bool m_exceeded = false;
    int m_rule = kEqual255;
    int m_connectivity = kEight;
    bool m_marked = false;  // the labels already hold 254 for foreground and 255 for the rest
    cv::Mat m_labels;
    cv::Mat m_mask;
    std::array<int, kMaxBlobs> m_order{};
    std::array<Blob, kMaxBlobs> m_blobs{};
    // Equivalences of raw labels: a union-find parent per label, resolved into classes.
    std::array<uint8_t, kMaxBlobs> m_parent{};
    std::array<uint8_t, 256> m_classOf{};
};
