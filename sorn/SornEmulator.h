#pragma once
// The emulated cameras the library talks to, one instance inside the library; tests and a host's
// test panel drive them through this interface.
#include "emulators/sorncam/Control.h"

sorncam::Control& SornEmulator();
// The device picker's answer: a camera index, or -1 for the only camera (else cancelled).
void SornSetPickedCamera(int index);
