#pragma once
// The image library (OpenCV) behind the display filters and the worker threads that convert frames
// in bands of rows. It is the module tavro_video_imaging (video/imaging/), loaded with the first
// frame that needs it, so a start of the program does not load OpenCV.
#include <cstddef>
#include <cstdint>
#include <functional>

class ImageProcessing {
public:
    virtual ~ImageProcessing() = default;
    // The 3x3 filter of the rectangle (x, y, w, h) of an 8-bit image of `channels` (1, 3 or 4)
    // into the same place of dst (same size and stride): smooth is the Gaussian blur, otherwise
    // sharpen (centre 2, each neighbour -1/8). Neighbours outside the rectangle come from src,
    // replicated past the image's edges.
    virtual void filter3x3(bool smooth, const uint8_t* src, uint8_t* dst, int width, int height, int channels,
                           size_t stride, int x, int y, int w, int h) = 0;
    // work(begin, end) over ranges covering [0, count), side by side on the library's workers.
    virtual void parallelFor(int count, const std::function<void(int begin, int end)>& work) = 0;
};

// The module's implementation, loaded by the first call (thread-safe); null when the module cannot
// be loaded, which is then logged once: frames show unfiltered and bands run one after the other.
ImageProcessing* imageProcessing();
// The module if it is loaded already; otherwise null, and the load begins on a pool thread (once the
// event asking is over, where an event loop runs). For work whose result is the same without the
// library (bands of rows run one after the other), so the first frame a start shows does not wait
// for OpenCV to load.
ImageProcessing* loadedImageProcessing();
