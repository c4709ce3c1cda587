#pragma once
// The spreadsheet analysis of a video, as a save or the close of the video reaches it: the
// analysis subsystem implements it; a video without such an analysis has none.
#include <QString>

class SpreadsheetLink {
public:
    virtual ~SpreadsheetLink() = default;
    // There is a workbook to save with the video.
    virtual bool available() const = 0;
    // Saves the workbook as path (an .xlsx file); the analysis document takes that path. False
    // when it could not be written.
    virtual bool save(const QString& path) = 0;
    // The video goes: the analysis lets go of it at once, and its window closes once the video's
    // close has returned to the loop (asking first to save a changed workbook).
    virtual void videoClosing() = 0;
};
