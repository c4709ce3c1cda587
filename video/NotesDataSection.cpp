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
    // Counts above the video's are refused before the notes allocate for them; they would be
    // dropped below anyway. Data that has not arrived yet (its file opened later, or not loaded
    // with the video) has no count to hold data notes against: they are kept until it comes.
    const bool dataYet = context.dataCount > 0;
    const int found = m_notes.Read(file, context.locator,
                                   {context.frameCount, dataYet ? context.dataCount : CNotesData::kMaxNoteIndexes});
    if (!(found & CNotesData::kFrameNotesRead) || !context.fitsFrames(m_notes.GetFrameCount()))
        m_notes.ResetFrameNotes(context.frameCount);
    else
        m_notes.GrowFrameNotes(context.frameCount);
    if (!(found & CNotesData::kDataNotesRead) || (dataYet && m_notes.GetDataCount() != context.dataCount))
        m_notes.ResetDataNotes(context.dataCount);
    return found;
}
