#pragma once
// Host-side processing of the camera's 8-bit frames, as pure functions over caller buffers: dark
// frame subtraction, brightness normalisation, gamma, colour from the mosaic through a 3x3 matrix,
// output format, mirror and flip. Integer arithmetic only, tables for gamma and grey output; the
// work buffer is the caller's, so a call allocates nothing.
#include <cstdint>

namespace sorn {

inline constexpr int kSensorWidth = 640;
inline constexpr int kSensorHeight = 480;
inline constexpr unsigned kDarkFrameBytes = kSensorWidth * kSensorHeight;
inline constexpr unsigned kWorkBufferBytes = kDarkFrameBytes;

enum ProcessFlags : unsigned {
    kProcessDark = 0x001,
    kProcessNormalise = 0x002,
    kProcessGamma = 0x004,
    kProcessMirror = 0x008,
    kProcessColour = 0x010,
    kProcessOut32 = 0x020,
    kProcessOutBgr = 0x040,
    kProcessOutRgb = 0x080,
    kProcessFlip = 0x100,
};

// Bytes per output pixel for the flags: 4, 3 or 1.
int outputBytesPerPixel(unsigned flags);

// Processes a width x height image whose top-left pixel sits at (x, y) of the sensor; the dark
// frame is a full 640 x 480 sensor image. work holds kWorkBufferBytes. 0, or -3 for a null input
// or output, colour without an output format, or an image the sensor cannot hold.
int processImage(const std::uint8_t* source, int x, int y, int width, int height, const std::uint8_t* dark,
                 const std::uint8_t* gammaTable, std::uint8_t* output, unsigned flags, const int (*matrix)[3],
                 std::uint8_t* work);

// Entry i = (i / 255) ^ (10 / tenths) x 255, rounded; entry 0 is 0.
void buildGammaTable(std::uint8_t table[256], int tenths);
// Entry i = i x 0x010101.
const std::uint32_t* greyTable();

}  // namespace sorn
