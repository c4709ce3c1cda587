/*
 * Builds the text export of tracked positions. MakeHeader gathers date, time, file name,
 * calibration scale and units, tilt in degrees and export units from the document; AppendHeader
 * turns them into commented lines followed by the column heads; AppendRows formats a row-major
 * table whose first column is the frame. Write validates the table's shape, then fills a string
 * buffer and flushes it to the device after each block of 4096 rows, so a long table is never held
 * as text all at once.
 */
#include "analysis/TrackExport.h"

#include "analysis/AnalysisBasicDoc.h"

#include <fmt/format.h>

#include <QIODevice>

#include <iterator>

namespace trackexport {

namespace {

constexpr double kDegreesPerRadian = 57.29579143313326;

// Text goes into the buffer as UTF-8 through toStdString, one newline per call.
void line(std::string& out, const QString& text)
{
    out += text.toStdString();
    out += '\n';
}

// An empty buffer counts as written without touching the device; otherwise all its bytes must go
// in one write. The buffer is cleared either way.
bool flush(QIODevice& device, std::string& buffer)
{
    const bool ok = buffer.empty() || device.write(buffer.data(), qint64(buffer.size())) == qint64(buffer.size());
    buffer.clear();
    return ok;
}

} // namespace

QString UnitsName(int units)
{
    static const char* const names[] = {"Pixels", "Feet", "Inches", "Meters", "Millimeters", "Centimeters"};
    // Names are indexed from units + 1: -1 gives "Pixels" and 3 "Millimeters"; any code out of
    // range also gives "Pixels".
    return units >= -1 && units <= 4 ? QString::fromLatin1(names[units + 1]) : QString::fromLatin1(names[0]);
}

Header MakeHeader(const CAnalysisBasicDoc& doc, const QString& videoFileName, int exportUnits, const QDateTime& now)
{
    Header h;
    h.date = now.date().toString(QStringLiteral("MM/dd/yy"));
    h.time = now.time().toString(QStringLiteral("HH:mm:ss"));
    h.fileName = videoFileName;
    float scale = 0;
    int units = -1;
    // An uncalibrated document, or one without a scale, keeps the defaults "1" and "Pixel /
    // Pixel".
    if (doc.IsCalibrated() && doc.GetCalibrationScale(scale, units)) {
        static const char* const per[] = {"Pixels / Foot", "Pixels / Inch", "Pixels / Meter", "Pixels / Millimeter",
                                          "Pixels / Centimeter"};
        // "{:f}" gives six decimals: a scale of 12.5 becomes "12.500000".
        h.calibration = QString::fromStdString(fmt::format("{:f}", double(scale)));
        h.calibrationUnits = units >= 0 && units <= 4 ? QString::fromLatin1(per[units]) : QStringLiteral("Pixel / Pixel");
    }
    // The tilt goes out in degrees, as every other angle the user sees.
    float angle = 0;
    // Only the success of GetCalibrationAngle counts; the tilt itself comes from the calibration
    // record's alpha.
    if (doc.GetCalibrationAngle(angle))
        h.tilt = QString::fromStdString(fmt::format("{:f}", doc.GetCalibrationRecord().alpha * kDegreesPerRadian));
    h.exportUnits = UnitsName(exportUnits);
    return h;
}

void AppendHeader(std::string& out, const Header& header)
{
    const QString rule = QStringLiteral("# ") + QString(51, QLatin1Char('-'));
    line(out, QStringLiteral("#"));
    line(out, QStringLiteral("# Test Data"));
    line(out, rule);
    line(out, QStringLiteral("# Date         : ") + header.date);
    line(out, QStringLiteral("# Time         : ") + header.time);
    line(out, QStringLiteral("# File Name    : ") + header.fileName);
    line(out, QStringLiteral("#"));
    line(out, QStringLiteral("# Calibration"));
    line(out, rule);
    line(out, QStringLiteral("# Calibration  : ") + header.calibration + QLatin1Char(' ') + header.calibrationUnits);
    line(out, QStringLiteral("# Tilt         : ") + header.tilt);
    line(out, QStringLiteral("# Export Units : ") + header.exportUnits);
    line(out, QStringLiteral("#"));
    line(out, QStringLiteral("#"));
    line(out, QStringLiteral("# Tracking Data"));
    line(out, rule);
    // Head widths match the rows: the frame fills 8 after "# ", the time 15, and each track point
    // 31, two 15-wide x and y heads and a space.
    fmt::format_to(std::back_inserter(out), "# {:>8} {:<15} {:<31} {:<31} {:<31} {:<31}\n", "Frame ", " Time",
                   " Track Point 1", " Track Point 2", " Track Point 3", " Track Point 4");
    fmt::format_to(std::back_inserter(out), "# {:>8} {:>15}", "", "");
    for (int i = 0; i < 4; ++i)
        fmt::format_to(std::back_inserter(out), " {:<15} {:<15}", " x", " y");
    out += '\n';
}

void AppendRows(std::string& out, const std::vector<double>& table, int rows, int columns)
{
    // Empty dimensions or a table shorter than rows times columns append nothing.
    if (columns >= 1 && rows >= 1 && table.size() >= size_t(rows) * size_t(columns))
        AppendRows(out, table.data(), rows, columns);
}

void AppendRows(std::string& out, const double* table, int rows, int columns)
{
    auto it = std::back_inserter(out);
    for (int r = 0; r < rows; ++r) {
        const double* row = table + size_t(r) * size_t(columns);
        // The frame as an integer, every value but the last followed by a comma.
        fmt::format_to(it, "{: 9d}", int(row[0]));
        for (int c = 1; c < columns; ++c)
            fmt::format_to(it, ", {: .6e}", row[c]);
        out += '\n';
    }
}

bool Write(QIODevice& device, const Header& header, const std::vector<double>& table, int rows, int columns)
{
    // The shape is checked before any output, so a bad table writes nothing; zero rows writes only
    // the header.
    if (rows > 0 && (columns < 1 || table.size() < size_t(rows) * size_t(columns)))
        return false;
    std::string buffer;
    AppendHeader(buffer, header);
    constexpr int kRowsPerBlock = 4096;
    // Worked: 10000 rows go out in blocks of 4096, 4096 and 1808, the first flush carrying the
    // header too.
    for (int first = 0; first < rows; first += kRowsPerBlock) {
        const int n = std::min(kRowsPerBlock, rows - first);
        AppendRows(buffer, table.data() + size_t(first) * size_t(columns), n, columns);
        if (!flush(device, buffer))
            return false;
    }
    // With no rows this flush writes the header; after the last block the buffer is empty and it
    // answers true.
    return flush(device, buffer);
}

} // namespace trackexport
