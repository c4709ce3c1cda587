#pragma once
// What the track panel and the video's analysis commands do with a tracking document: save and
// load the track file, export the feature positions (text, or a workbook through the spreadsheet
// export), the units of the export, and the choice of the one auto-tracked feature.
#include "analysis/FileChooser.h"

#include <QString>

#include <array>
#include <functional>

class CAnalysisBasicDoc;
class TrackedVideo;
class TrackingExportLink;

namespace trackcommands {

// The video's track file beside it ("x.avi" -> "x.strack"); "track.strack" in the current folder
// for a video without a path.
QString DefaultTrackFilePath(const QString& videoPath);

struct Context {
    CAnalysisBasicDoc* doc = nullptr;
    TrackedVideo* video = nullptr;
    FileChooser chooseFile;
    bool overwritePrompt = true;
    // Shows a written text export (the desktop's editor; no command line is built).
    std::function<void(const QString& path)> openText;
    // The workbook export; none: "not available".
    TrackingExportLink* spreadsheet = nullptr;
};

// True when the file was written.
bool SaveTrackFile(const Context& c);
// True when the document took a file's features over.
bool LoadTrackFile(const Context& c);
// format: 0 text, 1 a workbook, 2 a workbook from a template.
void ExportFeaturePositions(const Context& c, int format);

// The choice of the auto-tracked feature, kept per video: manual (0) or one feature auto-tracked
// (1), with the four Active flags as they were when manual was left.
struct AutoFeatureState {
    int mode = 0;
    std::array<bool, 4> savedActive{true, true, true, true};
};
// item 0 "Manual", 1 .. 4 a feature; others are ignored. Answers the item the auto-feature choice
// shows afterwards.
int SelectAutoFeatureItem(CAnalysisBasicDoc& doc, AutoFeatureState& state, int item);
// The item showing the current choice: 0 in manual mode, else 1 + the auto-tracked feature.
int AutoFeatureItem(const CAnalysisBasicDoc& doc, const AutoFeatureState& state);

} // namespace trackcommands
