#pragma once
#include "camera/CameraView.h"
#include "core/CameraOpening.h"
#include "platform/framework/Document.h"

#include <memory>

class CCameraRig;
class CRecordingSession;
class FrameLink;

// A camera window of a document, opened the way the frame opens one: given its camera, then its
// first update.
inline std::unique_ptr<CCameraView> OpenCameraView(FrameLink& link, CRecordingSession& session, CCameraRig& rig,
                                                   fw::Document& doc, const CameraOpening& opening)
{
    auto view = std::make_unique<CCameraView>(&link, session, rig);
    doc.addView(view.get());
    view->openCameraOnUpdate(opening);
    view->onInitialUpdate();
    return view;
}
