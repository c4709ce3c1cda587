#pragma once
// Streams over a camera's memory: the board camera's current recording, read through its window,
// and a Veloxa camera's recorded buffers, decoded and oriented in the camera. Both hold the camera
// link shared: a camera window that goes leaves a link that refuses reads, never a dangling one.
// A read the camera refuses or answers short fails the frame (AVIERR_FILEREAD); the view then
// ends playback with its one message.
#include "platform/avi/AviStream.h"
#include "shell/core/CameraMemoryLink.h"
#include "video/StreamBase.h"

#include <memory>

// Copies `rows` rows of rowBytes, the first source row becoming the last destination row;
// destination rows lie destinationStride apart (rowBytes when 0).
void CopyRowsFlipped(const void* source, void* destination, int rows, int64_t rowBytes,
                     int64_t destinationStride = 0);

class LiveCameraMemoryStream : public StreamBase {
public:
    static LiveCameraMemoryStream* create(std::shared_ptr<CameraMemoryLink> camera, int frameCount, int rate,
                                          int width, int height, bool colour);
    avi::HRESULT Info(avi::AVISTREAMINFO* info, int32_t size) override;
    avi::HRESULT ReadFormat(int32_t position, void* format, int32_t* size) override;
    avi::HRESULT Read(int32_t start, int32_t samples, void* buffer, int32_t bufferSize, int32_t* bytesRead,
                      int32_t* samplesRead) override;
    // Height x width rounded up to 4 x (3 for colour, else 1): the size the camera's read is given.
    int64_t frameBytes() const;
    int rate() const { return m_rate; }

private:
    LiveCameraMemoryStream() = default;
    std::shared_ptr<CameraMemoryLink> m_camera;
    int m_rate = 0;
    bool m_colour = false;
};

class VeloxaMemoryStream : public StreamBase {
public:
    // rows may be null: both matrices stay zero.
    static VeloxaMemoryStream* create(std::shared_ptr<CameraMemoryLink> camera, int bufferIndex, int frameCount,
                                      int rate, int width, int height, bool colour, int depthModeWord,
                                      const ColorRows* rows, bool flipHorizontal, bool flipVertical, int rotation);
    avi::HRESULT Info(avi::AVISTREAMINFO* info, int32_t size) override;
    avi::HRESULT ReadFormat(int32_t position, void* format, int32_t* size) override;
    avi::HRESULT Read(int32_t start, int32_t samples, void* buffer, int32_t bufferSize, int32_t* bytesRead,
                      int32_t* samplesRead) override;
    int64_t frameBytes() const;

    // Colour output is fixed at creation: the frame size never changes under a reader.
    bool colorOutput() const { return m_colourOutput; }
    // -1 for a monochrome camera, else the camera head's coding.
    int depthMode() const;
    // In the camera head's coding; a monochrome camera keeps -1.
    void setDepthMode(int word);
    // 0: the working matrix, otherwise the one given at creation.
    ColorRows matrix(int which) const { return which == 0 ? m_working : m_given; }
    int rate() const { return m_rate; }
    int bufferIndex() const { return m_bufferIndex; }

private:
    VeloxaMemoryStream() = default;
    std::shared_ptr<CameraMemoryLink> m_camera;
    int m_rate = 0;
    int m_bufferIndex = -1;
    bool m_colour = false;
    bool m_colourOutput = false;
    ColorRows m_given{};
    ColorRows m_working{};
    int m_depthMode = -1;  // the interface's coding
    bool m_reserved = false;
    bool m_flipHorizontal = false;
    bool m_flipVertical = false;
    int m_rotation = 0;
};

// Null when width or height is below 1 (or above what a stream can hold) or without a camera link.
avi::IAVIStream* CreateLiveCameraMemoryStream(std::shared_ptr<CameraMemoryLink> camera, int frameCount, int rate,
                                              int width, int height, bool colour);
avi::IAVIStream* CreateVeloxaMemoryStream(std::shared_ptr<CameraMemoryLink> camera, int bufferIndex,
                                          int frameCount, int rate, int width, int height, bool colour,
                                          int depthModeWord, const ColorRows* rows, bool flipHorizontal,
                                          bool flipVertical, int rotation);
// For a stream that is not a Veloxa memory stream: false, -1, nothing, false.
bool VeloxaStreamIsColorOutput(avi::IAVIStream* stream);
int VeloxaStreamGetDepthMode(avi::IAVIStream* stream);
void VeloxaStreamSetDepthMode(avi::IAVIStream* stream, int word);
bool VeloxaStreamGetMatrix(avi::IAVIStream* stream, ColorRows& out, int which);
