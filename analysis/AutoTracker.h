#pragma once
// CAutoTracker: follows features through the frames of a video, forward or backward, on a worker
// thread with its own reader of the video. Each feature is found again in every tracked frame by
// correlating the template cut at its start frame over a window around its last position
// (tracksearch::SearchFeature).
//
// Results come back as queued signals in the order the run makes them: per feature and frame
// featureTracked (full 32-bit frame and positions in tenths of a pixel), per frame frameShown after
// all its features, and once done. cancel() lets the features of a frame already begun finish (a
// frame still being read is not begun), then the run ends with done. A frame's features are
// searched side by side on the library's worker threads and reported in slot order. Frames are
// read and converted once per frame and pair of LUT parameter sets.
//
// Only the worker touches the reader, the images and the per-slot tables while a run goes on; the
// owner reads them (corner, stopResult) once done has arrived.
#include "analysis/AutoTrackerLink.h"
#include "analysis/TrackImaging.h"

#include "video/BasicLut.h"
#include "video/Dib.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class TrackFrameReader;

// How both owners show the tracker's warning: a box captioned "Warning".
void ShowTrackerWarning(const QString& text);

class CAutoTracker : public QObject, public AutoTrackerLink {
    Q_OBJECT
public:
    using ReaderFactory = std::function<std::unique_ptr<TrackFrameReader>()>;

    explicit CAutoTracker(QObject* parent = nullptr);
    ~CAutoTracker() override;

    // The video: its frame count and how to open a reader (once, at the first run).
    void SetVideo(ReaderFactory openReader, int frameCount);
    void SetFrameCount(int frames) { m_frameCount = frames; }
    tracksearch::Params& params() { return m_params; }

    // ---- AutoTrackerLink ----
    bool isTracking() const override { return m_running; }
    void clearFeatures() override;
    void setDirection(bool backward) override { m_backward = backward; }
    void setSkip(int frames) override { m_skip = frames; }
    int addFeature(const TrackRequest& request) override;
    void run() override;
    void cancel() override { m_cancel = true; }

    int slotCount() const { return int(m_slots.size()); }
    // The region's top-left corner stored at frame (-1, -1 when none).
    QPoint corner(int slot, int frame) const;
    // Why the slot stopped: 3 nothing found, 5 ambiguous; 0 while it was still tracked.
    int stopResult(int slot) const;

signals:
    void featureTracked(int frame, int slot, int x10, int y10);
    void frameShown(int frame);
    void done();
    // The run ended on an error; the text is for the user.
    void failed(const QString& text);
    // Once per run: more blobs than the labeller holds were seen.
    void warning(const QString& text);

private:
    struct Slot {
        TrackRequest request;
        int left = 0, top = 0, w = 0, h = 0;
        int start = 0, end = 0;
        bool active = true;
        int stopResult = 0;
        bool hasTemplate = false;  // cut from the start frame as the run prepares it
        std::vector<int> xs, ys;
    };

    void loop();
    void finishRun();
    // The frame as the tracker's grey image under the two parameter sets.
    void prepareFrame(int frame, const CBasicLutParams& colour, const CBasicLutParams& display);

    ReaderFactory m_openReader;
    std::unique_ptr<TrackFrameReader> m_reader;
    int m_frameCount = 0;
    bool m_backward = false;
    int m_skip = 0;
    tracksearch::Params m_params;
    std::vector<Slot> m_slots;

    bool m_running = false;
    std::atomic<bool> m_cancel{false};
    std::thread m_worker;

    // The worker's frame cache.
    int m_cachedFrame = -1;
    CDib m_frameDib;
    std::vector<uint8_t> m_indices;  // grey levels before the display table, top-down
    int m_width = 0, m_height = 0;
    // What the search sees, the templates and the searches: made by the first run.
    std::unique_ptr<TrackImaging> m_imaging;
    CBasicLUT m_colourLut, m_displayLut;
    bool m_lutsBuilt = false;
};
