#pragma once
// The sample's picture for frame k of a 1000 fps recording: a ball thrown on a ballistic arc and a
// rotating bar with a marker at each end, over a still background with a floor and a ruler. All
// geometry is worked out in 1/16 pixels and drawn with 4 x 4 coverage, so output is the same on
// every run.
#include <cstdint>
#include <vector>

namespace sample {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kRateFps = 1000;

// 8-bit grey rows, top row first, kWidth bytes each.
std::vector<uint8_t> renderFrame(int k);

} // namespace sample
