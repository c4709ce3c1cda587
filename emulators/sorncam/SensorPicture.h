#pragma once
// The picture an emulated Ethernet camera reads out for a frame number. The sensor is read right
// to left, as the real one is, so the host's mirror puts the scene (and its band stamp) the right
// way round; the picture's first 8 bytes still carry the board stamp (emu::FrameStamp) for readers
// of the raw frames.
//
// The band stamp survives every map the host applies (dark frame, normalisation, gamma, colour
// matrix, demosaic): cells of 4 x 4 pixels, 0 or 255, on the picture's top rows from the left
// once mirrored. Cells: 1, 0, the head (8 bits), the frame number (32 bits), 0, 1; most
// significant bit first. Read a cell at its pixel (4k + 2, 2): 128 or more is a 1. The test
// pattern (the camera's ramp) has no band.
#include <cstdint>

namespace sorncam {

inline constexpr int kBandCell = 4;
inline constexpr int kBandCells = 44;

// width x height bytes, top row first. colour: a mosaic with R at even/even and B at odd/odd.
void SensorPicture(int head, std::uint32_t number, bool colour, bool testPattern, int width, int height,
                   std::uint8_t* out);

}  // namespace sorncam
