// The launcher's font configuration thread: it reads fontconfig's configuration, and loads
// fontconfig by the name the build took from it, which must be the library Qt's fonts use, or the
// configuration read beside the start is not the one Qt then finds.
#include "platform/util/FontConfigWarmUp.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <string>

// This test program has loaded fontconfig through Qt Gui already, and may have asked it for its
// configuration: only a process of its own shows what the thread does. fontconfig's trace of the
// configuration files it loads (FC_DEBUG 1024) says that it read them.
TEST(FontConfigWarmUp, ReadsTheConfigurationOnItsThread)
{
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FC_DEBUG"), QStringLiteral("1024"));
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(FONTCONFIG_PROBE));
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(probe.readAllStandardOutput());
    ASSERT_TRUE(out.endsWith(QStringLiteral("joined\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Loading config file from"))) << out.toStdString();
}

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
