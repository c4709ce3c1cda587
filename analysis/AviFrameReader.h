#pragma once
// The tracker's own reader of an AVI file: a stream and frame getter of its own over the file, so
// the worker thread shares no decoder with the view.
#include "analysis/TrackFrameReader.h"

#include "platform/avi/AviRef.h"

#include <QString>

#include <memory>

class CAVIView;

class AviFrameReader : public TrackFrameReader {
public:
    // Null when the file has no readable video stream.
    static std::unique_ptr<AviFrameReader> open(const QString& path);
    ~AviFrameReader() override;

    bool read(int frame, CDib& out) override;
    // Reads run on the tracker's own thread: none ever waits on another.
    void interrupt() override {}
    int frameCount() const { return m_frames; }

private:
    AviFrameReader() = default;

    avi::StreamRef m_stream;
    avi::PGETFRAME m_getter = nullptr;
    int m_frames = 0;
};

// A reader of the video's frames for a tracker: a plain AVI file's own reader, else the view's
// stream. None only when the view has no source.
std::unique_ptr<TrackFrameReader> OpenTrackFrameReader(CAVIView& view);
