/*
 * Turns a head's state change into window messages: 8 from 3..7 is a trigger, 4 from 3 or 5 a mode
 * change, and leaving 8 except to 6, or idling from 3..8, ends the recording and the watch.
 */
#include "camera/CameraStateRules.h"

#include "camera/CameraTypes.h"
#include "platform/framework/MessageSink.h"

int OnCameraStateChange(const std::shared_ptr<fw::MessageSink>& owner, int newState, int oldState)
{
    if (!owner)
        return 0;
    if (newState == 8 && oldState >= 3 && oldState <= 7)
        owner->post(cammsg::WM_CAMERA_TRIGGERED);
    if (newState == 4 && (oldState == 3 || oldState == 5))
        owner->post(cammsg::WM_CAMERA_MODE_CHANGED);
    if ((oldState == 8 && newState != 6) || (newState == 0 && oldState >= 3 && oldState <= 8)) {
        owner->post(cammsg::WM_CAMERA_RECORDING_DONE);
        return 0;
    }
    return 1;
}
