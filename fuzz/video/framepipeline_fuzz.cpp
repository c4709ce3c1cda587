// The display pipeline under arbitrary bytes: a frame as a stream hands it out, the look-up table
// record as files store it, and a window geometry. Render must refuse or draw, never read outside
// the frame or write outside its image.
//
// Input: 8 control bytes (filter, flags, client width and height, destination x, y, width, height),
// a 104-byte table record, then the packed frame.
#include "video/BasicLut.h"
#include "video/FramePipeline.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kControl = 8;
    constexpr size_t kRecord = CBasicLutParams::kRecordBytes;
    if (size < kControl + kRecord || size > (1u << 20))
        return 0;
    const uint8_t* c = data;

    CBasicLutParams colourParams, greyParams;
    colourParams.ReadRecord(data + kControl, kRecord);
    greyParams.ReadRecord(data + kControl, kRecord / 2);
    CBasicLUT colour, grey;
    colour.Build(colourParams, false);
    grey.Build(greyParams, true);

    DisplaySettings s;
    s.filter = c[0] % 3;
    s.showColorAsGray = c[1] & 1;
    s.colorLut = (c[1] & 2) ? &colour : nullptr;
    s.grayLut = (c[1] & 4) ? &grey : nullptr;
    const QSize client(c[2] % 64, c[3] % 64);
    const QRect dest(int(int8_t(c[4])), int(int8_t(c[5])), c[6], c[7]);

    FramePipeline pipe;
    const uint8_t* frame = data + kControl + kRecord;
    const size_t frameBytes = size - kControl - kRecord;
    if (pipe.Render(frame, frameBytes, s, client, dest)) {
        // A second frame through the same buffers, smaller window.
        pipe.Render(frame, frameBytes, s, client / 2, dest);
    }
    return 0;
}
