#pragma once
// A stream over an 8-bit Bayer-mosaic stream that hands out each frame in 24-bit colour through
// the colour library, with the coefficients it was given. Disabled, it passes the mosaic through.
//
// The proxy owns one reference to its source (taken over at creation and given back when the proxy
// goes), so a release of the source elsewhere never leaves it dangling.
//
// Orientation: the camera may have recorded the mosaic mirrored, flipped or turned; the frame is
// presented to the library in the layout that restores the pattern's alignment and the colour
// result is mapped back, so the stream's frames keep the source's size and orientation.
#include "platform/avi/AviRef.h"
#include "platform/avi/RefCountedStream.h"
#include "core/CameraMemoryLink.h"
#include "video/ColorLib.h"

#include <QString>

#include <vector>

struct MosaicOrientation {
    bool mirror = false;
    bool flip = false;
    int rotation = 0;  // quarter turns, 0..3
};

// The presented (library) layout of a w x h source frame: w x h, or h x w for a quarter turn.
void PresentedSize(int w, int h, const MosaicOrientation& o, int& presentedWidth, int& presentedHeight);
// Source pixel (x, row in memory order of the bottom-up frame) of presented pixel (lx, ly).
void SourceOfPresented(int lx, int ly, int w, int h, const MosaicOrientation& o, int& x, int& row);
// Presented pixel of source pixel (x, row): the inverse of SourceOfPresented.
void PresentedOfSource(int x, int row, int w, int h, const MosaicOrientation& o, int& lx, int& ly);

class ColorConvertStream : public avi::RefCountedStream {
public:
    // Takes over one reference to `source`; frames are width x height.
    ColorConvertStream(avi::IAVIStream* source, int width, int height, const colorlib::Matrix& coefficients);

    avi::HRESULT Info(avi::AVISTREAMINFO* info, int32_t size) override;
    int32_t FindSample(int32_t position, int32_t flags) override;
    avi::HRESULT ReadFormat(int32_t position, void* format, int32_t* size) override;
    avi::HRESULT Read(int32_t start, int32_t samples, void* buffer, int32_t bufferSize, int32_t* bytesRead,
                      int32_t* samplesRead) override;
    avi::HRESULT ReadData(avi::FOURCC id, void* data, int32_t* size) override;

    // Colour on (true) or the raw mosaic (false, "Display as Bayer"). Off at creation.
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }
    // Smoothing of the colour planes.
    bool filtering() const { return m_filtering; }
    void setFiltering(bool on) { m_filtering = on; }
    // Depth format in the camera head's coding; the library expands in the interface's coding.
    int depthMode() const { return MapVeloxaDepthMode(m_expandMode, DepthCoding::InterfaceToHead); }
    void setDepthMode(int headCode) { m_expandMode = MapVeloxaDepthMode(headCode & 0xFF, DepthCoding::HeadToInterface); }
    void setOrientation(const MosaicOrientation& o) { m_orientation = o; }
    MosaicOrientation orientation() const { return m_orientation; }
    // The working matrix (used for every frame) and the matrix given at creation.
    colorlib::Matrix matrix() const { return m_working; }
    colorlib::Matrix givenMatrix() const { return m_given; }
    void setMatrix(const colorlib::Matrix& m) { m_working = m; }
    // Measures the grey balance over a rectangle of the last colour frame read (picture
    // coordinates: x to the right, y down from the top row shown) and applies it to the working
    // matrix. Answers the library's result: 0, the saturation flags, or kRegionOutside (nothing
    // changed) without a colour frame or without pixels of it in the rectangle.
    int whiteBalanceRegion(int left, int top, int width, int height);
    // Channel means the last balance used (red, green, blue).
    void whiteBalanceMeans(int& red, int& green, int& blue) const;

    int32_t frameBytes() const { return m_colourFrameBytes; }
    avi::IAVIStream* source() const { return m_source.get(); }
    // Test switches for the library's kernels: threads (0 all, 1 one) and SSE2.
    void setKernel(int threads, bool simd) { m_threads = threads, m_simd = simd; }

private:
    ~ColorConvertStream() override;
    avi::HRESULT readMosaic(int32_t n);

    avi::StreamRef m_source;  // taken over from the creator
    int m_width = 0;
    int m_height = 0;
    bool m_enabled = false;
    bool m_filtering = false;
    int m_expandMode = 0;
    MosaicOrientation m_orientation;
    colorlib::Matrix m_given{};
    colorlib::Matrix m_working{};
    int32_t m_monoFrameBytes = 0;
    int32_t m_colourFrameBytes = 0;
    int32_t m_storedStride = 0;        // of the source's stored rows
    bool m_storedTopDown = false;
    std::vector<uint8_t> m_stored;     // the source frame as stored, when not as m_padded
    std::vector<uint8_t> m_padded;     // the source frame, bottom-up rows padded to four bytes
    std::vector<uint8_t> m_presented;  // the mosaic as the library sees it
    std::vector<uint8_t> m_colour;     // the library's result, presented layout
    bool m_haveColour = false;
    int m_means[3] = {};
    int m_threads = 0;
    bool m_simd = true;
};

// The converting stream over an 8-bit `source` of width x height with the coefficients of the
// ".clr" file at `clrPath`, enabled. Null (the source stays the caller's) when the size is bad or
// the file is refused; `why` then tells the reason.
avi::IAVIStream* CreateColorConvertStream(avi::IAVIStream* source, const QString& clrPath, int width, int height,
                                          QString* why = nullptr);
