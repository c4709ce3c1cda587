// The start's helper thread: it ends whether or not the application's part was asked for, and that
// part leaves Qt's image format plugins loaded for the tool bars' first icons.
#include "platform/framework/StartWarmUp.h"

#include <QDir>
#include <QLibraryInfo>

#include <gtest/gtest.h>

#include <link.h>

#include <string>

namespace {

bool imageFormatPluginLoaded()
{
    bool found = false;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            if (info->dlpi_name && std::string(info->dlpi_name).find("/imageformats/") != std::string::npos)
                *static_cast<bool*>(out) = true;
            return 0;
        },
        &found);
    return found;
}

} // namespace

// Ended before the application's part: the thread stops after the font configuration, no hang.
TEST(StartWarmUp, EndsWithoutItsApplicationPart)
{
    {
        const fw::StartWarmUp warmUp;
    }
    EXPECT_FALSE(imageFormatPluginLoaded());
}

TEST(StartWarmUp, LoadsTheImageFormatPluginsOnceTheApplicationExists)
{
    const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/imageformats"));
    if (plugins.entryList(QDir::Files).isEmpty())
        GTEST_SKIP() << "no image format plugins installed";
    ASSERT_FALSE(imageFormatPluginLoaded());
    {
        fw::StartWarmUp warmUp;
        const fw::StartWarmUp::WithApplication withApplication(warmUp);
    }
    EXPECT_TRUE(imageFormatPluginLoaded());
}
