#pragma once
// Streams over a camera's memory: the Scopira camera's current recording, read through its window,
// and a Veloxa camera's recorded buffers, decoded and oriented in the camera. Both hold the camera
// link shared: a camera window that goes leaves a link that refuses reads, never a dangling one.
// A read the camera refuses or answers short fails the frame (AVIERR_FILEREAD); the view then
// ends playback with its one message.
#include "platform/avi/AviStream.h"
#include "core/CameraMemoryLink.h"
#include "video/StreamBase.h"

#include <memory>

// Copies `rows` rows of rowBytes, the first source row becoming the last destination row;
// destination rows lie destinationStride apart (rowBytes when 0).
void CopyRowsFlipped(const void* source, void* destination, int rows, int64_t rowBytes,
                     int64_t destinationStride = 0);

// What both kinds share: the camera link, the kept rate, the format and the Read contract. A kind
// says how many bits its frames have, how many bytes the camera's read is given, and reads.
class CameraMemoryStream : public StreamBase {
public:
    avi::HRESULT Info(avi::AVISTREAMINFO* info, int32_t size) override;
    avi::HRESULT ReadFormat(int32_t position, void* format, int32_t* size) override;
    avi::HRESULT Read(int32_t start, int32_t samples, void* buffer, int32_t bufferSize, int32_t* bytesRead,
                      int32_t* samplesRead) override;
    // What a frame read asks of the caller's buffer.
    virtual int64_t frameBytes() const { return imageBytes(); }
    int rate() const { return m_rate; }

protected:
    virtual int bitCount() const = 0;
    // The frame's own rows, padded to 4 bytes: what the camera must write at least.
    int64_t imageBytes() const { return int64_t(height()) * dibformat::strideBytes(width(), bitCount()); }
    // Bytes the camera wrote into buffer, negative when it refused.
    virtual int64_t readFromCamera(int32_t frame, void* buffer, int64_t bytes) = 0;
    // Null without a camera or with a size no stream can have.
    static bool canHold(const std::shared_ptr<CameraMemoryLink>& camera, int width, int height, int64_t rowBytes);

    std::shared_ptr<CameraMemoryLink> m_camera;
    int m_rate = 0;
};

class LiveCameraMemoryStream : public CameraMemoryStream {
public:
    static LiveCameraMemoryStream* create(std::shared_ptr<CameraMemoryLink> camera, int frameCount, int rate,
                                          int width, int height, bool colour);
    // Height x width rounded up to 4 x (3 for colour, else 1): the size the camera's read is given.
    int64_t frameBytes() const override;

private:
    LiveCameraMemoryStream() = default;
    int bitCount() const override { return m_colour ? 24 : 8; }
    int64_t readFromCamera(int32_t frame, void* buffer, int64_t bytes) override;
    bool m_colour = false;
};

class VeloxaMemoryStream : public CameraMemoryStream {
public:
    // rows may be null: both matrices stay zero.
    static VeloxaMemoryStream* create(std::shared_ptr<CameraMemoryLink> camera, int bufferIndex, int frameCount,
                                      int rate, int width, int height, bool colour, int depthModeWord,
                                      const ColorRows* rows, bool flipHorizontal, bool flipVertical, int rotation);

    bool colorOutput() const { return m_colourOutput; }
    // Decoded colour (24 bits) or the mosaic (8 bits) of a colour camera; false, changing nothing,
    // for a monochrome one. The frames change size: readers must open their frame getter again.
    bool setColorOutput(bool on);
    // -1 for a monochrome camera, else the camera head's coding.
    int depthMode() const;
    // In the camera head's coding; a monochrome camera keeps -1.
    void setDepthMode(int word);
    // 0: the working matrix, otherwise the one given at creation.
    ColorRows matrix(int which) const { return which == 0 ? m_working : m_given; }
    void setWorkingMatrix(const ColorRows& rows) { m_working = rows; }
    int bufferIndex() const { return m_bufferIndex; }

private:
    VeloxaMemoryStream() = default;
    int bitCount() const override { return m_colourOutput ? 24 : 8; }
    int64_t readFromCamera(int32_t frame, void* buffer, int64_t bytes) override;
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
// For a stream that is not a Veloxa memory stream: false, false, nothing, -1, nothing, false.
bool VeloxaStreamIsColorOutput(avi::IAVIStream* stream);
bool VeloxaStreamSetColorOutput(avi::IAVIStream* stream, bool on);
void VeloxaStreamSetMatrix(avi::IAVIStream* stream, const ColorRows& rows);
int VeloxaStreamGetDepthMode(avi::IAVIStream* stream);
void VeloxaStreamSetDepthMode(avi::IAVIStream* stream, int word);
bool VeloxaStreamGetMatrix(avi::IAVIStream* stream, ColorRows& out, int which);
