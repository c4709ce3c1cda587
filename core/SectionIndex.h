#pragma once
// Every section marker of a file, found in one pass. Readers of the binary data file ask for a
// dozen opening markers, each of which the plain search looks for from the start of the file; when
// the sections stand behind megabytes of other data, one pass that notes every stored string whose
// text starts with "!SECTION=" or "?SECTION=" answers all of them.
//
// The answers are exactly those of FindBinaryStoredStringInFile (count word checked, first place at
// or above startAt wins), so readers behave the same with or without the index. Questions the index
// cannot answer fall back to that search: tags that are not marker texts, tags longer than
// kMaxMarkerChars, and places beyond the point where a file with too many markers stopped listing.
#include "core/SectionLocator.h"

#include <QByteArray>
#include <QHash>
#include <cstdint>
#include <limits>
#include <vector>

class SectionIndex : public SectionLocator {
public:
    // Marker texts longer than this ("!SECTION=" included) are not listed.
    static constexpr int kMaxMarkerChars = 265;
    // A file with more markers than this stops being listed at that point.
    static constexpr int kMaxMarkers = 1 << 16;

    struct Marker {
        int64_t offset = 0;     // of the text's first character; the count word stands 4 before
        bool opening = false;   // "!SECTION=" (true) or "?SECTION=" (false)
        QByteArray name;        // the bytes after the prefix
        // Just behind the zero byte.
        int64_t end() const { return offset + 9 + name.size() + 1; }
    };

    // Reads file once, from its start; the file position is restored afterwards. blockBytes is the
    // read size (tests make it small to put markers across block edges).
    explicit SectionIndex(BinaryFile* file, int64_t blockBytes = 1 << 20);

    bool find(BinaryFile* file, const QString& tag, int64_t& offset, int64_t startAt = 0) override;

    // Whether the scan may use 32-byte vector instructions where the processor has them (it does by
    // default); answers the previous setting. Tests turn it off to check the narrower scan.
    static bool useWideScan(bool on);

    // In file order.
    const std::vector<Marker>& markers() const { return m_markers; }
    // True when every marker of the file is listed.
    bool complete() const { return m_coveredEnd == std::numeric_limits<int64_t>::max(); }

private:
    void scan(int64_t blockBytes);
    void examine(const char* buf, int64_t have, int64_t base, int64_t hit);

    BinaryFile* m_file;
    std::vector<Marker> m_markers;
    QHash<QByteArray, std::vector<int64_t>> m_byText;  // whole marker text -> offsets, ascending
    // Every marker below this offset is listed.
    int64_t m_coveredEnd = std::numeric_limits<int64_t>::max();
};
