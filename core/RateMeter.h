#pragma once
// The rate a playback meter shows from its ring of the intervals between frames (ms; unfilled
// places are not positive): the frames over the time they took. The mean of each interval's own
// rate overstates it whenever the intervals vary: 30 and 50 ms in turn are 25 frames a second,
// not (33.3 + 20) / 2 = 26.7.
#include <cstddef>

namespace ratemeter {

inline double AverageRate(const double* intervals_ms, int length)
{
    double total_ms = 0.0;
    int frames = 0;
    for (int i = 0; i < length; ++i)
        if (intervals_ms[size_t(i)] > 0.0) {
            total_ms += intervals_ms[size_t(i)];
            ++frames;
        }
    return frames > 0 ? frames * 1000.0 / total_ms : 0.0;
}

} // namespace ratemeter
