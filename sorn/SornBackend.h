#pragma once
// Inside the library: the grabber software the cameras are reached through, one per process.
#include "emulators/sorncam/Ipx.h"

ipx::Backend& SornBackend();
