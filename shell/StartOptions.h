#pragma once
// What a start was asked for, read from the command line before Qt removes its own options. Free
// of widgets: the launcher reads it before it decides whether to load the program at all.
#include <QString>
#include <QStringList>

namespace tavro {

struct StartOptions {
    QStringList files;          // the files named on the command line, in order
    bool automation = false;    // started for automation or embedding: no window
    QString endpointDirectory;  // where the hand-over endpoint lives; empty = the user's default

    // The files as absolute paths against the folder the program was started in.
    QStringList absoluteFiles() const;
};

StartOptions parseStartOptions(const QStringList& arguments);

} // namespace tavro
