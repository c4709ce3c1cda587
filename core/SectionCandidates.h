#pragma once
// Walks the places where a section's opening marker stands, first to last. Markers are found by
// their bytes alone, so a note or comment whose text is exactly a marker text is found as well;
// when it stands before the real section, the reader's parse fails there and it moves on to the
// next place.
//
//   SectionCandidates places(file, locator, SectionMarker::open(SectionName::kTime));
//   while (places.next()) { if (parse(file)) break; }
#include <QString>
#include <cstdint>

class BinaryFile;
class SectionLocator;

class SectionCandidates {
public:
    // More places than this are not tried: a real file holds one, a note may add a few.
    static constexpr int kMaxCandidates = 64;

    SectionCandidates(BinaryFile* file, SectionLocator& locator, const QString& marker);

    // Seeks the file to the count word of the next place; false when there is none left.
    bool next();
    // Offset of the marker's first character at the current place (its count word is 4 before).
    int64_t offset() const { return m_offset; }
    // Places visited so far.
    int tried() const { return m_tried; }

private:
    BinaryFile* m_file;
    SectionLocator& m_locator;
    QString m_marker;
    int64_t m_offset = -1;
    int m_tried = 0;
};
