// Camera memory: frame counts, the recording's extent, readout of stamped frames, live grabs and
// the download of a run of frames.
#include "SornTestSupport.h"

#include <thread>

// The frame buffer holds 640 x 480 bytes, enough for the largest format used here, 640 x 478.
class Memory : public RecordingTest {
protected:
    std::vector<unsigned char> frame = std::vector<unsigned char>(640 * 480);

    // The stamp of frame f, or the readout's failure as a negative number.
    std::int64_t read(long f)
    {
        // Stamps are never negative, so a negative result can only be a failure code. The tests
        // rely on this with EXPECT_LT(read(...), 0).
        int r = VANTGetFrame(f, frame.data());
        return r == VANT_OK ? std::int64_t(stampOf(frame)) : r;
    }
};

// The frame count depends on the code in user register 14 and on the image format. Code 5 is
// refused as an unknown model, and the count stays at the caller's -1. Refused commands give a
// result of 1 and a count of 0.
TEST_F(Memory, FrameCountIsTheMemoryOverTheFrameUnit)
{
    connectCamera();
    struct Case {
        int code;
        _VANTImageFormat mode;
        std::int64_t count;
        int result;
    };
    const Case cases[] = {
        {0, VANT_FORMAT_640x478, 1096, VANT_OK},   {1, VANT_FORMAT_640x238, 4405, VANT_OK},
        {2, VANT_FORMAT_440x330, 9243, VANT_OK},   {4, VANT_FORMAT_320x228, 36792, VANT_OK},
        {7, VANT_FORMAT_320x228, 73584, VANT_OK},  {7, VANT_FORMAT_640x478, 17549, VANT_OK},
        {5, VANT_FORMAT_640x478, -1, VANT_ERR_UNKNOWN_MODEL},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(VANTSetImageFormat(c.mode), VANT_OK);
        emu.setUserRegister(0, 14, c.code);
        std::int64_t count = -1;
        EXPECT_EQ(VANTGetMaxFrameCount(&count), c.result) << c.code;
        EXPECT_EQ(count, c.count) << c.code << " " << c.mode;
    }
    emu.refuseCommands(0, 0, 1);
    std::int64_t count = -1;
    EXPECT_EQ(VANTGetMaxFrameCount(&count), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(VANTGetMaxFrameCount(nullptr), VANT_ERR_BAD_ARGUMENT);
}

TEST_F(Memory, MovieSizeOfEachKindOfRecording)
{
    connectCamera();
    // The extent of the recording in frames, used for the wrapped cases and for the readout limits
    // below.
    const int n = 2193;
    struct Case {
        const char* what;
        bool trigger;
        bool wrap;
        unsigned delay;
        int first, last, total;
    };
    const Case cases[] = {
        {"triggered, wrapped", true, true, 10, 10 - n, 9, n},
        {"triggered, wrapped, no delay", true, true, 0, 1 - n, 0, n},
        {"triggered", true, false, 10, -100, 9, 110},  // 100 frames, then 10 from the trigger frame on
        {"triggered, no delay", true, false, 0, -100, 0, 101},
        {"stopped, wrapped", false, true, 10, 1 - n, 0, n},
        {"stopped", false, false, 10, -99, 0, 100},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(VANTSetTriggerDelay(c.delay), VANT_OK);
        // Wrapped cases record n + 100 frames, so the oldest 100 are overwritten; the others
        // record 100.
        std::int64_t before = c.wrap ? n + 100 : 100;
        if (c.trigger) {
            ASSERT_NO_FATAL_FAILURE(armAndTrigger(before, c.delay));
        } else {
            ASSERT_EQ(VANTSetCameraMode(VANT_MODE_RECORD), VANT_OK);
            recordUntilNext(before);
            ASSERT_EQ(VANTSetCameraMode(VANT_MODE_STOP), VANT_OK);
        }
        int first = 1, last = 1, total = 1;
        ASSERT_EQ(VANTGetMovieSize(&first, &last, &total), VANT_OK) << c.what;
        EXPECT_EQ(first, c.first) << c.what;
        EXPECT_EQ(last, c.last) << c.what;
        EXPECT_EQ(total, c.total) << c.what;
        // The first and last frames of the recording read, one beyond either side does not.
        EXPECT_EQ(read(first), c.trigger ? emu.triggerFrameStamp(0) + first : before - total) << c.what;
        EXPECT_EQ(read(last), c.trigger ? emu.triggerFrameStamp(0) + last : before - 1) << c.what;
        EXPECT_LT(read(last + 1), 0) << c.what;
        EXPECT_LT(read(first - 1), 0) << c.what;
    }
    // Still recording, untriggered: the whole memory up to the delay.
    ASSERT_EQ(VANTSetTriggerDelay(10), VANT_OK);
    ASSERT_EQ(VANTSetCameraMode(VANT_MODE_RECORD), VANT_OK);
    int first = 1, last = 1, total = 1;
    ASSERT_EQ(VANTGetMovieSize(&first, &last, &total), VANT_OK);
    EXPECT_EQ(total, n);
    EXPECT_EQ(first, 10 - n);
    EXPECT_EQ(last, 9);
    // Armed: refused, nothing written.
    ASSERT_EQ(VANTSetCameraMode(VANT_MODE_ARMED), VANT_OK);
    // While armed the call is refused and the outputs are left alone: they stay 7 each, sum 21.
    first = last = total = 7;
    EXPECT_EQ(VANTGetMovieSize(&first, &last, &total), VANT_ERR_ARMED);
    EXPECT_EQ(VANTGetMovieSize(nullptr, nullptr, nullptr), VANT_ERR_BAD_ARGUMENT);
    EXPECT_EQ(first + last + total, 21);
}

TEST_F(Memory, ReadoutRangeOfAnUnwrappedMemoryWithoutTrigger)
{
    connectCamera();
    ASSERT_EQ(VANTSetCameraMode(VANT_MODE_RECORD), VANT_OK);
    // This records stamps 0 to 99: frame 0 is the newest (stamp 99) and -99 the oldest (stamp 0).
    // Frames 1 and -100 fall outside the recording; ±2193 fall outside the memory and are bad
    // arguments.
    recordUntilNext(100);
    ASSERT_EQ(VANTSetCameraMode(VANT_MODE_STOP), VANT_OK);
    struct Case {
        long frame;
        std::int64_t result;  // a stamp, or the failure
    };
    for (Case c : {Case{0, 99}, Case{-99, 0}, Case{-50, 49}, Case{1, VANT_ERR_FRAME_OUT_OF_RANGE},
                   Case{-100, VANT_ERR_FRAME_OUT_OF_RANGE}, Case{-2193, VANT_ERR_BAD_ARGUMENT},
                   Case{2193, VANT_ERR_BAD_ARGUMENT}})
        EXPECT_EQ(read(c.frame), c.result) << c.frame;
    EXPECT_EQ(VANTGetFrame(0, nullptr), VANT_ERR_BAD_ARGUMENT);
    // A readout is the slot's address in register 16, then the readout value, then one grab.
    emu.clearTranscript(0);
    ASSERT_EQ(read(-99), 0);
    std::vector<std::string> sent = commands();
    ASSERT_GE(sent.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(sent.end() - 5, sent.end()),
              (std::vector<std::string>{"send AC 10 00 /7", "send AC 11 00 /7", "send AC 12 00 /7",
                                        "send AC 13 00 /7", "send AC 0F 12 /7"}));
}

TEST_F(Memory, LiveGrabsFailWithoutANewFrameAndKeepTheLength)
{
    connectCamera();
    unsigned long length = 0;
    // Even when the grab times out, length is set to the frame size of the current 640 x 478
    // format.
    EXPECT_EQ(VANTGetStreamFrame(frame.data(), &length), VANT_ERR_TIMEOUT);  // stopped
    EXPECT_EQ(length, 640ul * 478ul);
    ASSERT_EQ(VANTSetCameraMode(VANT_MODE_RECORD), VANT_OK);
    record(3);
    ASSERT_EQ(VANTGetStreamFrame(frame.data(), &length), VANT_OK);
    EXPECT_EQ(VANTGetStreamFrame(frame.data(), &length), VANT_ERR_TIMEOUT);  // nothing new
    record(1);
    emu.failGrabs(0, 10);
    EXPECT_EQ(VANTGetStreamFrame(frame.data(), &length), VANT_ERR_TIMEOUT);
    // The frame whose grab failed is still new, so the next call returns it.
    ASSERT_EQ(VANTGetStreamFrame(frame.data(), &length), VANT_OK);  // the frame waited
    record(1);
    emu.failGrabs(0, 3);
    // Against three failing grabs, the call with 3 times out and the next call, with 4, succeeds.
    EXPECT_EQ(VANTGetStreamFrame(frame.data(), &length, 3), VANT_ERR_TIMEOUT);
    EXPECT_EQ(VANTGetStreamFrame(frame.data(), &length, 4), VANT_OK);
    EXPECT_EQ(VANTGetStreamFrame(nullptr, &length), VANT_ERR_BAD_ARGUMENT);
}

TEST_F(Memory, DownloadReadsConsecutiveFramesAcrossTheWrap)
{
    connectCamera();
    ASSERT_EQ(VANTSetTriggerDelay(3), VANT_OK);
    ASSERT_NO_FATAL_FAILURE(armAndTrigger(2193 + 50, 3));
    const std::int64_t trigger = emu.triggerFrameStamp(0);
    std::vector<unsigned char> frames(6 * 640 * 478);
    // The download starts at -3 and takes 6 frames into one buffer; frameBytes is 0 in and the
    // frame size out. The recording wrapped, yet the six frames come back consecutive, -3 to 2,
    // one after another in the buffer.
    VANTDownloadParams params = {-3, 6, frames.data(), 0};
    EXPECT_EQ(DownloadFramesThreadProc(&params), 0u);
    EXPECT_EQ(params.frameBytes, 640u * 478u);
    const int expected[6] = {-3, -2, -1, 0, 1, 2};
    for (int i = 0; i < 6; ++i) {
        std::vector<unsigned char> one(frames.begin() + i * 640 * 478, frames.begin() + (i + 1) * 640 * 478);
        EXPECT_EQ(stampOf(one), trigger + expected[i]) << i;
    }
}

TEST_F(Memory, ACameraLostMidReadoutEndsTheDownloadAndTheLink)
{
    connectCamera();
    ASSERT_EQ(VANTSetTriggerDelay(10), VANT_OK);
    ASSERT_NO_FATAL_FAILURE(armAndTrigger(100, 10));
    emu.unplugAfterGrabs(0, 3);
    std::vector<unsigned char> frames(10 * 640 * 478);
    VANTDownloadParams params = {-5, 10, frames.data(), 0};
    // The camera vanishes after three grabs, and the download returns 2. The third frame read
    // (index 2) holds frame -5 + 2 = -3.
    EXPECT_EQ(DownloadFramesThreadProc(&params), 2u);
    std::vector<unsigned char> third(frames.begin() + 2 * 640 * 478, frames.begin() + 3 * 640 * 478);
    EXPECT_EQ(stampOf(third), emu.triggerFrameStamp(0) - 3);
    // After the loss, the link is gone: the next readout fails, Disconnect fails, and later calls
    // say not connected.
    EXPECT_NE(VANTGetFrame(0, frame.data()), VANT_OK);
    EXPECT_NE(VANTDisconnect(), VANT_OK);  // its last look at the camera failed, and it unlinked
    EXPECT_EQ(VANTGetFrame(0, frame.data()), VANT_ERR_NOT_CONNECTED);
}
