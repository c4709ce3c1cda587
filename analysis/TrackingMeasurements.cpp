// The measurement operations of the tracking document: calibrated coordinates, length units,
// speeds, the position table of the export and the measurements grid's cell texts.
#include "analysis/AnalysisBasicDoc.h"

#include "analysis/TrackedVideo.h"

#include <charconv>
#include <cmath>

namespace {

// Metres per unit, and units per metre.
double toMetres(int units)
{
    switch (units) {
    case units::kFeet: return 0.3048;
    case units::kInches: return 0.0254;
    case units::kMeters: return 1.0;
    case units::kMillimeters: return double(0.001f);
    case units::kCentimeters: return double(0.01f);
    default: return 1.0;
    }
}

double fromMetres(int units)
{
    switch (units) {
    case units::kFeet: return 3.2808398950131235;
    case units::kInches: return 39.37007874015748;
    case units::kMeters: return 1.0;
    case units::kMillimeters: return 1000.0;
    case units::kCentimeters: return 100.0;
    default: return 1.0;
    }
}

// The value as "%9.7f" prints it, read back: the same correctly rounded digits, without the
// formatting machinery of printf.
double roundedTo7(double value)
{
    char text[64];
    const auto printed = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 7);
    double back = value;
    std::from_chars(text, printed.ptr, back);
    return back;
}

} // namespace

bool CAnalysisBasicDoc::IsCalibrated() const
{
    return m_calibration.GetMode() != -1 && m_calibration.GetAt(0, 0).type != 0;
}

bool CAnalysisBasicDoc::GetCalibrationScale(float& scale, int& units) const
{
    if (m_calibration.GetMode() == -1) {
        scale = 1.0f;
        units = units::kPixels;
        return false;
    }
    const CCalibrationRecord r = m_calibration.GetAt(0, 0);
    scale = float(r.scale);
    units = r.units;
    return true;
}

bool CAnalysisBasicDoc::GetCalibrationAngle(float& angle) const
{
    if (m_calibration.GetMode() == -1) {
        angle = 0.0f;
        return false;
    }
    angle = float(m_calibration.GetAt(0, 0).alpha);
    return true;
}

bool CAnalysisBasicDoc::ImageToCalibrated(int x10, int y10, float& outX, float& outY) const
{
    if (m_calibration.GetMode() == -1)
        return false;
    const CCalibrationRecord r = m_calibration.GetAt(0, 0);
    const float dx = 0.1f * float(x10) - float(r.origin.x);
    const float dy = 0.1f * float(y10) - float(r.origin.y);
    const double c = std::cos(r.alpha), s = std::sin(r.alpha);
    outX = float(dx * c - dy * s);
    const double y = dx * s + dy * c;
    outY = float(r.coordNature == 1 ? -y : y);
    return true;
}

bool CAnalysisBasicDoc::GetCalibratedPoint(int frame, int feature, float& outX, float& outY) const
{
    CFeaturePoint p;
    return GetPoint(frame, feature, p) && ImageToCalibrated(p.x, p.y, outX, outY);
}

bool CAnalysisBasicDoc::GetCalibratedPointAtCurrentFrame(int feature, float& outX, float& outY) const
{
    return m_video && GetCalibratedPoint(m_video->currentFrame(), feature, outX, outY);
}

bool CAnalysisBasicDoc::ConvertLength(float length, float& out, double scale, int units, int targetUnits)
{
    if (targetUnits == units::kPixels || units == units::kPixels || !(scale > 0.0)) {
        out = length;
        return false;
    }
    const double metres = double(length) / scale * toMetres(units);
    out = float(metres * fromMetres(targetUnits));
    return true;
}

bool CAnalysisBasicDoc::ToCalibratedUnits(float length, float& out, int targetUnits) const
{
    if (m_calibration.GetMode() == -1)
        return ConvertLength(length, out, 1.0, units::kPixels, targetUnits);
    const CCalibrationRecord r = m_calibration.GetAt(0, 0);
    return ConvertLength(length, out, r.scale, r.units, targetUnits);
}

bool CAnalysisBasicDoc::GetSpeed(int feature, double divisor, double multiplier, bool perFrame, float& out) const
{
    if (feature < 0 || feature >= m_featureCount || !m_video)
        return false;
    const int frame = m_video->currentFrame();
    CFeaturePoint now, before;
    int beforeFrame = -1;
    if (!GetPoint(frame, feature, now) || !FindPreviousPoint(frame, feature, before, beforeFrame))
        return false;
    const double dx = 0.1 * now.x - 0.1 * before.x;
    const double dy = 0.1 * now.y - 0.1 * before.y;
    double v = std::sqrt(dx * dx + dy * dy) * multiplier / divisor;
    if (perFrame)
        v /= double(frame - beforeFrame);
    out = float(v);
    return true;
}

int CAnalysisBasicDoc::GetFrameRate() const { return m_video ? std::max(m_video->frameRate(), 1) : 1; }

bool CAnalysisBasicDoc::FillPositionTable(int zeroFrame, double rate, bool calibrated, bool convert, int targetUnits,
                                          std::vector<double>& table, int& outRows, int& outColumns) const
{
    const int frames = m_points.GetFrameCount();
    const int features = m_points.GetItemCount();
    if (frames < 1 || features < 1 || m_points.GetMode() == -1)
        return false;
    // A rate of 0 would give infinite times.
    if (!(rate > 0.0))
        rate = 1.0;
    const int columns = 2 * features + 2;
    table.clear();
    int rows = 0;
    const double period = 1.0 / rate;
    std::vector<double> row(size_t(columns), 0.0);
    for (int f = 0; f < frames; ++f) {
        bool any = false;
        for (int j = 0; j < features; ++j) {
            float x = 0.0f, y = 0.0f;
            double X = 0.0, Y = 0.0;
            if (m_points.HoldsData(f, j)) {
                const CFeaturePoint p = m_points.GetAt(f, j);
                if (p.isPresent()) {
                    any = true;
                    if (!calibrated) {
                        x = float(0.1 * p.x);
                        y = float(0.1 * p.y);
                        X = 0.1 * p.x;
                        Y = 0.1 * p.y;
                    } else if (ImageToCalibrated(p.x, p.y, x, y)) {
                        X = x;
                        Y = y;
                    }
                    if (convert) {
                        float cx = 0.0f, cy = 0.0f;
                        ToCalibratedUnits(float(X), cx, targetUnits);
                        ToCalibratedUnits(float(Y), cy, targetUnits);
                        X = cx;
                        Y = cy;
                    }
                }
            }
            row[size_t(2 + 2 * j)] = X;
            row[size_t(3 + 2 * j)] = Y;
        }
        if (!any)
            continue;
        row[0] = double(f - zeroFrame);
        row[1] = roundedTo7(double(f - zeroFrame) * period);
        table.insert(table.end(), row.begin(), row.end());
        ++rows;
    }
    outRows = rows;
    outColumns = columns;
    return true;
}

QString CAnalysisBasicDoc::FormatSeriesCell(int kind, int feature) const
{
    const int u = GetMeasurementMode();
    const auto converted = [&](float v) {
        float out = v;
        ToCalibratedUnits(v, out, u);
        return double(out);
    };
    switch (kind) {
    case CGridSeries::kCoordinates:
    case CGridSeries::kDistance: {
        float x = 0.0f, y = 0.0f;
        if (!GetCalibratedPointAtCurrentFrame(feature, x, y))
            return {};
        if (kind == CGridSeries::kCoordinates)
            return QString::asprintf("%1.1f, %1.1f", converted(x), converted(y));
        return QString::asprintf("%6.3f", converted(std::sqrt(x * x + y * y)));
    }
    case CGridSeries::kDisplacement:
    case CGridSeries::kVelocity: {
        float v = 0.0f;
        const bool ok = kind == CGridSeries::kDisplacement ? GetSpeed(feature, 1.0, 1.0, false, v)
                                                           : GetSpeed(feature, 1.0, GetFrameRate(), true, v);
        return ok ? QString::asprintf("%6.3f", converted(v)) : QString();
    }
    default:
        return {};
    }
}
