/*
 * Builds the sorted table from position to file. add collects entries in any order, and finish
 * sorts them by position and keeps one entry per position. resolve then looks a frame up: by
 * direct index when missing frames are dropped, or by binary search over positions when every
 * position counts.
 */
#include "video/SequenceFrameMap.h"

#include <algorithm>

void SequenceFrameMap::add(int64_t position, int file) { m_entries.push_back(Entry{position, file}); }

void SequenceFrameMap::finish()
{
    // The sort is stable, so entries at one position keep the order they were added in, and the
    // loop below keeps the last one added.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry& a, const Entry& b) { return a.position < b.position; });
    // Of several files at one position the last added wins.
    std::vector<Entry> unique;
    unique.reserve(m_entries.size());
    for (const Entry& e : m_entries) {
        if (!unique.empty() && unique.back().position == e.position)
            unique.back() = e;
        else
            unique.push_back(e);
    }
    m_entries = std::move(unique);
}

int64_t SequenceFrameMap::rankOf(int64_t position) const
{
    // This is a binary search for the first entry at or above position, and its index is the count
    // of entries below it. Example: with positions 2 and 5, position 4 gives 1.
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), position,
                                     [](const Entry& e, int64_t p) { return e.position < p; });
    return int64_t(it - m_entries.begin());
}

bool SequenceFrameMap::resolve(int64_t frame, bool dropMissing, int& file, bool& missing) const
{
    missing = false;
    file = -1;
    if (m_entries.empty() || frame < 0)
        return false;
    if (dropMissing) {
        if (frame >= fileCount())
            return false;
        file = m_entries[size_t(frame)].file;
        return true;
    }
    const int64_t rank = rankOf(frame);
    if (rank < fileCount() && m_entries[size_t(rank)].position == frame) {
        file = m_entries[size_t(rank)].file;
        return true;
    }
    missing = true;
    // A gap takes the file before it; before the first file, rank is 0 and the first file is used.
    // Example: with files at 2 and 5, frame 4 gives rank 1 and the file at 2; frame 0 gives the
    // file at 2; frame 7 gives rank 2 and the file at 5.
    file = m_entries[size_t(rank > 0 ? rank - 1 : rank)].file;
    return true;
}
