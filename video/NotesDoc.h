#pragma once
// The document of a notes window: nothing of its own. The notes belong to the video whose window
// opened it (CNotesFormView links the two).
#include "platform/framework/Document.h"

class CNotesDoc : public fw::Document {
    Q_OBJECT
public:
    // The resource id of the notes template, which the video asks the frame to open.
    static constexpr int kTemplateId = 172;
};
