/*
 * Builds the tracking workbook and carries one export from the request to the opened file.
 * ExportTrackingToExcel loads the template or clears the book, then writes the title, section
 * headings, header values and column headings into sheet 0. PutExcelRange then writes the numeric
 * table below them from row 25. WorkbookTrackingExport::exportTracking runs these two steps, asks
 * the chooser for a path only afterwards, saves, and passes the written path to the opener.
 * Failures are reported through the framework prompt and answered with false.
 */
#include "analysis/TrackingExport.h"

#include "platform/framework/Prompt.h"
#include "platform/widgets/FileDialogs.h"
#include "platform/text/FloatDecimal.h"
#include "platform/workbook/CellRange.h"
#include "platform/workbook/Workbook.h"

#include <QDesktopServices>
#include <QStandardPaths>
#include <QTime>
#include <QUrl>

#include <cmath>
#include <vector>

namespace {

constexpr double kDegreesPerRadian = 57.29579143313326;
constexpr int kLastHeaderColumn = 9;  // J

// Covers columns A through J of one row; the title and headings are made bold and merged across
// that width.
wb::CellRange rowAcross(int row) { return {row, 0, row, kLastHeaderColumn}; }

void heading(wb::Sheet& s, int row, const QString& text)
{
    s.setText(row, 0, text);
    s.setBold(rowAcross(row), true);
    s.merge(rowAcross(row));
    s.setBottomBorder(rowAcross(row), wb::BorderKind::Double);
}

// A time text becomes the time of day it names, as the spreadsheet program takes a typed time.
void putTime(wb::Sheet& s, int row, int column, const QString& text)
{
    // The formats are tried in order and the first valid parse wins. For example, "2:05:30 PM"
    // reads as 14:05:30, which is 50,730,000 ms, or 0.58715 of a day, the fraction a spreadsheet
    // stores for a time. Text that none of the formats reads is stored as given, untrimmed,
    // through setCellAuto.
    for (const char* format : {"h:mm:ss AP", "h:mm:ss ap", "H:mm:ss", "h:mm AP", "H:mm"}) {
        const QTime t = QTime::fromString(text.trimmed(), QString::fromLatin1(format));
        if (t.isValid()) {
            s.setNumber(row, column, t.msecsSinceStartOfDay() / 86400000.0);
            return;
        }
    }
    s.setCellAuto(row, column, text);
}

// A position kept as a float goes in as the float reads (-0.3), not as the double it widens to
// (-0.300000011920929); any other value as it is.
double shownValue(double v)
{
    const float f = float(v);
    // A double that no float widens to, such as 0.1, fails the comparison and is kept as it is.
    // NaN and infinities never reach floatdecimal.
    return std::isfinite(v) && double(f) == v ? floatdecimal::of(f) : v;
}

} // namespace

bool ExportTrackingToExcel(wb::Workbook& book, const QString& templatePath, const TrackingExportHeader& header,
                           int trackPoints, QString* error)
{
    // An empty templatePath starts from a cleared book. A failed load returns false before
    // anything is written, with the reason left in error.
    if (!templatePath.isEmpty()) {
        if (!book.load(templatePath, error))
            return false;
    } else {
        book.clear();
    }
    wb::Sheet& s = *book.sheet(0);
    book.setActiveSheet(0);
    s.setText(0, 0, QStringLiteral("Analysis Data Sheet"));
    s.setBold(rowAcross(0), true);
    s.setFontSize(rowAcross(0), 16);
    s.merge(rowAcross(0));
    // Sheet calls take 0-based rows and columns, so these headings land on sheet rows 7, 13 and
    // 21, and (8, 1) below is B9.
    heading(s, 6, QStringLiteral("Test Data"));
    heading(s, 12, QStringLiteral("Calibration"));
    heading(s, 20, QStringLiteral("Tracking Data"));

    s.setText(8, 0, QStringLiteral("Date:"));
    s.setCellAuto(8, 1, header.date);
    s.setText(9, 0, QStringLiteral("Time:"));
    putTime(s, 9, 1, header.time);
    // The format makes the day fraction show as a clock time; a cell that fell back to text gets
    // the same format.
    s.setNumberFormat(wb::CellRange::cell(9, 1), QStringLiteral("h:mm:ss AM/PM"));
    s.setText(10, 0, QStringLiteral("File Name:"));
    s.setText(10, 1, header.fileName);
    s.setText(14, 0, QStringLiteral("Calibration:"));
    s.setCellAuto(14, 1, header.calibration);
    s.setCellAuto(14, 2, header.calibrationUnits);
    // The tilt is kept in radians; the sheet labels it in degrees.
    s.setText(15, 0, QStringLiteral("Tilt:"));
    s.setNumber(15, 1, header.tiltRadians * kDegreesPerRadian);
    s.setText(15, 2, QStringLiteral("Degrees"));
    s.setText(16, 0, QStringLiteral("Export Units:"));
    s.setCellAuto(16, 1, header.exportUnits);

    s.setText(22, 0, QStringLiteral("Frame"));
    s.setText(22, 1, QStringLiteral("Time"));
    // Track point k takes columns 2k and 2k+1, so k = 1 gives C:D and k = 2 gives E:F, matching
    // the x, y pairs that follow Frame and Time in the table. The loop stops at the first heading
    // that setText refuses, and the function still returns true.
    for (int k = 1; k <= trackPoints; ++k) {
        const int x = 2 * k;
        if (!s.setText(22, x, QStringLiteral("Track Point %1").arg(k)))
            break;
        s.merge({22, x, 22, x + 1});
        s.setText(23, x, QStringLiteral("x"));
        s.setText(23, x + 1, QStringLiteral("y"));
    }
    return true;
}

bool PutExcelRange(wb::Sheet& sheet, int rows, int columns, std::span<const double> values, int firstRow)
{
    // The span is read-only, so the values are copied and each copy is passed through shownValue.
    std::vector<double> shown(values.begin(), values.end());
    for (double& v : shown)
        v = shownValue(v);
    // firstRow is 1-based, so 25 becomes row index 24, just below the x/y line at index 23,
    // starting at column A.
    return sheet.setBlock(firstRow - 1, 0, rows, columns, shown);
}

void OpenExportedFile(const QString& path)
{
    // Qt finds no launcher without xdg-open and says so on the terminal.
    if (!QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

WorkbookTrackingExport::WorkbookTrackingExport(Chooser chooser, Opener opener)
    : m_choose(std::move(chooser)), m_open(std::move(opener))
{
}

WorkbookTrackingExport WorkbookTrackingExport::forWindow(QWidget* parent)
{
    // The lambda keeps parent as a pointer, so every chooser call opens its dialog over that
    // widget.
    return WorkbookTrackingExport(
        [parent](const QString& suggested) { return ChooseTrackingExportPath(parent, suggested); }, OpenExportedFile);
}

QString ChooseTrackingExportPath(QWidget* parent, const QString& suggested)
{
    return ChooseSavePath(parent, QStringLiteral("Export Tracking Data"), QStringLiteral("xlsx"),
                          QStringLiteral("Excel Workbook (*.xlsx)"), suggested);
}

bool WorkbookTrackingExport::exportTracking(const TrackingExportRequest& r)
{
    wb::Workbook book;
    QString error;
    // The workbook is filled before any path is asked for, so a bad template or an oversized table
    // is reported without a save dialog appearing.
    if (!ExportTrackingToExcel(book, r.templatePath, r.header, r.trackPoints, &error)) {
        fw::prompt().error(QStringLiteral("Couldn't open the template %1.\n%2").arg(r.templatePath, error));
        return false;
    }
    // Zero rows or zero columns skip the table and leave a workbook with only the header.
    if (r.rows > 0 && r.columns > 0 && !PutExcelRange(*book.sheet(0), r.rows, r.columns, r.values, 25)) {
        fw::prompt().error(QStringLiteral("The tracking table does not fit into a worksheet."));
        return false;
    }
    const QString path = m_choose(r.suggestedPath);
    // An empty path means Cancel: the method returns false with no message.
    if (path.isEmpty())
        return false;
    QString written;
    if (!book.save(path, &error, &written)) {
        fw::prompt().error(QStringLiteral("Could not save %1.\n%2").arg(path, error));
        return false;
    }
    // The opener receives the path that save reports as written; an empty opener leaves the file
    // unopened.
    if (m_open)
        m_open(written);
    return true;
}
