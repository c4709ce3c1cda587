#include "video/NotesData.h"

#include "core/SectionCandidates.h"
#include "core/SectionLocator.h"
#include "core/SectionMarker.h"
#include "core/SectionNames.h"
#include "core/StoredString.h"

#include "platform/io/BinaryFile.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

const QString kEndItemText = QStringLiteral("No0Comments0");

// The smallest set bit at or above n, or -1.
int firstSetFrom(const CBitArray& flags, int n)
{
    n = std::max(n, 0);
    if (flags.GetBit(n))
        return n;
    const int next = flags.NextSetBit(n);
    return next == n ? -1 : next;
}

// One list of notes as it goes into a section: the count of saved places and the (position,
// text index) pairs of the saved places that have a note.
struct SavedList {
    int count = 0;
    std::vector<std::pair<int, int>> items;
};

void writeList(BinaryFile* file, const char* listName, const char* itemsName, const SavedList& list,
               const QStringList& texts)
{
    const int32_t k = int32_t(list.items.size());
    WriteStringToFile(file, SectionMarker::open(listName));
    file->writeInt32(1);  // version
    file->writeInt32(list.count);
    file->writeInt32(k);
    file->writeInt32(k);
    if (k > 0) {
        WriteStringToFile(file, SectionMarker::open(itemsName));
        for (const auto& [position, text] : list.items) {
            file->writeInt32(position);
            file->writeInt32(0);
            WriteStringToFile(file, texts[text]);
        }
        file->writeInt32(-1);
        file->writeInt32(-1);
        WriteStringToFile(file, kEndItemText);
        WriteStringToFile(file, SectionMarker::close(itemsName));
    }
    WriteStringToFile(file, SectionMarker::close(listName));
}

// A list section as read, before it replaces anything.
struct ReadList {
    int count = 0;
    std::vector<std::pair<int32_t, QString>> items;
};

// Reads a list section at the current position. False when it does not parse: the marker, a
// count outside 0..maxCount, the header cut short, or a missing item marker. Items end at the
// first number outside the list (the end item), at the first that cannot be read, or after count.
bool parseList(BinaryFile* file, const char* listName, const char* itemsName, int maxCount,
               ReadList& out)
{
    QString text;
    if (!ReadStringFromFileAndCompare(file, text, SectionMarker::open(listName)))
        return false;
    int32_t version = 0, count = 0, k = 0, kAgain = 0;
    if (!file->readInt32(version) || !file->readInt32(count) || !file->readInt32(k) || !file->readInt32(kAgain))
        return false;
    if (count < 0 || count > maxCount)
        return false;
    out.count = count;
    out.items.clear();
    if (k <= 0)
        return true;
    if (!ReadStringFromFileAndCompare(file, text, SectionMarker::open(itemsName)))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t n = 0, unused = 0;
        if (!file->readInt32(n) || n < 0 || n >= count || !file->readInt32(unused))
            break;
        QString note;
        if (!ReadStringFromFile(file, note))
            break;
        out.items.emplace_back(n, std::move(note));
    }
    return true;
}

// The first place where the list parses; false when none does.
bool findList(BinaryFile* file, SectionLocator& locator, const char* listName, const char* itemsName,
              int maxCount, ReadList& out)
{
    SectionCandidates places(file, locator, SectionMarker::open(listName));
    while (places.next())
        if (parseList(file, listName, itemsName, maxCount, out))
            return true;
    return false;
}

// Puts a list that was read into flags and texts. Items are placed by their numbers whatever
// their order in the file; a number given twice keeps its first text.
void applyList(ReadList& list, CBitArray& flags, QStringList& texts)
{
    std::stable_sort(list.items.begin(), list.items.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < list.items.size(); ++i) {
        auto& [n, text] = list.items[i];
        if ((i > 0 && list.items[i - 1].first == n) || text.isEmpty())
            continue;
        flags.SetBit(n, true);
        texts.append(std::move(text));
    }
}

enum class GlobalParse { Failed, Unconfirmed, Confirmed };

GlobalParse parseGlobal(BinaryFile* file, bool& hasText, QString& text)
{
    QString marker;
    if (!ReadStringFromFileAndCompare(file, marker, SectionMarker::open(SectionName::kGlobalNotesOpen)))
        return GlobalParse::Failed;
    int32_t has = 0;
    if (!file->readInt32(has))
        return GlobalParse::Failed;
    hasText = has != 0;
    if (hasText && !ReadStringFromFile(file, text))
        return GlobalParse::Failed;
    // The closing marker is not needed to read the note, but a place followed by it is surely
    // the section and not a note that happens to hold the marker's text.
    return ReadStringFromFileAndCompare(file, marker, SectionMarker::close(SectionName::kGlobalNotesClose))
        ? GlobalParse::Confirmed
        : GlobalParse::Unconfirmed;
}

} // namespace

void CNotesData::Reset(int frameCount, int dataCount)
{
    ResetFrameNotes(frameCount);
    ResetDataNotes(dataCount);
}

void CNotesData::ResetFrameNotes(int frameCount)
{
    m_frameFlags.SetSize(std::clamp(frameCount, 0, kMaxNoteIndexes));
    m_frameFlags.ClearAll();
    m_frameTexts.clear();
    m_frameModified = true;
}

void CNotesData::GrowFrameNotes(int frameCount)
{
    if (frameCount > GetFrameCount())
        m_frameFlags.SetSize(std::min(frameCount, kMaxNoteIndexes));
}

void CNotesData::ResetDataNotes(int dataCount)
{
    m_dataFlags.SetSize(std::clamp(dataCount, 0, kMaxNoteIndexes));
    m_dataFlags.ClearAll();
    m_dataTexts.clear();
    m_dataModified = true;
}

int CNotesData::FitDataNotes(int dataCount)
{
    const int count = std::clamp(dataCount, 0, kMaxNoteIndexes);
    const int limit = std::min(count, GetDataCount());
    // Texts stand in index order: the k-th set bit met owns the k-th text.
    std::vector<std::pair<int, QString>> kept;
    qsizetype rank = 0;
    for (int i = 0; i < limit;) {
        if (m_dataFlags.GetBit(i) && rank < m_dataTexts.size())
            kept.emplace_back(i, m_dataTexts[rank++]);
        const int next = m_dataFlags.NextSetBit(i);
        if (next <= i)
            break;
        i = next;
    }
    const int gone = int(m_dataTexts.size() - qsizetype(kept.size()));
    ResetDataNotes(count);
    for (const auto& [index, text] : kept)
        setNote(m_dataFlags, m_dataTexts, index, text);
    return gone;
}

QString CNotesData::noteText(const CBitArray& flags, const QStringList& texts, int n)
{
    const int rank = flags.CountSetBitsTo(n);
    return rank > 0 && rank <= texts.size() ? texts[rank - 1] : QString();
}

QString CNotesData::GetFrameNote(int frame) const { return noteText(m_frameFlags, m_frameTexts, frame); }

QString CNotesData::GetDataNote(int index) const { return noteText(m_dataFlags, m_dataTexts, index); }

bool CNotesData::setNote(CBitArray& flags, QStringList& texts, int n, const QString& text)
{
    if (n < 0 || n >= flags.GetSize())
        return false;
    const bool had = flags.GetBit(n);
    if (!text.isEmpty()) {
        flags.SetBit(n, true);
        const int at = flags.CountSetBitsTo(n) - 1;
        if (!had) {
            texts.insert(at, text);
            return true;
        }
        if (texts[at] == text)
            return false;
        texts[at] = text;
        return true;
    }
    if (!had)
        return false;
    texts.removeAt(flags.CountSetBitsTo(n) - 1);
    flags.SetBit(n, false);
    return true;
}

void CNotesData::SetFrameNote(int frame, const QString& text)
{
    if (setNote(m_frameFlags, m_frameTexts, frame, text))
        m_unwritten = true;
}

void CNotesData::SetDataNote(int index, const QString& text)
{
    if (setNote(m_dataFlags, m_dataTexts, index, text))
        m_unwritten = true;
}

void CNotesData::SetGlobalNote(const QString& text)
{
    if (text == m_globalNote)
        return;
    m_globalNote = text;
    m_unwritten = true;
}

int CNotesData::NextFrameNote(int frame, bool backward) const
{
    if (m_frameFlags.GetSize() == 0)
        return 0;
    return backward ? m_frameFlags.PrevSetBit(frame) : m_frameFlags.NextSetBit(frame);
}

int CNotesData::NextDataNote(int index, bool backward) const
{
    if (m_dataFlags.GetSize() == 0)
        return -1;
    return backward ? m_dataFlags.PrevSetBit(index) : m_dataFlags.NextSetBit(index);
}

bool CNotesData::HasNotes() const
{
    return !m_frameTexts.isEmpty() || !m_dataTexts.isEmpty() || !m_globalNote.isEmpty();
}

bool CNotesData::KeptBy(const FrameRange& range, int dataFileScans) const
{
    for (int f = firstSetFrom(m_frameFlags, 0); f >= 0;) {
        if (range.savedIndex(f) < 0)
            return false;
        const int next = m_frameFlags.NextSetBit(f);
        f = next == f ? -1 : next;
    }
    const int firstNote = firstSetFrom(m_dataFlags, 0);
    if (firstNote < 0)
        return true;
    // Data notes are read back only against data of as many scans as their section counts.
    const ScanSpan written = range.dataScans                       ? *range.dataScans
                             : range.isWhole(GetFrameCount()) ? ScanSpan{0, GetDataCount()}
                                                              : ScanSpan{0, -1};
    if (dataFileScans < 0 || written.count != dataFileScans)
        return false;
    const int lastNote = m_dataFlags.PrevSetBit(m_dataFlags.GetSize());
    return firstNote >= written.first && lastNote < written.first + written.count;
}

void CNotesData::Write(BinaryFile* file, const FrameRange& range) const
{
    // Frame notes: walk the set bits of the range once, counting texts as we go.
    SavedList frames;
    frames.count = range.count();
    if (frames.count > 0) {
        int f = firstSetFrom(m_frameFlags, range.first);
        int text = f < 0 ? 0 : m_frameFlags.CountSetBitsTo(f) - 1;
        for (; f >= 0 && f <= range.last; ++text) {
            if (const int k = range.savedIndex(f); k >= 0)
                frames.items.emplace_back(k, text);
            const int next = m_frameFlags.NextSetBit(f);
            f = next == f ? -1 : next;
        }
    }
    writeList(file, SectionName::kFrameNotesList, SectionName::kFrameNotesItems, frames, m_frameTexts);

    // Data notes. With the span of the data saved alongside: its scans, from its first one, so the
    // notes' count is the saved data's scan count and every note keeps its scan.
    SavedList data;
    const int64_t spf = m_scansPerFrame;
    const int64_t size = m_dataFlags.GetSize();
    const auto spanItems = [&](int64_t from, int64_t count) {
        data.count = int(count);
        const int64_t to = std::min(size, from + count);  // exclusive
        if (from < 0 || from >= to)
            return;
        int d = firstSetFrom(m_dataFlags, int(from));
        for (int text = d < 0 ? 0 : m_dataFlags.CountSetBitsTo(d) - 1; d >= 0 && d < to; ++text) {
            data.items.emplace_back(int(d - from), text);
            const int next = m_dataFlags.NextSetBit(d);
            d = next == d ? -1 : next;
        }
    };
    if (range.dataScans) {
        spanItems(std::max(range.dataScans->first, 0), std::max(range.dataScans->count, 0));
    } else if (range.isWhole(GetFrameCount())) {
        // Every frame kept: every data index, however far the data runs past the frames.
        spanItems(0, size);
    } else if (spf > 0 && frames.count > 0) {
        // Index spf * f + j (j < spf) of every saved frame f, while below the data count; saved
        // index k's block holds positions k * spf .. k * spf + spf - 1.
        const auto savedUpTo = [&](int64_t f) -> int64_t {  // saved frames at or below f
            if (f < range.first)
                return 0;
            return (std::min<int64_t>(f, range.last) - range.first) / range.step() + 1;
        };
        int64_t count = savedUpTo(size / spf - 1) * spf;
        if (size % spf != 0 && range.savedIndex(size / spf) >= 0)
            count += size % spf;
        data.count = int(count);

        const int64_t from = std::max<int64_t>(spf * range.first, 0);
        const int64_t to = std::min(size, spf * (int64_t(range.last) + 1));  // exclusive
        if (from < to) {
            int d = firstSetFrom(m_dataFlags, int(from));
            int text = d < 0 ? 0 : m_dataFlags.CountSetBitsTo(d) - 1;
            for (; d >= 0 && d < to; ++text) {
                if (const int k = range.savedIndex(d / spf); k >= 0)
                    data.items.emplace_back(int(k * spf + d % spf), text);
                const int next = m_dataFlags.NextSetBit(d);
                d = next == d ? -1 : next;
            }
        }
    }
    writeList(file, SectionName::kDataNotesList, SectionName::kDataNotesItems, data, m_dataTexts);

    WriteStringToFile(file, SectionMarker::open(SectionName::kGlobalNotesOpen));
    file->writeInt32(m_globalNote.isEmpty() ? 0 : 1);
    if (!m_globalNote.isEmpty())
        WriteStringToFile(file, m_globalNote);
    WriteStringToFile(file, SectionMarker::close(SectionName::kGlobalNotesClose));
}

int CNotesData::Read(BinaryFile* file, SectionLocator* locator, const NotesReadLimits& limits)
{
    SectionLocator plain;
    SectionLocator& where = locator ? *locator : plain;
    int found = 0;

    ReadList list;
    if (findList(file, where, SectionName::kFrameNotesList, SectionName::kFrameNotesItems,
                 std::clamp(limits.maxFrames, 0, kMaxNoteIndexes), list)) {
        ResetFrameNotes(list.count);
        applyList(list, m_frameFlags, m_frameTexts);
        found |= kFrameNotesRead;
    }
    if (findList(file, where, SectionName::kDataNotesList, SectionName::kDataNotesItems,
                 std::clamp(limits.maxData, 0, kMaxNoteIndexes), list)) {
        ResetDataNotes(list.count);
        applyList(list, m_dataFlags, m_dataTexts);
        found |= kDataNotesRead;
    }

    // The first place that parses and is closed by its marker; failing that, the first that parses.
    SectionCandidates places(file, where, SectionMarker::open(SectionName::kGlobalNotesOpen));
    bool fallbackHas = false, haveFallback = false;
    QString fallbackText;
    while (places.next()) {
        bool hasText = false;
        QString text;
        const GlobalParse parse = parseGlobal(file, hasText, text);
        if (parse == GlobalParse::Confirmed) {
            if (hasText)
                m_globalNote = text;
            return found;
        }
        if (parse == GlobalParse::Unconfirmed && !haveFallback) {
            haveFallback = true;
            fallbackHas = hasText;
            fallbackText = text;
        }
    }
    if (haveFallback && fallbackHas)
        m_globalNote = fallbackText;
    return found;
}
