#pragma once
// The video a window follows, held so that it answers none once the video has gone: a window
// that outlives its video (closed later, or only hidden) never reaches it.
#include "core/PlaybackLinks.h"

#include <QObject>
#include <QPointer>

class FollowedVideo {
public:
    FollowedVideo() = default;
    // A video that is no QObject cannot be watched and is never answered.
    FollowedVideo(PlaybackViewLink* video) : m_video(video), m_alive(dynamic_cast<QObject*>(video)) {}

    PlaybackViewLink* get() const { return m_alive ? m_video : nullptr; }
    operator PlaybackViewLink*() const { return get(); }

private:
    PlaybackViewLink* m_video = nullptr;
    QPointer<QObject> m_alive;
};
