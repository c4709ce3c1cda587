// The recording options and the per-camera defaults under their stored names.
#include "platform/framework/Settings.h"
#include "core/RecordOptions.h"
#include "common/TestFiles.h"

#include <QSettings>
#include <gtest/gtest.h>

namespace {

struct RecordOptionsTest : ::testing::Test {
    // Points user-scope INI settings at the test's own directory before each test, so each test
    // starts with nothing stored and writes nothing into the real user's settings.
    void SetUp() override { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.file("settings")); }
    TestDir dir;
};

} // namespace

TEST_F(RecordOptionsTest, NothingStoredGivesTheDefaults)
{
    CRecordOptions o;
    o.LoadRecordingSettings();
    o.LoadCameraTypeSettings(2, 0);
    EXPECT_EQ(o.camera.rate_fps, 60);
    EXPECT_EQ(o.camera.width, 1280);
    EXPECT_EQ(o.camera.height, 1024);
    // One frame at 60 frames/s is 1,000,000,000 / 60 = 16,666,666.67 ns, held here as 16666666.
    EXPECT_EQ(o.camera.shutter_ns, 16666666);
    EXPECT_EQ(o.camera.rangeFrom, -20);
    EXPECT_EQ(o.camera.rangeTo, 20);
    EXPECT_FALSE(o.camera.coefficientsValid);
    EXPECT_EQ(o.advancedAdl, 1) << "always on after loading";
    EXPECT_EQ(o.liveVideoOption, 1);
}

TEST_F(RecordOptionsTest, CoefficientsAreStoredAsHundredThousandthsRoundedAwayFromZero)
{
    CRecordOptions o;
    CameraDefaults d;
    d.label = QStringLiteral("Left & right");
    d.coefficients[0][0] = 0.123456f;
    d.coefficients[0][1] = -0.123456f;
    d.coefficients[2][2] = 1.0f;
    d.rate_fps = 500;
    // The zoom argument 1.5 is stored as a percentage, 150, as the check below reads it.
    o.SaveCameraTypeSettings(2, 1, d, true, 1.5);
    fw::Settings s = fw::Settings::tavro();
    const QString group = CRecordOptions::cameraGroup(2, 1);
    EXPECT_EQ(group, QStringLiteral("Recording\\Camera Type 2\\1"));
    // A coefficient is stored as a whole number of hundred-thousandths: 0.123456 × 100000 =
    // 12345.6 rounds to 12346, and -12345.6 rounds away from zero to -12346.
    EXPECT_EQ(s.readInt(group, "Color Red Coeff 0", 0), 12346);
    EXPECT_EQ(s.readInt(group, "Color Red Coeff 1", 0), -12346);
    EXPECT_EQ(s.readInt(group, "Default View Zoom", 0), 150);
    // Writing one coefficient straight into the group shows that loading divides by 100000: -12345
    // comes back as -0.12345.
    s.writeInt(group, "Color Green Coeff 1", -12345);

    CRecordOptions loaded;
    loaded.LoadCameraTypeSettings(2, 1);
    EXPECT_EQ(loaded.camera.label, QStringLiteral("Left & right"));
    EXPECT_EQ(loaded.camera.rate_fps, 500);
    EXPECT_TRUE(loaded.camera.coefficientsValid);
    EXPECT_FLOAT_EQ(loaded.camera.coefficients[1][1], -0.12345f);

    // Eight of nine coefficients leave them not valid; values a camera lacks stay from the last.
    s.remove(group, "Color Blue Coeff 2");
    loaded.LoadCameraTypeSettings(2, 1);
    EXPECT_FALSE(loaded.camera.coefficientsValid);
    // Camera 7 has nothing stored, so the fields it lacks keep the values of the previous load,
    // except the label, which comes back empty.
    loaded.LoadCameraTypeSettings(2, 7);
    EXPECT_EQ(loaded.camera.rate_fps, 500) << "kept from the camera before";
    EXPECT_TRUE(loaded.camera.label.isEmpty()) << "the label is not";
}

TEST_F(RecordOptionsTest, RecordModeStandsForThreeFlags)
{
    struct Case {
        int mode, firstSlave, gps, tavro;
    } cases[] = {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 1, 0}, {3, 0, 0, 1}, {4, 0, 1, 1}};
    for (const Case& c : cases) {
        CRecordOptions o;
        o.setRecordMode(c.mode);
        // std::tie compares the three flags in one expectation, and streaming the mode names the
        // failing case.
        EXPECT_EQ(std::tie(o.firstSlave, o.useGpsIrig, o.useTavro), std::tie(c.firstSlave, c.gps, c.tavro)) << c.mode;
        EXPECT_EQ(o.recordMode(), c.mode);
    }
}
