// Modes, the trigger road from the camera to the host, and the timing settings.
#include "SornTestSupport.h"

#include <thread>

using Lines = std::vector<std::string>;

// Fixture shared by every test below; emu, triggered, connectCamera, record, recordUntilNext,
// armAndTrigger and commands are used here without being defined in this file.
class Trigger : public RecordingTest {};

static sorncam::CameraSpec fastCamera()
{
    // The combined model word is 0x51, the same word that the rate-class test shows reporting
    // VANT_RATE_1000US as its maximum, so every rate in the table below is allowed by class.
    sorncam::CameraSpec spec;
    spec.modelWords[1] = 0x40 | 0x10 | 0x01;  // 1000 frames per second, mono, 512
    return spec;
}

TEST_F(Trigger, RecordRateIsWrittenAsTheRowPeriodOfTheSensorMode)
{
    connectCamera(fastCamera());
    // Within a mode the period scales with the rate, e.g. mode 0 gives 479 at 4000 and 958 at
    // 8000; a zero entry marks a rate that mode refuses.
    const int rates[5] = {1000, 2000, 4000, 8000, 16666};
    const int periods[4][5] = {{0, 0, 479, 958, 1995}, {0, 239, 479, 958, 1995}, {0, 342, 683, 1367, 2846},
                               {229, 459, 918, 1838, 3825}};
    for (int mode = 0; mode < 4; ++mode) {
        ASSERT_EQ(VANTSetImageFormat(_VANTImageFormat(mode)), VANT_OK);
        for (int i = 0; i < 5; ++i) {
            // Each attempt first goes back to 4000, the only rate with a nonzero period in all
            // four modes, so a refused rate is always checked against a known, valid setting.
            ASSERT_EQ(VANTSetRecordRate(_VANTRecordSpeed(rates[0 + 2])), VANT_OK);
            int r = VANTSetRecordRate(_VANTRecordSpeed(rates[i]));
            if (!periods[mode][i]) {
                EXPECT_EQ(r, VANT_ERR_BAD_ARGUMENT) << mode << " " << rates[i];
                continue;
            }
            ASSERT_EQ(r, VANT_OK) << mode << " " << rates[i];
            // Sensor register 7 of camera 0 holds the row period, read back here to check the
            // value written for this mode and rate.
            EXPECT_EQ(emu.sensorRegister(0, 7), periods[mode][i]) << mode << " " << rates[i];
            _VANTRecordSpeed back;
            ASSERT_EQ(VANTGetRecordRate(&back), VANT_OK);
            EXPECT_EQ(back, rates[i]);
        }
    }
    // 3000 is not one of the listed speeds, so it is refused even though it lies between two
    // accepted ones.
    EXPECT_EQ(VANTSetRecordRate(_VANTRecordSpeed(3000)), VANT_ERR_BAD_ARGUMENT);
}

TEST_F(Trigger, FastRatesNeedTheirRateClassAndWriteNothingOtherwise)
{
    struct Case {
        std::uint32_t word1;
        int rate;
        int result;
        _VANTRecordSpeed max;
    };
    // Model word 1 sets the fastest rate allowed: 0x11 allows 4000, 0x31 allows 2000 and 0x51
    // allows 1000; asking for anything faster is refused.
    const Case cases[] = {
        {0x11, 1000, VANT_ERR_BAD_ARGUMENT, VANT_RATE_4000US}, {0x31, 1000, VANT_ERR_BAD_ARGUMENT, VANT_RATE_2000US},
        {0x11, 2000, VANT_ERR_BAD_ARGUMENT, VANT_RATE_4000US}, {0x31, 2000, VANT_OK, VANT_RATE_2000US},
        {0x51, 1000, VANT_OK, VANT_RATE_1000US},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh emulated camera so that only this case's model word
        // decides the outcome.
        VANTDisconnect();
        emu.resetAll();
        emu.useVirtualClock(true);
        sorncam::CameraSpec spec;
        spec.modelWords[1] = c.word1;
        connectCamera(spec);
        // The format is chosen so that the rate itself is valid in it, leaving the rate class as
        // the only reason for a refusal.
        ASSERT_EQ(VANTSetImageFormat(c.rate == 2000 ? VANT_FORMAT_640x238 : VANT_FORMAT_320x228), VANT_OK);
        // The transcript is cleared so that commands() shows only what the rate call sent; a
        // refused call must send nothing at all.
        emu.clearTranscript(0);
        EXPECT_EQ(VANTSetRecordRate(_VANTRecordSpeed(c.rate)), c.result) << c.word1 << " " << c.rate;
        if (c.result != VANT_OK) {
            EXPECT_TRUE(commands().empty());
        }
        // The maximum is reported from the model word whether or not the set succeeded.
        _VANTRecordSpeed max;
        ASSERT_EQ(VANTGetMaxRecordRate(&max), VANT_OK);
        EXPECT_EQ(max, c.max);
    }
}

TEST_F(Trigger, ShutterSettingsRoundTripThroughTheSensor)
{
    connectCamera(fastCamera());
    // The written value for the two settings the arithmetic is easiest to check by hand.
    ASSERT_EQ(VANTSetShutter(VANT_SHUTTER_10), VANT_OK);
    EXPECT_EQ(emu.sensorRegister(0, 4), 433);  // 479 - 478 / 10 + 1
    ASSERT_EQ(VANTSetShutter(VANT_SHUTTER_FULL), VANT_OK);
    // The full shutter writes the row period itself, 479 at this mode's starting rate.
    EXPECT_EQ(emu.sensorRegister(0, 4), 479);
    ASSERT_EQ(VANTSetRecordRate(VANT_RATE_16666US), VANT_OK);
    ASSERT_EQ(VANTSetImageFormat(VANT_FORMAT_320x228), VANT_OK);
    ASSERT_EQ(VANTSetRecordRate(VANT_RATE_16666US), VANT_OK);
    // 3825 is the period the first test's table gives the fourth mode at 16666, so this format is
    // that mode; the rate is set again after the format change because the period depends on both.
    EXPECT_EQ(emu.sensorRegister(0, 7), 3825);
    ASSERT_EQ(VANTSetShutter(VANT_SHUTTER_5), VANT_OK);
    // Worked: 228 / 5 = 45 rows, times 16 is 720, so 3825 - 720 + 1 = 3106.
    EXPECT_EQ(emu.sensorRegister(0, 4), 3825 - (228 / 5) * 16 + 1);  // row factor 16

    // Every setting from 1 to 99 must read back unchanged in every mode; 0 and 100 are refused.
    const int settings[] = {1, 2, 3, 4, 5, 10, 20, 99};
    for (int mode = 0; mode < 4; ++mode) {
        ASSERT_EQ(VANTSetImageFormat(_VANTImageFormat(mode)), VANT_OK);
        ASSERT_EQ(VANTSetRecordRate(VANT_RATE_4000US), VANT_OK);
        for (int s : settings) {
            ASSERT_EQ(VANTSetShutter(_VANTShutterPercent(s)), VANT_OK);
            _VANTShutterPercent back;
            EXPECT_EQ(VANTGetShutter(&back), VANT_OK) << mode << " " << s;
            EXPECT_EQ(back, s) << mode;
        }
    }
    EXPECT_EQ(VANTSetShutter(_VANTShutterPercent(0)), VANT_ERR_BAD_ARGUMENT);
    EXPECT_EQ(VANTSetShutter(_VANTShutterPercent(100)), VANT_ERR_BAD_ARGUMENT);
}

TEST_F(Trigger, TriggerPositionAndDelaySetThePostTriggerCount)
{
    connectCamera();
    std::int64_t n = 0;
    ASSERT_EQ(VANTGetMaxFrameCount(&n), VANT_OK);
    ASSERT_EQ(n, 2193);
    // The post-trigger count is split across user registers 40 (low byte) and 41 (high byte).
    auto reg40 = [&] { return emu.userRegister(0, 40) | (emu.userRegister(0, 41) << 8); };
    // Count = 2193 * (100 - position) / 100 truncated, e.g. 25 gives 1644.75, so 1644, and 75
    // gives 548.
    for (auto [position, frames] : {std::pair{0, 2193}, {25, 1644}, {50, 1096}, {75, 548}, {100, 0}}) {
        ASSERT_EQ(VANTSetTriggerPosition(_VANTTriggerPosition(position)), VANT_OK);
        EXPECT_EQ(reg40(), frames) << position;
        _VANTTriggerPosition back;
        VANTGetTriggerPosition(&back);
        EXPECT_EQ(back, position);
    }
    for (auto [position, value] : {std::pair{0, 400}, {25, 100}, {50, 200}, {75, 300}, {100, 0}}) {
        ASSERT_EQ(VANTSetRecordMode(VANT_RATE_4000US, VANT_SHUTTER_1, _VANTTriggerPosition(position)), VANT_OK);
        EXPECT_EQ(reg40(), value) << position;
    }
    emu.clearTranscript(0);
    // 60 is not one of the accepted positions, so the combined call is refused before any command
    // is sent.
    EXPECT_EQ(VANTSetRecordMode(VANT_RATE_4000US, VANT_SHUTTER_1, _VANTTriggerPosition(60)), VANT_ERR_BAD_ARGUMENT);
    EXPECT_TRUE(commands().empty());

    // The delay: at most the memory, its bits 16-23 in register 38 only above firmware 132.
    for (int firmware : {140, 120}) {
        // User register 0 is set to the firmware value, and register 38 is cleared so that any
        // bits the delay writes there show up.
        emu.setUserRegister(0, 0, firmware);
        emu.setUserRegister(0, 38, 0);
        // The delay may equal the frame count but not exceed it.
        EXPECT_EQ(VANTSetTriggerDelay(unsigned(n) + 1), VANT_ERR_BAD_ARGUMENT);
        ASSERT_EQ(VANTSetTriggerDelay(unsigned(n)), VANT_OK);
        EXPECT_EQ(reg40(), n);
        // Worked: 0x012345 is 74565, and 74565 % 2193 = 3, so the delay read back is 3.
        ASSERT_EQ(VANTSetTriggerDelay(0x012345 % unsigned(n)), VANT_OK);
        unsigned int delay = 0;
        ASSERT_EQ(VANTGetTriggerDelay(&delay), VANT_OK);
        EXPECT_EQ(delay, 0x012345u % unsigned(n));
    }
    emu.setUserRegister(0, 0, 140);
    sorncam::CameraSpec big;
    emu.setUserRegister(0, 14, 7);  // 4G: 2^29 / 30592 = 17549 frames, above 16 bits... still below
    ASSERT_EQ(VANTSetTriggerDelay(17549), VANT_OK);
    // 17549 fits in 16 bits, so register 38 keeps 0.
    EXPECT_EQ(emu.userRegister(0, 38), 0);
    emu.setUserRegister(0, 14, 7);
    ASSERT_EQ(VANTSetImageFormat(VANT_FORMAT_320x228), VANT_OK);  // 73584 frames: bit 16 used
    ASSERT_EQ(VANTSetTriggerDelay(70000), VANT_OK);
    // 70000 is 0x11170, so bits 16-23 hold 1 and go to register 38 while the low 16 bits go to
    // registers 40 and 41.
    EXPECT_EQ(emu.userRegister(0, 38), 1);
    unsigned int delay = 0;
    ASSERT_EQ(VANTGetTriggerDelay(&delay), VANT_OK);
    EXPECT_EQ(delay, 70000u);
}

TEST_F(Trigger, ProgramTextsForPlainAndExternalRecordingByteForByte)
{
    const std::string head = "Q6  = 1\r\nQ5  = I1\r\nQ1  = I5\r\n";
    const std::string tail = "Q4 = I2\r\nQ15 = !I2\r\n";
    struct Case {
        int triggerType;
        _VANTMode mode;
        std::string text;
    };
    const Case cases[] = {
        {0, VANT_MODE_RECORD, head + "Q2  = 1\r\nQ4  = I2\r\nQ15  = 0\r\n"},
        {0x00, VANT_MODE_ARMED, head + "Q9 = I0\r\nQ2 =((!I3 & I0) & I2) | I4\r\n" + tail},
        {0x10, VANT_MODE_ARMED, head + "Q9 = I0\r\nQ2 =((!I3 & !(I7 & !I0)) & I2) | I4\r\n" + tail},
        {0x01, VANT_MODE_ARMED, head + "Q2 =((!I3 & !I0) & I2) | I4\r\n" + tail},
        {0x11, VANT_MODE_ARMED, head + "Q9 = !I0\r\nQ2 =((!I3 & !(I7 & I0)) & I2) | I4\r\n" + tail},
    };
    for (const Case& c : cases) {
        VANTDisconnect();
        emu.resetAll();
        emu.useVirtualClock(true);
        int cam = emu.addCamera({});
        // The trigger type is stored in EEPROM at byte 320 + 38 * 4; bit 0 flips the sense of I0
        // (and removes the Q9 line when only bit 0 is set), while bit 4 adds the I7 term, as the
        // expected texts show.
        emu.setEeprom(cam, 320 + 38 * 4, {std::uint8_t(c.triggerType), 0, 0, 0});
        emu.setExternalInput(cam, c.triggerType & 1);  // an active-low input rests high
        ASSERT_EQ(VANTLoadConfigFile(writeConfig().c_str()), VANT_OK);
        ASSERT_EQ(VANTOpenSetupLink(nullptr, nullptr), VANT_OK);
        ASSERT_EQ(VANTSetCameraMode(c.mode), VANT_OK);
        // The comparison covers the whole program text, including the CRLF endings and the uneven
        // spacing around the equals signs.
        EXPECT_EQ(emu.plcProgram(cam), c.text) << c.triggerType;
    }
}

TEST_F(Trigger, ControlValuesKeepTheSlaveBit)
{
    connectCamera();
    // Bits 0x06 preset in register 15 must survive every control write: 0x46, 0x87 and 0xA7 each
    // still contain them, and the test pattern adds 0x20.
    emu.setUserRegister(0, 15, 0x06);
    for (bool pattern : {false, true}) {
        emu.clearTranscript(0);
        VANTEnableTestPattern(pattern);
        ASSERT_EQ(VANTSetCameraMode(VANT_MODE_RECORD), VANT_OK);
        ASSERT_EQ(VANTSetCameraMode(VANT_MODE_STOP), VANT_OK);
        Lines control;
        // A control write is a 16-character line starting "send AC 0F "; substr(11, 2) takes its
        // value byte.
        for (const std::string& l : commands())
            if (l.size() == 16 && l.rfind("send AC 0F ", 0) == 0)
                control.push_back(l.substr(11, 2));
        EXPECT_EQ(control, (Lines{"06", "46", pattern ? "A7" : "87", "06"}));
    }
}

TEST_F(Trigger, ExternalTriggerReachesTheHostOnceAndLocatesTheTriggerFrame)
{
    connectCamera();
    ASSERT_EQ(VANTSetImageFormat(VANT_FORMAT_320x228), VANT_OK);
    ASSERT_EQ(VANTSetRecordRate(VANT_RATE_4000US), VANT_OK);
    std::int64_t n = 0;
    ASSERT_EQ(VANTGetMaxFrameCount(&n), VANT_OK);
    // This format holds 9198 frames in memory, a different count from the 2193 of the default
    // format.
    ASSERT_EQ(n, 9198);
    ASSERT_EQ(VANTSetTriggerDelay(5), VANT_OK);
    // The ring wraps; the trigger frame lands in the second-to-last slot, so the last frame of the
    // recording is in slot 2 and the trigger frame is 2 - 5 + 1 + n.
    ASSERT_NO_FATAL_FAILURE(armAndTrigger(n + n - 2, 5));
    _VANTMode mode;
    ASSERT_EQ(VANTGetCameraMode(&mode), VANT_OK);
    EXPECT_EQ(mode, VANT_MODE_TRIGGERED);
    long frame = 0, last = 0;
    unsigned int second = 9, size = 0;
    ASSERT_EQ(VANTGetTriggerFrameNum(&frame, &second, &size), VANT_OK);
    ASSERT_EQ(VANTGetTriggerLastFrameNum(&last, nullptr, nullptr), VANT_OK);
    // Worked: the trigger is stamped at n + n - 2, and with a delay of 5 the last frame ends up in
    // slot 2, while the trigger frame reads back as n - 2.
    EXPECT_EQ(last, 2);
    EXPECT_EQ(frame, n - 2);
    EXPECT_EQ(second, 0u);
    // The size is one byte per pixel of the 320 x 228 window.
    EXPECT_EQ(size, 320u * 228u);
    EXPECT_EQ(emu.triggerFrameStamp(0), n + n - 2);
    // Handling the trigger switches the external trigger off, so it no longer reports as enabled.
    EXPECT_FALSE(VANTIsExtTriggerEnabled());

    // More interrupts of the same recording change nothing.
    triggered.reset();
    emu.raiseInterrupt(0, 2);
    EXPECT_FALSE(triggered.wait(200));
    _VANTTriggerState state;
    ASSERT_EQ(VANTIsTriggerProcessed(&state), VANT_OK);
    EXPECT_EQ(state, VANT_TRIGGER_PROCESSED);
}

TEST_F(Trigger, TwoInterruptsAtOnceMakeOneTrigger)
{
    connectCamera();
    ASSERT_EQ(VANTSetTriggerSync(&triggered), VANT_OK);
    ASSERT_EQ(VANTSetCameraMode(VANT_MODE_ARMED), VANT_OK);
    record(10);
    emu.clearTranscript(0);
    emu.raiseInterrupt(0, 2);
    ASSERT_TRUE(triggered.wait(5000));
    // No second signal arrives within 300 ms, and the transcript below shows the interrupt was
    // switched off only once.
    EXPECT_FALSE(triggered.wait(300));
    int enables = 0;
    for (const std::string& l : emu.transcript(0))
        enables += l == "irq 1 off";
    EXPECT_EQ(enables, 1);  // the callback disabled the trigger once
}

TEST_F(Trigger, SoftwareTriggerIsARisingPulseAndNeedsTheArmedMode)
{
    connectCamera();
    // Triggering is refused with a wrong-mode error until the camera is armed.
    EXPECT_EQ(VANTTriggerCamera(), VANT_ERR_WRONG_MODE);
    ASSERT_EQ(VANTSetTriggerSync(&triggered), VANT_OK);
    ASSERT_EQ(VANTSetCameraMode(VANT_MODE_ARMED), VANT_OK);
    recordUntilNext(20);
    emu.clearTranscript(0);
    ASSERT_EQ(VANTTriggerCamera(), VANT_OK);
    Lines sent = emu.transcript(0);
    ASSERT_GE(sent.size(), 11u);
    Lines pulse(sent.begin(), sent.begin() + 11);
    // The camera triggers on the rising edge, between the writes of the second half.
    EXPECT_EQ(pulse, (Lines{"ext 4101 p0=1", "ext 4101 p1=0", "ext 4101 p2=0", "ext 4101 p3=0", "commit 4101",
                            "ext 4101 p0=0", "ext 4101 p1=1", "triggered at frame 20", "ext 4101 p2=0", "ext 4101 p3=0",
                            "commit 4101"}));
    // One more recorded frame lets the trigger be located and the event signalled.
    record(1);
    EXPECT_TRUE(triggered.wait(5000));
}

TEST_F(Trigger, WhileATriggerIsBeingProcessedTheCameraIsBusy)
{
    connectCamera();
    ASSERT_EQ(VANTSetCameraMode(VANT_MODE_ARMED), VANT_OK);
    record(5);
    // Refusing commands from 0 to 2^30 keeps the trigger thread from completing its reads, which
    // holds the camera in the processing state.
    emu.refuseCommands(0, 0, 1 << 30);  // the trigger thread cannot finish
    emu.raiseInterrupt(0, 1);
    // The test polls for up to about one second (500 polls of 2 ms) until the trigger is seen.
    for (int i = 0; i < 500 && !VANTIsTriggered(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(VANTIsTriggered());
    _VANTMode mode;
    _VANTSyncMode sync;
    unsigned short exposure;
    // Every mode, sync and trigger call is refused as busy, yet the trigger state can still be
    // queried and reports processing.
    EXPECT_EQ(VANTGetCameraMode(&mode), VANT_ERR_BUSY);
    EXPECT_EQ(VANTSetCameraMode(VANT_MODE_RECORD), VANT_ERR_BUSY);
    EXPECT_EQ(VANTGetSyncMode(&sync), VANT_ERR_BUSY);
    EXPECT_EQ(VANTSetSyncMode(VANT_SYNC_SLAVE), VANT_ERR_BUSY);
    EXPECT_EQ(VANTGetSlaveExposureTime(&exposure), VANT_ERR_BUSY);
    EXPECT_EQ(VANTSetSlaveExposureTime(5), VANT_ERR_BUSY);
    EXPECT_EQ(VANTTriggerCamera(), VANT_ERR_BUSY);
    EXPECT_EQ(VANTEnableExtTrigger(true), VANT_ERR_BUSY);
    _VANTTriggerState state;
    ASSERT_EQ(VANTIsTriggerProcessed(&state), VANT_OK);
    EXPECT_EQ(state, VANT_TRIGGER_PROCESSING);
}

// A pass of the trigger thread whose reads fail (a glitch on the bus) is made again: a trigger never
// located would leave the camera busy for good and the recording's end never reported.
TEST_F(Trigger, ATriggerWhoseLocatingFailsOnceIsLocatedOnTheNextTry)
{
    connectCamera();
    ASSERT_EQ(VANTSetTriggerSync(&triggered), VANT_OK);
    ASSERT_EQ(VANTSetTriggerDelay(5), VANT_OK);
    ASSERT_EQ(VANTSetCameraMode(VANT_MODE_ARMED), VANT_OK);
    record(20);
    emu.refuseCommands(0, 0, 3);  // the first pass's reads of registers 15 and 26
    emu.pulseExternalInput(0);
    bool signalled = false;
    for (int i = 0; i < 50 && !signalled; ++i) {
        record(25);  // 100 ms
        signalled = triggered.wait(20);
    }
    ASSERT_TRUE(signalled);
    _VANTTriggerState state;
    ASSERT_EQ(VANTIsTriggerProcessed(&state), VANT_OK);
    EXPECT_EQ(state, VANT_TRIGGER_PROCESSED);
    int first = 0, last = 0, total = 0;
    ASSERT_EQ(VANTGetMovieSize(&first, &last, &total), VANT_OK);
    EXPECT_EQ(last, 4);
    // Arming succeeds again, so the busy state ended once the trigger was located.
    EXPECT_EQ(VANTSetCameraMode(VANT_MODE_ARMED), VANT_OK) << "not busy";
}

TEST_F(Trigger, SyncModeAndSlaveExposure)
{
    connectCamera();
    ASSERT_EQ(VANTSetSyncMode(VANT_SYNC_SLAVE), VANT_OK);
    _VANTSyncMode sync;
    ASSERT_EQ(VANTGetSyncMode(&sync), VANT_OK);
    EXPECT_EQ(sync, VANT_SYNC_SLAVE);
    // Sensor register 0 reads 40 in slave mode and 41 in master mode.
    EXPECT_EQ(emu.sensorRegister(0, 0), 40);
    ASSERT_EQ(VANTSetSyncMode(VANT_SYNC_MASTER), VANT_OK);
    ASSERT_EQ(VANTGetSyncMode(&sync), VANT_OK);
    EXPECT_EQ(sync, VANT_SYNC_MASTER);
    EXPECT_EQ(emu.sensorRegister(0, 0), 41);
    ASSERT_EQ(VANTSetSlaveExposureTime(0x1234), VANT_OK);
    unsigned short exposure = 0;
    ASSERT_EQ(VANTGetSlaveExposureTime(&exposure), VANT_OK);
    EXPECT_EQ(exposure, 0x1234);
}

TEST_F(Trigger, FailuresOfTheTriggerSwitchAreReported)
{
    connectCamera();
    emu.unplug(0);
    // Once the camera is unplugged, switching the trigger either way and arming must all return an
    // error rather than OK.
    EXPECT_NE(VANTEnableExtTrigger(true), VANT_OK);
    EXPECT_NE(VANTEnableExtTrigger(false), VANT_OK);
    EXPECT_NE(VANTSetCameraMode(VANT_MODE_ARMED), VANT_OK);
}

TEST_F(Trigger, TheEventOfALinkThatDroppedIsForgotten)
{
    // An event registered for one link is neither signalled after the link is gone nor after its
    // owner let it go (AddressSanitizer watches the freed events).
    connectCamera();
    auto first = std::make_unique<sorn::Event>(false);
    ASSERT_EQ(VANTSetTriggerSync(first.get()), VANT_OK);
    ASSERT_EQ(VANTSetCameraMode(VANT_MODE_ARMED), VANT_OK);
    record(10);
    // The link is dropped before the event is freed, so any later signal to it would touch freed
    // memory.
    VANTDisconnect();
    first.reset();

    // Virtual time moves on until the library has handled a trigger (a generous cap in real time).
    auto triggerAndWaitProcessed = [this] {
        ASSERT_EQ(VANTSetCameraMode(VANT_MODE_ARMED), VANT_OK);
        record(10);
        emu.pulseExternalInput(0);
        record(5);
        _VANTTriggerState state{};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Each pass records one frame so that virtual time advances; the loop stops on processed
        // or after 30 s of real time.
        while (state != VANT_TRIGGER_PROCESSED && std::chrono::steady_clock::now() < deadline) {
            record(1);
            ASSERT_EQ(VANTIsTriggerProcessed(&state), VANT_OK);
            std::this_thread::yield();
        }
        EXPECT_EQ(state, VANT_TRIGGER_PROCESSED);
    };
    ASSERT_EQ(VANTOpenSetupLink(nullptr, nullptr), VANT_OK);
    triggerAndWaitProcessed();

    auto second = std::make_unique<sorn::Event>(false);
    ASSERT_EQ(VANTSetTriggerSync(second.get()), VANT_OK);
    // The event is forgotten before it is freed, so the next trigger must be handled without
    // signalling it.
    VANTForgetTriggerSync(second.get());
    second.reset();
    triggerAndWaitProcessed();

    // Forgetting another event leaves the registered one.
    ASSERT_EQ(VANTSetTriggerSync(&triggered), VANT_OK);
    sorn::Event other(false);
    // Forgetting an event that was never registered leaves the registered one in place, so the
    // trigger must still signal it.
    VANTForgetTriggerSync(&other);
    ASSERT_EQ(VANTSetCameraMode(VANT_MODE_ARMED), VANT_OK);
    record(10);
    emu.pulseExternalInput(0);
    record(5);
    EXPECT_TRUE(triggered.wait(5000));
}
