// The library's own processing state: colour presets, the settings record in the EEPROM, the dark
// frame with its file and its acquisition from the live stream.
#include "SornTestSupport.h"

#include "sorn/Processing.h"

#include "common/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cstring>

#include <fstream>
#include <memory>

namespace {

using Image = SornTest;
using Bytes = std::vector<unsigned char>;

constexpr int kTwice[3][3] = {{128, 0, 0}, {0, 128, 0}, {0, 0, 128}};

std::vector<int> presetMatrix(_VANTColorBalance preset)
{
    EXPECT_EQ(VANTSetColorBalance(preset, nullptr), VANT_OK);
    int m[3][3] = {};
    _VANTColorBalance selected = VANT_COLOR_USER;
    EXPECT_EQ(VANTGetColorBalance(&selected, m), VANT_OK);
    EXPECT_EQ(selected, preset);
    return {&m[0][0], &m[0][0] + 9};
}

TEST_F(Image, FactoryPresetsAreWrittenOnlyAfterTheUnlock)
{
    VANTResetAllColorBalance();
    const std::vector<int> factory1 = {340, -42, -42, -42, 175, -42, -38, -38, 170};
    const std::vector<int> twice = {128, 0, 0, 0, 128, 0, 0, 0, 128};
    EXPECT_EQ(VANTSetColorBalance(VANT_COLOR_PRESET_1, kTwice), VANT_OK);
    EXPECT_EQ(presetMatrix(VANT_COLOR_PRESET_1), factory1) << "locked: selected, not written";
    EXPECT_EQ(VANTSetColorBalance(VANT_COLOR_USER, kTwice), VANT_OK);
    EXPECT_EQ(presetMatrix(VANT_COLOR_USER), twice);
    EXPECT_EQ(VANTSetColorBalance(_VANTColorBalance(4), kTwice), VANT_ERR_BAD_ARGUMENT);
    EXPECT_EQ(VANTResetColorBalance(_VANTColorBalance(-1)), VANT_ERR_BAD_ARGUMENT);

    _VANTEnableMfgFunctionsSC();
    EXPECT_EQ(VANTSetColorBalance(VANT_COLOR_PRESET_1, kTwice), VANT_OK);
    EXPECT_EQ(presetMatrix(VANT_COLOR_PRESET_1), twice);
    EXPECT_EQ(VANTResetColorBalance(VANT_COLOR_PRESET_1), VANT_OK);
    EXPECT_EQ(presetMatrix(VANT_COLOR_PRESET_1), factory1);
    VANTResetAllColorBalance();
    EXPECT_EQ(presetMatrix(VANT_COLOR_USER), twice);
}

TEST_F(Image, SettingsRecordRoundTripsThroughTheEepromAndIsRepairedOnRead)
{
    const int camera = connectCamera();
    _VANTCameraSettings s = {};
    s.gamma = 18;
    s.preset = 2;
    for (int i = 0; i < 36; ++i)
        s.matrix[i / 9][i % 9] = i - 10;
    s.triggerType = 0x11;
    ASSERT_EQ(VANTWriteCameraSettings(&s), VANT_OK);
    const auto eeprom = emu.eeprom(camera);
    EXPECT_EQ(Bytes(eeprom.begin() + 320, eeprom.begin() + 324), (Bytes{18, 0, 0, 0}));
    EXPECT_EQ(Bytes(eeprom.begin() + 320 + 152, eeprom.begin() + 320 + 156), (Bytes{0x11, 0, 0, 0}));

    _VANTCameraSettings back = {};
    ASSERT_EQ(VANTReadCameraSettings(&back), VANT_OK);
    EXPECT_EQ(std::memcmp(&back, &s, sizeof s), 0);
    int gamma = 0;
    VANTGetGamma(&gamma);
    EXPECT_EQ(gamma, 18);

    emu.setEeprom(camera, 320, {30, 0, 0, 0, 9, 0, 0, 0});
    ASSERT_EQ(VANTReadCameraSettings(&back), VANT_OK);
    EXPECT_EQ(back.gamma, 10);
    EXPECT_EQ(back.preset, 0);
}

TEST_F(Image, DarkFrameFileIsRawBytesOfTheAskedLength)
{
    const std::string path = dir.filePath("dark.dat").toStdString();
    EXPECT_EQ(VANTSaveDarkFrame(path.c_str(), 0), VANT_ERR_BAD_ARGUMENT);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path)));
    EXPECT_EQ(VANTSaveDarkFrame(nullptr, 10), VANT_ERR_BAD_ARGUMENT);

    Bytes frame(sorn::kDarkFrameBytes);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<unsigned char>(i * 7);
    ASSERT_EQ(VANTSetDarkFrame(frame.data(), 1u << 20), VANT_OK);  // more than the sensor: capped
    ASSERT_EQ(VANTSaveDarkFrame(path.c_str(), 1000), VANT_OK);
    EXPECT_EQ(QFileInfo(QString::fromStdString(path)).size(), 1000);
    EXPECT_EQ(VANTSaveDarkFrame(dir.filePath("no/such/dir.dat").toStdString().c_str(), 10), VANT_ERR_FILE);
    if (QFileInfo::exists("/dev/full")) {
        EXPECT_EQ(VANTSaveDarkFrame("/dev/full", 1000), VANT_ERR_FILE) << "a full disk";
    }

    Bytes back(sorn::kDarkFrameBytes);
    unsigned long length = 0;
    VANTClearDarkFrame();
    // A file shorter than asked fills what it has and zeroes the rest of the asked length.
    ASSERT_EQ(VANTLoadDarkFrame(path.c_str(), 2000), VANT_OK);
    ASSERT_EQ(VANTGetDarkFrame(back.data(), &length), VANT_OK);
    EXPECT_EQ(length, 2000u);
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + 1000, frame.begin()));
    EXPECT_EQ(std::count(back.begin() + 1000, back.end(), 0), long(back.size() - 1000));

    ASSERT_EQ(VANTSetDarkFrame(frame.data(), sorn::kDarkFrameBytes), VANT_OK);
    EXPECT_EQ(VANTLoadDarkFrame(dir.filePath("missing.dat").toStdString().c_str(), 1u << 30), VANT_ERR_FILE);
    ASSERT_EQ(VANTGetDarkFrame(back.data(), &length), VANT_OK);
    EXPECT_EQ(std::count(back.begin(), back.end(), 0), long(back.size())) << "zeroed up to the sensor's size only";
    EXPECT_EQ(VANTGetDarkFrame(nullptr, &length), VANT_ERR_BAD_ARGUMENT);
}

// A dark frame the disk cannot take whole leaves the one saved before it: a short file would be
// loaded at the next connect as a dark frame with zeros where its bytes ran out.
TEST_F(Image, ADarkFrameTheDiskCannotTakeKeepsTheFileBefore)
{
    const std::string path = dir.filePath("kept.dat").toStdString();
    Bytes before(sorn::kDarkFrameBytes, 7), after(sorn::kDarkFrameBytes, 9);
    ASSERT_EQ(VANTSetDarkFrame(before.data(), sorn::kDarkFrameBytes), VANT_OK);
    ASSERT_EQ(VANTSaveDarkFrame(path.c_str(), sorn::kDarkFrameBytes), VANT_OK);

    ASSERT_EQ(VANTSetDarkFrame(after.data(), sorn::kDarkFrameBytes), VANT_OK);
    int result = VANT_OK;
    withFileSizeLimit(1000, [&] { result = VANTSaveDarkFrame(path.c_str(), sorn::kDarkFrameBytes); });
    EXPECT_EQ(result, VANT_ERR_FILE);

    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray kept = file.readAll();
    EXPECT_TRUE(kept == QByteArray(reinterpret_cast<const char*>(before.data()), int(before.size())))
        << kept.size() << " bytes kept";
    EXPECT_EQ(QDir(dir.path()).entryList({"kept*"}, QDir::Files | QDir::Hidden), QStringList{"kept.dat"}) << "nothing half-written beside it";
}

// In the 320 x 228 window the average of the live frames of a still picture (the test pattern, as
// a covered lens gives one) lands where the window sits, so processing the next live frame with its
// dark frame leaves black (the stamp bytes aside).
TEST_F(Image, DarkFrameIsAveragedFromLiveFramesAndSavedUnderTheMacAddress)
{
    sorncam::CameraSpec spec;
    spec.mac = "00-50-C2-1A-00-7F/../x";
    spec.modelWords[1] = 0x02800031;  // monochrome
    connectCamera(spec);
    ASSERT_EQ(VANTSetImageFormat(VANT_FORMAT_320x228), VANT_OK);
    ASSERT_EQ(VANTEnableTestPattern(true), VANT_OK);
    const std::shared_ptr<void> patternOff(nullptr, [](void*) { VANTEnableTestPattern(false); });
    ASSERT_EQ(VANTSetCameraMode(VANT_MODE_RECORD), VANT_OK);
    VANTClearDarkFrame();

    ASSERT_EQ(FixedPatternNoiseProc(nullptr), 0u);
    unsigned int left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_EQ(VANTGetWindow(&left, &top, &right, &bottom), VANT_OK);
    Bytes dark(sorn::kDarkFrameBytes);
    unsigned long length = 0;
    ASSERT_EQ(VANTGetDarkFrame(dark.data(), &length), VANT_OK);
    EXPECT_EQ(length, sorn::kDarkFrameBytes);
    EXPECT_EQ(dark[(top + 1) * 640 + left + 5], 5 * 4 + 1);
    EXPECT_EQ(dark[(top - 1) * 640 + left + 5], 0) << "outside the window";

    const QString file = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/00-50-C2-1A-00-7F.dat";
    EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_EQ(QFileInfo(file).size(), qint64(sorn::kDarkFrameBytes));

    Bytes live(320 * 228), out(320 * 228, 0xEE);
    unsigned long got = 0;
    emu.advanceMs(4);
    ASSERT_EQ(VANTGetStreamFrame(live.data(), &got), VANT_OK);
    ASSERT_EQ(VANTProcessImage(live.data(), reinterpret_cast<char*>(out.data()), sorn::kProcessDark), VANT_OK);
    EXPECT_EQ(std::count(out.begin() + 8, out.end(), 0), long(out.size() - 8));

    // A dark frame whose file cannot be written is taken, but the caller hears that it is not kept.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));
    const std::shared_ptr<void> folderGone(nullptr, [file](void*) { QDir(file).removeRecursively(); });
    EXPECT_EQ(FixedPatternNoiseProc(nullptr), 2u);

    // A camera that stops streaming ends the acquisition instead of holding its thread.
    ASSERT_EQ(VANTSetCameraMode(VANT_MODE_STOP), VANT_OK);
    EXPECT_EQ(FixedPatternNoiseProc(nullptr), 1u);
}

TEST_F(Image, LibraryFormsUseTheCameraTablesAndMapTheApplicationFlags)
{
    connectCamera();
    ASSERT_EQ(VANTSetGamma(25), VANT_OK);
    VANTClearDarkFrame();
    const Bytes grey = {128, 128, 128, 128};
    Bytes out(16, 0xEE);
    // 31 (dark, normalise, gamma, mirror, colour) becomes 47: 4-byte grey pixels, no colour.
    ASSERT_EQ(VANTProcessImage(grey.data(), 0, 0, 2, 2, reinterpret_cast<char*>(out.data()), 31), VANT_OK);
    EXPECT_EQ(out, (Bytes{255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0}));
    const Bytes dim = {64, 64, 64, 64};
    ASSERT_EQ(VANTProcessImage(dim.data(), 0, 0, 2, 2, reinterpret_cast<char*>(out.data()), sorn::kProcessGamma | sorn::kProcessOut32), VANT_OK);
    EXPECT_EQ(out[0], 147) << "gamma 2.5 of 64";
    VANTSetGamma(1.0f);
    int tenths = 0;
    VANTGetGamma(&tenths);
    EXPECT_EQ(tenths, 10);
}

}  // namespace
