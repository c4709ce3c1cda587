#include "analysis/imaging/BlobFinder.h"

#include <algorithm>
#include <cstring>

namespace {

bool eightBackground(const uint8_t* p)
{
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word == ~uint64_t(0);
}

} // namespace

void CBlobFinder::SetImage(const CIplImage& source, int rule, int connectivity)
{
    source.roiMat().copyTo(m_labels);
    m_rule = rule;
    m_connectivity = connectivity;
    m_count = 0;
    m_exceeded = false;
    m_marked = false;
}

void CBlobFinder::SetThresholded(const cv::Mat& source, int threshold, int connectivity)
{
    m_labels.create(source.rows, source.cols, CV_8UC1);
    // 254 marks foreground not labelled yet, as LabelBlobs marks it.
    if (threshold > 255) {
        m_labels.setTo(255);
    } else {
        const uint8_t from = uint8_t(std::max(threshold, 0));
        for (int y = 0; y < source.rows; ++y) {
            const uint8_t* in = source.ptr<uint8_t>(y);
            uint8_t* out = m_labels.ptr<uint8_t>(y);
            for (int x = 0; x < source.cols; ++x)
                out[x] = in[x] >= from ? 254 : 255;
        }
    }
    m_rule = kEqual255;
    m_connectivity = connectivity;
    m_count = 0;
    m_exceeded = false;
    m_marked = true;
}

void CBlobFinder::FreeImages()
{
    m_labels.release();
    m_mask.release();
    m_count = 0;
}

bool CBlobFinder::isForeground(uint8_t v) const
{
    switch (m_rule) {
    case kEqual255: return v == 255;
    case kEqual0: return v == 0;
    case kBelow255: return v < 255;
    default: return v != 0;
    }
}

int CBlobFinder::classOf(int label)
{
    while (m_parent[size_t(label)] != label)
        label = m_parent[size_t(label)] = m_parent[size_t(m_parent[size_t(label)])];
    return label;
}

void CBlobFinder::LabelBlobs()
{
    m_count = 0;
    m_exceeded = false;
    if (m_labels.empty() || m_labels.type() != CV_8UC1)
        return;
    const int w = m_labels.cols, h = m_labels.rows;
    // Foreground becomes 254 (not labelled yet) and the rest 255, so stretches of background are
    // passed over eight pixels at a time. Labels run 0..253.
    if (!m_marked) {
        uint8_t marks[256];
        for (int v = 0; v < 256; ++v)
            marks[v] = isForeground(uint8_t(v)) ? 254 : 255;
        for (int y = 0; y < h; ++y) {
            uint8_t* row = m_labels.ptr<uint8_t>(y);
            for (int x = 0; x < w; ++x)
                row[x] = marks[row[x]];
        }
    }
    m_marked = false;  // a second LabelBlobs reads the labels by the rule, as after SetImage
    int next = 0;
    int scannedRows = h, stopX = w;  // the scan ends early at the cap
    for (int y = 0; y < h && !m_exceeded; ++y) {
        uint8_t* row = m_labels.ptr<uint8_t>(y);
        const uint8_t* above = y > 0 ? m_labels.ptr<uint8_t>(y - 1) : nullptr;
        for (int x = 0; x < w; ++x) {
            if ((x & 7) == 0 && x + 8 <= w && eightBackground(row + x)) {
                x += 7;
                continue;
            }
            if (row[x] == 255)
                continue;
            // Left, above, above-left, above-right; outside the image counts as unlabelled.
            int n[4] = {x > 0 ? row[x - 1] : 255, above ? above[x] : 255, 255, 255};
            if (m_connectivity == kEight && above) {
                n[2] = x > 0 ? above[x - 1] : 255;
                n[3] = x + 1 < w ? above[x + 1] : 255;
            }
            int first = 255;
            for (const int v : n)
                if (v < 255) {
                    if (first == 255) {
                        first = v;
                    } else if (v != first) {
                        const int a = classOf(first), b = classOf(v);
                        // The smaller root leads, so a class is known by its smallest label.
                        if (a != b)
                            m_parent[size_t(std::max(a, b))] = uint8_t(std::min(a, b));
                    }
                }
            if (first < 255) {
                row[x] = uint8_t(first);
                continue;
            }
            if (next == kMaxBlobs) {
                m_exceeded = true;
                scannedRows = y;
                stopX = x;
                break;
            }
            m_parent[size_t(next)] = uint8_t(next);
            row[x] = uint8_t(next++);
        }
    }

    // Classes numbered 1..n in the order of their smallest label.
    int classes = 0;
    m_classOf.fill(255);
    for (int label = 0; label < next; ++label) {
        const int root = classOf(label);
        if (m_classOf[size_t(root)] == 255)
            m_classOf[size_t(root)] = uint8_t(++classes);
        m_classOf[size_t(label)] = m_classOf[size_t(root)];
    }
    for (int b = 0; b < classes; ++b)
        m_blobs[size_t(b)] = Blob{};
    std::array<double, kMaxBlobs> sumX{}, sumY{};
    for (int y = 0; y < h; ++y) {
        uint8_t* row = m_labels.ptr<uint8_t>(y);
        // Past the point where the scan stopped nothing is labelled.
        const int end = y < scannedRows ? w : y == scannedRows ? stopX : 0;
        std::fill(row + end, row + w, uint8_t(255));
        for (int x = 0; x < end; ++x) {
            if ((x & 7) == 0 && x + 8 <= end && eightBackground(row + x)) {
                x += 7;
                continue;
            }
            if (row[x] == 255)
                continue;
            const int number = m_classOf[row[x]];
            row[x] = uint8_t(number);
            Blob& blob = m_blobs[size_t(number - 1)];
            sumX[size_t(number - 1)] += x;
            sumY[size_t(number - 1)] += y;
            ++blob.pixels;
        }
    }
    for (int b = 0; b < classes; ++b) {
        Blob& blob = m_blobs[size_t(b)];
        blob.centroidX = float(sumX[size_t(b)] / blob.pixels);
        blob.centroidY = float(sumY[size_t(b)] / blob.pixels);
        m_order[size_t(b)] = b;
    }
    // Increasing pixel count by the exchange rule the callers' tie order depends on.
    for (int i = 0; i < classes; ++i)
        for (int j = i + 1; j < classes; ++j)
            if (m_blobs[size_t(m_order[size_t(j)])].pixels < m_blobs[size_t(m_order[size_t(i)])].pixels)
                std::swap(m_order[size_t(i)], m_order[size_t(j)]);
    m_count = classes;
}

void CBlobFinder::LocateBlobs(const cv::Mat& values, int n, const cv::Mat& refine, bool logRefine)
{
    if (m_labels.empty() || m_count <= 0 || values.size() != m_labels.size())
        return;
    const cv::Mat& surface = refine.empty() ? values : refine;
    // Every blob's highest value in one pass. The first of equal highs in column order wins, as a
    // column-major scan of the blob alone would find it; a blob's pixels are all above 0, so the
    // zeros around it never win.
    struct Best {
        double value = -1;
        int x = 0, y = 0;
    };
    std::array<Best, kMaxBlobs> best{};
    const bool wide = values.type() == CV_32FC1;
    for (int y = 0; y < m_labels.rows; ++y) {
        const uint8_t* labels = m_labels.ptr<uint8_t>(y);
        for (int x = 0; x < m_labels.cols; ++x) {
            if ((x & 7) == 0 && x + 8 <= m_labels.cols && eightBackground(labels + x)) {
                x += 7;
                continue;
            }
            const int b = labels[x];
            if (b == 255 || b == 0 || b > m_count)
                continue;
            const double v = wide ? values.at<float>(y, x) : values.at<uint8_t>(y, x);
            Best& k = best[size_t(b - 1)];
            if (v > k.value || (v == k.value && (x < k.x || (x == k.x && y < k.y))))
                k = {v, x, y};
        }
    }
    for (int b = 1; b <= m_count; ++b) {
        const Best& peak = best[size_t(b - 1)];
        const TenthPoint at = RefinePeakByZoom(surface, peak.x, peak.y, n, logRefine);
        Blob& blob = m_blobs[size_t(b - 1)];
        blob.peakX10 = at.x10;
        blob.peakY10 = at.y10;
        blob.peakValue = int(std::max(peak.value, 0.0));
    }
}
