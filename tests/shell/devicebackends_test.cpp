// The timing card and the tracking mount the program drives: the environment's choice first, else
// the setting the wiring hands over, else the emulated device; "none" is no device. A device is
// chosen once per process, so each case runs the wiring in a process of its own.
#include "common/TestFiles.h"
#include "emulators/timecard/ZqDriver.h"
#include "shell/ProgramWiring.h"
#include "shell/TavroApp.h"

#include <QComboBox>
#include <QSettings>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

struct Case {
    const char* env;      // null: not set
    const char* setting;  // null: not stored
    bool present;
};

const Case kCases[] = {
    {nullptr, nullptr, true},
    {nullptr, "none", false},
    {"emulated", "none", true},
    {"none", nullptr, false},
};

// The program wired on a setting and an environment; exits 3 when the device is there, else 4.
template <class Present>
void WireAndExit(const char* variable, const char* key, const Case& c, Present present)
{
    if (c.env)
        setenv(variable, c.env, 1);
    else
        unsetenv(variable);
    if (c.setting)
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Brevan"), QStringLiteral("Tavro"))
            .setValue(QStringLiteral("Emulation/%1").arg(QLatin1String(key)), QString::fromLatin1(c.setting));
    ProgramDevices devices;
    CTavroApp app(devices);
    RegisterSubsystems(app, devices);
    _exit(present(app) ? 3 : 4);
}

class DeviceBackends : public ::testing::Test {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.file("settings"));
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Brevan"), QStringLiteral("Tavro"))
            .setValue(QStringLiteral("Emulation/Lock Directory"), dir.file("locks"));
    }
    TestDir dir;
};

} // namespace

TEST_F(DeviceBackends, TheTimingCardIsTheEnvironmentsThenTheSettingsChoice)
{
    for (const Case& c : kCases)
        EXPECT_EXIT(WireAndExit("TAVRO_ZQ_BACKEND", "Timing Card Backend", c,
                                [](CTavroApp&) { return zq::driver().open(0) != nullptr; }),
                    ::testing::ExitedWithCode(c.present ? 3 : 4), "")
            << (c.env ? c.env : "-") << " / " << (c.setting ? c.setting : "-");
}

TEST_F(DeviceBackends, TheMountIsTheEnvironmentsThenTheSettingsChoice)
{
    // The emulated mount's line, on a pseudo-terminal, heads the Tracking Mount window's list.
    for (const Case& c : kCases)
        EXPECT_EXIT(WireAndExit("TAVRO_MOUNT_BACKEND", "Mount Backend", c,
                                [](CTavroApp& app) {
                                    std::unique_ptr<QWidget> dialog(app.trackingMountFactory(nullptr));
                                    auto* port = dialog->findChild<QComboBox*>(QStringLiteral("port"));
                                    return port && port->count() > 0 &&
                                           port->itemText(0).startsWith(QLatin1String("/dev/pts/"));
                                }),
                    ::testing::ExitedWithCode(c.present ? 3 : 4), "")
            << (c.env ? c.env : "-") << " / " << (c.setting ? c.setting : "-");
}
