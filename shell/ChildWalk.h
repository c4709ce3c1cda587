#pragma once
// The main frame's walk over its MDI child frames (z-order, top first) with a cursor, and the
// look-ups of the views behind them: video views for synchronised playback, camera windows by id
// or chain position.
#include <QList>
#include <QPointer>

namespace fw {
class ChildFrame;
class MainFrame;
} // namespace fw
class CameraViewLink;
class PlaybackViewLink;

class CChildWalk {
public:
    explicit CChildWalk(fw::MainFrame& frame) : m_frame(frame) {}

    // Advances the cursor to the next child frame; at the end the cursor becomes none and so does
    // the answer. With no cursor, or one whose window has gone, the walk starts at the top.
    fw::ChildFrame* GetNextMDIChild();
    // Counts from the cursor on (callers clear it first); leaves the cursor at the end.
    int CountMDIChildren();

    fw::ChildFrame* cursor() const;
    void setCursor(fw::ChildFrame* frame);
    void clearCursor();

    // Camera look-ups keep the cursor where it was.
    CameraViewLink* GetFirstCameraView();
    CameraViewLink* GetCameraViewById(int id);
    // Clears the cursor and leaves it at the end.
    int CountCameraViews();

    // All child frames, top first: a snapshot, safe while windows open or close.
    QList<fw::ChildFrame*> frames() const;
    // Video views behind the child frames, top first; synced only, or all.
    QList<PlaybackViewLink*> videoViews(bool syncedOnly) const;

    static PlaybackViewLink* videoView(const fw::ChildFrame* frame);
    static CameraViewLink* cameraView(const fw::ChildFrame* frame);

private:
    template <typename Pred>
    CameraViewLink* findCamera(Pred pred);

    fw::MainFrame& m_frame;
    QPointer<fw::ChildFrame> m_cursor;
};
