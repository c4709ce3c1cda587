// The connect against a camera whose every answer on the bus is the fuzzer's bytes: whatever comes
// back, the connect ends, unlinks on failure and the library stays usable.
#include "sorn/Sorn.h"
#include "sorn/SornEmulator.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string config = [] {
        char path[] = "/tmp/sorn_fuzz_XXXXXX";
        int fd = mkstemp(path);
        if (fd >= 0) {
            ssize_t written = write(fd, "<sorn/>", 7);
            (void)written;
            close(fd);
        }
        return std::string(path);
    }();
    sorncam::Control& emu = SornEmulator();
    VANTDisconnect();
    emu.resetAll();
    emu.useVirtualClock(true);
    int camera = emu.addCamera({});
    emu.scriptAnswers(camera, std::vector<std::uint8_t>(data, data + size));
    if (VANTLoadConfigFile(config.c_str()) != VANT_OK)
        std::abort();
    int r = VANTOpenSetupLink(nullptr, nullptr);
    if (r == VANT_OK) {
        char name[16];
        VANTGetModelName(name, sizeof name);
        std::int64_t frames = 0;
        VANTGetMaxFrameCount(&frames);
    } else if (!emu.transcript(camera).empty() && emu.transcript(camera).back() != "unlink") {
        std::abort();  // a failed connect must leave nothing linked
    }
    VANTDisconnect();
    return 0;
}
