#pragma once
// Frame decoding of a stream (AVIStreamGetFrameOpen and friends): frame n as a packed bitmap.
// Uncompressed frames (bitmaps and the 8-bit grey FOURCCs) are read straight into the bitmap; a
// frame of 8 bits or fewer shows through the table of the format in force at it (FIND_FORMAT), so a
// stream whose frames carry tables of their own keeps them. Compressed frames are decoded from the
// key frame before them (the one before that when they are shown before its picture), or onwards
// from where the last call left the decoder, so playing forwards decodes each frame once; each
// picture is numbered by the file's index (see CompressedFrames.h). An editable stream gets each frame
// from its source's own getter.
#include "platform/avi/AviStream.h"
#include "platform/avi/BitmapInfo.h"

namespace avi {

class FrameGetter {
public:
    // Null when the stream's format cannot be handed out in the wanted form.
    static FrameGetter* open(PAVISTREAM stream, const BitmapInfoHeader* wanted);
    virtual ~FrameGetter() = default;
    // The packed bitmap of frame n, valid until the next call; null when n is outside the stream
    // or the frame cannot be read.
    virtual void* get(int32_t n) = 0;
};

} // namespace avi
