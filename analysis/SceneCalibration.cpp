#include "analysis/SceneCalibration.h"

#include "platform/framework/Settings.h"

#include <cmath>

namespace {
const QString kGroup = QStringLiteral("Analysis");
}

bool SceneCalibration::HasRetainedCalibration() const
{
    return std::fabs(scale) >= 1e-10 && std::fabs(distance) >= 1e-10;
}

void SceneCalibration::load(const fw::Settings& s)
{
    scale = s.readDouble(kGroup, QStringLiteral("Calibration"), scale);
    distance = s.readDouble(kGroup, QStringLiteral("Distance"), distance);
    origin.setX(s.readInt(kGroup, QStringLiteral("Origin X"), origin.x()));
    origin.setY(s.readInt(kGroup, QStringLiteral("Origin Y"), origin.y()));
    units = s.readInt(kGroup, QStringLiteral("Units"), units);
    alpha = s.readDouble(kGroup, QStringLiteral("Alpha"), alpha);
}

void SceneCalibration::saveScale(fw::Settings& s) const
{
    s.writeString(kGroup, QStringLiteral("Distance"), QString::asprintf("%8.4f", distance));
    s.writeInt(kGroup, QStringLiteral("Units"), units);
    s.writeString(kGroup, QStringLiteral("Calibration"), QString::asprintf("%8.4f", scale));
}

void SceneCalibration::saveOrigin(fw::Settings& s) const
{
    s.writeInt(kGroup, QStringLiteral("Origin X"), origin.x());
    s.writeInt(kGroup, QStringLiteral("Origin Y"), origin.y());
}

void SceneCalibration::saveTilt(fw::Settings& s) const
{
    s.writeString(kGroup, QStringLiteral("Alpha"), QString::asprintf("%8.4f", alpha));
}
