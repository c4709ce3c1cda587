// The launcher loads fontconfig by the name the build took from it. It must be the library Qt's
// fonts use, or the configuration read beside the start is not the one Qt then finds.
#include "platform/util/FontConfigWarmUp.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <string>

TEST(FontConfigWarmUp, LoadsTheLibraryQtsFontsUse)
{
    {
        const fw::FontConfigWarmUp warmUp;
    }
    void* loaded = dlopen(TAVRO_FONTCONFIG_SONAME, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(loaded, nullptr) << TAVRO_FONTCONFIG_SONAME " was not loaded";
    dlclose(loaded);
    // Qt Gui brought its fontconfig in with this test: a second copy would be another library.
    int copies = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            if (info->dlpi_name && std::string(info->dlpi_name).find("/libfontconfig.so") != std::string::npos)
                ++*static_cast<int*>(out);
            return 0;
        },
        &copies);
    EXPECT_EQ(copies, 1);
}
