#pragma once
// An open AVI file (PAVIFILE): read through our parser, or created through our writer. Streams
// taken from it share its state and keep it alive; the handle itself counts references.
#include "platform/avi/AviFile.h"

#include <memory>

namespace avi {

struct AviReadState;
struct AviWriteState;
class ByteSource;

class AviFileObject {
public:
    // reason, when given, is told why a file was refused.
    static HRESULT openRead(std::unique_ptr<ByteSource> source, AviFileObject** out, QString* reason = nullptr);
    static HRESULT create(const QString& path, AviFileObject** out);

    uint32_t AddRef() { return ++m_refs; }
    uint32_t Release();
    HRESULT Info(AVIFILEINFO* info, int32_t size);
    HRESULT GetStream(PAVISTREAM* stream, FOURCC type, int32_t which);
    HRESULT CreateStream(PAVISTREAM* stream, const AVISTREAMINFO* info);
    // A file being created: its counts and indexes written and the file closed now, with the
    // disk's answer; streams of it write nothing more.
    HRESULT FinishWriting();

private:
    AviFileObject() = default;
    ~AviFileObject() = default;

    uint32_t m_refs = 1;
    std::shared_ptr<AviReadState> m_read;
    std::shared_ptr<AviWriteState> m_write;
};

} // namespace avi
