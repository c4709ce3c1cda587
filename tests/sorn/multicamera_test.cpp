// The multi-camera layer: indexes, one object per camera with its own trigger path, and the
// getters that answer from the object while the external trigger blocks its bus.
#include "SornTestSupport.h"

#include "emulators/sorncam/Ipx.h"
#include "sorn/SornMC.h"

namespace {

class MultiCamera : public SornTest {
protected:
    // The multi-camera system is shut down before the base teardown runs.
    void TearDown() override
    {
        VANTExitMCSystem();
        SornTest::TearDown();
    }
    // The emulated camera's ip is in brackets, while open() connects with the bare address.
    static sorncam::CameraSpec spec(int n)
    {
        sorncam::CameraSpec s;
        s.mac = "00-50-C2-1A-00-0" + std::to_string(n);
        s.ip = "[192.168.1.2" + std::to_string(n) + "]";
        return s;
    }
    int open(int n)
    {
        // Starting at -2 shows whether the call wrote the index at all.
        int index = -2;
        const std::string ip = "192.168.1.2" + std::to_string(n);
        EXPECT_EQ(VANTOpenSetupLink(ip.c_str(), nullptr, &index), VANT_OK);
        return index;
    }
};

TEST_F(MultiCamera, IndexesCountFromZeroAndStartAgainOnceAllAreGone)
{
    int index = 7;
    // Before initialisation, a connect is refused with index -1. A null config is a bad argument,
    // and a missing config file returns ipx::kBadConfig.
    EXPECT_EQ(VANTOpenSetupLink(nullptr, nullptr, &index), VANT_ERR_NOT_INITIALIZED);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(VANTInitMCSystem(nullptr), VANT_ERR_BAD_ARGUMENT);
    EXPECT_EQ(VANTInitMCSystem(dir.filePath("missing.xml").toStdString().c_str()), ipx::kBadConfig);
    ASSERT_EQ(VANTInitMCSystem(writeConfig().c_str()), VANT_OK);
    emu.addCamera(spec(0));
    emu.addCamera(spec(1));

    EXPECT_EQ(VANTOpenSetupLink("192.168.1.99", nullptr, &index), VANT_ERR_NOT_CONNECTED);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(VANTGetConnectionCount(), 0) << "a failed connect leaves nothing behind";
    EXPECT_EQ(open(0), 0);
    EXPECT_EQ(open(1), 1);
    EXPECT_EQ(VANTGetConnectionCount(), 2);
    EXPECT_EQ(VANTGetCurrentCameraIndex(), 1);
    char mac[128];
    ASSERT_EQ(VANTGetMACAddress(0, mac), VANT_OK);
    EXPECT_STREQ(mac, "00-50-C2-1A-00-00");
    // Addressing camera 0 made it the current camera, which had been 1 since the last open.
    EXPECT_EQ(VANTGetCurrentCameraIndex(), 0);
    char model[12];
    EXPECT_EQ(VANTGetModelName(1, model), VANT_OK);
    EXPECT_STREQ(model, "OZ500M512");

    // Index 5 was never given: the calls say not connected, and the width getter gives 0.
    EXPECT_EQ(VANTGetMACAddress(5, mac), VANT_ERR_NOT_CONNECTED);
    EXPECT_EQ(VANTGetWindowWidth(5), 0u);
    EXPECT_EQ(VANTGetWindowWidth(1), 640u);
    EXPECT_EQ(VANTDisconnect(5), VANT_ERR_NOT_CONNECTED);
    EXPECT_EQ(VANTDisconnect(0), VANT_OK);
    // Indexes restart at 0 only once no camera is left: with 1 still open, the next index is 2.
    EXPECT_EQ(open(0), 2) << "indexes grow while a camera is left";
    EXPECT_EQ(VANTDisconnect(1), VANT_OK);
    EXPECT_EQ(VANTDisconnect(2), VANT_OK);
    EXPECT_EQ(open(1), 0);
    EXPECT_EQ(VANTInitMCSystem(writeConfig().c_str()), VANT_OK) << "once initialised, stays so";
}

TEST_F(MultiCamera, TwoCamerasTriggerIndependently)
{
    ASSERT_EQ(VANTInitMCSystem(writeConfig().c_str()), VANT_OK);
    emu.addCamera(spec(0));
    emu.addCamera(spec(1));
    const int first = open(0), second = open(1);
    // Each camera has its own Event, set when its trigger is processed. Pulsing input 1 sets only
    // done[1], while camera 0 keeps recording until its own pulse.
    sorn::Event done[2] = {sorn::Event(false), sorn::Event(false)};
    for (int i : {0, 1}) {
        const int index = i == 0 ? first : second;
        ASSERT_EQ(VANTSetTriggerDelay(index, 5), VANT_OK);
        ASSERT_EQ(VANTSetTriggerSync(index, &done[i]), VANT_OK);
        ASSERT_EQ(VANTSetCameraMode(index, VANT_MODE_ARMED), VANT_OK);
    }
    emu.advanceMs(40);
    emu.pulseExternalInput(1);
    emu.advanceMs(40);
    ASSERT_TRUE(done[1].wait(5000));
    EXPECT_FALSE(done[0].isSet());
    EXPECT_TRUE(emu.recording(0)) << "the other camera still waits for its trigger";
    _VANTTriggerState state;
    ASSERT_EQ(VANTIsTriggerProcessed(first, &state), VANT_OK);
    EXPECT_EQ(state, VANT_NOT_TRIGGERED);

    emu.pulseExternalInput(0);
    emu.advanceMs(40);
    ASSERT_TRUE(done[0].wait(5000));
    ASSERT_EQ(VANTIsTriggerProcessed(first, &state), VANT_OK);
    EXPECT_EQ(state, VANT_TRIGGER_PROCESSED);
    std::vector<unsigned char> frame(640 * 478);
    for (int i : {0, 1}) {
        ASSERT_EQ(VANTGetFrame(i == 0 ? first : second, 0, frame.data()), VANT_OK);
        // Frame 0 of each camera is its own trigger frame, as the emulator stamped it.
        EXPECT_EQ(stampOf(frame), std::uint32_t(emu.triggerFrameStamp(i))) << "camera " << i;
    }
    // Each event is set once: no second signal arrives within 300 ms.
    EXPECT_FALSE(done[0].wait(300)) << "signalled once";
}

TEST_F(MultiCamera, GettersAnswerFromTheObjectWhileTheExternalTriggerBlocksTheBus)
{
    ASSERT_EQ(VANTInitMCSystem(writeConfig().c_str()), VANT_OK);
    emu.addCamera(spec(0));
    const int c = open(0);
    ASSERT_EQ(VANTSetSlaveExposureTime(c, 321), VANT_OK);
    ASSERT_EQ(VANTSetTriggerDelay(c, 17), VANT_OK);
    ASSERT_EQ(VANTSetTriggerType(c, 1, 1), VANT_OK);
    ASSERT_EQ(VANTSetCameraMode(c, VANT_MODE_ARMED), VANT_OK);
    // The transcript is cleared after arming, so the commands() check covers only the getters
    // below. These getters all answer from the camera object.
    emu.clearTranscript(0);

    _VANTMode mode;
    _VANTRecordSpeed rate;
    _VANTShutterPercent shutter;
    _VANTSyncMode sync;
    unsigned int delay = 0;
    unsigned short exposure = 0;
    std::int64_t frames = 0;
    _VANTModelConfig model = {};
    unsigned char firmware = 0;
    _VANTCameraSettings settings = {};
    EXPECT_EQ(VANTGetCameraMode(c, &mode), VANT_OK);
    EXPECT_EQ(mode, VANT_MODE_ARMED);
    EXPECT_EQ(VANTGetRecordRate(c, &rate), VANT_OK);
    EXPECT_EQ(rate, VANT_RATE_4000US);
    EXPECT_EQ(VANTGetShutter(c, &shutter), VANT_OK);
    EXPECT_EQ(VANTGetSyncMode(c, &sync), VANT_OK);
    EXPECT_EQ(VANTGetTriggerDelay(c, &delay), VANT_OK);
    EXPECT_EQ(delay, 17u);
    EXPECT_EQ(VANTGetSlaveExposureTime(c, &exposure), VANT_OK);
    EXPECT_EQ(exposure, 321);
    EXPECT_EQ(VANTGetMaxFrameCount(c, &frames), VANT_OK);
    EXPECT_EQ(frames, (std::int64_t(1) << 26) / 30592);
    EXPECT_EQ(VANTGetDeviceAttributes(c, &model), VANT_OK);
    EXPECT_EQ(model.words[0], 1001u);
    EXPECT_EQ(VANTGetFirmwareVersion(c, &firmware), VANT_OK);
    EXPECT_EQ(firmware, 140);
    EXPECT_EQ(VANTReadCameraSettings(c, &settings), VANT_OK);
    EXPECT_EQ(settings.triggerType, 0x11);
    EXPECT_TRUE(commands().empty()) << "nothing went over the bus";
    EXPECT_EQ(VANTGetShutter(c, nullptr), VANT_ERR_BAD_ARGUMENT);

    int bit0 = -1, bit4 = -1;
    EXPECT_EQ(VANTGetTriggerType(c, &bit0, &bit4), VANT_OK);
    EXPECT_EQ(bit0, 1);
    EXPECT_EQ(bit4, 16);
    // With bit4 null, the call is refused, but bit0 has already been written with the new 0.
    ASSERT_EQ(VANTSetTriggerType(c, 0, 1), VANT_OK);
    bit0 = -1;
    EXPECT_EQ(VANTGetTriggerType(c, &bit0, nullptr), VANT_ERR_BAD_ARGUMENT);
    EXPECT_EQ(bit0, 0);
}

}  // namespace
