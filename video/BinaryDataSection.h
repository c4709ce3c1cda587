#pragma once
// One part of a video's binary data file: the analysis points and regions, the notes, the frame
// times, the data sets. The file writes the registered parts in their order between its header and
// its comment; on reading, each part finds its own sections by their markers, checks what it read
// against the open video and tells the user about mismatches itself.
#include "video/FrameRange.h"

#include <QStringList>

class BinaryFile;
class SectionLocator;

// What a part reads against.
struct BinaryDataContext {
    int frameCount = 0;                 // frames of the open video
    int dataCount = 0;                  // scans of the video's channel data
    SectionLocator* locator = nullptr;  // finds markers; always set by the binary data file
    // The frames an earlier version counted this video's data against (a raw file's without its
    // last frame), -1 when none: data of that count is taken, the frames it lacks left empty.
    int earlierFrameCount = -1;

    // True when per-frame data of count frames belongs to this video.
    bool fitsFrames(int count) const;
};

class BinaryDataSection {
public:
    virtual ~BinaryDataSection() = default;

    // Names of every section the part writes, nested ones included (without "!SECTION="). The file
    // keeps sections of other names that it finds, so that a newer program's data survives a save.
    virtual QStringList sectionNames() const = 0;

    // Writes the part's sections at the current position for the frames of range, renumbered from
    // 0. File errors are left to the caller.
    virtual void write(BinaryFile* file, const FrameRange& range) = 0;

    // Finds and reads the part's sections; answers the part's own bit mask of what was read.
    virtual int read(BinaryFile* file, const BinaryDataContext& context) = 0;
};
