#pragma once
// Which controls of the "Analysis" page are available, from what the active window shows: a pure
// function so the whole table can be checked without windows.
#include <map>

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
