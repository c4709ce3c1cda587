#pragma once
// The frames of another stream with room below each image for stamped data: every frame read is
// the source frame with `bands` bands of the glyph height cleared under it, handed to a callback
// that draws into the bands before the reader gets it. Rows keep the 4-byte padding of their
// width throughout, so widths that are no multiple of 4 come out unsheared.
#include "platform/avi/AviRef.h"
#include "video/StreamBase.h"

#include <functional>

// (frame index in the source, the whole frame with its bands first, source width); false stops
// the reader with AVIERR_USERABORT.
using FrameSourceCallback = std::function<bool(int32_t frame, uint8_t* buffer, int32_t width)>;

class FrameSourceStream : public StreamBase {
public:
    // Frames per second as rate / scale; the source's own when the caller has none better.
    struct Rate {
        uint32_t rate = 25;
        uint32_t scale = 1;
    };

    avi::HRESULT Info(avi::AVISTREAMINFO* info, int32_t size) override;
    avi::HRESULT ReadFormat(int32_t position, void* format, int32_t* size) override;
    avi::HRESULT Read(int32_t start, int32_t samples, void* buffer, int32_t bufferSize, int32_t* bytesRead,
                      int32_t* samplesRead) override;

    int32_t imageHeight() const { return m_imageHeight; }
    int bands() const { return m_bands; }
    int glyphHeight() const { return m_glyphHeight; }
    int bytesPerPixel() const { return m_bytesPerPixel; }
    int64_t stride() const { return dibformat::strideBytes(width(), 8 * m_bytesPerPixel); }
    int64_t frameBytes() const { return stride() * height(); }
    // Bytes of the bands at the start of every frame.
    int64_t bandBytes() const { return stride() * m_glyphHeight * m_bands; }
    // Whether a frame reader on the source is open (only between the first read and release).
    bool readerOpen() const { return m_getter != nullptr; }

private:
    friend avi::IAVIStream* CreateFrameSourceStream(avi::IAVIStream*, int32_t, int32_t, Rate, int, int, int, int, int,
                                                    FrameSourceCallback);
    FrameSourceStream() = default;
    ~FrameSourceStream() override;

    avi::StreamRef m_source;
    avi::PGETFRAME m_getter = nullptr;
    FrameSourceCallback m_callback;
    Rate m_rate;
    int32_t m_firstFrame = 0;
    int32_t m_imageHeight = 0;
    int m_bands = 0;
    int m_glyphHeight = 16;
    int m_bytesPerPixel = 1;
};

// A stream of frameCount frames of source from firstFrame on, width x (height + glyphHeight x
// bands) at bytesPerPixel (1 to 4), with count 1 and its own reference to source; null without a
// source, with a width or height below 1, a depth outside 1..4 or a size no frame can have.
avi::IAVIStream* CreateFrameSourceStream(avi::IAVIStream* source, int32_t frameCount, int32_t firstFrame,
                                         FrameSourceStream::Rate rate, int width, int height, int bands,
                                         int glyphHeight, int bytesPerPixel, FrameSourceCallback callback);
