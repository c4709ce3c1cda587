#pragma once
// What a video asks of a camera whose memory it plays back: the description of a recording, the
// colour settings, and the frames themselves. The camera side implements it; the video side holds
// it shared, so a playback that outlives its camera window reads from a link that answers "no
// camera" instead of from a window that is gone.
#include <QSize>

#include <array>
#include <cstdint>
#include <optional>

// Three rows (red, green, blue) of three coefficients.
using ColorRows = std::array<std::array<float, 3>, 3>;

// One recording in the camera's memory as the camera describes it.
struct CameraRecording {
    int width = 0;
    int height = 0;
    int frameCount = 0;
    int rate = 0;
    int shutterNs = 0;
    int triggerPosition = 0;  // percent
    int zeroFrame = 0;
    int triggerMode = 0;      // 4 and 5 record while the trigger is at a level
    int burstLength = 0;      // frames per burst; 0 or less: not a burst recording
    int depthMode = 0;        // the camera head's coding
    bool flipHorizontal = false;
    bool flipVertical = false;
    int rotation = 0;         // quarter turns
};

// A frame read that decodes and orients in the camera.
struct MemoryFrameRequest {
    int bufferIndex = -1;     // -1: the current recording
    int frame = 0;
    int bitsPerPixel = 8;     // 8 or 24
    int depthMode = 0;        // the camera interface's coding
    bool rawBayer = false;
    ColorRows rows{};
    bool flipHorizontal = false;
    bool flipVertical = false;
    int rotation = 0;
};

class CameraMemoryLink {
public:
    virtual ~CameraMemoryLink() = default;

    // False once the camera cannot be reached (never opened, or its window went).
    virtual bool hasCamera() const = 0;
    virtual int recordRate() const = 0;
    virtual QSize imageSize() const = 0;
    virtual int recordedFrameCount() const = 0;
    // The frames a full recording of the camera holds (its Max. Frames as the recording ended), at
    // least the recording's own: every recording's sequence of a camera is numbered that wide,
    // however many frames each happened to hold.
    virtual int cameraFrameCount() const = 0;
    // The description of a recorded buffer (-1: the current recording); none without a camera.
    virtual std::optional<CameraRecording> recordingSettings(int bufferIndex) const = 0;
    virtual bool isColor() const = 0;
    // The current coefficients, or the factory ones.
    virtual ColorRows colorCoefficients(bool factory) const = 0;
    virtual void setColorCoefficients(const ColorRows& rows) = 0;
    // Whether the camera decodes its mosaic into colour (else it shows the raw mosaic).
    virtual bool decodesColor() const = 0;
    virtual void setDecodesColor(bool on) = 0;

    // Both reads write a bottom-up frame with rows padded to 4 bytes and answer the bytes written,
    // negative when the camera refused. Frame `frame` of the current recording, decoded when the
    // camera decodes colour.
    virtual int64_t readMemoryFrame(int frame, void* destination, int64_t destinationBytes) = 0;
    virtual int64_t readMemoryFrameEx(const MemoryFrameRequest& request, void* destination,
                                      int64_t destinationBytes) = 0;

    // Whether the camera tells the user itself that it does not answer (said, or about to be): a
    // failed read is then its to report, and the frames read again once it answers.
    virtual bool saysItDoesNotAnswer() const = 0;
    // The chain position of the camera; -1 once it is gone.
    virtual int cameraChainPosition() const = 0;
    // Whether closing the playback lets the camera reuse the memory it shows (its window is still
    // open and the memory is not being recorded into): the close asks first.
    virtual bool closeErasesMemory() const = 0;
    // The playback's window has closed.
    virtual void playbackClosed() = 0;
};

// The low byte of a depth-mode word between the camera head's coding and the interface's; the
// bytes above it pass unchanged.
enum class DepthCoding { HeadToInterface, InterfaceToHead };
constexpr int MapVeloxaDepthMode(int word, DepthCoding direction)
{
    const int low = word & 0xFF;
    int mapped = 0;
    if (direction == DepthCoding::HeadToInterface) {
        switch (low) {
        case 1: mapped = 4; break;
        case 2: mapped = 3; break;
        case 3: mapped = 2; break;
        case 6: mapped = 5; break;
        case 7: mapped = 6; break;
        default: mapped = 0;
        }
    } else {
        switch (low) {
        case 2: mapped = 3; break;
        case 3: mapped = 2; break;
        case 4: mapped = 1; break;
        case 5: mapped = 6; break;
        case 6: mapped = 7; break;
        default: mapped = 0;
        }
    }
    return (word & ~0xFF) | mapped;
}
