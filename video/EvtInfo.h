#pragma once
// The record of an event-information sidecar ("<base>.evt"), written by another recording system
// as an object archive. Only five values matter to us; the rest of the file is stepped over:
//
//   int32 x3 | shutter | trigger position | kept | int32 | string x2 | frame rate | int32 x3 |
//   zero frame | int32 x7 | 8-byte block x3 | int32 | string | count N (or FF_END) |
//   N x (int32 + 8-byte block) | int32 + 8-byte block x2 | end marker FF_END
//
// where FF_END is 0xABCD; a count equal to it ends the file early.
#include <cstdint>

class BinaryFile;
class CCfgFileInfo;

class CEvtInfo {
public:
    static constexpr int32_t kEndMarker = 0xABCD;

    enum class LoadResult {
        Read,            // every item read, end marker (or early end) in place
        MarkerMismatch,  // read to the end, but the last word is not the marker: values stand
        Truncated,       // ended early, or a count or string that cannot fit the file
    };

    int32_t Shutter = 0;          // in frame periods
    int32_t FrameRate = -1;       // frames per second
    int32_t ZeroFrame = 0;
    int32_t Unused = 0;           // stored, read by nothing
    int32_t TriggerPosition = 0;  // percent

    // Reads the items from the current position. Counts are checked against the bytes left before
    // anything is stepped over, so a damaged count cannot run the reader off the file.
    LoadResult load(BinaryFile& file);
    // Frame rate, trigger position and zero frame; when the rate is above 0 also the exposure,
    // shutter frame periods at that rate in nanoseconds (truncated; held to the int32 range).
    void CopyToConfig(CCfgFileInfo& record) const;
};
