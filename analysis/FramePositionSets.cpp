/*
 * Keeps a video's location set as one mode 0 element, stamped through frame 0, and its pointing
 * set as one per-frame item once a recording fills it. The pointing set is shown, written and read
 * back only while its mode is not -1. Writing takes the frame range's first, last and skip, and
 * reading tries each set on its own.
 */
#include "analysis/FramePositionSets.h"

FramePositionSets::FramePositionSets()
{
    m_location.SetName(QLatin1String(kLocationName));
    initLocation();
    m_pointing.SetName(QLatin1String(kPointingName));
    m_pointing.SetHeaderWord(0);
}

QString FramePositionSets::GetLocationText(int frame) const { return m_location.GetAt(frame, 0).text(); }

std::optional<QString> FramePositionSets::GetPointingText(int frame) const
{
    if (m_pointing.GetMode() == -1)
        return std::nullopt;
    return m_pointing.GetAt(frame, 0).text();
}

void FramePositionSets::initLocation()
{
    m_location.SetHeaderWord(0);
    // One frame makes Init keep mode 0: a single location read for every frame.
    m_location.Init(0, 1, 1, CFrameLocation{});
}

void FramePositionSets::recordLocation(float latitude, float longitude, float altitude)
{
    m_location.SetHeaderWord(kLocationFromReceiver);
    m_location.SetAt(0, 0, CFrameLocation{latitude, longitude, altitude});
}

void FramePositionSets::recordPointing(const std::vector<TrackingMountLink::Pointing>& perFrame)
{
    m_pointing.SetHeaderWord(kPointingRecorded);
    // Fewer than two frames turn this into mode 0, where only the frame-0 value is kept.
    m_pointing.Init(1, int(perFrame.size()), 1, CFramePointing{});
    for (size_t i = 0; i < perFrame.size(); ++i) {
        const TrackingMountLink::Pointing& p = perFrame[i];
        m_pointing.SetAt(int(i), 0, CFramePointing{p.azimuth, p.elevation, {p.azimuthVelocity, p.elevationVelocity}});
    }
}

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
    // Both read gives 3; a set whose block is not found keeps its contents.
    return found;
}
