#pragma once
#include <QString>

#include <utility>

// What a recording step has to tell the user; its client shows it through the prompt service.
struct RecordingNotice {
    RecordingNotice(QString text, QString title = QStringLiteral("Tavro"), bool exclamation = false)
        : text(std::move(text)), title(std::move(title)), exclamation(exclamation)
    {
    }
    QString text;
    QString title;
    bool exclamation;
};
