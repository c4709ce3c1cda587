#pragma once
// Where the opening marker of a section stands in a section-based binary file. The plain locator
// searches the file for every question, as FindBinaryStoredStringInFile does; a SectionIndex
// answers the same questions from one pass over the file, which matters when a reader asks for a
// dozen markers near the end of a large file.
#include <QString>
#include <cstdint>

class BinaryFile;

class SectionLocator {
public:
    virtual ~SectionLocator() = default;

    // The contract of FindBinaryStoredStringInFile with startAt: the lowest offset at or above
    // startAt (and not below 4) of a stored string whose text is tag, given as the offset of its
    // first character. Found: the file position is what it was at the call. Not found: the
    // position is the end of the file and the failure is traced.
    virtual bool find(BinaryFile* file, const QString& tag, int64_t& offset, int64_t startAt = 0);
};
