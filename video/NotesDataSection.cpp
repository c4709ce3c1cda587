#include "video/NotesDataSection.h"

#include "video/NotesData.h"

#include "core/SectionNames.h"

QStringList NotesDataSection::sectionNames() const
{
    return {SectionName::kFrameNotesList, SectionName::kFrameNotesItems, SectionName::kDataNotesList,
            SectionName::kDataNotesItems, SectionName::kGlobalNotesOpen};
}

void NotesDataSection::write(BinaryFile* file, const FrameRange& range) { m_notes.Write(file, range); }

int NotesDataSection::read(BinaryFile* file, const BinaryDataContext& context)
{
    // Frame counts above the video's are refused before the notes allocate for them; they would be
    // dropped below anyway. Data notes are kept as read whatever data the video holds: the video
    // fits them to its data, now or when data come, keeping each note whose scan is there.
    const int found = m_notes.Read(file, context.locator, {context.frameCount, CNotesData::kMaxNoteIndexes});
    if (!(found & CNotesData::kFrameNotesRead) || !context.fitsFrames(m_notes.GetFrameCount()))
        m_notes.ResetFrameNotes(context.frameCount);
    else
        m_notes.GrowFrameNotes(context.frameCount);
    if (!(found & CNotesData::kDataNotesRead))
        m_notes.ResetDataNotes(context.dataCount);
    return found;
}
