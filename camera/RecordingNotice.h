#pragma once
#include <QString>

// What a recording step has to tell the user; its client shows it through the prompt service.
struct RecordingNotice {
    QString text;
    QString title;
    bool exclamation = false;
};
