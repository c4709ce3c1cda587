#pragma once
// What a change of the head's state means to the camera's window, the same for every camera
// kind: the states as the heads number them (0 idle, 3 armed .. 8 triggered).
#include <memory>

namespace fw {
class MessageSink;
}

// The event thread's state-change callback: posts triggered, mode-changed and recording-done to
// owner; 0 once the recording is done (the thread ends), else 1.
int OnCameraStateChange(const std::shared_ptr<fw::MessageSink>& owner, int newState, int oldState);
