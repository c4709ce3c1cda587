#include "analysis/FramePositionSets.h"

FramePositionSets::FramePositionSets()
{
    m_location.SetName(QLatin1String(kLocationName));
    m_location.SetHeaderWord(0);
    m_location.Init(0, 1, 1, CFrameLocation{});
    m_pointing.SetName(QLatin1String(kPointingName));
    m_pointing.SetHeaderWord(0);
}

QString FramePositionSets::locationText(int frame) const { return m_location.GetAt(frame, 0).text(); }

QString FramePositionSets::pointingText(int frame) const { return m_pointing.GetAt(frame, 0).text(); }

QStringList FramePositionSets::sectionNames() const
{
    QStringList names;
    for (const char* set : {kLocationName, kPointingName})
        for (const char* suffix : {"!", "_SINGLEITEM", "_SECONDARYITEM", "_LIST", "_ITEMS"})
            names << QLatin1String(set) + QLatin1String(suffix);
    return names;
}

void FramePositionSets::write(BinaryFile* file, const FrameRange& range)
{
    m_location.Save(file, range.first, range.last, range.skip);
    if (m_pointing.GetMode() != -1)
        m_pointing.Save(file, range.first, range.last, range.skip);
}

int FramePositionSets::read(BinaryFile* file, const BinaryDataContext& context)
{
    int found = 0;
    if (m_location.Load(file, context.locator))
        found |= 1;
    if (m_pointing.Load(file, context.locator))
        found |= 2;
    return found;
}
