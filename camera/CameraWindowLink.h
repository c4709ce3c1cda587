#pragma once
// What the recording session and the frame ask of a camera's window: the camera it shows, the
// playback windows of its memory and the window's place among the others. Everything the camera
// records with is its recorder's.
#include <memory>

class CameraViewLink;
struct RecordingResult;
namespace fw {
class View;
}

class CameraWindowLink {
public:
    virtual ~CameraWindowLink() = default;

    // The camera it shows; none before it opened one, once opening failed and once it left.
    virtual CameraViewLink* shownCamera() const = 0;

    // Opens the playback of its camera's last recording from what the recording ended in; none
    // when it could not be opened.
    virtual fw::View* CreateMemoryPlayback(std::shared_ptr<RecordingResult> recording) = 0;
    // The newest playback of its camera's memory; none when there is none.
    virtual fw::View* playbackView() const = 0;
    // Closes the playbacks of the memory its camera's next recording goes over (with several
    // buffers, the newest one's) for a change the user has been asked about already (or that the
    // options let go unasked): they do not ask again. False when one stays open.
    virtual bool ClosePlaybacks() = 0;
    // Brings the playbacks ClosePlaybacks would close into sight, restored and in front of the
    // other windows: the user is asked about them with them in view.
    virtual void ShowPlaybacksToClose() = 0;
    // One of its playbacks shows a recording no save wrote out.
    virtual bool holdsUnsavedPlayback() const = 0;
    // Its camera's settings as its type's defaults, with the window's place, kept for the next
    // start.
    virtual void SaveCameraDefaults() = 0;
    // Hides its "Camera Color Adjustment" dialog, when it has one.
    virtual void HideColorAdjust() = 0;
    // Makes it the workspace's active window.
    virtual void MakeActiveWindow() = 0;
    // Brings it to the front (the automatic download).
    virtual void ActivateCameraWindow() = 0;
};
