#pragma once
// What every stream of ours shares: the reference count behind QueryInterface / AddRef / Release,
// a Create with nothing to set up, and an answer of AVIERR_UNSUPPORTED for each operation a kind
// does not offer. A kind overrides only what it really does.
#include "platform/avi/AviStream.h"

#include <cstdint>
#include <vector>

namespace avi {

class RefCountedStream : public IAVIStream {
public:
    // IUnknown and IAVIStream both answer this object, with a reference added.
    HRESULT QueryInterface(IID iid, void** out) override;
    uint32_t AddRef() override;
    // Frees the stream when the last reference goes.
    uint32_t Release() override;
    HRESULT Create(intptr_t lParam1, intptr_t lParam2) override;

    HRESULT SetFormat(int32_t position, const void* format, int32_t size) override;
    HRESULT Read(int32_t start, int32_t samples, void* buffer, int32_t bufferSize, int32_t* bytesRead,
                 int32_t* samplesRead) override;
    HRESULT Write(int32_t start, int32_t samples, const void* buffer, int32_t bufferSize, uint32_t flags,
                  int32_t* samplesWritten, int32_t* bytesWritten) override;
    HRESULT Delete(int32_t start, int32_t samples) override;
    HRESULT ReadData(FOURCC id, void* data, int32_t* size) override;
    HRESULT WriteData(FOURCC id, const void* data, int32_t size) override;
    HRESULT SetInfo(const AVISTREAMINFO* info, int32_t size) override;

    uint32_t refCount() const { return m_refs; }

protected:
    // Most streams are handed out already holding their creator's reference.
    explicit RefCountedStream(uint32_t refs = 1) : m_refs(refs) {}
    ~RefCountedStream() override = default;

    void setRefCount(uint32_t refs) { m_refs = refs; }

    // The ReadFormat contract over a stored format: no buffer or a size of 0 stores the size
    // needed; a smaller size answers AVIERR_BUFFERTOOSMALL; otherwise the bytes and their size.
    static HRESULT copyFormat(const std::vector<uint8_t>& stored, void* format, int32_t* size);

private:
    uint32_t m_refs;
};

} // namespace avi
