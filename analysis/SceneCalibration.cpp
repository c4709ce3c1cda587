/*
 * Reads and writes the SceneCalibration fields in the Analysis settings group. Each loaded value
 * defaults to the field's current value. Saving is split in three, so each calibration step writes
 * only its own keys.
 */
#include "analysis/SceneCalibration.h"

#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"

#include <cmath>

namespace {
namespace a = fw::keys::Analysis;
const QString kGroup = QString::fromLatin1(a::Group);
} // namespace

bool SceneCalibration::HasRetainedCalibration() const
{
    // A negative scale or distance counts as set too. Stored at four decimals, a scale of 0.00004
    // saves as "0.0000", reloads as 0 and fails this test.
    return std::fabs(scale) >= 1e-10 && std::fabs(distance) >= 1e-10;
}

void SceneCalibration::load(const fw::Settings& s)
{
    scale = s.readDouble(kGroup, a::Calibration, scale);
    distance = s.readDouble(kGroup, a::Distance, distance);
    origin.setX(s.readInt(kGroup, a::OriginX, origin.x()));
    origin.setY(s.readInt(kGroup, a::OriginY, origin.y()));
    units = s.readInt(kGroup, a::Units, units);
    alpha = s.readDouble(kGroup, a::Alpha, alpha);
}

void SceneCalibration::saveScale(fw::Settings& s) const
{
    s.writeString(kGroup, a::Distance, QString::asprintf("%8.4f", distance));
    s.writeInt(kGroup, a::Units, units);
    s.writeString(kGroup, a::Calibration, QString::asprintf("%8.4f", scale));
}

void SceneCalibration::saveOrigin(fw::Settings& s) const
{
    s.writeInt(kGroup, a::OriginX, origin.x());
    s.writeInt(kGroup, a::OriginY, origin.y());
}

void SceneCalibration::saveTilt(fw::Settings& s) const
{
    s.writeString(kGroup, a::Alpha, QString::asprintf("%8.4f", alpha));
}
