/*
 * Refuses the document's close while any of its camera views records: the first such view brings
 * up a warning and the close is refused; otherwise nothing stops it.
 */
#include "camera/CameraDoc.h"

#include "camera/CameraView.h"
#include "platform/framework/Prompt.h"

bool CCameraDoc::refusesClose()
{
    for (fw::View* v : views())
        if (auto* camera = qobject_cast<CCameraView*>(v); camera && camera->isRecording()) {
            fw::prompt().show(QStringLiteral("Cannot close camera while recording.\nYou must trigger and/or stop the "
                                             "recording before closing."),
                              QStringLiteral("Tavro"), fw::Prompt::Buttons::Ok, fw::Prompt::Icon::Warning);
            return true;
        }
    return false;
}
