#pragma once
// The playback options kept by each video view and by the main frame.
#include <array>

class CPlaybackSettings {
public:
    virtual ~CPlaybackSettings() = default;

    std::array<bool, 7> options{true, true, true, true, true, true, true};
    bool option8 = false;
    std::array<int, 3> values{};
    double playbackRate = 20.0;  // frames per second
    double secondRate = 20.0;    // frames per second
    double value = -1.0;         // -1: unset
    std::array<int, 2> trailing{};
};
