#pragma once
// The camera object on the emulated camera's virtual clock: arm, trigger, and let time run until
// the recording is reported done.
#include "kandro/Kandro.h"
#include "sorn/Sorn.h"
#include "sorn/SornEmulator.h"

#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace kandro {

// The emulated cameras disconnected and as new.
inline void ResetEmulatedCameras()
{
    VANTDisconnect();
    SornEmulator().resetAll();
}

// What a started camera program begins from: its settings empty in the test's folder, and the
// emulated cameras of its installed sorn.xml as new.
inline void PrepareStartedKandro(const QString& settingsFolder)
{
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder);
    QSettings().clear();
    ResetEmulatedCameras();
    qputenv("SORN_CONFIG", SORN_INSTALLED_XML);
}

// The number of recordingDone reports seen (1 when all went well).
inline int ArmTriggerAndWaitDone(CKandro& camera, sorncam::Control& emu)
{
    QSignalSpy done(camera.events(), &KandroEvents::recordingDone);
    int live = 0;
    EXPECT_EQ(camera.SetMode(kModeRecord, 0, 0, &live), 0);
    emu.advanceMs(40);
    EXPECT_EQ(camera.Trigger(), 0);
    // Virtual time moves on until the library has handled the trigger.
    for (int i = 0; i < 300 && done.isEmpty(); ++i) {
        emu.advanceMs(10);
        done.wait(10);
    }
    return int(done.count());
}

}  // namespace kandro
