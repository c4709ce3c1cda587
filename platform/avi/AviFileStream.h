#pragma once
// A stream of an AVI file opened for reading. Read hands out one frame's stored bytes (compressed
// or not) straight from the file through the index; FindSample finds key frames (FIND_KEY) and
// frames with data (FIND_ANY), so decoding can start at the right place and dropped frames repeat
// the one before.
#include "platform/avi/RefCountedStream.h"

#include <memory>

namespace avi {

struct AviReadState;
struct AviStreamContents;

class AviFileStream final : public RefCountedStream {
public:
    AviFileStream(std::shared_ptr<AviReadState> state, size_t index);

    HRESULT Info(AVISTREAMINFO* info, int32_t size) override;
    int32_t FindSample(int32_t position, int32_t flags) override;
    HRESULT ReadFormat(int32_t position, void* format, int32_t* size) override;
    HRESULT Read(int32_t start, int32_t samples, void* buffer, int32_t bufferSize, int32_t* bytesRead,
                 int32_t* samplesRead) override;
    HRESULT ReadData(FOURCC id, void* data, int32_t* size) override;
    // Read's stored bytes of frame start, at most rows of rowBytes, scattered to first, first + step,
    // ... (see ByteSource::readRows); *bytesRead is the stored size, *got the bytes placed.
    HRESULT ReadRows(int32_t start, int64_t rowBytes, int64_t rows, uint8_t* first, int64_t step, int32_t* bytesRead,
                     int64_t* got);

private:
    ~AviFileStream() override = default;

    std::shared_ptr<AviReadState> m_state;
    const AviStreamContents& m_s;
};

} // namespace avi
