#pragma once
// Raw files of the camera program (extension ".raw"): a 60-byte header signed "OP05", a 12-byte
// block holding the frame rate, then uncompressed 8-bit grey or 24-bit colour frames, rows from the
// top of the image down without padding. The stream serves them as bottom-up frames with rows
// padded to 4 bytes, like every other frame source.
//
// The header holds the last frame's index: the stream offers that many frames plus one, cut to the
// frames the file holds. Data files written beside a raw video by earlier versions count one frame
// fewer (the last one was left out); the view takes those as they are, the last frame empty.
#include "video/StreamBase.h"

#include <QIODevice>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

inline constexpr char kRawHeaderMismatchText[] = "Unexpected header found in the RAW file.  Unable to open.";

class RawVideoStream : public StreamBase {
public:
    static constexpr int kHeaderBytes = 60;
    static constexpr int kExtraBytes = 12;

    // Opens the file or device (taken over); null without a message for a missing or short file or
    // a header no frame can have, null after the "File Error" message for a wrong signature.
    static RawVideoStream* open(std::unique_ptr<QIODevice> device);

    avi::HRESULT Info(avi::AVISTREAMINFO* info, int32_t size) override;
    avi::HRESULT ReadFormat(int32_t position, void* format, int32_t* size) override;
    avi::HRESULT Read(int32_t start, int32_t samples, void* buffer, int32_t bufferSize, int32_t* bytesRead,
                      int32_t* samplesRead) override;

    int32_t zeroFrame() const { return m_zeroFrame; }
    int32_t frameRate() const { return m_rate; }
    // The length earlier versions offered (the last stored frame left out), which data files they
    // wrote beside the video were counted against.
    int32_t earlierLength() const { return m_earlierLength; }
    int bitsPerPixel() const { return m_bits; }
    int64_t frameOffset(int32_t frame) const { return m_firstFrameOffset + int64_t(frame) * fileFrameBytes(); }
    // Bytes of one frame in the file (unpadded) and as served (rows padded to 4 bytes).
    int64_t fileFrameBytes() const { return int64_t(m_bits / 8) * width() * height(); }
    int64_t frameBytes() const { return dibformat::strideBytes(width(), m_bits) * height(); }

private:
    RawVideoStream() = default;
    ~RawVideoStream() override = default;

    std::unique_ptr<QIODevice> m_device;
    int32_t m_zeroFrame = 0;
    int32_t m_rate = 0;
    int32_t m_earlierLength = 0;
    int m_bits = 8;
    int64_t m_firstFrameOffset = 0;
    uint8_t m_header[kHeaderBytes] = {};
    uint8_t m_extra[kExtraBytes] = {};
    std::vector<uint8_t> m_rows;  // one frame as stored, reused
};

avi::IAVIStream* OpenRawVideoStream(const QString& path);
// The same over an open device, which the stream takes over (readers of untrusted input, tests).
avi::IAVIStream* OpenRawVideoStream(std::unique_ptr<QIODevice> device);
int32_t GetRawVideoZeroFrame(avi::IAVIStream* stream);
int32_t GetRawVideoFrameRate(avi::IAVIStream* stream);
// -1 for a stream that is not a raw file.
int32_t GetRawVideoEarlierLength(avi::IAVIStream* stream);
