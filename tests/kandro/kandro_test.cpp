// The camera object on the emulated camera: conversions into the library's codes, arming and the
// trigger, recorded frames, and what a failed connect leaves.
#include "kandro/Kandro.h"
#include "platform/framework/RecordingPrompt.h"
#include "sorn/Sorn.h"
#include "sorn/SornEmulator.h"

#include "KandroTestSupport.h"
#include "common/TestFiles.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <mutex>
#include <utility>
#include <vector>

using namespace kandro;

namespace {

class KandroCamera : public ::testing::Test {
protected:
    sorncam::Control& emu = SornEmulator();
    TestDir dir;
    fw::RecordingPrompt prompt;
    fw::ScopedPrompt scoped{prompt};

    void SetUp() override
    {
        VANTDisconnect();
        emu.resetAll();
        emu.useVirtualClock(true);
        const QString path = dir.file("sorn.xml");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("<sorn/>");
        f.close();
        ASSERT_EQ(VANTLoadConfigFile(path.toLocal8Bit().constData()), VANT_OK);
    }
    void TearDown() override
    {
        camera.reset();
        VANTDisconnect();
        emu.resetAll();
    }
    CKandro& connect(bool colour = false)
    {
        sorncam::CameraSpec spec;
        if (colour)
            spec.modelWords[1] = 0x02800021;
        emu.addCamera(spec);
        camera = std::make_unique<CKandro>();
        EXPECT_EQ(camera->Connect(nullptr), 0);
        EXPECT_EQ(camera->Initialize(0), 0);
        return *camera;
    }
    std::unique_ptr<CKandro> camera;
};

} // namespace

TEST_F(KandroCamera, RateChangesTheFormatItCannotRecord)
{
    CKandro& cam = connect();
    struct Case {
        int w, h, rate;
        int result;
        _VANTImageFormat format;
    };
    const Case cases[] = {
        {640, 480, 1000, 0, VANT_FORMAT_320x228},
        {640, 480, 500, 0, VANT_FORMAT_440x330},
        {640, 240, 500, 0, VANT_FORMAT_640x238},
        {640, 480, 125, 0, VANT_FORMAT_640x478},
        {640, 480, 100, 4, VANT_FORMAT_640x478},  // not a rate of this camera: nothing changes
    };
    for (const Case& c : cases) {
        cam.SetRecordRate(60);
        ASSERT_EQ(cam.SetImageSize(c.w, c.h), 0);
        EXPECT_EQ(cam.SetRecordRate(c.rate), c.result) << c.rate;
        _VANTImageFormat format{};
        VANTGetImageFormat(&format);
        EXPECT_EQ(format, c.format) << c.w << "x" << c.h << " at " << c.rate;
        int fps = 0;
        cam.GetRecordRate(&fps);
        EXPECT_EQ(fps, c.result ? 60 : c.rate);
    }
    // A new rate takes the longest exposure.
    int ns = 0;
    cam.SetRecordRate(250);
    cam.GetShutter(&ns);
    EXPECT_EQ(ns, 4000000);
}

TEST_F(KandroCamera, ShutterAndTriggerPositionInLibraryCodes)
{
    CKandro& cam = connect();
    ASSERT_EQ(cam.SetRecordRate(60), 0);
    ASSERT_EQ(cam.SetShutter(1000000000 / (60 * 7)), 0);  // a seventh of the frame period
    _VANTShutterPercent code{};
    VANTGetShutter(&code);
    EXPECT_EQ(code, 5);

    EXPECT_EQ(cam.SetTriggerPosition(1, -1, -1), 4);
    EXPECT_EQ(cam.SetTriggerPosition(1, 50, 5), 4);
    ASSERT_EQ(cam.SetTriggerPosition(1, 60, 0), 0);
    int edge = 0, percent = 0, frames = 0;
    ASSERT_EQ(cam.GetTriggerPosition(&edge, &percent, &frames), 0);
    EXPECT_EQ(percent, 50);
    unsigned int delay = 0;
    VANTGetTriggerDelay(&delay);
    EXPECT_EQ(delay, unsigned(cam.recordLength() / 2 + 1));
}

// The camera keeps its trigger position as a count of frames after the trigger, but the memory holds
// another count of frames at each size: the percent chosen must still hold after the size changes
// (a count past the memory would record over the trigger frame itself).
TEST_F(KandroCamera, TriggerPositionKeepsItsPercentWhenTheSizeChangesTheMemory)
{
    CKandro& cam = connect();
    ASSERT_EQ(cam.SetRecordRate(250), 0);
    struct Case {
        int fromW, fromH, percent, toW, toH;
    };
    const Case cases[] = {
        {640, 480, 50, 320, 240},  // more frames: the old count would move the trigger towards the end
        {320, 240, 0, 640, 480},   // fewer frames: the old count is more than the memory holds
        {320, 240, 75, 640, 480},
        {440, 330, 100, 640, 240},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(cam.SetImageSize(c.fromW, c.fromH), 0);
        ASSERT_EQ(cam.SetTriggerPosition(1, c.percent, -1), 0);
        ASSERT_EQ(cam.SetImageSize(c.toW, c.toH), 0);
        int edge = 0, percent = -1, frames = 0;
        ASSERT_EQ(cam.GetTriggerPosition(&edge, &percent, &frames), 0);
        EXPECT_EQ(percent, c.percent) << c.fromW << "x" << c.fromH << " -> " << c.toW << "x" << c.toH;
        unsigned int delay = 0;
        ASSERT_EQ(VANTGetTriggerDelay(&delay), VANT_OK);
        EXPECT_EQ(delay, TriggerDelayFromPercent(c.percent, cam.recordLength()))
            << c.fromW << "x" << c.fromH << " -> " << c.toW << "x" << c.toH;
    }

    // Recorded after the change, the trigger frame stands where the percent puts it.
    ASSERT_EQ(cam.SetImageSize(320, 240), 0);
    ASSERT_EQ(cam.SetTriggerPosition(1, 75, -1), 0);
    ASSERT_EQ(cam.SetImageSize(640, 480), 0);
    const int length = cam.recordLength();
    QSignalSpy done(cam.events(), &KandroEvents::recordingDone);
    int live = 0;
    ASSERT_EQ(cam.SetMode(kModeRecord, 0, 0, &live), 0);
    emu.advanceMs(4 * length + 100);  // the memory filled once at 4 ms a frame
    ASSERT_EQ(cam.Trigger(), 0);
    for (int i = 0; i < 2000 && done.isEmpty(); ++i) {
        emu.advanceMs(10);
        done.wait(5);
    }
    ASSERT_EQ(done.count(), 1);
    ASSERT_EQ(cam.SetMode(kModePlayback, 0, 0, nullptr), 0);
    int first = 0, count = 0;
    cam.GetFirstFrame(&first);
    cam.GetFrameCount(&count);
    EXPECT_EQ(count, length);
    EXPECT_EQ(first, length - int(TriggerDelayFromPercent(75, length))) << "frames kept before the trigger";

    // A camera found holding more frames after the trigger than its memory (left so by another
    // host) is given the count of the position it reads as.
    camera.reset();
    emu.setUserRegister(0, 38, 0);
    emu.setUserRegister(0, 40, 0xFFFF);
    camera = std::make_unique<CKandro>();
    ASSERT_EQ(camera->Connect(nullptr), 0);
    prompt.setDefaultAnswer(fw::Answer::Yes);  // the recording in the camera may go
    ASSERT_EQ(camera->Initialize(0), 0);
    int edge = 0, percent = -1, frames = 0;
    ASSERT_EQ(camera->GetTriggerPosition(&edge, &percent, &frames), 0);
    unsigned int delay = 0;
    ASSERT_EQ(VANTGetTriggerDelay(&delay), VANT_OK);
    EXPECT_EQ(delay, TriggerDelayFromPercent(percent, camera->recordLength()));
}

TEST_F(KandroCamera, ConnectTwiceIsRefusedSilently)
{
    CKandro& cam = connect();
    EXPECT_EQ(cam.Connect(nullptr), 2);
    EXPECT_TRUE(prompt.calls().empty());
}

TEST_F(KandroCamera, FailedConnectSaysSoOnceAndLeavesTheEeprom)
{
    emu.addCamera({});
    const std::vector<std::uint8_t> before = emu.eeprom(0);
    emu.faultAnswers(0, sorncam::AnswerFault::NoAnswer, 0, 1000);
    {
        CKandro cam;
        EXPECT_EQ(cam.Connect(nullptr), 2);
    }
    EXPECT_EQ(prompt.texts(), QStringList{"Failed to connect to device."});
    EXPECT_EQ(emu.eeprom(0), before);
}

TEST_F(KandroCamera, ArmedTriggerReportsOnceAndFramesReadBack)
{
    CKandro& cam = connect(true);
    cam.SetRecordRate(250);
    cam.SetTriggerPosition(1, 100, -1);  // the trigger ends the recording
    QSignalSpy triggered(cam.events(), &KandroEvents::triggered);
    QSignalSpy done(cam.events(), &KandroEvents::recordingDone);
    ASSERT_EQ(ArmTriggerAndWaitDone(cam, emu), 1);
    // Whatever the camera's threads posted with the end is delivered: a second report would be
    // among it (the reports go out together under one lock, and the live picture stands still
    // once the recording is done).
    QCoreApplication::processEvents();
    // Between two ticks of the live picture: the trigger still shows, once, before the end.
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_EQ(done.count(), 1);

    ASSERT_EQ(cam.SetMode(kModePlayback, 0, 0, nullptr), 0);
    int count = 0, first = 0, size = 0;
    cam.GetFrameCount(&count);
    cam.GetFirstFrame(&first);
    ASSERT_GT(count, 1);
    EXPECT_EQ(first, count - 1) << "the trigger ends the recording";
    cam.GetFrame(0, &size, nullptr);
    EXPECT_EQ(size, 640 * 478 * 3);
    std::vector<unsigned char> frame(static_cast<std::size_t>(size));
    EXPECT_EQ(cam.GetFrame(first, &size, frame.data()), 0);
    emu.unplug(0);
    EXPECT_EQ(cam.GetFrame(first, &size, frame.data()), 2) << "a frame not read is no frame";
}

TEST_F(KandroCamera, ReportsReachEvenADirectReceiverOnTheOwnersThread)
{
    // A receiver connected directly (a spy, a functor without a context) runs where the report is
    // emitted: on a camera thread it raced the owner ending it (a spy gone while the trigger
    // thread was still inside it crashed).
    CKandro& cam = connect();
    cam.SetTriggerPosition(1, 100, -1);
    std::mutex mutex;
    std::vector<std::pair<QString, QThread*>> seen;
    auto note = [&](const char* name) {
        return [&mutex, &seen, name] {
            std::lock_guard lock(mutex);
            seen.emplace_back(QString::fromLatin1(name), QThread::currentThread());
        };
    };
    QObject::connect(cam.events(), &KandroEvents::triggered, note("triggered"));
    QObject::connect(cam.events(), &KandroEvents::recordingDone, note("recordingDone"));
    QObject::connect(cam.events(), &KandroEvents::jobDone, note("jobDone"));
    ASSERT_EQ(ArmTriggerAndWaitDone(cam, emu), 1);
    QSignalSpy job(cam.events(), &KandroEvents::jobDone);
    ASSERT_TRUE(cam.StartJob(CKandro::kJobTrigger));
    ASSERT_TRUE(job.wait(10000));
    camera.reset();  // no camera thread is left to report

    ASSERT_EQ(seen.size(), 3u);
    for (const auto& [name, thread] : seen)
        EXPECT_EQ(thread, QThread::currentThread()) << name.toStdString();
}

TEST_F(KandroCamera, ReconnectWithATriggerPendingAfterTheFirstCameraIsGone)
{
    // The first camera object armed the camera and registered its event with the library; it is
    // gone when the trigger comes, with no host linked. The next connect handles that trigger and
    // must not signal the freed event (AddressSanitizer watches this test).
    connect();
    camera->SetTriggerPosition(1, 100, -1);
    int live = 0;
    ASSERT_EQ(camera->SetMode(kModeRecord, 0, 0, &live), 0);
    emu.advanceMs(40);
    camera.reset();
    emu.pulseExternalInput(0);
    emu.advanceMs(40);

    camera = std::make_unique<CKandro>();
    ASSERT_EQ(camera->Connect(nullptr), 0);
    _VANTTriggerState state{};
    ASSERT_EQ(VANTIsTriggerProcessed(&state), VANT_OK);
    EXPECT_EQ(state, VANT_TRIGGER_PROCESSED) << "the pending trigger was handled at connect";

    // The second object's own event, registered by its Initialize, is signalled as before.
    prompt.setDefaultAnswer(fw::Answer::Yes);  // the recording in the camera may go
    ASSERT_EQ(camera->Initialize(0), 0);
    EXPECT_EQ(ArmTriggerAndWaitDone(*camera, emu), 1);
}
