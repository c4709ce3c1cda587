#pragma once
// The video behind the main frame's active child window, for every command that acts on "the
// current video". A video window answers with its own view; windows that follow a video answer
// with theirs (VideoFollower), which the frame resolves.
#include <QPointer>

class CAVIView;
class FrameLink;

// The video view behind the frame's active child, or none (also without a frame).
CAVIView* GetActiveAVIView(const FrameLink* frame);

// GetActiveAVIView for one caller that wants to know when the answer changes.
class ActiveVideoTracker {
public:
    // changed is set when the answer differs from the previous call's (a closed view counts).
    CAVIView* TrackActiveAVIView(const FrameLink* frame, bool& changed);

private:
    // A QPointer, so a closed view is not compared by a stale address that a new view may reuse.
    QPointer<CAVIView> m_previous;
    bool m_hadPrevious = false;
};
