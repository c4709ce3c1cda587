#pragma once
// A stream of an AVI file opened for reading. Read hands out one frame's stored bytes (compressed
// or not) straight from the file through the index; FindSample finds key frames (FIND_KEY) and
// frames with data (FIND_ANY), so decoding can start at the right place and dropped frames repeat
// the one before.
#include "platform/avi/AviStream.h"

#include <memory>

namespace avi {

struct AviReadState;
struct AviStreamContents;

class AviFileStream final : public IAVIStream {
public:
    AviFileStream(std::shared_ptr<AviReadState> state, size_t index);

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
    ~AviFileStream() override = default;

    uint32_t m_refs = 1;
    std::shared_ptr<AviReadState> m_state;
    const AviStreamContents& m_s;
};

} // namespace avi
