#pragma once
// The tracker's reader for videos only their view can read (image sequences, raw files, camera
// memory, deciphered or colour-converted frames): every frame comes through the view's own read
// stream, read on the thread the view lives on, while the tracker's worker waits for it.
#include "analysis/TrackFrameReader.h"

#include <QPointer>

#include <condition_variable>
#include <memory>
#include <mutex>

class CAVIView;

class ViewStreamFrameReader : public TrackFrameReader {
public:
    explicit ViewStreamFrameReader(CAVIView& view);
    ~ViewStreamFrameReader() override;

    // False when the view is gone or its stream gives no frame; called from the view's thread it
    // reads at once.
    bool read(int frame, CDib& out) override;
    void interrupt() override;

private:
    struct Shared {
        std::mutex lock;
        std::condition_variable changed;
        bool interrupted = false;
    };

    QPointer<CAVIView> m_view;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};
