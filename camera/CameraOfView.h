#pragma once
// The camera a window shows, as the frame and its pages reach it: one road for all of them, so
// what stands for a camera is decided here. It is the camera's recorder, never the window.
#include "camera/CameraWindowLink.h"
#include "core/PlaybackLinks.h"
#include "platform/framework/View.h"

// None for a window that shows no camera (or none at all).
inline CameraViewLink* CameraOfView(fw::View* view)
{
    const auto* window = dynamic_cast<CameraWindowLink*>(view);
    return window ? window->shownCamera() : nullptr;
}
