#pragma once
// The stream of an AVI file being created: SetFormat once, then Write appends frames (a start past
// the end leaves dropped frames in between). Reading back is not offered.
#include "platform/avi/AviStream.h"

#include <memory>

namespace avi {

struct AviWriteState;

class AviWriteStream final : public IAVIStream {
public:
    explicit AviWriteStream(std::shared_ptr<AviWriteState> state);

    HRESULT QueryInterface(IID iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    HRESULT Create(intptr_t lParam1, intptr_t lParam2) override;
    HRESULT Info(AVISTREAMINFO* info, int32_t size) override;
    int32_t FindSample(int32_t position, int32_t flags) override;
    HRESULT ReadFormat(int32_t position, void* format, int32_t* size) override;
    HRESULT SetFormat(int32_t position, const void* format, int32_t size) override;
    HRESULT Read(int32_t start, int32_t samples, void* buffer, int32_t bufferSize, int32_t* bytesRead,
                 int32_t* samplesRead) override;
    HRESULT Write(int32_t start, int32_t samples, const void* buffer, int32_t bufferSize, uint32_t flags,
                  int32_t* samplesWritten, int32_t* bytesWritten) override;
    HRESULT Delete(int32_t start, int32_t samples) override;
    HRESULT ReadData(FOURCC id, void* data, int32_t* size) override;
    HRESULT WriteData(FOURCC id, const void* data, int32_t size) override;
    HRESULT SetInfo(const AVISTREAMINFO* info, int32_t size) override;

private:
    ~AviWriteStream() override = default;

    uint32_t m_refs = 1;
    std::shared_ptr<AviWriteState> m_state;
};

} // namespace avi
