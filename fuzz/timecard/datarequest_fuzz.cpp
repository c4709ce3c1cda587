// The output area of the card's DP-RAM as the card left it: every data-request reply taken from it
// with each id and count, and the IRIG symbol decoding.
#include "timecard/zqcard/ZqReplies.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 2048)
        size = 2048;
    uint8_t out[128];
    static const size_t counts[] = {1, 2, 3, 4, 5, 6, 7, 8, 11, 100};
    for (int id = 0; id < 256; ++id)
        for (size_t n : counts)
            zq::takeDataReply(data, size, uint8_t(id), out, n);
    if (size >= 101) {
        uint8_t symbols[100];
        std::memcpy(symbols, data + 1, 100);
        volatile int keep = zq::decodeIrigSymbols(symbols).hours;
        (void)keep;
    }
    return 0;
}
