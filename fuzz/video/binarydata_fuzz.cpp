// The whole binary data file reader over arbitrary bytes: the marker pass, the notes and frame-time
// parts, the analysis points and regions, the comment and the unknown sections kept for rewriting. Besides not crashing, the marker
// list must answer what the plain search answers, the notes must keep one text per marked frame,
// and what was read must write and read again.
#include "analysis/AnalysisData.h"
#include "video/BinaryDataFile.h"
#include "video/FrameTimeInfo.h"
#include "video/FrameTimeSection.h"
#include "video/NotesData.h"
#include "video/NotesDataSection.h"

#include "core/SectionIndex.h"

#include "platform/framework/RecordingPrompt.h"
#include "platform/io/BinaryFile.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

void checkNotes(const CNotesData& notes)
{
    int marked = 0;
    for (int f = 0; f < notes.GetFrameCount(); ++f)
        if (notes.HasFrameNote(f)) {
            ++marked;
            if (notes.GetFrameNote(f).isEmpty())
                std::abort();
        }
    if (marked != notes.GetFrameNoteCount())
        std::abort();
}

// Every place of each tag, through the list (read in small blocks) and through the plain search.
void checkIndex(const QByteArray& bytes, int64_t block)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    BinaryFile f;
    f.attach(&buffer);
    SectionIndex index(&f, block);
    SectionLocator plain;
    for (const char* tag : {"!SECTION=TIME", "?SECTION=TIME", "!SECTION=FRAMENOTES_LIST", "!SECTION="}) {
        int64_t a = -1, b = -1;
        for (int64_t startAt = 0;; startAt = a + 1) {
            const bool inList = index.find(&f, QString::fromLatin1(tag), a, startAt);
            if (inList != plain.find(&f, QString::fromLatin1(tag), b, startAt) || (inList && a != b))
                std::abort();
            if (!inList)
                break;
        }
    }
}

struct Video {
    Video(int frames, int data)
    {
        notes.Reset(frames, data);
        file.addSection(&points);
        file.addSection(&notesPart);
        file.addSection(&timesPart);
        file.setVideoCounts(frames, data);
    }
    void read(const QByteArray& bytes)
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        BinaryFile f;
        f.attach(&buffer);
        file.ReadBinaryDataSections(&f);
        checkNotes(notes);
        // The analysis points stay within their 64 features and their listed frames.
        if (points.featureCount() > CAnalysisData::kMaxFeatures
            || points.pointFrameCount() > int(points.frameList().size()))
            std::abort();
    }
    QByteArray write() const
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        BinaryFile f;
        f.attach(&buffer);
        file.WriteBinaryDataSections(&f, FrameRange::whole(notes.GetFrameCount()));
        return buffer.data();
    }

    CAnalysisData points;
    CNotesData notes;
    CFrameTimeInfo times;
    NotesDataSection notesPart{notes};
    FrameTimeSection timesPart{times};
    BinaryDataFile file{nullptr};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped(prompt);
    checkIndex(bytes, size > 0 ? 1 + data[0] % 97 : 1);

    // Counts the file's own notes give, so that matching notes are kept; small ones otherwise.
    CNotesData probe;
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        BinaryFile f;
        f.attach(&buffer);
        probe.Read(&f, nullptr, {1 << 16, 1 << 16});
        checkNotes(probe);
    }
    for (const auto& [frames, scans] : {std::pair{probe.GetFrameCount(), probe.GetDataCount()}, std::pair{8, 16}}) {
        Video v(frames, scans);
        v.read(bytes);
        Video again(frames, scans);
        again.read(v.write());
    }
    return 0;
}
