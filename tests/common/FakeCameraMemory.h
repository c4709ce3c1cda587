#pragma once
// A camera's memory for tests of the streams and views that play it back: numbered frames whose
// stored pixel (x, y), y counted from the top, is pixel(frame, x, y); switches for a camera that
// is gone, reads it refuses and reads it answers short. It writes frames as the camera side does,
// bottom-up with rows padded to 4 bytes, and keeps what it was asked.
#include "platform/avi/BitmapInfo.h"
#include "core/CameraMemoryLink.h"
#include "video/CameraMemoryStream.h"

#include <optional>
#include <utility>
#include <vector>

struct FakeCameraMemory : CameraMemoryLink {
    bool present = true;
    bool colour = false;      // a colour camera
    bool decoding = false;    // the board camera decodes to 24 bits
    int rate = 500;
    CameraRecording recording{.width = 8, .height = 4, .frameCount = 10, .rate = 500};
    ColorRows current{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    ColorRows factory{{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}};
    std::optional<int> refuseFrom;  // frames from here on are refused
    std::optional<int> shortFrom;   // frames from here on come back half written
    std::vector<int> framesRead;
    std::vector<MemoryFrameRequest> requests;
    int position = 0;
    bool erases = false;
    int closes = 0;

    static uint8_t pixel(int frame, int x, int y) { return uint8_t(frame * 16 + y * 4 + x); }

    bool hasCamera() const override { return present; }
    int recordRate() const override { return rate; }
    QSize imageSize() const override { return {recording.width, recording.height}; }
    int recordedFrameCount() const override { return recording.frameCount; }
    int cameraFrameCount() const override { return recording.frameCount; }
    std::optional<CameraRecording> recordingSettings(int) const override
    {
        return present ? std::optional(recording) : std::nullopt;
    }
    bool isColor() const override { return colour; }
    ColorRows colorCoefficients(bool fromFactory) const override { return fromFactory ? factory : current; }
    void setColorCoefficients(const ColorRows& rows) override { current = rows; }
    bool decodesColor() const override { return decoding; }
    void setDecodesColor(bool on) override { decoding = on; }

    int64_t readMemoryFrame(int frame, void* destination, int64_t bytes) override
    {
        return deliver(frame, recording.width, recording.height, decoding ? 24 : 8, destination, bytes);
    }
    int64_t readMemoryFrameEx(const MemoryFrameRequest& request, void* destination, int64_t bytes) override
    {
        requests.push_back(request);
        const bool turned = request.rotation == 1 || request.rotation == 3;
        return deliver(request.frame, turned ? recording.height : recording.width,
                       turned ? recording.width : recording.height, request.bitsPerPixel, destination, bytes);
    }

    int cameraChainPosition() const override { return present ? position : -1; }
    bool saysItDoesNotAnswer() const override { return false; }
    bool closeErasesMemory() const override { return erases; }
    void playbackClosed() override { ++closes; }

private:
    // The frame as memory holds it (top row first), turned bottom-up into destination.
    int64_t deliver(int frame, int width, int height, int bits, void* destination, int64_t bytes)
    {
        framesRead.push_back(frame);
        if (!present || (refuseFrom && frame >= *refuseFrom))
            return -1;
        const int channels = bits / 8;
        const int64_t rowBytes = int64_t(width) * channels;
        const int64_t stride = dibformat::strideBytes(width, bits);
        if (stride * height > bytes)
            return -1;
        std::vector<uint8_t> memory(size_t(rowBytes * height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < channels; ++c)
                    memory[size_t(y * rowBytes + x * channels + c)] = uint8_t(pixel(frame, x, y) + c);
        CopyRowsFlipped(memory.data(), destination, height, rowBytes, stride);
        const int64_t written = stride * height;
        return shortFrom && frame >= *shortFrom ? written / 2 : written;
    }
};
