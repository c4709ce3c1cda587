#pragma once
// The text export of feature positions: a commented header (test data, calibration, column heads)
// and one line per frame that holds a point: the frame, the time, then x and y of each feature.
#include <QDateTime>
#include <QString>

#include <string>
#include <vector>

class CAnalysisBasicDoc;
class QIODevice;

namespace trackexport {

struct Header {
    QString date, time, fileName;
    QString calibration = QStringLiteral("1");
    QString calibrationUnits = QStringLiteral("Pixel / Pixel");
    QString tilt = QStringLiteral("0");  // degrees
    QString exportUnits = QStringLiteral("Pixels");
};

// "Pixels", "Feet", ... by units code (-1 .. 4).
QString UnitsName(int units);
// The header of a document's export: its calibration's scale and units, the tilt in degrees, the
// export units, the video's file name and the moment.
Header MakeHeader(const CAnalysisBasicDoc& doc, const QString& videoFileName, int exportUnits, const QDateTime& now);

// Appends the header lines, then appends the data lines of rows x columns values.
void AppendHeader(std::string& out, const Header& header);
void AppendRows(std::string& out, const std::vector<double>& table, int rows, int columns);
void AppendRows(std::string& out, const double* table, int rows, int columns);
// Header and rows to the device, in blocks; false on a write error.
bool Write(QIODevice& device, const Header& header, const std::vector<double>& table, int rows, int columns);

} // namespace trackexport
