#pragma once
// The library against its emulated cameras on virtual time: a fixture that starts each test with
// one fresh camera (or none) and a loaded configuration, and helpers to read the bus traffic.
#include "emulators/camera/CameraHead.h"
#include "sorn/Sorn.h"
#include "sorn/SornEmulator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

class SornTest : public ::testing::Test {
protected:
    sorncam::Control& emu = SornEmulator();
    QTemporaryDir dir;

    void SetUp() override
    {
        VANTDisconnect();
        emu.resetAll();
        emu.useVirtualClock(true);
    }
    void TearDown() override
    {
        VANTDisconnect();
        emu.resetAll();
    }

    std::string writeConfig(const QByteArray& text = "<sorn/>")
    {
        QString path = dir.filePath("sorn.xml");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path.toStdString();
    }

    // A camera and a connect to it; the transcript then starts empty.
    int connectCamera(const sorncam::CameraSpec& spec = {})
    {
        int index = emu.addCamera(spec);
        EXPECT_EQ(VANTLoadConfigFile(writeConfig().c_str()), VANT_OK);
        EXPECT_EQ(VANTOpenSetupLink(nullptr, nullptr), VANT_OK);
        emu.clearTranscript(index);
        return index;
    }

    // The bus lines only (commands, answers, queue resets), without extension or grab traffic.
    std::vector<std::string> busLines(int camera = 0)
    {
        std::vector<std::string> lines;
        for (const std::string& l : emu.transcript(camera))
            if (l.rfind("send ", 0) == 0 || l.rfind("answer ", 0) == 0 || l == "reset answers")
                lines.push_back(l);
        return lines;
    }

    // The bus commands only.
    std::vector<std::string> commands(int camera = 0)
    {
        std::vector<std::string> lines;
        for (const std::string& l : emu.transcript(camera))
            if (l.rfind("send ", 0) == 0)
                lines.push_back(l);
        return lines;
    }

    // The frame number the camera stamped into a frame; all ones for a frame without a stamp.
    static std::uint32_t stampOf(const std::vector<unsigned char>& frame)
    {
        const auto stamp = emu::ReadFrameStamp(frame.data(), int(frame.size()));
        return stamp ? std::uint32_t(stamp->frame) : 0xFFFFFFFFu;
    }
};

// A camera recording into its ring on virtual time (4 ms a frame in the default window).
class RecordingTest : public SornTest {
protected:
    sorn::Event triggered{false};

    void record(std::int64_t frames, std::int64_t periodMs = 4) { emu.advanceMs(frames * periodMs); }

    // Advances until the next frame written has this number since the record start.
    void recordUntilNext(std::int64_t stamp, std::int64_t periodMs = 4)
    {
        record(stamp - emu.framesRecorded(0), periodMs);
    }

    // Armed, then the external input after `before` frames; processed after the post-trigger ones.
    void armAndTrigger(std::int64_t before, std::int64_t after, std::int64_t periodMs = 4)
    {
        ASSERT_EQ(VANTSetTriggerSync(&triggered), VANT_OK);
        ASSERT_EQ(VANTSetCameraMode(VANT_MODE_ARMED), VANT_OK);
        recordUntilNext(before, periodMs);
        emu.pulseExternalInput(0);
        record(std::max<std::int64_t>(after, 1), periodMs);
        ASSERT_TRUE(triggered.wait(5000));
    }
};
