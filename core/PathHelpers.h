#pragma once
// Path helpers on plain strings; none of them touches the file system. Both '/' and '\' separate
// directories, since paths also come from files written on Windows.
#include "platform/time/Clock.h"

#include <QString>
#include <cstdint>

// The text after the last separator; the whole path when it has none.
QString GetFileNameFromPath(const QString& path);
// The text before the last separator, without it; "" for a bare name. A path whose only separator
// leads it ("/x.avi") gives that separator, so an absolute path never turns relative.
QString GetDirectoryFromPath(const QString& path);
// The text before the last period of the file name; the whole path when the name has none. A
// period in a directory name ("dir.v2/file") is not an extension.
QString RemoveFileExtension(const QString& path);
// RemoveFileExtension(path) + "." + extension (given without its period).
QString ChangeFileExtension(const QString& path, const QString& extension);

// Fills the fields of the current local time (year with century, month 1-12, day 1-31, hour 0-23,
// minute, second) and answers the minutes since 1990 counted on 365-day years with the day of year
// from 1: minute + 60 * (hour + 24 * (day of year + 365 * (year - 1990))). Acquisitions store this
// value, so the calendar stays as it is (31 Dec of a leap year counts the same as the next 1 Jan).
uint32_t GetCurrentTimeFields(int& year, int& month, int& day, int& hour, int& minute, int& second,
                              const Clock& clock = Clock::system());
