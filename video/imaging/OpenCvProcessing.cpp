// The module tavro_video_imaging: the display filters and the band workers over OpenCV.
#include "video/ImageProcessing.h"

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

namespace {

class OpenCvProcessing final : public ImageProcessing {
public:
    void filter3x3(bool smooth, const uint8_t* src, uint8_t* dst, int width, int height, int channels, size_t stride,
                   int x, int y, int w, int h) override
    {
        const int type = channels == 1 ? CV_8UC1 : channels == 3 ? CV_8UC3 : CV_8UC4;
        const cv::Mat in(height, width, type, const_cast<uint8_t*>(src), stride);
        cv::Mat out(height, width, type, dst, stride);
        // OpenCV takes the neighbours outside the rectangle from the whole image, so the result
        // equals filtering all of it. The kernels are symmetric: bottom-up rows need no turning over.
        const cv::Rect r(x, y, w, h);
        cv::Mat part = out(r);
        if (smooth)
            cv::GaussianBlur(in(r), part, cv::Size(3, 3), 0, 0, cv::BORDER_REPLICATE);
        else
            cv::filter2D(in(r), part, -1, m_sharpen, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    }

    void parallelFor(int count, const std::function<void(int begin, int end)>& work) override
    {
        cv::parallel_for_(cv::Range(0, count), [&](const cv::Range& r) { work(r.start, r.end); });
    }

private:
    // Centre 2, each neighbour -1/8: unity gain, edges lifted.
    const cv::Mat m_sharpen = (cv::Mat_<float>(3, 3) << -1, -1, -1, -1, 16, -1, -1, -1, -1) / 8.0f;
};

} // namespace

extern "C" __attribute__((visibility("default"))) ImageProcessing* tavro_video_imaging()
{
    static OpenCvProcessing processing;
    return &processing;
}
