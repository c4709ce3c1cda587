/*
 * Splits and rewrites paths as text only, using the last separator of either kind and the last
 * period after it. GetCurrentTimeFields reads the clock once and derives every field and the
 * stored minute count from that one reading, so the fields and the count always agree.
 */
#include "core/PathHelpers.h"

#include <algorithm>

namespace {

// lastIndexOf gives -1 for a missing character, so max picks whichever separator is present, or -1
// when there is none.
qsizetype lastSeparator(const QString& path)
{
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

// Index of the extension's period, or -1; only the last component is looked at.
qsizetype extensionPeriod(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // For "dir.v2/file" the period is at 3 and the separator at 6, so it answers -1.
    return dot > lastSeparator(path) ? dot : -1;
}

} // namespace

QString GetFileNameFromPath(const QString& path)
{
    return path.mid(lastSeparator(path) + 1);
}

QString GetDirectoryFromPath(const QString& path)
{
    const qsizetype sep = lastSeparator(path);
    if (sep < 0)
        return {};
    return sep == 0 ? path.left(1) : path.left(sep);
}

QString RemoveFileExtension(const QString& path)
{
    const qsizetype dot = extensionPeriod(path);
    return dot < 0 ? path : path.left(dot);
}

QString ChangeFileExtension(const QString& path, const QString& extension)
{
    return RemoveFileExtension(path) + QLatin1Char('.') + extension;
}

uint32_t GetCurrentTimeFields(int& year, int& month, int& day, int& hour, int& minute, int& second,
                              const Clock& clock)
{
    const QDateTime now = clock.localNow();
    const QDate date = now.date();
    const QTime time = now.time();
    year = date.year();
    month = date.month();
    day = date.day();
    hour = time.hour();
    minute = time.minute();
    second = time.second();
    // Wider arithmetic, then the stored 32-bit value.
    const int64_t days = int64_t(date.dayOfYear()) + 365 * (int64_t(year) - 1990);
    // 2 Jan 1990 at 00:01 gives days 2 + 0, so 1 + 60 * (0 + 24 * 2) = 2881.
    return uint32_t(minute + 60 * (hour + 24 * days));
}
