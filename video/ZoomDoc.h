#pragma once
// The document of a magnifier window: it holds nothing, since the magnifier reads its video's
// current frame at every paint.
#include "platform/framework/Document.h"

class CZoomDoc : public fw::Document {
    Q_OBJECT
public:
    using fw::Document::Document;
};
