/*
 * Resolves a frame's active playback view to a video view by downcast, and tracks whether that
 * answer changes between calls.
 */
#include "video/ActiveVideo.h"

#include "core/FrameLink.h"
#include "video/AVIView.h"

CAVIView* GetActiveAVIView(const FrameLink* frame)
{
    return frame ? dynamic_cast<CAVIView*>(frame->activePlaybackView()) : nullptr;
}

CAVIView* ActiveVideoTracker::TrackActiveAVIView(const FrameLink* frame, bool& changed)
{
    CAVIView* view = GetActiveAVIView(frame);
    const bool same = view == m_previous.data() && (m_previous || !m_hadPrevious);
    // `changed` is only ever set here and never cleared, so the caller resets it between calls.
    if (!same)
        changed = true;
    m_previous = view;
    m_hadPrevious = view != nullptr;
    return view;
}
