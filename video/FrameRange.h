#pragma once
// The frames a save keeps: first, first + skip + 1, first + 2 (skip + 1), ... up to last
// (inclusive). Every writer of the binary data file renumbers what it stores to the kept frames'
// positions, 0, 1, 2, ..., so the file describes the saved video rather than its source.
#include "core/ScanSpan.h"

#include <cstdint>
#include <optional>

struct FrameRange {
    FrameRange() = default;
    FrameRange(int from, int to, int skipped) : first(from), last(to), skip(skipped) {}

    int first = 0;
    int last = -1;
    int skip = 0;  // frames left out after each kept one; never negative
    // The scans of the analog data saved with the frames, as the data file written beside them
    // holds them: data notes are numbered from the span's first scan. None: a range that keeps
    // every frame keeps every scan, any other the scans per frame of its frames.
    std::optional<ScanSpan> dataScans;

    // Every frame of a video of frameCount frames.
    static FrameRange whole(int frameCount) { return {0, frameCount - 1, 0}; }

    // Number of kept frames; 0 for an empty or reversed range.
    int count() const;
    // The source frame kept at position k.
    int64_t sourceFrame(int k) const { return int64_t(first) + int64_t(k) * step(); }
    // Position of a source frame among the kept ones, or -1 when it is not kept.
    int savedIndex(int64_t frame) const;
    int step() const { return skip < 0 ? 1 : skip + 1; }
    // True when the range keeps every frame of a video of frameCount frames as it is.
    bool isWhole(int frameCount) const { return first == 0 && last == frameCount - 1 && skip <= 0; }
};
