#pragma once
// Decoding of a camera's 8-bit colour mosaic (even rows G R G R, odd rows B G B G) into a 24-bit
// bottom-up image (blue, green, red; rows of 3 x destination row width bytes), scaled by
// f = destination rows / source rows (at least 0.1).
//
// Red and blue come from the half-size planes of their samples, scaled by 2 f; green from the
// full plane (missing greens the truncated mean of their two row neighbours), scaled by f. Each
// scaled sample is (a x (128 - w) + b x w) >> 7 with w = 128 x the position's fraction, so the
// weights always sum to 128 and a factor of 1 passes every sample through unchanged. Where the
// next row or column lies outside a plane, the last one is used again.
//
// Work memory is sized from the frame on every call; nothing is bounded by a fixed buffer.
#include <cstdint>

constexpr int kRawDecodeColour = 4;  // the only mode there is; others leave the destination alone

// `threads`: 0 = bands of rows on all workers, 1 = the calling thread. `simd` false runs the
// scalar kernels (tests compare the two).
void DecodeAndScaleRawFrame(const uint8_t* source, int sourceRows, int sourceColumns, uint8_t* destination,
                            uint16_t destinationRowWidth, int destinationRows, int destinationColumns, int mode,
                            int threads = 0, bool simd = true);

// Copies `rows` rows of `rowBytes` bytes so that the first source row becomes the last destination row.
void CopyRowsFlipped(const uint8_t* source, uint8_t* destination, int rows, int rowBytes);
