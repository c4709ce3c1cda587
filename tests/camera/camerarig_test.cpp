// Which cameras the program offers: the setting, else the environment, else three emulated ones.
#include "camera/CameraAbstract.h"
#include "platform/framework/Settings.h"
#include "CameraTestSupport.h"

#include <QSettings>
#include <gtest/gtest.h>

TEST(CameraRig, TheListComesFromTheSettingThenTheEnvironmentThenTheDefault)
{
    TestDir dir;
    // Points user-scope INI settings at the temporary directory, so the Cameras value starts unset
    // and the write below never touches the real user settings.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.file("settings"));
    qunsetenv("TAVRO_CAMERAS");
    // With neither the setting nor TAVRO_CAMERAS, the three emulated defaults come back.
    EXPECT_EQ(CCameraRig::ConfiguredList(), QStringLiteral("board,board-colour,control"));
    qputenv("TAVRO_CAMERAS", "control");
    EXPECT_EQ(CCameraRig::ConfiguredList(), QStringLiteral("control"));
    // The stored setting wins even though TAVRO_CAMERAS still says "control".
    fw::Settings::tavro().writeString("Emulation", "Cameras", "board,board");
    EXPECT_EQ(CCameraRig::ConfiguredList(), QStringLiteral("board,board"));
    // Clearing the variable keeps it from leaking into later tests.
    qunsetenv("TAVRO_CAMERAS");
}

TEST(CameraRig, SlotsNumberEachTypeFromZeroAndSkipWhatIsNotACamera)
{
    // Names are matched past spaces and case, "laser" is dropped, and of the nine cameras left
    // only the first eight become slots.
    TestRig rig(QStringLiteral("board, control ,laser,Board-Colour,board,board,board,board,board,board"));
    const auto& slots_ = rig.rig.cameraSlots();
    ASSERT_EQ(slots_.size(), 8u) << "eight at the most";
    // Numbering is per type: "board" is type 2 number 0, "control" type 1 number 0, and
    // "Board-Colour" the second board, type 2 number 1 with colour.
    EXPECT_EQ(std::make_tuple(slots_[0].type, slots_[0].number, slots_[0].colour), std::make_tuple(2, 0, false));
    EXPECT_EQ(std::make_tuple(slots_[1].type, slots_[1].number), std::make_tuple(1, 0));
    EXPECT_EQ(std::make_tuple(slots_[2].type, slots_[2].number, slots_[2].colour), std::make_tuple(2, 1, true));
    // The label counts from one, so number 1 reads as "Board 2".
    EXPECT_EQ(slots_[2].label, QStringLiteral("Emulated Board 2 Color"));
    EXPECT_FALSE(rig.rig.CreateCamera(3, 0)) << "no camera object for other types";
    EXPECT_FALSE(rig.rig.CreateCamera(2, 9)) << "nor for a camera not offered";
    EXPECT_EQ(rig.bench->Head(2, 1), rig.bench->Head(2, 1)) << "a head outlives the camera objects over it";
}
