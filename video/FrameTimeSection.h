#pragma once
// The frame times of a video as a part of its binary data file. Per-frame times that do not match
// the video's frame count are not believed: the time source becomes "Invalid Time".
#include "video/BinaryDataSection.h"

class CFrameTimeInfo;

class FrameTimeSection : public BinaryDataSection {
public:
    explicit FrameTimeSection(CFrameTimeInfo& times) : m_times(times) {}

    QStringList sectionNames() const override;
    void write(BinaryFile* file, const FrameRange& range) override;
    int read(BinaryFile* file, const BinaryDataContext& context) override;

private:
    CFrameTimeInfo& m_times;
};
