// sorn.xml of arbitrary bytes: it loads or is refused, and the cameras it lists can be found and
// picked without harm.
#include "FuzzFile.h"
#include "sorn/Sorn.h"
#include "sorn/SornEmulator.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzFile(data, size, "sorn_xml");
    sorncam::Control& emu = SornEmulator();
    VANTDisconnect();
    emu.resetAll();
    emu.useVirtualClock(true);
    if (VANTLoadConfigFile(path.c_str()) == VANT_OK) {
        if (emu.cameraCount() > 64)
            std::abort();
        if (emu.cameraCount() > 0) {
            SornSetPickedCamera(0);
            if (VANTOpenSetupLink(nullptr, nullptr) == VANT_OK) {
                char name[12];
                VANTGetModelName(name, sizeof name);
                char ip[16];
                VANTGetIPAddress(ip, sizeof ip);
            }
        }
    }
    VANTDisconnect();
    emu.resetAll();
    return 0;
}
