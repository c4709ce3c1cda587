#pragma once
// Without a display Qt gives up with an abort that tells the user to reinstall. A program asks
// here first, before it makes its QApplication, and says what is missing instead.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace fw {

// The one-line explanation for a start that has no display to show windows on: no X or Wayland
// display in the environment or on the command line (-display) and no platform chosen
// (QT_QPA_PLATFORM or -platform). Empty when Qt has something to start on.
QString missingDisplayMessage(const QStringList& arguments, const QProcessEnvironment& environment);

// Checks the program's own arguments and environment; prints the explanation to standard error
// and answers false when there is no display.
bool checkDisplay(int argc, char** argv);

} // namespace fw
