#pragma once
// The analog data recorded with a video, as saves and the integrated video read it. The data
// subsystem's channel data implements it; a video without data has none.
#include "core/ScanSpan.h"

#include <QString>

class PlaybackViewLink;

// How a data file write ended. NoRoom: refused for disk space, which the writer has said already.
enum class DataFileWrite { Written, NoRoom, Failed };

class ChannelDataLink {
public:
    virtual ~ChannelDataLink() = default;

    // Video frames the data covers; above 0 means there is data to save with the video.
    virtual int dataFrames() const = 0;
    virtual int scansPerFrame() const = 0;
    // Scans per second of each channel, as recorded.
    virtual int scanRate() const = 0;
    // Scans held per channel.
    virtual int totalScans() const = 0;
    // Channels holding data; their samples are read by position 0 .. channelCount() - 1.
    virtual int channelCount() const = 0;
    // The raw sample of the channel at that position; 0 outside the held scans.
    virtual float sample(int channel, int scan) const = 0;
    // The channel number (0 .. 63, as the acquisition settings and the format settings count
    // them) whose samples sit at that position; -1 for none.
    virtual int channelNumber(int position) const = 0;
    // The first scan of a frame where the data place it (its graph and notes too): the zero
    // frame's first scan plus (frame - zeroFrame) x scansPerFrame. Not limited to the scans held:
    // data that begin after the frame give a negative scan.
    virtual long long frameFirstScan(int frame, int zeroFrame) const = 0;

    // The scans of frames first..last, zero scan included, as writeFrameRangeText writes them:
    // within the scans held, none for a range outside them.
    virtual ScanSpan frameRangeScans(int firstFrame, int lastFrame, int zeroFrame) const = 0;
    // Writes the scans of frames first..last (zero and trigger points re-based onto that range)
    // as an analog-data text file; the video's own data stays as it is.
    virtual DataFileWrite writeFrameRangeText(const QString& path, int firstFrame, int lastFrame,
                                              int zeroFrame) const = 0;
    // Writes all the data as an analog-data text file.
    virtual DataFileWrite writeText(const QString& path) const = 0;
    // Reads an analog-data text file into the data, or with append after the scans held (same
    // rate, scans per frame and channels). False, the data as it was, when the file is refused.
    virtual bool readText(const QString& path, bool append) = 0;

    // ---- The graph windows over the data ----
    // The video's zero frame moved from oldZero to newZero: the zero scan follows and every graph
    // plots again.
    virtual void zeroFrameMoved(int oldZero, int newZero) = 0;
    // The video shows frame: every graph whose cursor is elsewhere moves to that frame's scan.
    virtual void syncGraphCursors(int frame, int zeroFrame) = 0;
    // The scan index of the first graph's cursor; -1 without a graph.
    virtual int graphCursor() const = 0;
    // Puts the first graph's cursor on index; -1 without a graph.
    virtual int setGraphCursor(int index) = 0;
    // Opens a graph window over the data of video, titled title + " - Graph" (the video's base
    // title alone when title is empty).
    virtual void openGraphWindow(PlaybackViewLink& video, const QString& title) = 0;
};
