#include "video/EvtInfo.h"

#include "video/ArchiveValues.h"
#include "video/CfgFile.h"

#include <cmath>
#include <limits>

namespace {

bool skipInts(BinaryFile& file, int count) { return archive::skipBytes(file, int64_t(count) * 4); }

bool skipBlocks(BinaryFile& file, int count) { return archive::skipBytes(file, int64_t(count) * 8); }

} // namespace

CEvtInfo::LoadResult CEvtInfo::load(BinaryFile& file)
{
    using archive::readInt32;
    using archive::skipString;
    int32_t count = 0;
    const bool ok = skipInts(file, 3) && readInt32(file, Shutter) && readInt32(file, TriggerPosition)
        && readInt32(file, Unused) && skipInts(file, 1) && skipString(file) && skipString(file)
        && readInt32(file, FrameRate) && skipInts(file, 3) && readInt32(file, ZeroFrame)
        && skipInts(file, 7) && skipBlocks(file, 3) && skipInts(file, 1) && skipString(file)
        && readInt32(file, count);
    if (!ok)
        return LoadResult::Truncated;
    if (count == kEndMarker)
        return LoadResult::Read;
    // Each item is an int32 and an 8-byte block; then an int32, two blocks and the marker.
    if (count < 0 || !archive::skipBytes(file, int64_t(count) * 12) || !skipInts(file, 1)
        || !skipBlocks(file, 2))
        return LoadResult::Truncated;
    int32_t marker = 0;
    if (!readInt32(file, marker))
        return LoadResult::Truncated;
    return marker == kEndMarker ? LoadResult::Read : LoadResult::MarkerMismatch;
}

void CEvtInfo::CopyToConfig(CCfgFileInfo& record) const
{
    record.FrameRate = FrameRate;
    record.TriggerPosition = TriggerPosition;
    record.ZeroFrame = ZeroFrame;
    if (FrameRate > 0) {
        const double ns = std::trunc(1e9 / FrameRate * Shutter);
        // A shutter of many periods at a low rate exceeds the field; converting such a double to
        // int32 would be undefined, so it is held at the limits.
        constexpr double lo = std::numeric_limits<int32_t>::min();
        constexpr double hi = std::numeric_limits<int32_t>::max();
        record.ExposureNs = int32_t(ns < lo ? lo : ns > hi ? hi : ns);
    }
}
