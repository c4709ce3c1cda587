#pragma once
// A started program for tests of the application and its main frame: settings and the hand-over
// endpoint in a test folder, message boxes recorded.
#include "platform/framework/ChildFrame.h"
#include "platform/framework/Prompt.h"
#include "platform/framework/RecordingPrompt.h"
#include "platform/framework/Settings.h"
#include "platform/framework/SettingsKeys.h"
#include "shell/FaultSwitches.h"
#include "shell/MainFrm.h"
#include "shell/NoDaqBoard.h"
#include "shell/ProgramWiring.h"
#include "shell/ResourceIds.h"
#include "shell/TavroApp.h"
#include "video/AVIDoc.h"
#include "video/AVIView.h"
#include "common/TestFiles.h"
#include "common/VideoSaveSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

class StartedAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.file("settings"));
        // The emulated cameras' locks of this test alone: tests run side by side.
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Brevan"), QStringLiteral("Tavro"))
            .setValue(QStringLiteral("Emulation/Lock Directory"), dir.file("locks"));
        // The Connection Assistant that follows each opened camera is modal; tests that want it
        // switch it on.
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Brevan"), QStringLiteral("Tavro"))
            .setValue(QStringLiteral("System Configuration/Auto Show Connect Asst"), 0);
        startProgram();
    }
    // Starts the program on this test's settings (again, once the one before has gone).
    void startProgram()
    {
        // The program's devices are made from this test's settings before the program, as main does.
        app.reset();
        devices = withSubsystems ? std::make_unique<ProgramDevices>() : nullptr;
        app = std::make_unique<CTavroApp>(devices ? static_cast<DaqDriverOpener&>(*devices) : noBoard);
        beforeStart(*app);
        CTavroApp::StartOptions options;
        options.endpointDirectory = dir.file("endpoint");
        ASSERT_TRUE(app->InitInstance(options));
        frame = app->mainFrame();
    }
    void TearDown() override
    {
        app.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Before the program starts: by default, with subsystems set, the program as main wires it.
    virtual void beforeStart(CTavroApp& program)
    {
        if (withSubsystems)
            RegisterSubsystems(program, *devices);
    }
    // The main window restored from maximised to that size, laid out.
    void showMainWindow(QSize size)
    {
        frame->showNormal();
        frame->resize(size);
        QApplication::processEvents();
    }

    // A few passes of the event loop: what the last step posted has run.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    // Runs the event loop until done answers true or ms have passed; answers done().
    static bool waitFor(const std::function<bool()>& done, int ms = 5000)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    // As waitFor, for long work whose length depends on the machine's load: gives up only when
    // progress() (anything comparable that moves while the work goes on: frames, files, states)
    // has stood still for stillMs, or after maxMs in all.
    template <class Progress>
    static bool waitWhileMoving(const std::function<bool()>& done, Progress progress, int stillMs = 60000,
                                int maxMs = 600000)
    {
        QElapsedTimer all, still;
        all.start();
        still.start();
        auto last = progress();
        while (!done() && still.elapsed() < stillMs && all.elapsed() < maxMs) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            auto now = progress();
            if (now != last) {
                last = std::move(now);
                still.restart();
            }
        }
        return done();
    }

    // The emulated bench's push buttons, pressed as a user presses them: the next value of the
    // [Emulation] setting written; whether the program has given the pulse. The card's event input
    // alone, or a hand switch wired to it and to the cameras' trigger inputs.
    bool pulseCardEventInput() { return pressBenchButton(fw::keys::Emulation::TimingCardEventPulse); }
    bool pressHandSwitch() { return pressBenchButton(fw::keys::Emulation::HandSwitchPulse); }
    bool pressBenchButton(const char* key)
    {
        auto* switches = app->findChild<CFaultSwitches*>();
        if (!switches)
            return false;
        const QString next = QString::number(++benchPresses);
        fw::Settings::tavro().writeString(fw::keys::Emulation::Group, key, next);
        return waitFor([&] { return switches->thrown(QString::fromLatin1(key)) == next; }, 20000);
    }

    // The video saved as an AVI at path with File Save As, as a user saves it from its window.
    void saveAsAvi(CAVIView* video, const QString& path)
    {
        ChoiceAsker asker;
        asker.choice.path = path;
        asker.choice.type = SaveFormat::Avi;
        video->GetDocument()->setSaveAsker(&asker);
        frame->mdiArea()->setActiveSubWindow(video->parentFrame()->subWindow());
        frame->commandAction(ids::ID_FILE_SAVE_AS)->trigger();
        QApplication::processEvents();
        video->GetDocument()->setSaveAsker(nullptr);
    }

#ifdef TAVRO_SAMPLE_DIR
    // The bundled sample video copied into the test folder (under that name) and opened as File
    // Open opens it.
    CAVIView* openSample(const QString& name = QStringLiteral("sample.avi"))
    {
        const QString path = dir.file(name);
        if (!QFile::copy(QStringLiteral(TAVRO_SAMPLE_DIR "/sample.avi"), path))
            return nullptr;
        fw::Document* doc = app->OpenDocumentFile(path);
        QApplication::processEvents();
        return doc ? qobject_cast<CAVIView*>(doc->views().value(0)) : nullptr;
    }
#endif

    // Set in a derived constructor: the program as main wires it, with its subsystems.
    bool withSubsystems = false;
    int benchPresses = 0;
    TestDir dir;
    fw::RecordingPrompt rec;
    fw::ScopedPrompt scoped{rec};
    NoDaqBoard noBoard;
    std::unique_ptr<ProgramDevices> devices;
    std::unique_ptr<CTavroApp> app;
    CMainFrame* frame = nullptr;
};
