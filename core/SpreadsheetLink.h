#pragma once
// The spreadsheet analysis of a video, as a save or the close of the video reaches it: the
// analysis subsystem implements it; a video without such an analysis has none.
#include <QString>

class SpreadsheetLink {
public:
    virtual ~SpreadsheetLink() = default;
    // There is a workbook to save with the video.
    virtual bool available() const = 0;
    // Saves, for a save of the video's frames first..last (frame indexes of the video), a copy of
    // the workbook as path (an .xlsx file) holding the rows of those frames, positions in the
    // calibration's units when inUnits is set, else in pixels. The analysis keeps its own file and
    // name. False, the user told, when it could not be written.
    virtual bool saveCopy(const QString& path, int firstFrame, int lastFrame, bool inUnits) = 0;
    // The video goes: the analysis lets go of it at once, and its window closes once the video's
    // close has returned to the loop (asking first to save a changed workbook).
    virtual void videoClosing() = 0;
};
