// A device list of arbitrary bytes: loading reads at most its 4096 bytes, keeps every value within
// 127 characters and leaves a list whose lookups answer their codes.
#include "FuzzFile.h"
#include "sorn/DeviceList.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzFile(data, size, "sorn_devicelist");
    VANTDeviceNetList list;
    const int code = list.Load(path.c_str());
    if (code < 0 || code > 5)
        std::abort();
    VANTDeviceNetInfo info;
    for (int i = 0; i < list.GetCount(); ++i) {
        if (list.GetDeviceNetInfo(i, info) != 0)
            std::abort();
        for (const std::wstring& field : {info.GetDeviceName(), info.GetMACAddress(), info.GetIPAddress(), info.GetAdapterId()})
            if (field.size() > 127)
                std::abort();
        info.DebugPrint();
    }
    if (list.GetCount() > 0 && list.GetDeviceNetInfo("x", nullptr, nullptr, nullptr, info) == 8)
        std::abort();
    return 0;
}
