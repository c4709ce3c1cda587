/*
 * Walks the main frame's child frames with one cursor. GetNextMDIChild takes a fresh list on each
 * step and moves the cursor to the entry after it; counting and the camera look-ups are built on
 * that step. The cursor is a QPointer, so a closed window leaves it null and the next step starts
 * at the top. findCamera saves and restores the cursor around its own walk, while CountMDIChildren
 * and CountCameraViews leave it at the end.
 */
#include "shell/ChildWalk.h"

#include "camera/CameraOfView.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/Document.h"
#include "platform/framework/MainFrame.h"
#include "platform/framework/View.h"
#include "core/PlaybackLinks.h"

QList<fw::ChildFrame*> CChildWalk::frames() const
{
    return m_frame.childFrames();
}

fw::ChildFrame* CChildWalk::cursor() const
{
    return m_cursor;
}

void CChildWalk::setCursor(fw::ChildFrame* frame)
{
    m_cursor = frame;
}

void CChildWalk::clearCursor()
{
    m_cursor = nullptr;
}

fw::ChildFrame* CChildWalk::GetNextMDIChild()
{
    // Only child frames are listed: owned pop-ups and other windows of the MDI area never are.
    const QList<fw::ChildFrame*> list = frames();
    // With three frames and the cursor on the third, at is 2 and next is 3, past the end, so the
    // cursor and the answer become null.
    const qsizetype at = m_cursor ? list.indexOf(m_cursor.data()) : -1;
    const qsizetype next = at + 1;  // a cursor no longer listed starts over at the top
    m_cursor = next < list.size() ? list[next] : nullptr;
    return m_cursor;
}

int CChildWalk::CountMDIChildren()
{
    int n = 0;
    // The walk starts from wherever the cursor stands, so a cursor left mid-list counts only the
    // frames after it.
    while (GetNextMDIChild())
        ++n;
    return n;
}

PlaybackViewLink* CChildWalk::videoView(const fw::ChildFrame* frame)
{
    // Null when the active view is not a playback view.
    return frame ? dynamic_cast<PlaybackViewLink*>(frame->activeView()) : nullptr;
}

CameraViewLink* CChildWalk::cameraView(const fw::ChildFrame* frame)
{
    return frame ? CameraOfView(frame->activeView()) : nullptr;
}

QList<PlaybackViewLink*> CChildWalk::videoViews(bool syncedOnly) const
{
    QList<PlaybackViewLink*> out;
    for (fw::ChildFrame* f : frames())
        if (PlaybackViewLink* v = videoView(f); v && (!syncedOnly || v->isSynced()))
            out.append(v);
    return out;
}

template <typename Pred>
CameraViewLink* CChildWalk::findCamera(Pred pred)
{
    // Saved as a QPointer, so a cursor window closed during the search is restored as null.
    const QPointer<fw::ChildFrame> saved = m_cursor;
    m_cursor = nullptr;
    CameraViewLink* found = nullptr;
    while (fw::ChildFrame* f = GetNextMDIChild()) {
        CameraViewLink* cam = cameraView(f);
        if (cam && pred(*cam)) {
            found = cam;
            break;
        }
    }
    m_cursor = saved;
    return found;
}

CameraViewLink* CChildWalk::GetFirstCameraView()
{
    return findCamera([](const CameraViewLink&) { return true; });
}

CameraViewLink* CChildWalk::GetCameraViewById(int id)
{
    return findCamera([id](const CameraViewLink& c) { return c.cameraId() == id; });
}

int CChildWalk::CountCameraViews()
{
    m_cursor = nullptr;
    int n = 0;
    while (fw::ChildFrame* f = GetNextMDIChild())
        if (cameraView(f))
            ++n;
    return n;
}
