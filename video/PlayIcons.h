#pragma once
// The small transport pictures of the play controls, drawn here rather than loaded: "PLAYICON",
// "REVICON", "STOPICON", "REWICON", "BACKICON", "STEPICON", "FORWICON", "JUMPICON", "SETZEROICON",
// "LOOPICON", "NOLOOPICON", "NOSYNCICON", "ZOOMICON"; the play bar's "PLAYICONSM" and the other
// "...ICONSM" names give the same pictures. An unknown name gives a null icon. Each icon carries a
// light grey picture of its own for a disabled button.
#include <QIcon>
#include <QString>

QIcon PlayIcon(const QString& name);

// Puts the named icon on a button and remembers the name in the button's "iconName" property, so
// code and tests can tell which picture a button shows.
class QAbstractButton;
void SetPlayIcon(QAbstractButton* button, const QString& name);
QString PlayIconName(const QAbstractButton* button);
