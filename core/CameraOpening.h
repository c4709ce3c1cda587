#pragma once
// The camera the camera menu opens, handed to the new camera window before its first update.
#include "platform/framework/Document.h"
#include "platform/framework/View.h"

#include <QString>

// A camera entry (0-7; -1 when none), its camera type, number and label, and the chain position
// the new window takes.
struct CameraOpening {
    int index = -1;
    int type = 0;
    int number = 0;
    QString label;
    int chainPosition = 0;
};

// A window that opens a camera when it is given the opening before its first update.
class CameraOpeningTarget {
public:
    virtual ~CameraOpeningTarget() = default;
    virtual void openCameraOnUpdate(const CameraOpening& opening) = 0;
};

// Hands the opening to the camera windows of a new document, before their first update.
inline void GiveCameraOpening(fw::Document& document, const CameraOpening& opening)
{
    for (fw::View* view : document.views())
        if (auto* target = dynamic_cast<CameraOpeningTarget*>(view))
            target->openCameraOnUpdate(opening);
}
