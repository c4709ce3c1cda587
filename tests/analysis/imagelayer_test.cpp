// The tracker's image layer: pixel access, regions, thresholds, the blob labeller and the sub-pixel
// peak.
#include "analysis/imaging/BlobFinder.h"
#include "analysis/imaging/IplImage.h"

#include "video/Dib.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

cv::Mat fromRows(std::initializer_list<const char*> rows, uint8_t on = 255)
{
    const int h = int(rows.size()), w = int(std::strlen(*rows.begin()));
    cv::Mat m(h, w, CV_8UC1, cv::Scalar(0));
    int y = 0;
    for (const char* r : rows) {
        for (int x = 0; x < w; ++x)
            m.at<uint8_t>(y, x) = r[x] == '#' ? on : 0;
        ++y;
    }
    return m;
}

TEST(ImageLayer, PixelsOutsideReadZeroAndFourChannelsAverageThree)
{
    CIplImage grey;
    ASSERT_TRUE(grey.Create(4, 3));
    grey.PutPixel(3, 2, 200);
    grey.PutPixel(4, 0, 99);  // outside: nothing
    EXPECT_EQ(grey.GetPixel(3, 2), 200);
    EXPECT_EQ(grey.GetPixel(-1, 0), 0);
    EXPECT_EQ(grey.GetPixel(4, 0), 0);
    const CIplImage bgra(cv::Mat(1, 1, CV_8UC4, cv::Scalar(10, 20, 60, 255)));
    EXPECT_EQ(bgra.GetPixel(0, 0), 30);
}

TEST(ImageLayer, RegionClampsOnlyNegativeStartsAndFarEdges)
{
    struct Case {
        int x0, y0, x1, y1;
        QRect expected;
    } cases[] = {
        {-5, -5, 10, 10, QRect(0, 0, 16, 16)},   // width kept: only the far edge cuts
        {90, 95, 120, 99, QRect(90, 95, 10, 5)},  // cut at the right edge
        {10, 20, 19, 29, QRect(10, 20, 10, 10)},
    };
    for (const Case& c : cases) {
        CIplImage image;
        image.Create(100, 100);
        image.SetROI(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(image.GetROI(), c.expected) << c.x0 << "," << c.y0;
    }
}

TEST(ImageLayer, ConvertFromBitmapGivesTopDownRowsThroughThePalette)
{
    // A 3 x 2 frame whose top row differs from its bottom row, stored bottom-up, with a palette
    // that reverses grey.
    CDib dib;
    const uint8_t stored[] = {1, 2, 3, 0, 40, 50, 60, 0};  // bottom row first, rows padded to 4
    ASSERT_TRUE(dib.Create(3, 2, 8));
    ASSERT_TRUE(dib.CreateSection());
    std::copy(std::begin(stored), std::end(stored), dib.Bits());
    for (int i = 0; i < 256; ++i)
        dib.ColorTable()[i] = qRgb(255 - i, 255 - i, 255 - i);
    CIplImage image;
    ASSERT_TRUE(image.ConvertFromDIB(dib));
    EXPECT_EQ(image.GetPixel(0, 0), 255 - 40);
    EXPECT_EQ(image.GetPixel(2, 0), 255 - 60);
    EXPECT_EQ(image.GetPixel(0, 1), 255 - 1);
    const QRect part(1, 0, 2, 1);
    ASSERT_TRUE(image.ConvertFromDIB(dib, &part));
    EXPECT_EQ(image.GetWidth(), 2);
    EXPECT_EQ(image.GetHeight(), 1);
    EXPECT_EQ(image.GetPixel(0, 0), 255 - 50);
}

TEST(ImageLayer, ThresholdBandTable)
{
    const CIplImage source(cv::Mat(1, 5, CV_8UC1));
    const uint8_t values[] = {0, 100, 200, 254, 255};
    std::copy(std::begin(values), std::end(values), const_cast<uint8_t*>(source.mat().ptr<uint8_t>(0)));
    struct Case {
        int low, high;
        bool keepMask;
        int value;
        std::array<int, 5> expected;
    } cases[] = {
        {100, 255, true, 255, {0, 255, 255, 255, 255}},   // at or above low
        {300, 255, true, 255, {0, 0, 0, 0, 255}},         // low clamped to 255
        {100, 100, true, 255, {0, 0, 0, 0, 0}},           // empty band
        {100, 255, true, 7, {0, 7, 7, 7, 7}},             // the mask scaled to the value
        {100, 254, false, 255, {0, 100, 200, 0, 0}},      // source values inside the band
        {254, 255, true, 255, {0, 0, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        CIplImage out;
        ThresholdBand(source, out, c.low, c.high, c.keepMask, c.value);
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(out.GetPixel(x, 0), c.expected[size_t(x)]) << c.low << "-" << c.high << " at " << x;
    }
}

TEST(ImageLayer, FindMinMaxWalksColumnsAndKeepsTheFirstExtreme)
{
    cv::Mat flat(3, 4, CV_8UC1, cv::Scalar(9));
    MinMax m = FindMinMax(flat, cv::Rect(1, 1, 3, 2));
    EXPECT_EQ(m.maxX, 1);
    EXPECT_EQ(m.maxY, 1);
    EXPECT_EQ(m.minX, 1);
    EXPECT_EQ(m.minY, 1);
    // Two equal maxima: the one in the earlier column wins though it is in a later row.
    flat.at<uint8_t>(0, 3) = 50;
    flat.at<uint8_t>(2, 1) = 50;
    m = FindMinMax(flat, cv::Rect(0, 0, 4, 3));
    EXPECT_EQ(m.max, 50);
    EXPECT_EQ(m.maxX, 1);
    EXPECT_EQ(m.maxY, 2);
}

TEST(BlobFinder, LabellingTable)
{
    struct Case {
        const char* name;
        cv::Mat mask;
        int connectivity;
        int count;
        std::vector<int> sizesInOrder;
    };
    const Case cases[] = {
        // The two arms start as two labels and meet at the bottom: one blob.
        {"U shape", fromRows({"#...#", "#...#", "#####"}), CBlobFinder::kEight, 1, {9}},
        {"diagonal, 8-connected", fromRows({"#..", ".#.", "..#"}), CBlobFinder::kEight, 1, {3}},
        {"diagonal, 4-connected", fromRows({"#..", ".#.", "..#"}), CBlobFinder::kFour, 3, {1, 1, 1}},
        // Ordered by size, smallest first.
        {"sizes", fromRows({"###.#", ".....", "##..."}), CBlobFinder::kEight, 3, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        CBlobFinder finder;
        finder.SetImage(CIplImage(c.mask), CBlobFinder::kEqual255, c.connectivity);
        finder.LabelBlobs();
        ASSERT_EQ(finder.count(), c.count) << c.name;
        EXPECT_FALSE(finder.exceededCap()) << c.name;
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(finder.blobInOrder(i).pixels, c.sizesInOrder[size_t(i)]) << c.name << " blob " << i;
    }
}

// Labelling straight from a threshold gives the labels of the mask "value >= threshold", also
// when LabelBlobs runs a second time on its own labels.
TEST(BlobFinder, ThresholdedLabelsEqualThoseOfTheMask)
{
    cv::Mat values(23, 37, CV_8UC1);
    uint32_t seed = 12345;
    for (int y = 0; y < values.rows; ++y)
        for (int x = 0; x < values.cols; ++x) {
            seed = seed * 1664525u + 1013904223u;
            values.at<uint8_t>(y, x) = uint8_t(seed >> 24);
        }
    for (const int threshold : {0, 1, 100, 200, 255, 256}) {
        cv::Mat mask;
        cv::compare(values, cv::Scalar(threshold), mask, cv::CMP_GE);
        CBlobFinder viaMask, direct;
        viaMask.SetImage(CIplImage(mask), CBlobFinder::kEqual255, CBlobFinder::kEight);
        direct.SetThresholded(values, threshold, CBlobFinder::kEight);
        for (int pass = 0; pass < 2; ++pass) {
            viaMask.LabelBlobs();
            direct.LabelBlobs();
            ASSERT_EQ(direct.count(), viaMask.count()) << threshold << " pass " << pass;
            EXPECT_EQ(cv::countNonZero(direct.labels() != viaMask.labels()), 0) << threshold << " pass " << pass;
            if (pass == 0 && threshold == 200) {
                EXPECT_GT(direct.count(), 10);  // the table reaches many blobs
            }
        }
    }
}

TEST(BlobFinder, StopsAtTheCapAndLocatesTheLastBlobOnItsOwnPixels)
{
    // 255 separate pixels: 254 are labelled, the 255th raises the cap and is left out.
    cv::Mat mask(30, 34, CV_8UC1, cv::Scalar(0));
    cv::Mat values(30, 34, CV_8UC1, cv::Scalar(0));
    int placed = 0;
    for (int y = 0; y < 30 && placed < 255; y += 2)
        for (int x = 0; x < 34 && placed < 255; x += 2, ++placed) {
            mask.at<uint8_t>(y, x) = 255;
            values.at<uint8_t>(y, x) = 10;
        }
    // The highest value of the image lies on background: no blob may claim it.
    values.at<uint8_t>(29, 33) = 250;
    CBlobFinder finder;
    finder.SetImage(CIplImage(mask), CBlobFinder::kEqual255, CBlobFinder::kEight);
    finder.LabelBlobs();
    EXPECT_TRUE(finder.exceededCap());
    ASSERT_EQ(finder.count(), CBlobFinder::kMaxBlobs);
    finder.LocateBlobs(values, 3);
    const CBlobFinder::Blob& last = finder.blob(CBlobFinder::kMaxBlobs);
    EXPECT_EQ(last.peakValue, 10);
    EXPECT_EQ(mask.at<uint8_t>(last.peakY10 / 10, last.peakX10 / 10), 255);
}

TEST(RefinePeak, CentredPeakIsExactAndOffsetPeakWithinATenth)
{
    cv::Mat spike(15, 15, CV_8UC1, cv::Scalar(0));
    spike.at<uint8_t>(7, 7) = 200;
    spike.at<uint8_t>(7, 6) = spike.at<uint8_t>(7, 8) = spike.at<uint8_t>(6, 7) = spike.at<uint8_t>(8, 7) = 100;
    for (const int n : {6, 7}) {  // 6 is made 7
        const TenthPoint p = RefinePeakByZoom(spike, 7, 7, n);
        EXPECT_EQ(p.x10, 70) << n;
        EXPECT_EQ(p.y10, 70) << n;
    }
    // A smooth peak 0.3 px right of and 0.2 px above pixel (10, 10).
    cv::Mat bump(21, 21, CV_32FC1);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x)
            bump.at<float>(y, x) = float(std::exp(-((x - 10.3) * (x - 10.3) + (y - 9.8) * (y - 9.8)) / 8.0));
    const TenthPoint p = RefinePeakByZoom(bump, 10, 10, 7);
    EXPECT_NEAR(p.x10, 103, 1);
    EXPECT_NEAR(p.y10, 98, 1);
}

} // namespace
