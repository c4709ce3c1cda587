#pragma once
// Runs work over bands of rows: on the calling thread (threads = 1) or on OpenCV's workers, which
// the display filters share (threads = 0). Each call of `work` gets its own rows [y0, y1).
#include <functional>

void ForEachRowBand(int rows, int threads, const std::function<void(int y0, int y1)>& work);
