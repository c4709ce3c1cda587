/*
 * Builds an index of the stored strings in a file that begin with '!' or '?' followed by
 * "SECTION=", so later searches for such a tag can be answered from memory. The constructor scans
 * the whole file once in overlapping blocks. For each string it keeps the offset, whether it opens
 * ('!') and the name after the prefix, then puts the file back where it was. find answers tags of
 * that shape for the indexed file from the index. It hands every other search to
 * SectionLocator::find, as well as searches past the point where a full index stopped listing.
 */
#include "shell/SectionIndex.h"

#include "shell/StoredString.h"

#include "platform/io/BinaryFile.h"
#include "platform/text/Cp1252.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string.h>

namespace {

constexpr char kWord[] = "SECTION=";
constexpr int64_t kWordChars = 8;
constexpr int64_t kPrefixChars = 9;  // '!' or '?' and kWord
// Kept before the next place to examine: the count word and the prefix mark.
constexpr int64_t kBefore = 5;
// Needed after a place: the longest text listed and its zero byte.
constexpr int64_t kAfter = SectionIndex::kMaxMarkerChars + 1;

// Little-endian whatever the host: the bytes 0x0A, 0, 0, 0 give 10.
uint32_t readLe32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}

} // namespace

SectionIndex::SectionIndex(BinaryFile* file, int64_t blockBytes) : m_file(file)
{
    // The scan seeks to the start and reads to the end, so the caller's position is saved here and
    // restored after it; a block size below 1 is raised to 1 so each block advances.
    const int64_t back = file->position();
    scan(std::max<int64_t>(blockBytes, 1));
    file->seek(back);
}

void SectionIndex::scan(int64_t blockBytes)
{
    const int64_t length = m_file->length();
    // A file under 15 bytes leaves the index empty.
    if (length < kBefore + kPrefixChars + 1)
        return;
    // One block plus the kBefore bytes kept ahead of it and the kAfter bytes a place near its end
    // needs, but never more than the whole file.
    const int64_t capacity = std::min(blockBytes + kBefore + kAfter, length);
    auto buffer = std::make_unique_for_overwrite<char[]>(size_t(capacity));
    char* buf = buffer.get();

    m_file->seek(0);
    int64_t base = 0;  // file offset of buf[0]
    int64_t have = 0;  // bytes in buf
    int64_t from = 0;  // first place not yet examined
    for (;;) {
        const int64_t want = capacity - have;
        const int64_t got = m_file->read(buf + have, want);
        have += got;
        // A short read also counts as the end, whatever length reported.
        const bool atEnd = got < want || base + have >= length;
        // Places below limit have their whole longest text in the buffer (or the file ends).
        const int64_t limit = atEnd ? have : have - kAfter;
        // Each hit is examined once, since the search resumes one byte past it; hits at or past
        // limit wait for the next block, where the longest possible string fits.
        for (int64_t at = from; at < limit;) {
            const void* hit = memmem(buf + at, size_t(have - at), kWord, size_t(kWordChars));
            if (!hit)
                break;
            const int64_t h = static_cast<const char*>(hit) - buf;
            if (h >= limit)
                break;
            examine(buf, have, base, h);
            // The scan ends as soon as complete() reports false; find then covers the rest with
            // the slower search.
            if (!complete())
                return;
            at = h + 1;
        }
        if (atEnd)
            return;
        // Keeps kBefore bytes before limit and everything after it (kBefore + kAfter bytes), so
        // the first unexamined place lands at buf[kBefore] with its count word still present, and
        // the next read adds blockBytes fresh bytes.
        const int64_t drop = limit - kBefore;
        std::memmove(buf, buf + drop, size_t(have - drop));
        base += drop;
        have -= drop;
        from = kBefore;
    }
}

void SectionIndex::examine(const char* buf, int64_t have, int64_t base, int64_t hit)
{
    // base + s >= 4 means the four-byte count lies inside the file; inside the buffer it holds
    // too, because from is kBefore after the first block.
    const int64_t s = hit - 1;  // the prefix mark: the stored string's first character
    if (base + s < 4 || (buf[s] != '!' && buf[s] != '?'))
        return;
    const uint32_t count = readLe32(buf + s - 4);
    // The count includes the closing zero byte: a count of 15 means 14 characters, the 9-character
    // prefix and a 5-character name.
    const int64_t chars = int64_t(count) - 1;
    if (chars < kPrefixChars || chars > kMaxMarkerChars || s + chars >= have)
        return;
    if (buf[s + chars] != '\0' || std::memchr(buf + s, 0, size_t(chars)) != nullptr)
        return;
    // With the index full, this place becomes the end of what is covered and is not listed.
    if (m_markers.size() >= size_t(kMaxMarkers)) {
        m_coveredEnd = base + s;
        return;
    }
    Marker m;
    m.offset = base + s;
    m.opening = buf[s] == '!';
    m.name = QByteArray(buf + s + kPrefixChars, qsizetype(chars - kPrefixChars));
    // Offsets are appended in file order, so each list per exact text stays ascending, which
    // lower_bound in find relies on.
    m_byText[QByteArray(buf + s, qsizetype(chars))].push_back(m.offset);
    m_markers.push_back(std::move(m));
}

bool SectionIndex::find(BinaryFile* file, const QString& tag, int64_t& offset, int64_t startAt)
{
    const QByteArray text = cp1252::fromUnicode(tag);
    const bool listed = file == m_file && text.size() >= kPrefixChars && text.size() <= kMaxMarkerChars
        && (text.startsWith("!SECTION=") || text.startsWith("?SECTION=")) && !text.contains('\0');
    if (!listed)
        return SectionLocator::find(file, tag, offset, startAt);

    // No listed string can start below offset 4, where its count word would not fit.
    const int64_t from = std::max<int64_t>(startAt, 4);
    if (auto it = m_byText.constFind(text); it != m_byText.cend()) {
        const std::vector<int64_t>& places = *it;
        if (auto p = std::lower_bound(places.begin(), places.end(), from); p != places.end()) {
            offset = *p;
            return true;  // the file was not moved
        }
    }
    if (!complete())
        return SectionLocator::find(file, tag, offset, std::max(from, m_coveredEnd));
    // A complete index without a hit means there is no such string; the file is left at its end.
    file->seekToEnd();
    FileStringTrace(QStringLiteral("Error1 in FindBinaryStoredStringInFile"));
    return false;
}
