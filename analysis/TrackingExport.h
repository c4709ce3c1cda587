#pragma once
// The tracking table exported as a workbook: a title, the test data and calibration of the video,
// then one pair of columns per track point under "Frame" and "Time", data from row 25. The track
// panel hands the table over a TrackingExportLink; the program's exporter saves the workbook where
// the user says and opens it with the desktop's spreadsheet program.
#include <QDateTime>
#include <QString>

#include <functional>
#include <span>
#include <vector>

namespace wb {
class Sheet;
class Workbook;
}

struct TrackingExportHeader {
    QString date;              // B9
    QString time;              // B10, a time of day shown "h:mm:ss AM/PM"
    QString fileName;          // B11
    QString calibration;       // B15
    QString calibrationUnits;  // C15
    double tiltRadians = 0;    // B16, written in degrees next to "Degrees"
    QString exportUnits;       // B17
};

// What the track panel asks: the header, the number of track points and the table (rows of
// frame, time, then x and y per track point, row-major).
struct TrackingExportRequest {
    QString templatePath;  // empty: a blank workbook
    TrackingExportHeader header;
    int trackPoints = 0;
    int rows = 0;
    int columns = 0;
    std::vector<double> values;
    QString suggestedPath;  // where the save dialog starts
};

class TrackingExportLink {
public:
    virtual ~TrackingExportLink() = default;
    // False when nothing was exported (cancelled, or the user was told why).
    virtual bool exportTracking(const TrackingExportRequest& request) = 0;
};

// Fills the first sheet of book (loaded from templatePath when given) with the header and the
// column headings. False, with *error, when the template cannot be read.
bool ExportTrackingToExcel(wb::Workbook& book, const QString& templatePath, const TrackingExportHeader& header,
                           int trackPoints, QString* error = nullptr);
// Writes a rows x columns block (row-major) from column A of the 1-based firstRow.
bool PutExcelRange(wb::Sheet& sheet, int rows, int columns, std::span<const double> values, int firstRow);

// Opens an exported file with the desktop's program for it; nothing (and nothing printed) on a
// system that has no launcher.
void OpenExportedFile(const QString& path);

// "Export Tracking Data": where the workbook goes; a name typed without extension is the .xlsx.
QString ChooseTrackingExportPath(QWidget* parent, const QString& suggested);

// The program's exporter: asks where to save (the chooser answers an empty path on Cancel),
// writes the .xlsx and opens it.
class WorkbookTrackingExport : public TrackingExportLink {
public:
    using Chooser = std::function<QString(const QString& suggested)>;
    using Opener = std::function<void(const QString& path)>;
    WorkbookTrackingExport(Chooser chooser, Opener opener);
    // A save dialog over parent and QDesktopServices.
    static WorkbookTrackingExport forWindow(QWidget* parent);

    bool exportTracking(const TrackingExportRequest& request) override;

private:
    Chooser m_choose;
    Opener m_open;
};
