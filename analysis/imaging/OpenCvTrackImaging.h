#pragma once
// The tracker's image work over OpenCV, made by the module tavro_tracking.
#include "analysis/TrackImaging.h"

#include <functional>

// Runs work and tells how it ended: the library's out-of-memory and std::bad_alloc as NoMemory,
// its other errors (and the image layer's) as Failed with their code.
TrackImaging::Status RunGuarded(const std::function<void()>& work);
