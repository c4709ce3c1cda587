#pragma once
// How a recording of `length` frames with the trigger at `percent` splits into the frames before
// the trigger frame and the frames from it on: one integer rule for every place that splits a
// recording (the Record page, the cameras, the data acquisition and the timing card), so before +
// after always make the length and frame 0 lies where the page says in every record mode.
#include <cstdint>

constexpr int PostTriggerFrames(int percent, int length)
{
    if (length <= 0)
        return 0;
    const int p = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
    return int((int64_t(100 - p) * length) / 100);
}
constexpr int PreTriggerFrames(int percent, int length)
{
    return length <= 0 ? 0 : length - PostTriggerFrames(percent, length);
}
