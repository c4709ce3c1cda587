#pragma once
// The camera object on the emulated camera's virtual clock: arm, trigger, and let time run until
// the recording is reported done.
#include "kandro/Kandro.h"
#include "sorn/SornEmulator.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace kandro {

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
