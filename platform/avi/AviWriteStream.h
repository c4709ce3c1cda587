#pragma once
// The stream of an AVI file being created: SetFormat once, then Write appends frames (a start past
// the end leaves dropped frames in between). Reading back is not offered.
#include "platform/avi/RefCountedStream.h"

#include <memory>

namespace avi {

struct AviWriteState;

class AviWriteStream final : public RefCountedStream {
public:
    explicit AviWriteStream(std::shared_ptr<AviWriteState> state);

    HRESULT Info(AVISTREAMINFO* info, int32_t size) override;
    int32_t FindSample(int32_t position, int32_t flags) override;
    HRESULT ReadFormat(int32_t position, void* format, int32_t* size) override;
    HRESULT SetFormat(int32_t position, const void* format, int32_t size) override;
    HRESULT Write(int32_t start, int32_t samples, const void* buffer, int32_t bufferSize, uint32_t flags,
                  int32_t* samplesWritten, int32_t* bytesWritten) override;
    HRESULT ReadData(FOURCC id, void* data, int32_t* size) override;

private:
    ~AviWriteStream() override = default;

    std::shared_ptr<AviWriteState> m_state;
};

} // namespace avi
