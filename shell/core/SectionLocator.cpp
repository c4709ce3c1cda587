/*
 * Finds tag as a stored string in file from startAt, setting offset, through
 * FindBinaryStoredStringInFile.
 */
#include "shell/core/SectionLocator.h"

#include "shell/core/StoredString.h"

bool SectionLocator::find(BinaryFile* file, const QString& tag, int64_t& offset, int64_t startAt)
{
    return FindBinaryStoredStringInFile(file, tag, offset, startAt);
}
