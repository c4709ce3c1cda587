/*
 * Counts the kept frames of a range and finds where a source frame sits among them.
 */
#include "video/FrameRange.h"

int FrameRange::count() const
{
    if (last < first)
        return 0;
    return int((int64_t(last) - first) / step() + 1);
}

int FrameRange::savedIndex(int64_t frame) const
{
    if (frame < first || frame > last || (frame - first) % step() != 0)
        return -1;
    return int((frame - first) / step());
}
