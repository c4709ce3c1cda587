#pragma once
// The gap-tolerant image-sequence reader for batches downloaded from a camera: names end in
// "<group>_<frame>" ("shot12_5.bmp"), groups follow one another in group order, and each group spans
// its own lowest to highest frame number. Only groups that have files take room.
#include "video/SequenceStreamBase.h"

#include <QString>
#include <cstdint>
#include <vector>

// Shown, caption "Error", when the opened file's name has no "<group>_<frame>" ending.
inline constexpr char kBatchNamingText[] = "File does not match the expected naming convention for batch loading.";

class ImageSequenceStream : public SequenceStreamBase {
public:
    struct Group {
        int32_t number = 0;
        int32_t lowestFrame = 0;
        int32_t highestFrame = 0;
        int64_t start = 0;  // frame-map position of the lowest frame
        int64_t count = 0;  // highest - lowest + 1
    };

    // Null, after the naming message, when the name does not fit; null without a message when no
    // frame can be read or the groups span more frames than a stream can have.
    static ImageSequenceStream* create(const QString& path, bool dropMissing, bool labelFrames);

    const std::vector<Group>& groups() const { return m_groups; }
    int32_t lowestGroup() const { return m_groups.empty() ? 0 : m_groups.front().number; }
    int32_t highestGroup() const { return m_groups.empty() ? 0 : m_groups.back().number; }
    // Group stepping in stream frames (see ImageSequenceStepGroup).
    int32_t stepGroup(int32_t frame, int direction) const;

private:
    ImageSequenceStream(bool dropMissing, bool labelFrames) : SequenceStreamBase(dropMissing, labelFrames) {}

    std::vector<Group> m_groups;  // groups that have files, in group order
};

avi::IAVIStream* CreateImageSequenceStream(const QString& path, bool dropMissing, bool labelFrames);
// With a negative direction the first frame of the group holding `frame`, or of the group before
// when `frame` already is a group's first (0 before the first group); otherwise the first frame of
// the next group, or the last frame when there is none.
int32_t ImageSequenceStepGroup(avi::IAVIStream* stream, int32_t frame, int direction);
void ImageSequenceSetLabelFrames(avi::IAVIStream* stream, bool on);
bool ImageSequenceGetLabelFrames(avi::IAVIStream* stream);
