/*
 * Builds the information bar's lines for one frame from the switches in TextInfoLines and the
 * frame's InfoTextSource, and sizes the bar from the same switches.
 */
#include "video/InfoTextLines.h"

#include "video/FrameTimeInfo.h"

namespace {

// One text row of the bar: with all four lines on, InfoTextBarHeight gives 4 x 16 = 64 pixels.
constexpr int kLinePixels = 16;

// Joins the date and time parts that FormatFileTimeText fills in, with one space between them.
QString dateAndTime(FileTime t)
{
    QString date, time;
    FormatFileTimeText(t, date, time);
    return date + QLatin1Char(' ') + time;
}

} // namespace

QStringList InfoTextLines(const TextInfoLines& on, const InfoTextSource& source)
{
    QStringList lines;
    // The orientation line needs both its switch and pointing data; without the data no line is
    // added and the rest move up.
    if (on.orientation && source.orientation)
        lines << *source.orientation;
    if (on.location)
        lines << source.location;
    if (on.trigger) {
        // Record-on-level is tested before burst, so it wins when both flags are set, and in
        // either mode triggerTime is not read.
        if (source.recordOnLevel)
            lines << QStringLiteral("Record On Level (ROC) Mode: Trigger Time Unavailable");
        else if (source.burst)
            lines << QStringLiteral("Burst Record (BROC) Mode: Trigger Time Unavailable");
        else
            lines << dateAndTime(source.triggerTime) + QStringLiteral("    Trigger Time");
    }
    if (on.timing) {
        if (source.recordOnLevel) {
            lines << QStringLiteral("Record On Level (ROC) Mode: Global Time Unavailable");
        } else if (source.burst) {
            lines << QStringLiteral("Burst Record (BROC) Mode: Global Time Unavailable");
        } else {
            QString name;
            // The name is appended right after "Source:" with no space between them.
            CFrameTimeInfo::GetTimeSourceName(source.timeSource, name);
            lines << dateAndTime(source.frameTime) + QStringLiteral("    Source:") + name;
        }
    }
    return lines;
}

QString LocationText(double latitude, double longitude, double altitude)
{
    return QString::asprintf("Lat: %3.4f, Long: %3.4f, Alt: %3.4f", latitude, longitude, altitude);
}

int InfoTextBarHeight(const TextInfoLines& on)
{
    // Counts switches rather than lines made, so an orientation switch still reserves a row for a
    // frame without pointing data.
    return kLinePixels * (int(on.timing) + int(on.location) + int(on.trigger) + int(on.orientation));
}
