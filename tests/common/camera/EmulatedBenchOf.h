#pragma once
// The emulated bench behind a rig: the program's wiring and the tests' rigs give every rig one.
#include "camera/CameraRig.h"
#include "emulators/bench/EmulatedBench.h"

inline emu::EmulatedBench& BenchOf(const CCameraRig& rig)
{
    return dynamic_cast<emu::EmulatedBench&>(rig.devices());
}
