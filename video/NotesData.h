#pragma once
// CNotesData: the free-text notes of one video: a note per frame, a note per analog data index
// (one index per acquired scan) and one global note. A set bit marks a frame (or index) with a
// note; its text is number (set bits from 0 up to and including it) - 1 in the text list, so the
// texts stand in ascending frame order.
//
// The notes travel in the binary data file beside the video as three sections, frame notes, data
// notes and the global note, renumbered to the saved frames when a range is saved.
#include "video/BitArray.h"
#include "video/FrameRange.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class BinaryFile;
class SectionLocator;

// Upper bounds for the counts of the notes sections read. The binary data file passes the video's
// frame count and the channel data's scan count: it keeps only notes that match those, so a larger
// count is refused before anything is allocated.
struct NotesReadLimits {
    int maxFrames = 1 << 27;
    int maxData = 1 << 27;
};

class CNotesData {
public:
    // Read answers: bit set when that section was found and parsed.
    static constexpr int kFrameNotesRead = 0x400;
    static constexpr int kDataNotesRead = 0x800;

    // Largest frame or data count a notes section may give; a count above it is a damaged file.
    static constexpr int kMaxNoteIndexes = 1 << 27;
    static_assert(NotesReadLimits{}.maxFrames == kMaxNoteIndexes);

    CNotesData() = default;
    virtual ~CNotesData() = default;
    CNotesData(const CNotesData&) = delete;
    CNotesData& operator=(const CNotesData&) = delete;

    // Sizes both kinds to the counts, without notes, and marks both modified.
    void Reset(int frameCount, int dataCount);
    void ResetFrameNotes(int frameCount);
    void ResetDataNotes(int dataCount);
    // Sizes the data notes to dataCount, keeping every note on an index below it; answers how many
    // notes stood past it and went. Marks the data notes modified, as a reset does.
    int FitDataNotes(int dataCount);
    // Frames added at the end, without notes; the notes and the modified flag stay.
    void GrowFrameNotes(int frameCount);
    bool IsFrameNotesModified() const { return m_frameModified; }
    bool IsDataNotesModified() const { return m_dataModified; }

    int GetFrameCount() const { return m_frameFlags.GetSize(); }
    int GetDataCount() const { return m_dataFlags.GetSize(); }
    int GetFrameNoteCount() const { return int(m_frameTexts.size()); }
    int GetDataNoteCount() const { return int(m_dataTexts.size()); }
    int GetScansPerFrame() const { return m_scansPerFrame; }
    void SetScansPerFrame(int scans) { m_scansPerFrame = scans; }

    bool HasFrameNote(int frame) const { return m_frameFlags.GetBit(frame); }
    bool HasDataNote(int index) const { return m_dataFlags.GetBit(index); }
    // The note's text; empty when there is none.
    QString GetFrameNote(int frame) const;
    QString GetDataNote(int index) const;
    const QString& GetGlobalNote() const { return m_globalNote; }
    void SetGlobalNote(const QString& text);

    // A non-empty text replaces or adds the note, an empty one removes it. Outside the frame (or
    // index) range nothing happens. The modified flags are left alone.
    void SetFrameNote(int frame, const QString& text);
    void SetDataNote(int index, const QString& text);

    // The next note after frame (or, backward, the previous one before it); frame itself when
    // there is none, 0 when the video has no frames.
    int NextFrameNote(int frame, bool backward) const;
    // The same for data notes; -1 when there are no data indexes.
    int NextDataNote(int index, bool backward) const;

    bool HasNotes() const;

    // Set when the user changed a note since the notes were last written to (or read from) the
    // video's own data file: closing the video then asks before they go.
    bool HasUnwrittenChanges() const { return m_unwritten; }
    void MarkWritten() { m_unwritten = false; }
    // Another text that goes into the data file with the notes (the video's description) changed.
    void MarkUnwritten() { m_unwritten = true; }
    // Whether a save of the frames of range, with a data file of dataFileScans scans beside it (-1
    // for none), keeps every note where the saved video reads it back: each frame note on a saved
    // frame, each data note among the scans saved, counted as that data file counts them.
    bool KeptBy(const FrameRange& range, int dataFileScans) const;

    // Writes the frame-notes, data-notes and global-notes sections at the current position, for
    // the frames of range, renumbered. Data notes go with the range's data scans when it names
    // them (numbered from its first scan), all of them when it keeps every frame, else with the
    // scans per frame of its frames. File errors reach the caller.
    void Write(BinaryFile* file, const FrameRange& range) const;
    void Write(BinaryFile* file, int firstFrame, int lastFrame, int skip) const
    {
        Write(file, FrameRange{firstFrame, lastFrame, skip});
    }

    // Finds and reads the three sections; answers kFrameNotesRead | kDataNotesRead as found. A
    // kind whose section is missing or does not parse keeps what it had; the global note is
    // replaced only when its section holds a text. Without a locator every marker is searched for
    // in the file.
    int Read(BinaryFile* file, SectionLocator* locator = nullptr, const NotesReadLimits& limits = {});

private:
    // Whether the note changed.
    static bool setNote(CBitArray& flags, QStringList& texts, int n, const QString& text);
    static QString noteText(const CBitArray& flags, const QStringList& texts, int n);

    CBitArray m_frameFlags;
    QStringList m_frameTexts;
    CBitArray m_dataFlags;
    QStringList m_dataTexts;
    QString m_globalNote;
    bool m_frameModified = false;
    bool m_dataModified = false;
    bool m_unwritten = false;
    int m_scansPerFrame = 0;
};
