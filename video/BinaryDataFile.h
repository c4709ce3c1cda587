#pragma once
// The binary data file beside a video ("Tavro Binary File", extension au3): everything the user
// adds to a video, written as a version word, a header string and marker-delimited sections:
//
//   int32 version 1, stored string "Tavro Binary File 1."
//   the registered parts in their order: analysis points and regions, notes, frame times, the
//     location data set, the pointing data set
//   "!SECTION=TEXTCOMMENT", the comment, "?SECTION=TEXTCOMMENT"
//   sections of the last file read that no part knows (whole-video saves only)
//
// Readers find sections by their markers, so order does not matter on reading. A file is read with
// one pass over it to list every marker; the parts then look their sections up in that list.
//
// Sections this program does not know (a newer program's, or a part not registered here) are
// kept as they were read and written back after the comment, but only when a save keeps every
// frame: their contents may count frames, and only the owner could renumber them.
#include "video/FrameRange.h"

#include <QByteArray>
#include <QString>
#include <vector>

class BinaryDataSection;
class BinaryFile;
class FrameLink;
class SectionIndex;

class BinaryDataFile {
public:
    static constexpr int kVersion = 1;
    // At most this many bytes of unknown sections are kept from a file.
    static constexpr int64_t kMaxCarriedBytes = 16 * 1024 * 1024;

    // The frame's status line and busy notice say "Loading Binary Files." while a file is read;
    // without a frame nothing is shown.
    explicit BinaryDataFile(FrameLink* frame) : m_frame(frame) {}
    BinaryDataFile(const BinaryDataFile&) = delete;
    BinaryDataFile& operator=(const BinaryDataFile&) = delete;

    // Parts in the order they are written. Not owned; they must outlive this object.
    void addSection(BinaryDataSection* section) { m_sections.push_back(section); }
    // The same, written before every part added so far.
    void addSectionFirst(BinaryDataSection* section) { m_sections.insert(m_sections.begin(), section); }

    // The open video's frame count and its channel data's scan count, which what is read must fit.
    void setVideoCounts(int frameCount, int dataCount);
    // The frames an earlier version counted this video's data against; -1 (the start) for none.
    void setEarlierFrameCount(int frames) { m_earlierFrameCount = frames; }

    const QString& comment() const { return m_comment; }
    void setComment(const QString& text) { m_comment = text; }

    // Unknown sections kept from the last file read, each from its opening marker's count word to
    // just behind its closing marker.
    const std::vector<QByteArray>& carriedSections() const { return m_carried; }

    // Writes the whole file at the current position for the frames of range. File errors throw.
    void WriteBinaryDataSections(BinaryFile* file, const FrameRange& range) const;

    // Writes the file named path with its extension replaced by au3, through a temporary file
    // that replaces the old one only when everything was written. On failure the user is told
    // ("Could not create binary file." or "Could not write binary file."), the old file stays and
    // the answer is false, so a save can go on with its other companions.
    bool WriteBinaryDataFile(const QString& path, const FrameRange& range);

    // Reads a whole file from its start into the parts and the comment. A version other than 0 or
    // 1 or an unreadable header string leaves everything as it was.
    void ReadBinaryDataSections(BinaryFile* file);

    // Opens and reads path (the au3 file itself). False, silently, when it cannot be opened or read.
    bool LoadBinaryDataFile(const QString& path);

private:
    void readComment(BinaryFile* file, SectionIndex& index);
    void collectCarried(BinaryFile* file, const SectionIndex& index, int64_t headerEnd);
    void status(const QString& text, bool busy) const;

    std::vector<BinaryDataSection*> m_sections;
    QString m_comment;
    std::vector<QByteArray> m_carried;
    int m_carriedFrameCount = -1;
    int m_frameCount = 0;
    int m_earlierFrameCount = -1;
    int m_dataCount = 0;
    FrameLink* m_frame;
};
