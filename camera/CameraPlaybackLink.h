#pragma once
// The camera side of a playback from camera memory: one per playback window, handed shared to the
// video that reads it. It holds the camera window weakly: once that window goes, or the memory
// the playback showed is cleared or recorded over, the window cuts it off and every read fails
// cleanly instead of showing other frames or reaching a window that is gone.
#include "core/CameraMemoryLink.h"

class CCameraView;

class CCameraPlaybackLink : public CameraMemoryLink {
public:
    struct Recording {
        int buffer = -1;  // the buffer of a multi-buffer camera, else -1
        int capture = -1;  // the recording's place in a Veloxa camera's memory
        int frames = 0;
        int rate = 0;
        QSize size;       // as oriented
        bool colour = false;  // the camera hands 24-bit frames
    };
    CCameraPlaybackLink(CCameraView* view, const Recording& recording) : m_view(view), m_recording(recording) {}

    // From now on the memory is out of reach: reads fail, and a close asks and frees nothing.
    void detach() { m_view = nullptr; }
    CCameraView* cameraView() const { return m_view; }
    int buffer() const { return m_recording.buffer; }

    bool hasCamera() const override;
    int recordRate() const override { return m_recording.rate; }
    QSize imageSize() const override { return m_recording.size; }
    int recordedFrameCount() const override { return m_recording.frames; }
    std::optional<CameraRecording> recordingSettings(int bufferIndex) const override;
    bool isColor() const override;
    ColorRows colorCoefficients(bool factory) const override;
    void setColorCoefficients(const ColorRows& rows) override;
    bool decodesColor() const override { return m_recording.colour; }
    // The kind of frames is fixed for the playback's life: its stream has that size.
    void setDecodesColor(bool) override {}
    int64_t readMemoryFrame(int frame, void* destination, int64_t destinationBytes) override;
    int64_t readMemoryFrameEx(const MemoryFrameRequest& request, void* destination, int64_t destinationBytes) override;
    int cameraChainPosition() const override;
    bool closeErasesMemory() const override;
    void playbackClosed() override;

private:
    CCameraView* m_view;
    Recording m_recording;
};
