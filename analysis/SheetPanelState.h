#pragma once
// Which controls of the "Analysis" page are available, from what the active window shows: a pure
// function so the whole table can be checked without windows.
#include <QPoint>
#include <QString>

#include <map>
#include <optional>

class CAnalysisData;

struct SheetPanelInputs {
    bool analysis = false;     // A: the active video has an analysis (or the analysis window is active)
    bool tracking = false;     // E: its feature tracking mode is on
    bool noAnalysis = false;   // N: the active child is a video without an analysis
    bool autoTracking = false; // T: its tracker runs
    bool points = false;       // P: the active video has frames with points
    bool zoom = false;         // Z: the active video has a magnifier
    int regionFrame = -1;      // r: the current feature's current region frame
    bool hasRegions = false;   // H
    bool videoWithAnalysis = false;
};

struct SheetPanelEnables {
    std::map<int, bool> enabled;  // by control id
    bool trackIsAbort = false;    // 1001 reads "Abort"
};

SheetPanelEnables SheetPanelControlStates(const SheetPanelInputs& in);

// The page's "Current Reticle Position": the reticle from the calibration's origin (pixels, Y up;
// units turned by the tilt) and from the image's lower-left pixel. Empty without a reticle; the
// unit fields stay empty until the scene has a scale.
struct ReticleReadout {
    QString originPixels, originUnits, cornerPixels, cornerUnits;
};
ReticleReadout ReadReticle(const CAnalysisData& data, std::optional<QPoint> reticle, int imageHeight);
