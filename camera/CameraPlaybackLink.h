#pragma once
// The camera side of a playback from camera memory: one per playback window, handed shared to the
// video that reads it. It reads through the camera's recorder, which cuts it off once the memory
// the playback showed is cleared or recorded over, or the recorder itself goes: every read then
// fails cleanly instead of showing other frames or reaching a camera that is gone.
#include "core/CameraMemoryLink.h"

#include <algorithm>
#include <memory>

struct RecordedTimes;

class CCameraRecorder;

class CCameraPlaybackLink : public CameraMemoryLink {
public:
    struct Recording {
        int buffer = -1;  // the buffer of a multi-buffer camera, else -1
        int capture = -1;  // the recording's place in a Veloxa camera's memory
        int frames = 0;
        int cameraFrames = 0;  // the camera's record length
        int rate = 0;
        QSize size;       // as oriented
        bool colour = false;  // the camera hands 24-bit frames
        // 2: a Veloxa recording, read, decoded and turned by the camera at the playback's asking; 1:
        // the frames as the camera hands them.
        int playbackType = 1;
        // The times the recording ended with, where this recorder made it.
        std::shared_ptr<const RecordedTimes> times;
    };
    CCameraPlaybackLink(CCameraRecorder* recorder, const Recording& recording)
        : m_recorder(recorder), m_recording(recording)
    {
    }

    // From now on the memory is out of reach: reads fail, and a close asks and frees nothing.
    void detach() { m_recorder = nullptr; }
    // The recorder it reads through; none once cut off.
    CCameraRecorder* recorder() const { return m_recorder; }
    const Recording& recording() const { return m_recording; }
    int buffer() const { return m_recording.buffer; }

    bool hasCamera() const override;
    int recordRate() const override { return m_recording.rate; }
    QSize imageSize() const override { return m_recording.size; }
    int recordedFrameCount() const override { return m_recording.frames; }
    int cameraFrameCount() const override { return std::max(m_recording.frames, m_recording.cameraFrames); }
    std::optional<CameraRecording> recordingSettings(int bufferIndex) const override;
    bool isColor() const override;
    ColorRows colorCoefficients(bool factory) const override;
    void setColorCoefficients(const ColorRows& rows) override;
    bool decodesColor() const override { return m_recording.colour; }
    // The kind of frames is fixed for the playback's life: its stream has that size.
    void setDecodesColor(bool) override {}
    int64_t readMemoryFrame(int frame, void* destination, int64_t destinationBytes) override;
    int64_t readMemoryFrameEx(const MemoryFrameRequest& request, void* destination, int64_t destinationBytes) override;
    bool saysItDoesNotAnswer() const override;
    int cameraChainPosition() const override;
    bool closeErasesMemory() const override;
    void playbackClosed() override;

private:
    CCameraRecorder* m_recorder;
    Recording m_recording;
};
