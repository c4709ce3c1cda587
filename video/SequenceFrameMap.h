#pragma once
// Which file shows at each frame of an image sequence. Only positions that have a file are held,
// sorted, so a sequence whose numbers are far apart (a1 and a999999999) costs two entries, not a
// billion. With missing frames dropped the stream's frames are the files in position order; with
// them repeated every position counts, and a gap shows the nearest file before it (or, before the
// first file, the first one after).
#include <cstdint>
#include <vector>

class SequenceFrameMap {
public:
    struct Entry {
        int64_t position = 0;
        int file = -1;  // index in the sequence's name table
    };

    // Adds a file at a position; a later file at the same position replaces an earlier one.
    void add(int64_t position, int file);
    // Sorts what was added; call once before any look-up.
    void finish();

    bool isEmpty() const { return m_entries.empty(); }
    int64_t fileCount() const { return int64_t(m_entries.size()); }
    // Highest position + 1 (0 when empty): the frame count when missing frames are repeated.
    int64_t span() const { return m_entries.empty() ? 0 : m_entries.back().position + 1; }
    int64_t length(bool dropMissing) const { return dropMissing ? fileCount() : span(); }
    // Files at positions below `position`.
    int64_t rankOf(int64_t position) const;

    // The file for a frame of the stream; `missing` when it stands in for an absent position.
    bool resolve(int64_t frame, bool dropMissing, int& file, bool& missing) const;

    const std::vector<Entry>& entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};
