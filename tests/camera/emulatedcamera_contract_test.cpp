// What every camera implementation must do, run on each: the board camera's driver over the
// emulated boards, the Scopira driver over its emulated control (what the rig opens for types 2 and
// 1) and, beside them, the emulated cameras straight over their heads, board-like in monochrome and
// colour and control-like.
#include "tests/common/camera/EmulatedCamera.h"
#include "camera/CameraThreads.h"
#include "emulators/camera/CameraHead.h"
#include "platform/framework/RecordingPrompt.h"
#include "CameraTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Describes one camera kind the contract runs on: type and number pick the camera, board and
// colour say which calls it must support, and direct chooses the emulated camera over the driver
// in create(). Only the last entry in kKinds sets scopira, so every other kind keeps the default
// false.
struct Kind {
    const char* name;
    int type;
    int number;
    bool board;
    bool colour;
    bool direct;  // the emulated camera straight over its head
    // The Scopira driver: its model's table (8 rates, fixed sizes), a control of its own behind the
    // reserved slots, its own refusal of a second user, and a settings record of -1 words.
    bool scopira = false;
};
// GoogleTest prints parameter values through PrintTo, so failure messages name the kind rather
// than dumping the struct's bytes.
void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.name; }
// The fields follow the struct's order: name, type, number, board, colour, direct, then scopira
// where given. The colour kinds are the only ones with number 1, and both driver board kinds and
// the direct board kinds share type 2.
const Kind kKinds[] = {{"board", 2, 0, true, false, true},
                       {"boardColour", 2, 1, true, true, true},
                       {"control", 1, 0, false, false, true},
                       {"veloxa", 2, 0, true, false, false},
                       {"veloxaColour", 2, 1, true, true, false},
                       {"scopira", 1, 0, false, false, false, true}};

// Each test gets a fresh rig and a fresh camera from SetUp. create() can be called again to make a
// second user of the same head.
class CameraContract : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        camera = create();
        // A null camera ends the test here, so no test body dereferences an empty pointer.
        ASSERT_TRUE(camera);
    }
    std::unique_ptr<CCameraAbstract> create()
    {
        // Direct kinds bypass the drivers and build the emulated camera itself; the others go
        // through rig.rig.CreateCamera, which picks the driver for the type.
        return GetParam().direct ? rig.CreateEmulatedCamera(GetParam().type, GetParam().number)
                                 : rig.rig.CreateCamera(GetParam().type, GetParam().number);
    }
    // Connect must come before Initialize, because the camera reports its events to the log's
    // sink; both must answer 0.
    void initialize()
    {
        ASSERT_EQ(camera->Connect(log.sink.sink()), 0);
        ASSERT_EQ(camera->Initialize(GetParam().number), 0);
    }
    // Dereferences the bench's head for this kind's type and number without a check, so the head
    // has to exist on the bench.
    emu::CameraHead& head() { return *rig.bench->Head(GetParam().type, GetParam().number); }
    // The top image row of a bitmap body the head delivers bottom-up.
    std::optional<emu::FrameStamp> stampOf(const std::vector<uint8_t>& body, int width, int height)
    {
        // Rows are padded to a multiple of four bytes, so width 641 gives 644 and 640 stays 640.
        // The last stored row is the top of the image: for 641 by 480 it starts at 644 × 479 =
        // 308476. The int64_t cast keeps that product from overflowing int on large frames.
        const int row = (width + 3) / 4 * 4;
        return emu::ReadFrameStamp(body.data() + int64_t(row) * (height - 1), width);
    }

    TestRig rig;
    MessageLog log;
    fw::RecordingPrompt rec;
    // rec is declared before scoped, so it is built first and outlives it. This is how prompt
    // texts, such as the second user's refusal, end up in rec.
    fw::ScopedPrompt scoped{rec};
    std::unique_ptr<CCameraAbstract> camera;
};

} // namespace

// Before initialize there is no live thread, so display settings answer 4 while EndLiveThread
// still answers 0. After initialize, the zoom reaches the live thread's display state.
TEST_P(CameraContract, DisplaySettingsWaitForTheLiveThread)
{
    EXPECT_EQ(camera->SetZoom(2.0), 4);
    EXPECT_EQ(camera->SetFitToWindow(true), 4);
    EXPECT_EQ(camera->SetSelectionRect(0, 0, 5, 5), 4);
    EXPECT_EQ(camera->EndLiveThread(), 0);
    initialize();
    EXPECT_EQ(camera->SetZoom(2.0), 0);
    EXPECT_EQ(camera->liveThread()->Display().zoom, 2.0);
}

TEST_P(CameraContract, ListsAndRates)
{
    initialize();
    std::vector<int> rates(128);
    // count goes in as the array's capacity and comes back as the number written. The Scopira
    // kind's table has eight rates, hence the lower bound for it.
    int count = 128, flag = -1;
    ASSERT_EQ(camera->GetRates(rates.data(), &count, &flag), 0);
    ASSERT_GT(count, GetParam().scopira ? 7 : 10);
    rates.resize(size_t(count));
    EXPECT_EQ(std::set<int>(rates.begin(), rates.end()).size(), rates.size()) << "each rate once";
    EXPECT_TRUE(std::is_sorted(rates.begin(), rates.end()));
    int w[128], h[128];
    count = 128;
    // Rate 61 is not in any kind's list, so it has no sizes and IsRateSupported answers 2 for it,
    // against 0 for 60.
    EXPECT_EQ(camera->GetSizes(61, w, h, &count, &flag), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(camera->IsRateSupported(60), 0);
    EXPECT_EQ(camera->IsRateSupported(61), 2);
    int ns[128];
    count = 128;
    EXPECT_EQ(camera->GetShutterList(100, ns, &count, &flag), 0);
    EXPECT_EQ(count, 20);
}

TEST_P(CameraContract, ReservedSlotsAnswerNotSupported)
{
    initialize();
    int word = 7;
    // The Scopira control answers 0 on the slots its control serves (41, 45, 47, 48, 49); every
    // other kind answers 4 on all reserved slots.
    const int forwarded = GetParam().scopira ? 0 : 4;  // the Scopira control has calls for these
    EXPECT_EQ(camera->Reserved21(0), 4);
    EXPECT_EQ(camera->Reserved26(0), 4);
    EXPECT_EQ(camera->Reserved27(0), 4);
    int levels[3] = {0, 0, 0};
    EXPECT_EQ(camera->Reserved28(&levels[0], &levels[1], &levels[2]), 4);
    EXPECT_EQ(camera->Reserved31(0.0), 4);
    EXPECT_EQ(camera->Reserved32(0, 0, 0), 4);
    EXPECT_EQ(camera->Reserved41(0), forwarded);
    // An unsupported call must leave its output alone, so word keeps its 7. Reserved42, by
    // contrast, succeeds and writes 0.
    EXPECT_EQ(camera->GetFirstFrame(&word), 4);
    EXPECT_EQ(word, 7);
    EXPECT_EQ(camera->Reserved45(), forwarded);
    EXPECT_EQ(camera->Reserved47(), forwarded);
    EXPECT_EQ(camera->Reserved48(), forwarded);
    EXPECT_EQ(camera->Reserved49(), forwarded);
    EXPECT_EQ(camera->Reserved63(0), 4);
    EXPECT_EQ(camera->Reserved42(&word), 0);
    EXPECT_EQ(word, 0);
}

TEST_P(CameraContract, WhatAKindCannotDoAnswersNotSupportedAndTouchesNothing)
{
    initialize();
    const bool board = GetParam().board, colour = GetParam().colour;
    // Every output starts at the sentinel -7 or "untouched", so the checks below can tell whether
    // a refused call wrote anything.
    int a = -7, b = -7, c = -7;
    double gain = -7;
    QString text = QStringLiteral("untouched");
    float r[3] = {-7, -7, -7}, g[3] = {-7, -7, -7}, bl[3] = {-7, -7, -7};
    const auto expect = [&](int result, bool supported, const char* what) {
        EXPECT_EQ(result, supported ? 0 : 4) << what;
    };
    expect(camera->GetImageOrigin(&a, &b), board, "GetImageOrigin");
    expect(camera->GetGain(&gain), board, "GetGain");
    expect(camera->GetGainList(text), board, "GetGainList");
    expect(camera->GetDepthMode(&c), board, "GetDepthMode");
    expect(camera->GetOrientation(&a, &b, &c), board, "GetOrientation");
    expect(camera->GetMaxBuffers(&a), board, "GetMaxBuffers");
    expect(camera->Trigger(), board, "Trigger");
    expect(camera->GetColorCoefficients(r, g, bl, false), colour, "GetColorCoefficients");
    expect(camera->GetColorAdjustment(&a, &b, &c), colour, "GetColorAdjustment");
    if (!board) {
        EXPECT_EQ(std::tie(a, b, c), std::make_tuple(-7, -7, -7));
        EXPECT_EQ(gain, -7);
        EXPECT_EQ(text, QStringLiteral("untouched"));
        EXPECT_EQ(camera->SetImageOrigin(16, 4), 4);
        EXPECT_EQ(camera->SetImageWindow(0, 0, 128, 4), 4);
        EXPECT_EQ(camera->SetMaxFrames(10), 4);
        EXPECT_EQ(camera->ClearAllBuffers(), 4);
        EXPECT_EQ(camera->GetLiveFrame(&a, nullptr), 4);
    } else {
        // Boards fill the gain list as a bar-separated text ending in an empty field.
        EXPECT_EQ(text, QStringLiteral("0.0|1.0|2.0||"));
    }
    if (!colour) {
        EXPECT_EQ(r[0], -7);
    }
}

TEST_P(CameraContract, NoRecordingNoFrames)
{
    initialize();
    int size = 0;
    // Asking for the size of frame 0 before any recording is refused with 2.
    EXPECT_EQ(camera->GetFrame(0, &size, nullptr), 2);
    int record[kSettingsWords] = {};
    // The depth word is preset so the test can see whether GetSettings overwrites it. Control
    // kinds keep it, while the Scopira driver writes -1 over the whole record.
    record[settingsword::DepthMode] = 0x1234;
    const int result = camera->GetSettings(-1, record);
    if (GetParam().board) {
        EXPECT_EQ(result, 2);
    } else {
        // The control kind knows only the record length and keeps the caller's depth word.
        EXPECT_EQ(result, 0);
        EXPECT_EQ(record[settingsword::Width], -1);
        EXPECT_GT(record[settingsword::RecordLength], 0);
        EXPECT_EQ(record[settingsword::DepthMode], GetParam().scopira ? -1 : 0x1234);
    }
}

TEST_P(CameraContract, LiveArmTriggerAndReadBackEveryFrame)
{
    initialize();
    if (GetParam().colour) {
        ASSERT_EQ(camera->SetDepthMode(0x502), 0);  // the raw mosaic: one stamped byte per pixel
    }
    // Any width, also one whose rows need padding (the control kind takes it as asked).
    const int width = GetParam().scopira ? 240 : (GetParam().board ? 640 : 641);
    const int height = GetParam().scopira ? 210 : 480;
    // The rate first: a rate may bring a size of its own.
    EXPECT_EQ(camera->SetRecordRate(500), 0);
    EXPECT_EQ(camera->SetImageSize(width, height), 0);
    if (GetParam().board) {
        EXPECT_EQ(camera->SetMaxFrames(100), 0);
    }
    int length = 0;
    ASSERT_EQ(camera->GetMaxFrameCount(&length), 0);
    ASSERT_EQ(camera->SetTriggerPosition(kEdgeFalling, 30, -1), 0);
    ASSERT_EQ(camera->SetMode(kModeLive, 0, 0, 0), 0);
    int mode = -1;
    camera->GetMode(&mode);
    EXPECT_EQ(mode, kModeLive);

    ASSERT_EQ(camera->SetMode(kModeRecord, 0, 0, 0), 0);
    camera->GetMode(&mode);
    EXPECT_EQ(mode, kModeRecord);
    // With the trigger at 30 percent, PostTriggerFrames gives how many of the length frames follow
    // the trigger. The rest, length - post, come before it and are checked as TriggerIndex below.
    const int post = PostTriggerFrames(30, length);
    // Running a full length of frames before triggering fills the pre-trigger ring, so the
    // recording ends up exactly length frames long.
    rig.manual.advanceFrames(length, 500);  // the pre-trigger ring fills
    if (GetParam().board) {
        ASSERT_EQ(camera->Trigger(), 0);
    } else {
        rig.bench->triggerLine()->Pulse();
    }
    ASSERT_TRUE(log.waitFor(cammsg::WM_CAMERA_TRIGGERED));
    rig.manual.advanceFrames(post, 500);
    ASSERT_TRUE(log.waitFor(cammsg::WM_CAMERA_RECORDING_DONE));
    EXPECT_EQ(log.events(), (std::vector<uint32_t>{cammsg::WM_CAMERA_STATUS, cammsg::WM_CAMERA_TRIGGERED,
                                                   cammsg::WM_CAMERA_STATUS, cammsg::WM_CAMERA_RECORDING_DONE}));

    // Only boards accept StopRecord after the recording has finished; the other kinds answer 4.
    ASSERT_EQ(camera->StopRecord(), GetParam().board ? 0 : 4);
    ASSERT_EQ(camera->SetMode(kModePlayback, 0, 0, 0), 0);
    int frames = 0;
    ASSERT_EQ(camera->GetFrameCount(&frames), 0);
    ASSERT_EQ(frames, length);
    int size = 0;
    ASSERT_EQ(camera->GetFrame(0, &size, nullptr), 0);
    // Example: 641 by 480 gives 644 × 480 = 309120 bytes; 640 by 480 gives 307200.
    EXPECT_EQ(size, (width + 3) / 4 * 4 * height);
    std::vector<uint8_t> body(static_cast<size_t>(size));
    int64_t previous = -1;
    for (int i = 0; i < frames; ++i) {
        int capacity = size;
        ASSERT_EQ(camera->GetFrame(i, &capacity, body.data()), 0) << i;
        const auto stamp = stampOf(body, width, height);
        ASSERT_TRUE(stamp) << i;
        EXPECT_EQ(stamp->head, head().config().id);
        // Capture 1 marks the first recording since the head opened. Consecutive frame numbers
        // show that no frame was dropped or repeated.
        EXPECT_EQ(stamp->capture, 1);
        if (previous >= 0) {
            EXPECT_EQ(stamp->frame, previous + 1) << "frames follow one another";
        }
        previous = stamp->frame;
    }
    int small = size - 1;
    EXPECT_EQ(camera->GetFrame(0, &small, body.data()), 2) << "a buffer too small is refused";
    if (GetParam().board) {
        int record[kSettingsWords] = {};
        ASSERT_EQ(camera->GetSettings(-1, record), 0);
        EXPECT_EQ(record[settingsword::RecordLength], length);
        EXPECT_EQ(record[settingsword::FramesRecorded], length);
        EXPECT_EQ(record[settingsword::TriggerIndex], length - post);
        EXPECT_EQ(record[settingsword::Width], width);
        EXPECT_EQ(record[settingsword::Rate], 500);
    }
}

TEST_P(CameraContract, EveryRecordedBufferReadsItsOwnFramesAtItsOwnSize)
{
    initialize();
    if (GetParam().colour) {
        ASSERT_EQ(camera->SetDepthMode(0x502), 0);  // the raw mosaic: one stamped byte per pixel
    }
    const int width = GetParam().scopira ? 240 : 256;
    // Boards record twice at different heights (64, then 32) so each buffer's own size can be
    // checked. The other kinds record once.
    const int heights[] = {GetParam().scopira ? 210 : 64, GetParam().scopira ? 210 : 32};
    EXPECT_EQ(camera->SetRecordRate(500), 0);
    const int recordings = GetParam().board ? 2 : 1;
    int length = 0;
    for (int r = 0; r < recordings; ++r) {
        EXPECT_EQ(camera->SetImageSize(width, heights[r]), 0);
        if (GetParam().board) {
            EXPECT_EQ(camera->SetMaxFrames(10), 0);
        }
        ASSERT_EQ(camera->GetMaxFrameCount(&length), 0);
        ASSERT_EQ(camera->SetTriggerPosition(kEdgeFalling, 50, -1), 0);
        ASSERT_EQ(camera->SetMode(kModeRecord, 0, 0, 0), 0);
        rig.manual.advanceFrames(length, 500);
        if (GetParam().board) {
            ASSERT_EQ(camera->Trigger(), 0);
        } else {
            rig.bench->triggerLine()->Pulse();
        }
        ASSERT_TRUE(log.waitFor(cammsg::WM_CAMERA_TRIGGERED));
        rig.manual.advanceFrames(length, 500);
        ASSERT_TRUE(log.waitFor(cammsg::WM_CAMERA_RECORDING_DONE));
        // Clearing the messages means the second round's waits only see that round's events.
        log.messages.clear();
        camera->StopRecord();
        ASSERT_EQ(camera->SetMode(kModePlayback, 0, 0, 0), 0);
    }
    // buffer, its height, the capture its frames carry (-1: the last recording).
    struct Case {
        int buffer, height, capture;
    };
    // Buffer -1 reads the latest recording, whose capture number equals the number of recordings
    // made. Boards also read buffers 1 and 2, at 256 × 64 = 16384 and 256 × 32 = 8192 bytes.
    std::vector<Case> cases{{-1, heights[recordings - 1], recordings}};
    if (GetParam().board)
        cases.insert(cases.end(), {{1, heights[0], 1}, {2, heights[1], 2}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buffer);
        int size = 0;
        ASSERT_EQ(camera->GetBufferFrame(c.buffer, 0, &size, nullptr), 0);
        EXPECT_EQ(size, (width + 3) / 4 * 4 * c.height);
        std::vector<uint8_t> body(static_cast<size_t>(size));
        for (const int i : {0, length - 1}) {
            int capacity = size;
            ASSERT_EQ(camera->GetBufferFrame(c.buffer, i, &capacity, body.data()), 0) << i;
            const auto stamp = stampOf(body, width, c.height);
            ASSERT_TRUE(stamp) << i;
            EXPECT_EQ(stamp->capture, c.capture) << i;
        }
        int capacity = size;
        // Frame index length is one past the last recorded frame, so it is refused with 2.
        EXPECT_EQ(camera->GetBufferFrame(c.buffer, length, &capacity, body.data()), 2) << "past the recording's end";
    }
    int size = 0;
    // A buffer nothing was recorded into, and for a camera of one recording any numbered buffer.
    EXPECT_EQ(camera->GetBufferFrame(recordings + 1, 0, &size, nullptr), GetParam().board ? 2 : 4);
}

TEST_P(CameraContract, ASecondUserOfTheCameraIsRefusedUntilTheFirstLetsGo)
{
    initialize();
    auto second = create();
    ASSERT_EQ(second->Connect(log.sink.sink()), 0);
    // A second instance on the same head fails with 2 and shows one prompt, whose text differs
    // between Scopira and the others.
    EXPECT_EQ(second->Initialize(GetParam().number), 2);
    EXPECT_EQ(rec.texts(), QStringList{GetParam().scopira ? "Unable to initialize the camera"
                                                          : "Unable to initialize, another program is current using this camera."});
    EXPECT_EQ(second->SetZoom(1.0), 4) << "a camera whose set-up failed has no live thread";
    // Destroying the first camera releases the head, so a third instance can initialize.
    camera.reset();
    auto third = create();
    ASSERT_EQ(third->Connect(log.sink.sink()), 0);
    EXPECT_EQ(third->Initialize(GetParam().number), 0);
}

// Tests are named after Kind::name, so each run shows which kind it covers.
INSTANTIATE_TEST_SUITE_P(EveryCamera, CameraContract, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// Uses the colour board driver (type 2, number 1) in live mode at 128 by 16. The width is a
// multiple of four, so rows of 384 bytes need no padding.
TEST(EmulatedColourCamera, LiveFramesKeepTheirRowsWhereverTheyAreDecodedInto)
{
    // A mirrored frame is decoded aside and copied; the plain and the upright one are decoded
    // straight into the buffer, bottom-up or top-down. Mirrored back, all three must agree.
    TestRig rig;
    MessageLog log;
    auto camera = rig.rig.CreateCamera(2, 1);
    ASSERT_EQ(camera->Connect(log.sink.sink()), 0);
    ASSERT_EQ(camera->Initialize(1), 0);
    ASSERT_EQ(camera->SetDepthMode(2), 0);  // colour display: the camera opens showing its mosaic
    const int width = 128, height = 16;
    ASSERT_EQ(camera->SetImageSize(width, height), 0);
    ASSERT_EQ(camera->SetMode(kModeLive, 0, 0, 0), 0);
    rig.manual.advanceMs(100);  // a few frames at any rate
    const int row = width * 3;
    // Each call sets the orientation, asks for the size with a null buffer, then reads the frame
    // into a zeroed buffer of that size.
    const auto frame = [&](int flipH, int flipV) {
        EXPECT_EQ(camera->SetOrientation(flipH, flipV, 0), 0);
        int size = 0;
        EXPECT_EQ(camera->GetLiveFrame(&size, nullptr), 0);
        EXPECT_EQ(size, row * height);
        std::vector<uint8_t> body(size_t(size), 0);
        EXPECT_EQ(camera->GetLiveFrame(&size, body.data()), 0);
        return body;
    };
    const std::vector<uint8_t> mirrored = frame(1, 0), plain = frame(0, 0), upright = frame(0, 1);
    std::vector<uint8_t> back(mirrored.size(), 0), backUpright(mirrored.size(), 0);
    // Undoes the horizontal mirror pixel by pixel, keeping the three bytes of each pixel in order.
    // backUpright also reverses the row order to match the vertically flipped frame.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int b = 0; b < 3; ++b) {
                const uint8_t v = mirrored[size_t(y * row + (width - 1 - x) * 3 + b)];
                back[size_t(y * row + x * 3 + b)] = v;
                backUpright[size_t((height - 1 - y) * row + x * 3 + b)] = v;
            }
    EXPECT_EQ(plain, back);
    EXPECT_EQ(upright, backUpright);
    // If plain and upright were equal, the frame would be symmetric and the two comparisons above
    // could pass without showing anything.
    EXPECT_NE(plain, upright) << "a frame that is its own mirror image shows nothing";
}
