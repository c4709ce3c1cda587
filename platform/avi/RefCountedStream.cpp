/*
 * The base every stream shares, as a COM-style object. QueryInterface answers IUnknown and
 * IAVIStream with this object and one reference added. AddRef and Release keep the count, and
 * Release deletes the object when the count falls from 1 or is already 0. SetFormat, Read, Write,
 * Delete, ReadData, WriteData and SetInfo answer AVIERR_UNSUPPORTED here, and copyFormat serves a
 * derived ReadFormat from its stored bytes.
 */
#include "platform/avi/RefCountedStream.h"

#include <cstring>

namespace avi {

HRESULT RefCountedStream::QueryInterface(IID iid, void** out)
{
    if (!out)
        return AVIERR_BADPARAM;
    if (iid == IID::IUnknown || iid == IID::IAVIStream) {
        *out = static_cast<IAVIStream*>(this);
        AddRef();
        return AVIERR_OK;
    }
    *out = nullptr;
    // Any other interface id leaves *out null, so a caller never keeps a pointer it was not given.
    return E_NOINTERFACE;
}

uint32_t RefCountedStream::AddRef() { return ++m_refs; }

uint32_t RefCountedStream::Release()
{
    // A count already at 0 (a stream released before its Create) frees the stream rather than
    // wrapping round and leaking it.
    if (m_refs > 1)
        return --m_refs;
    m_refs = 0;
    delete this;
    return 0;
}

HRESULT RefCountedStream::Create(intptr_t, intptr_t) { return AVIERR_OK; }

HRESULT RefCountedStream::SetFormat(int32_t, const void*, int32_t) { return AVIERR_UNSUPPORTED; }

HRESULT RefCountedStream::Read(int32_t, int32_t, void*, int32_t, int32_t*, int32_t*)
{
    return AVIERR_UNSUPPORTED;
}

HRESULT RefCountedStream::Write(int32_t, int32_t, const void*, int32_t, uint32_t, int32_t*, int32_t*)
{
    return AVIERR_UNSUPPORTED;
}

HRESULT RefCountedStream::Delete(int32_t, int32_t) { return AVIERR_UNSUPPORTED; }
HRESULT RefCountedStream::ReadData(FOURCC, void*, int32_t*) { return AVIERR_UNSUPPORTED; }
HRESULT RefCountedStream::WriteData(FOURCC, const void*, int32_t) { return AVIERR_UNSUPPORTED; }
HRESULT RefCountedStream::SetInfo(const AVISTREAMINFO*, int32_t) { return AVIERR_UNSUPPORTED; }

HRESULT RefCountedStream::copyFormat(const std::vector<uint8_t>& stored, void* format, int32_t* size)
{
    if (!size)
        return AVIERR_BADPARAM;
    const int32_t needed = int32_t(stored.size());
    // A size query: with 1064 bytes stored and *size 0, *size becomes 1064 and nothing is copied.
    if (!format || *size == 0) {
        *size = needed;
        return AVIERR_OK;
    }
    // Here *size is left as the caller passed it, so the caller still learns the real size only by
    // querying.
    if (*size < needed)
        return AVIERR_BUFFERTOOSMALL;
    std::memcpy(format, stored.data(), stored.size());
    *size = needed;
    return AVIERR_OK;
}

} // namespace avi
