#pragma once
// The notes of a video as a part of its binary data file. Frame notes are kept only when they were
// taken for a video of the same length; otherwise they start empty at the right size. Data notes
// stay as read, on as many scans as they were taken on: the video fits them to its data (those on
// scans the data hold are kept, the rest said), whichever of the two came first.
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
