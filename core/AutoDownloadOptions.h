#pragma once
// The automatic-download choices the main frame keeps for the Record page and the automatic save:
// where recordings go, under which name, and how the next recording is started and ended.
#include <QString>
#include <QStringList>

struct AutoDownloadOptions {
    bool autoTrigger = false;
    bool delayedReset = false;
    int delayedResetSeconds = 0;  // 0 to 86,400
    QStringList folders;          // destination folders, in the order they are tried
    QString baseName;
    QString destinationDirectory;  // the folder added last, with its separator
    bool continuous = false;       // re-arm without end, else resetTimes times
    int resetTimes = 1;
    bool engaged = false;         // the control dialog's Engage is in force
};
