#include "core/SectionIndex.h"

#include "core/StoredString.h"

#include "platform/io/BinaryFile.h"
#include "platform/text/Cp1252.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr char kWord[] = "SECTION=";
constexpr int64_t kWordChars = 8;
constexpr int64_t kPrefixChars = 9;  // '!' or '?' and kWord
// Kept before the next place to examine: the count word and the prefix mark.
constexpr int64_t kBefore = 5;
// Needed after a place: the longest text listed and its zero byte.
constexpr int64_t kAfter = SectionIndex::kMaxMarkerChars + 1;

uint32_t readLe32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}

// Candidate places of "SECTION=": an 'S' with a '=' 7 bytes on, which random bytes give once in
// 65,536 places. Most of a large file holds no markers at all, so the scan tests many places at
// once for that pair and compares the rest only where it stands.
bool wordAt(const char* at) { return std::memcmp(at + 1, kWord + 1, size_t(kWordChars - 2)) == 0; }

#if defined(__x86_64__)
// Bit i set when place q + i holds the pair.
__attribute__((target("avx2"))) inline uint32_t pairsAvx2(const char* q)
{
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + kWordChars - 1));
    return uint32_t(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, _mm256_set1_epi8(kWord[0])),
                                                          _mm256_cmpeq_epi8(b, _mm256_set1_epi8(kWord[kWordChars - 1])))));
}

// The first place found, or nullptr with p moved to where the rest starts.
__attribute__((target("avx2"))) const char* findWordAvx2(const char*& p, const char* end)
{
    for (; end - p >= 64 + kWordChars - 1; p += 64) {
        const uint64_t mask = uint64_t(pairsAvx2(p)) | uint64_t(pairsAvx2(p + 32)) << 32;
        for (uint64_t m = mask; m != 0; m &= m - 1)
            if (const char* at = p + __builtin_ctzll(m); wordAt(at))
                return at;
    }
    return nullptr;
}

bool hasAvx2()
{
    __builtin_cpu_init();  // static initialisers may run before the compiler's own
    return __builtin_cpu_supports("avx2");
}

bool g_avx2 = hasAvx2();
#endif

// The first "SECTION=" in [begin, end), or nullptr.
const char* findWord(const char* begin, const char* end)
{
    const char* p = begin;
#if defined(__x86_64__)
    if (g_avx2)
        if (const char* at = findWordAvx2(p, end))
            return at;
#endif
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(kWord[0]);
    const __m128i last = _mm_set1_epi8(kWord[kWordChars - 1]);
    for (; end - p >= 16 + kWordChars - 1; p += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + kWordChars - 1));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        for (; mask != 0; mask &= mask - 1)
            if (const char* at = p + __builtin_ctz(mask); wordAt(at))
                return at;
    }
#endif
    if (end - p < kWordChars)
        return nullptr;
    return static_cast<const char*>(memmem(p, size_t(end - p), kWord, size_t(kWordChars)));
}

} // namespace

bool SectionIndex::useWideScan(bool on)
{
#if defined(__x86_64__)
    const bool previous = g_avx2;
    g_avx2 = on && hasAvx2();
    return previous;
#else
    return false;
#endif
}

SectionIndex::SectionIndex(BinaryFile* file, int64_t blockBytes) : m_file(file)
{
    const int64_t back = file->position();
    scan(std::max<int64_t>(blockBytes, 1));
    file->seek(back);
}

void SectionIndex::scan(int64_t blockBytes)
{
    const int64_t length = m_file->length();
    if (length < kBefore + kPrefixChars + 1)
        return;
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
        const bool atEnd = got < want || base + have >= length;
        // Places below limit have their whole longest text in the buffer (or the file ends).
        const int64_t limit = atEnd ? have : have - kAfter;
        for (int64_t at = from; at < limit;) {
            const char* hit = findWord(buf + at, buf + have);
            if (!hit)
                break;
            const int64_t h = hit - buf;
            if (h >= limit)
                break;
            examine(buf, have, base, h);
            if (!complete())
                return;
            at = h + 1;
        }
        if (atEnd)
            return;
        const int64_t drop = limit - kBefore;
        std::memmove(buf, buf + drop, size_t(have - drop));
        base += drop;
        have -= drop;
        from = kBefore;
    }
}

void SectionIndex::examine(const char* buf, int64_t have, int64_t base, int64_t hit)
{
    const int64_t s = hit - 1;  // the prefix mark: the stored string's first character
    if (base + s < 4 || (buf[s] != '!' && buf[s] != '?'))
        return;
    const uint32_t count = readLe32(buf + s - 4);
    const int64_t chars = int64_t(count) - 1;
    if (chars < kPrefixChars || chars > kMaxMarkerChars || s + chars >= have)
        return;
    if (buf[s + chars] != '\0' || std::memchr(buf + s, 0, size_t(chars)) != nullptr)
        return;
    if (m_markers.size() >= size_t(kMaxMarkers)) {
        m_coveredEnd = base + s;
        return;
    }
    Marker m;
    m.offset = base + s;
    m.opening = buf[s] == '!';
    m.name = QByteArray(buf + s + kPrefixChars, qsizetype(chars - kPrefixChars));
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
    file->seekToEnd();
    FileStringTrace(QStringLiteral("Error1 in FindBinaryStoredStringInFile"));
    return false;
}
