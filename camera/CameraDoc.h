#pragma once
// The document of a camera window: it holds nothing; its window refuses to close while its camera
// records.
#include "platform/framework/Document.h"

class CCameraDoc : public fw::Document {
    Q_OBJECT
public:
    using fw::Document::Document;
};
