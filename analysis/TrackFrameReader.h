#pragma once
// A reader of a video's frames for the auto-tracker's worker thread: its own, so tracking never
// shares a decoder or a file position with the view that shows the video.
class CDib;

class TrackFrameReader {
public:
    virtual ~TrackFrameReader() = default;
    // Frame n as read from the video (rows bottom-up, as bitmaps hold them); false when it cannot
    // be read.
    virtual bool read(int frame, CDib& out) = 0;
    // A read waiting on another thread gives up (false) at once, and so do later reads: the
    // tracker is going away.
    virtual void interrupt() = 0;
};
