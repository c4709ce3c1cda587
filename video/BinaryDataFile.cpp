/*
 * Saves and loads the binary data file, with extension au3. The file holds a little-endian version
 * word and a header string. Then come each registered BinaryDataSection's sections, a text comment
 * section, and finally raw sections carried over from the last load because no part knew them.
 * Loading gives each part a BinaryDataContext with the counts set earlier through setVideoCounts
 * and a SectionIndex over the file. It then reads the comment and collects the unknown sections.
 * Carried sections are written back only on a whole-range save while the frame count matches the
 * one at load.
 */
#include "video/BinaryDataFile.h"

#include "video/BinaryDataSection.h"

#include "core/CachedReadDevice.h"
#include "core/FrameLink.h"
#include "core/PathHelpers.h"
#include "core/SectionCandidates.h"
#include "core/SectionIndex.h"
#include "core/SectionMarker.h"
#include "core/SectionNames.h"
#include "core/StoredString.h"

#include "platform/framework/Prompt.h"
#include "platform/io/BinaryFile.h"
#include "platform/text/Cp1252.h"
#include "platform/io/FileSync.h"

#include <QSaveFile>
#include <QScopeGuard>
#include <QSet>

#include <exception>
#include <optional>

namespace {

const QString kWriteErrorCaption = QStringLiteral("Write Error");

// The closing name of a section: "NAME!" closes as "NAME?", any other name as itself.
QByteArray closingName(const QByteArray& opening)
{
    // Example: "TRACK!" closes as "TRACK?", and "NOTES" closes as "NOTES".
    if (opening.endsWith('!'))
        return opening.left(opening.size() - 1) + '?';
    return opening;
}

} // namespace

bool BinaryDataContext::fitsFrames(int count) const
{
    // A negative earlierFrameCount means none is known, so then only the current count fits.
    return count == frameCount || (earlierFrameCount >= 0 && count == earlierFrameCount);
}

void BinaryDataFile::setVideoCounts(int frameCount, int dataCount)
{
    m_frameCount = frameCount;
    m_dataCount = dataCount;
}

void BinaryDataFile::status(const QString& text, bool busy) const
{
    if (m_frame)
        m_frame->setStatusText(text, busy);
}

void BinaryDataFile::WriteBinaryDataSections(BinaryFile* file, const FrameRange& range) const
{
    const int32_t version = kVersion;
    // The version word is written byte by byte, little-endian, matching how ReadBinaryDataSections
    // assembles it.
    const unsigned char word[4] = {uint8_t(version), uint8_t(version >> 8), uint8_t(version >> 16),
                                   uint8_t(version >> 24)};
    file->write(word, 4);
    WriteStringToFile(file, QStringLiteral("Tavro Binary File %1.").arg(version));
    for (BinaryDataSection* section : m_sections)
        section->write(file, range);
    WriteStringToFile(file, SectionMarker::open(SectionName::kTextComment));
    WriteStringToFile(file, m_comment);
    WriteStringToFile(file, SectionMarker::close(SectionName::kTextComment));
    // Carried sections go out only when the whole video is written and the frame count still
    // equals the one recorded at load; otherwise they are left out of this file.
    if (range.isWhole(m_frameCount) && m_carriedFrameCount == m_frameCount)
        for (const QByteArray& section : m_carried)
            file->write(section.constData(), section.size());
}

bool BinaryDataFile::WriteBinaryDataFile(const QString& path, const FrameRange& range)
{
    const QString target = ChangeFileExtension(path, QStringLiteral("au3"));
    // Writes go to a temporary file until the commit below replaces the target in one step.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        fw::prompt().show(QStringLiteral("Could not create binary file."), kWriteErrorCaption,
                          fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
        return false;
    }
    BinaryFile file;
    file.attach(&out, target);
    try {
        WriteBinaryDataSections(&file, range);
        // A failed commit joins the exception path, so it is reported the same way as a failed
        // write.
        if (!filesync::commitWhole(out))
            throw FileError(FileError::WriteFailed, target, out.errorString());
    } catch (const std::exception&) {
        // A full disk or a failing part: the old file stays and the save goes on without this one.
        if (out.isOpen())
            out.cancelWriting();
        fw::prompt().show(QStringLiteral("Could not write binary file."), kWriteErrorCaption,
                          fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
        return false;
    }
    return true;
}

void BinaryDataFile::ReadBinaryDataSections(BinaryFile* file)
{
    status(QStringLiteral("Loading Binary Files."), true);
    // Cleared however reading ends.
    const auto clear = qScopeGuard([this] { status(QString(), false); });

    // Seeking to 0 first means reading always starts at the version word, whatever the file's
    // position was.
    file->seek(0);
    unsigned char word[4];
    if (file->read(word, 4) < 4)
        return;
    const int32_t version =
        int32_t(uint32_t(word[0]) | uint32_t(word[1]) << 8 | uint32_t(word[2]) << 16 | uint32_t(word[3]) << 24);
    // A version outside 0..kVersion, like a short header, ends reading quietly with nothing read.
    if (version < 0 || version > kVersion)
        return;
    QString header;
    if (!ReadStringFromFile(file, header))
        return;
    // Carried sections must start at or after this offset, so the version word and the header are
    // never carried.
    const int64_t headerEnd = file->position();

    SectionIndex index(file);
    const BinaryDataContext context{m_frameCount, m_dataCount, &index, m_earlierFrameCount};
    for (BinaryDataSection* section : m_sections)
        section->read(file, context);
    readComment(file, index);
    collectCarried(file, index, headerEnd);
}

void BinaryDataFile::readComment(BinaryFile* file, SectionIndex& index)
{
    // The first place that reads and is closed by its marker; failing that, the first that reads.
    const QString opening = SectionMarker::open(SectionName::kTextComment);
    const QString closing = SectionMarker::close(SectionName::kTextComment);
    SectionCandidates places(file, index, opening);
    std::optional<QString> unconfirmed;
    while (places.next()) {
        QString text;
        QString comment;
        if (!ReadStringFromFileAndCompare(file, text, opening) || !ReadStringFromFile(file, comment))
            continue;
        if (ReadStringFromFileAndCompare(file, text, closing)) {
            m_comment = comment;
            return;
        }
        // Only the first unconfirmed comment is kept, and a later confirmed one still wins.
        if (!unconfirmed)
            unconfirmed = comment;
    }
    if (unconfirmed)
        m_comment = *unconfirmed;
}

void BinaryDataFile::collectCarried(BinaryFile* file, const SectionIndex& index, int64_t headerEnd)
{
    m_carried.clear();
    // Recorded now so that a later save can tell whether the frame count changed since the load.
    m_carriedFrameCount = m_frameCount;
    // With markers left unlisted, a section's end or a part's marker inside it could be missed.
    if (!index.complete())
        return;

    QSet<QByteArray> known{QByteArray(SectionName::kTextComment)};
    for (const BinaryDataSection* section : m_sections)
        for (const QString& name : section->sectionNames())
            known.insert(cp1252::fromUnicode(name));

    // Sections nest; only outermost ones are kept, and none that holds a section of a known part.
    struct Open {
        const SectionIndex::Marker* marker;
        bool keep;
    };
    std::vector<Open> open;
    std::vector<std::pair<int64_t, int64_t>> extents;  // [count word of the opening, behind the closing)
    for (const SectionIndex::Marker& m : index.markers()) {
        if (m.opening) {
            // A known opening inside an open section disqualifies the outermost one, the only
            // level ever kept. Example: unknown A!, then known B opened and closed, then A? keeps
            // nothing.
            const bool isKnown = known.contains(m.name);
            if (isKnown && !open.empty())
                open.front().keep = false;
            open.push_back({&m, !isKnown});
            continue;
        }
        auto it = open.end();
        // Searches down the stack for the nearest opening this marker closes. Openings above it
        // were never closed and are dropped along with it.
        while (it != open.begin() && closingName((it - 1)->marker->name) != m.name)
            --it;
        if (it == open.begin())
            continue;  // closes nothing that is open
        --it;
        if (it == open.begin() && it->keep) {
            const int64_t start = it->marker->offset - 4;
            // Extents in the header area or overlapping the previous one are skipped, so the kept
            // extents are disjoint and in file order.
            if (start >= headerEnd && (extents.empty() || start >= extents.back().second))
                extents.emplace_back(start, m.end());
        }
        open.erase(it, open.end());
    }

    int64_t total = 0;
    for (const auto& [start, end] : extents) {
        const int64_t size = end - start;
        // A section that would exceed kMaxCarriedBytes is traced and skipped, but later smaller
        // ones may still fit.
        if (total + size > kMaxCarriedBytes) {
            FileStringTrace(QStringLiteral("Unknown section of %1 bytes not kept").arg(size));
            continue;
        }
        QByteArray bytes(qsizetype(size), Qt::Uninitialized);
        file->seek(start);
        // A short read skips the section without counting it toward the total.
        if (file->read(bytes.data(), size) < size)
            continue;
        total += size;
        m_carried.push_back(std::move(bytes));
    }
}

bool BinaryDataFile::LoadBinaryDataFile(const QString& path)
{
    // Cached: the parts read their sections in many small pieces.
    CachedReadDevice device(path);
    if (!device.open(QIODevice::ReadOnly))
        return false;
    BinaryFile file;
    file.attach(&device, path);
    try {
        ReadBinaryDataSections(&file);
    } catch (const FileError&) {
        return false;
    }
    return true;
}
