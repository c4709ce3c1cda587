#pragma once
// What the camera tests share: a clock a test moves by hand that worker threads may read at the
// same time, and a rig over an emulated bench on it with its locks in a test folder.
#include "camera/AutoDownloadCycle.h"
#include "camera/CameraRig.h"
#include "camera/CameraView.h"
#include "camera/RecordingSession.h"
#include "camera/scopira/ScopiraModels.h"
#include "core/CameraOpening.h"
#include "common/TestFiles.h"
#include "platform/time/Clock.h"
#include "tests/common/camera/CameraMemorySaver.h"
#include "tests/common/camera/OpenCameraView.h"
#include "tests/common/camera/EmulatedCamera.h"
#include "tests/camera/NoAcquisition.h"

#include <atomic>
#include <memory>

class SharedManualClock : public Clock {
public:
    int64_t steadyNs() const override { return m_ns.load(); }
    QDateTime localNow() const override { return QDateTime(QDate(2000, 1, 1), QTime(0, 0)); }
    void advanceMs(double ms) { m_ns += int64_t(ms * 1e6); }
    // Moves the clock by whole frames at a rate (and a hair more, so the last frame is complete).
    void advanceFrames(int frames, int rate_fps) { m_ns += int64_t(frames) * 1000000000 / rate_fps + 1000; }

private:
    std::atomic<int64_t> m_ns{1000};
};

struct TestRig {
    explicit TestRig(const QString& list = QStringLiteral("board,board-colour,control"), Clock* clock = nullptr)
        : bench(std::make_shared<emu::EmulatedBench>(Settings(list), clock ? *clock : manual)),
          rig(bench, clock ? *clock : manual, dir.file("locks"))
    {
    }
    // The bench's settings for a camera list, its controls of the demonstration model.
    static emu::BenchSettings Settings(const QString& list)
    {
        emu::BenchSettings settings;
        settings.cameras = list;
        settings.controlCodes = scopira::ControlCodes(QString::fromStdString(settings.controlModel));
        settings.colourControlCodes = scopira::ControlCodes(QString::fromStdString(settings.colourControlModel));
        return settings;
    }
    // Makes the board cameras' heads and lets each make its first frame: this clock stands still
    // unless a test moves it, and a board asked for a live picture its head never made reports
    // a failed read.
    void StartBoardHeads()
    {
        bench->boardSystem();
        manual.advanceMs(1000);
    }
    std::unique_ptr<CCameraAbstract> CreateEmulatedCamera(int type, int number)
    {
        return ::CreateEmulatedCamera(rig, *bench, type, number);
    }
    TestDir dir;
    SharedManualClock manual;
    std::shared_ptr<emu::EmulatedBench> bench;
    CCameraRig rig;
};

// The recording session of camera windows over a frame, without an acquisition, its automatic
// download saving straight from camera memory unless told otherwise.
struct TestSession {
    explicit TestSession(FrameLink& frame, std::unique_ptr<RecordingSaver> saver = nullptr, Clock& clock = Clock::system())
        : session(frame, acquisition, saver ? std::move(saver) : std::make_unique<CCameraMemorySaver>(&frame), clock)
    {
    }
    NoAcquisition acquisition;
    CRecordingSession session;
};

#include "platform/framework/MessageSink.h"
#include "platform/framework/PostedMessage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QObject>

#include <vector>

// Lets posted messages arrive until pred holds or twenty seconds went by (a cap for a loaded machine); whether it holds.
template <class Pred>
bool WaitUntil(Pred pred)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000 && !pred())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return pred();
}

// Receives what cameras and their threads post, in order.
class MessageLog : public QObject {
public:
    std::vector<uint32_t> messages;
    fw::OwnedMessageSink sink{this};

    // Processes events until msg has arrived (true) or a second has gone by.
    bool waitFor(uint32_t msg, int timeout_ms = 2000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeout_ms) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            for (uint32_t m : messages)
                if (m == msg)
                    return true;
        }
        return false;
    }
    // The messages other than the live pictures.
    std::vector<uint32_t> events() const
    {
        std::vector<uint32_t> out;
        for (uint32_t m : messages)
            if (m != 0x562)
                out.push_back(m);
        return out;
    }

protected:
    void customEvent(QEvent* e) override
    {
        if (e->type() == fw::PostedMessage::eventType())
            messages.push_back(static_cast<fw::PostedMessage*>(e)->msg());
    }
};

#include "camera/veloxa/BoardLibrary.h"

// A board-link clock whose sleeps move it: a wait for a reply that never comes ends at once.
class SteppingBoardClock : public board::IClock {
public:
    int64_t nowNs() const override { return m_ns.load(); }
    void sleepNs(int64_t ns) override { m_ns += ns; }

private:
    std::atomic<int64_t> m_ns{0};
};

