#pragma once
// The calibration dialog as the tracking document drives it: a modeless dialog that edits a copy
// of the video's calibration and reports each change back (CAnalysisBasicDoc::OnCalibrationSet),
// and its closing (OnCalibrationApplied).
#include "analysis/ElementRecords.h"

class TrackedVideo;

class CalibrationDialogLink {
public:
    virtual ~CalibrationDialogLink() = default;

    virtual bool isVisible() const = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    // The dialog's "show calibration information" switch.
    virtual bool showInfo() const = 0;
    virtual void setShowInfo(bool on) = 0;
    // The record the dialog edits: handed a copy; its working values read back on each change.
    virtual void setRecord(const CCalibrationRecord& record) = 0;
    virtual CCalibrationRecord workingRecord() const = 0;
    // The video it picks points on and redraws.
    virtual void setVideo(TrackedVideo* video) = 0;
};
