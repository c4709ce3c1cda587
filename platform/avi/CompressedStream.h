#pragma once
// The stream AVIMakeCompressedStream makes over a stream being written: it takes the uncompressed
// format and frames and hands the target the encoder's format and packets. Without a compressor
// (all-zero options) everything passes through unchanged.
#include "platform/avi/AviRef.h"
#include "platform/avi/RefCountedStream.h"
#include "platform/avi/VideoEncoder.h"

#include <memory>

namespace avi {

class CompressedStream final : public RefCountedStream {
public:
    CompressedStream(PAVISTREAM target, const AVICOMPRESSOPTIONS& options);

    HRESULT Info(AVISTREAMINFO* info, int32_t size) override;
    int32_t FindSample(int32_t position, int32_t flags) override;
    HRESULT ReadFormat(int32_t position, void* format, int32_t* size) override;
    HRESULT SetFormat(int32_t position, const void* format, int32_t size) override;
    HRESULT Write(int32_t start, int32_t samples, const void* buffer, int32_t bufferSize, uint32_t flags,
                  int32_t* samplesWritten, int32_t* bytesWritten) override;
    HRESULT ReadData(FOURCC id, void* data, int32_t* size) override;
    HRESULT WriteData(FOURCC id, const void* data, int32_t size) override;

private:
    ~CompressedStream() override;
    HRESULT writePackets();

    StreamRef m_target;
    AVICOMPRESSOPTIONS m_options;
    bool m_encode = false;
    std::unique_ptr<VideoEncoder> m_encoder;
    std::vector<VideoEncoder::Packet> m_packets;
};

} // namespace avi
