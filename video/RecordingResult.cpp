#include "video/RecordingResult.h"

#include "video/FrameTimeInfo.h"

FileTime RecordedTimes::frameTime(int frame) const
{
    // Counted as the playback counts them, so a correction lands on the frame it shows.
    CFrameTimeInfo times;
    times.SetFrameRate(frameRate);
    times.SetFirstFrameTime(firstFrame);
    return times.GetFrameTime(frame);
}
