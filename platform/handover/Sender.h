#pragma once
// The second start's side of the hand-over: give the running instance the files (or the
// open-analysis request) and answer whether one took them. False means no instance is listening
// here, and start-up goes on as a full instance. Cheap enough to run first thing in main(): no
// application object is needed.
#include "platform/handover/Endpoint.h"

#include <QString>
#include <QStringList>

namespace handover {

// Relative paths joined to workingDir, so the receiver never resolves them against its own working
// folder; absolute ones are kept exactly as written (no clean-up, no link resolution). Empty
// entries are dropped.
QStringList absolutePaths(const QStringList& paths, const QString& workingDir);

// The paths are made absolute against the current working folder. False as well when the list is
// empty or does not fit one drop block (the caller then opens the files itself).
bool sendFiles(const QStringList& paths, const QString& appKey, int timeoutMs = 1000);
bool sendFiles(const QStringList& paths, const Endpoint& endpoint, int timeoutMs = 1000);

bool sendOpenRegisteredAnalysis(quint32 wParam, const QString& appKey, int timeoutMs = 1000);
bool sendOpenRegisteredAnalysis(quint32 wParam, const Endpoint& endpoint, int timeoutMs = 1000);

} // namespace handover
