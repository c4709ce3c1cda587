/*
 * Advances the locator's marker search by one place per call, each search starting one byte past
 * the previous hit, and stops after kMaxCandidates places.
 */
#include "core/SectionCandidates.h"

#include "core/SectionLocator.h"

#include "platform/io/BinaryFile.h"

SectionCandidates::SectionCandidates(BinaryFile* file, SectionLocator& locator, const QString& marker)
    : m_file(file), m_locator(locator), m_marker(marker)
{
}

bool SectionCandidates::next()
{
    if (m_tried >= kMaxCandidates)
        return false;
    int64_t offset = -1;
    if (!m_locator.find(m_file, m_marker, offset, m_offset < 0 ? 0 : m_offset + 1))
        return false;
    m_offset = offset;
    ++m_tried;
    m_file->seek(offset - 4);
    return true;
}
