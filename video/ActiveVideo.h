#pragma once
// The video behind the active child window, for every command that acts on "the current video".
// A video window answers with its own view; other windows that follow a video (magnifier,
// analysis, data, graph, notes, tracking) answer with theirs through a resolver they register.
#include <functional>

class CAVIView;

namespace fw {
class ChildFrame;
class MainFrame;
}

// The video view behind the main frame's active child, or none.
CAVIView* GetActiveAVIView();
// GetActiveAVIView; changed is set when the answer differs from the previous call's.
CAVIView* TrackActiveAVIView(bool& changed);

namespace activevideo {

// The main frame to ask; without one the first main frame among the top-level windows.
void setMainFrame(fw::MainFrame* frame);

// Answers the video of a child frame of one kind, or none when the frame is not of that kind
// or has no video.
using Resolver = std::function<CAVIView*(fw::ChildFrame* frame)>;
// Adds a resolver; returns a handle for removeResolver.
int addResolver(Resolver resolver);
void removeResolver(int handle);

} // namespace activevideo
