#pragma once
// The notes of a video as a part of its binary data file. Notes are kept only when they were
// taken for a video of the same length: frame notes against the frame count, data notes against
// the scan count of the channel data; otherwise that kind starts empty at the right size. Data
// notes read while the video has no data yet stay as read: the video holds them against its data
// when that arrives.
#include "video/BinaryDataSection.h"

class CNotesData;

class NotesDataSection : public BinaryDataSection {
public:
    explicit NotesDataSection(CNotesData& notes) : m_notes(notes) {}

    QStringList sectionNames() const override;
    void write(BinaryFile* file, const FrameRange& range) override;
    int read(BinaryFile* file, const BinaryDataContext& context) override;

private:
    CNotesData& m_notes;
};
