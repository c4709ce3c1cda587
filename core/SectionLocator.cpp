/*
 * The plain locator: every question runs the buffered stored-string search anew.
 */
#include "core/SectionLocator.h"

#include "core/StoredString.h"

bool SectionLocator::find(BinaryFile* file, const QString& tag, int64_t& offset, int64_t startAt)
{
    return FindBinaryStoredStringInFile(file, tag, offset, startAt);
}
