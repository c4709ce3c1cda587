#pragma once
// What a stream of bitmap frames offers a frame getter beyond Read: a frame's pixels in the row
// order its files store them, so a picture stored top-down costs one plain read instead of rows
// turned over. Read itself keeps handing out bottom-up rows to everything that takes the bytes.
#include "platform/avi/AviStream.h"

namespace avi {

class StoredOrderRead {
public:
    // Frame `start` as Read gives it, except that *topDown says on return whether the rows came
    // top-down (asked for with *topDown set; a stream that cannot answers bottom-up rows).
    virtual HRESULT ReadStoredOrder(int32_t start, void* buffer, int32_t bufferSize, int32_t* bytesRead,
                                    bool* topDown) = 0;
    // Where the pictures' bytes start in the stream's files, modulo a cache line (0-63), as far as
    // the files read so far tell: a buffer placed alike is filled by the kernel's fastest copy.
    virtual int storedPixelPhase() const = 0;
    // ReadStoredOrder for a frame whose format is known: when frame `start`'s own format is
    // `format` (formatSize bytes, as ReadFormat gives it), its pixels as ReadStoredOrder gives them,
    // read with its format in one pass. Any other answer (another format, no such file, a read
    // that failed) leaves the caller to read the format and then the pixels, and leaves buffer's
    // content unspecified.
    virtual HRESULT ReadStoredOrderAs(int32_t start, const void* format, int32_t formatSize, void* buffer,
                                      int32_t bufferSize, int32_t* bytesRead, bool* topDown) = 0;

protected:
    ~StoredOrderRead() = default;
};

} // namespace avi
