#pragma once
// The scene calibration the spreadsheet analysis keeps between sessions: scale (pixels per unit),
// the distance it was taken over, origin, units and tilt. Stored in the "Analysis" settings group,
// doubles as "%8.4f" texts; the units as a plain integer.
#include <QPoint>

namespace fw {
class Settings;
}

struct SceneCalibration {
    double scale = 0;
    double distance = 0;
    QPoint origin;
    int units = 0;
    double alpha = 0;  // radians

    // Both the scale and the distance are set (magnitude 1e-10 or more).
    bool HasRetainedCalibration() const;

    // Values missing from the settings stay as they are.
    void load(const fw::Settings& settings);
    void saveScale(fw::Settings& settings) const;   // "Distance", "Units", "Calibration"
    void saveOrigin(fw::Settings& settings) const;  // "Origin X", "Origin Y"
    void saveTilt(fw::Settings& settings) const;    // "Alpha"
};
