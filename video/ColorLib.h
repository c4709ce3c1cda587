#pragma once
// The colour-conversion library: turns an 8-bit colour-filter mosaic into 24-bit colour (expansion
// of companded samples, bilinear interpolation for two mosaic phases, optional smoothing, a 3 x 3
// colour matrix that also carries the white balance) and measures grey balance over a region.
//
// Its state is shared by every user in the process (the converting stream, the view's colour
// commands, the camera drivers): a matrix one sets stays in force for the next. The state is
// reachable only through ColorLibGuard, which holds the library's one mutex for as long as it
// lives, so a set-up, conversion and read-back sequence is never interleaved with another user's.
//
// All arithmetic is integer except the matrix, which is single precision in a fixed order with
// floating-point contraction off: the vector kernels and the scalar ones give identical bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace colorlib {

// Rows red, green, blue; columns apply to the red, green and blue planes.
using Matrix = std::array<std::array<float, 3>, 3>;

// The matrix nine zero coefficients stand for.
Matrix DefaultMatrix();

// The 10-bit value of an 8-bit sample in expansion mode `mode` (0..7; others give 0).
uint16_t ExpandValue(int mode, uint8_t v);

// ColorLibWhiteBalanceRegion's answer when some channel has more than a fifth of its samples at 255.
constexpr int kSaturatedFlag = 0x7F000000;
constexpr int kSaturatedRed = 0x0000FF;
constexpr int kSaturatedGreen = 0x00FF00;
constexpr int kSaturatedBlue = 0xFF0000;
// ... and when the rectangle holds no pixel of the image (nothing is changed then).
constexpr int kRegionOutside = -2;

// Kernels a conversion runs: the scalar reference, SSE2, AVX2 where the processor has it, or the
// best it has (AVX-512, AVX2, SSE2). All give the same bytes.
enum class Simd { Off, Sse2, Avx2, Best };

class ColorLibrary {
public:
    // Sets the image size to width x height and makes the rows a conversion works in; 0, or -1
    // (size reset to 0) with a size below 1 or without memory.
    int AllocBuffers(int width, int height);
    // Nine exact zeros install DefaultMatrix(); the working matrix becomes the user matrix.
    void SetColorMatrix(const Matrix& m);
    Matrix GetColorMatrix() const { return m_work; }
    Matrix GetUserMatrix() const { return m_user; }
    // Working row = user row x (1 + factor); the user matrix stays as it is.
    void AdjustChannels(float red, float green, float blue);
    // Gains Y / mean per row (a mean of 0 gives 1), applied to the working matrix and copied into
    // the user matrix: repeated calls compound.
    void SetWhiteBalance(int red, int green, int blue);
    void GetWhiteBalance(int* red, int* green, int* blue) const;
    // Measures the means of a region of a converted image of the current size (rows of 3 x width
    // bytes, blue green red) and applies them as white balance. The rectangle is cut to the image;
    // one holding no pixel answers kRegionOutside and changes nothing. Otherwise 0, or
    // kSaturatedFlag with the channels of which more than a fifth of the samples are 255.
    int WhiteBalanceRegion(int left, int top, int width, int height, const uint8_t* image);
    // Converts a top-down mosaic (phase 0: even rows G R G R, odd rows B G B G; phase 1: red and
    // blue exchanged) into top-down rows of 3 x width bytes (blue, green, red), each outputStride
    // bytes after the one before (0: packed; negative: the rows go upwards from output). 0, or -1
    // without memory or with a size below 1.
    int MonoToRgb(int width, int height, int expandMode, int phase, bool skipSmoothing, const uint8_t* source,
                  uint8_t* output, std::ptrdiff_t outputStride = 0);
    // Writes the expansion of `count` samples in `mode` to `out`.
    void ExpandSamples(int mode, const uint8_t* samples, int count, uint16_t* out);

    int width() const { return m_width; }
    int height() const { return m_height; }

    // Threads a conversion may use in bands of rows: 0 = all the machine has, 1 = the caller's.
    void setThreads(int threads) { m_threads = threads; }
    int threads() const { return m_threads; }
    // Test switches: false runs the scalar kernels instead of the vector ones.
    void setSimd(bool on) { m_simd = on ? Simd::Best : Simd::Off; }
    void setSimd(Simd kernels) { m_simd = kernels; }

private:
    void buildTable(int mode);

    Matrix m_user{};
    Matrix m_work{};
    std::array<double, 3> m_means{};
    int m_expandMode = -1;
    std::array<uint16_t, 256> m_table{};
    int m_width = 0;
    int m_height = 0;
    // Row rings of a conversion on the caller's thread.
    std::unique_ptr<uint16_t[]> m_rows;
    int m_threads = 0;
    Simd m_simd = Simd::Best;
};

// Holds the library's mutex while it lives; the only way to the library's state.
class ColorLibGuard {
public:
    ColorLibGuard();
    ColorLibrary* operator->() { return m_library; }
    ColorLibrary& operator*() { return *m_library; }

private:
    std::unique_lock<std::mutex> m_lock;
    ColorLibrary* m_library;
};

}  // namespace colorlib
