/*
 * Finds a view's video: the view itself when it plays one, else the video that a following window
 * follows.
 */
#include "core/FrameLink.h"

#include "platform/framework/Document.h"
#include "platform/framework/View.h"

PlaybackViewLink* VideoOfView(fw::View* view)
{
    if (auto* video = dynamic_cast<PlaybackViewLink*>(view))
        return video;
    if (auto* follower = dynamic_cast<VideoFollower*>(view))
        return follower->followedVideo();
    return nullptr;
}
