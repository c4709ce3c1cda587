#pragma once
// The text lines of the information bar under a video for one frame, in the bar's order:
// orientation, location, trigger time, frame time. Recordings made in the record-on-level or
// burst modes have no trigger or global time and say so.
#include "video/AVIViewState.h"
#include "video/FileTime.h"

#include <QString>
#include <QStringList>

#include <optional>

struct InfoTextSource {
    bool recordOnLevel = false;
    bool burst = false;
    FileTime triggerTime = 0;
    FileTime frameTime = 0;
    int timeSource = 1;
    QString location;                   // the frame's location text
    std::optional<QString> orientation;  // the frame's pointing text, when pointing data exists
};

QStringList InfoTextLines(const TextInfoLines& on, const InfoTextSource& source);

// "Lat: %3.4f, Long: %3.4f, Alt: %3.4f".
QString LocationText(double latitude, double longitude, double altitude);

// The bar's height for the lines that are on: 16 pixels per line.
int InfoTextBarHeight(const TextInfoLines& on);
