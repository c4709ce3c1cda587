// A dark-frame file of arbitrary bytes, then processing with it under a window and flags taken
// from the same bytes: every call returns 0 or -3 and stays inside the sensor's buffers.
#include "FuzzFile.h"
#include "sorn/Processing.h"
#include "sorn/Sorn.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzFile(data, size, "sorn_dark");
    std::int16_t shape[5] = {};
    if (size)
        std::memcpy(shape, data, std::min(size, sizeof shape));
    const unsigned long length = size ? data[size - 1] * 4096ul : 0;
    if (VANTLoadDarkFrame(path.c_str(), length) != VANT_OK)
        std::abort();

    // Output sized for the largest image the work buffer takes, at 4 bytes a pixel.
    static std::vector<unsigned char> source(sorn::kWorkBufferBytes, 77), output(sorn::kWorkBufferBytes * 4);
    const int x = shape[0] % 700, y = shape[1] % 500, width = shape[2] % 1300, height = shape[3] % 700;
    const unsigned flags = std::uint16_t(shape[4]) & 0x1FF;
    const int r = VANTProcessImage(source.data(), x, y, width, height, reinterpret_cast<char*>(output.data()), flags);
    if (r != VANT_OK && r != VANT_ERR_BAD_ARGUMENT)
        std::abort();
    VANTClearDarkFrame();
    return 0;
}
