// The measurement operations of the tracking document: calibrated coordinates, length units,
// speeds, the position table of the export and the measurements grid's cell texts.
#include "analysis/AnalysisBasicDoc.h"

#include "analysis/TrackedVideo.h"
#include "platform/text/FloatDecimal.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

// Metres per unit, and units per metre. Exact decimals: a float's 0.001 would put an error in
// the eighth digit of every length given in millimetres.
double toMetres(int units)
{
    switch (units) {
    case units::kFeet: return 0.3048;
    case units::kInches: return 0.0254;
    case units::kMeters: return 1.0;
    case units::kMillimeters: return 0.001;
    case units::kCentimeters: return 0.01;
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

// A length in pixels in the given units, worked out in double: false (length unchanged) for
// pixels or a scale that is no number above 0.
bool convertedLength(double length, double& out, double scale, int units, int targetUnits)
{
    if (targetUnits == units::kPixels || units == units::kPixels || !(scale > 0.0)) {
        out = length;
        return false;
    }
    out = length / scale * toMetres(units) * fromMetres(targetUnits);
    return true;
}

// The calibration as the measurements use it, read once: a table or a grid works out thousands
// of points against the same record.
class CalibrationMap {
public:
    explicit CalibrationMap(const CFrameDataSet<CCalibrationRecord>& set)
        : m_present(set.GetMode() != -1), m_record(m_present ? set.GetAt(0, 0) : CCalibrationRecord{}),
          m_cos(std::cos(m_record.alpha)), m_sin(std::sin(m_record.alpha))
    {
    }

    // Whether the document has a calibration set at all; image points map only then.
    bool present() const { return m_present; }
    bool calibrated() const { return m_present && m_record.type != 0; }

    // Tenths of a pixel to the calibration's coordinates (before any unit conversion). The offset
    // from the origin is taken in whole tenths: 0.1f * x10 in float would leave an error of the
    // float's step at the point's distance from the image corner, not from the origin.
    void map(int x10, int y10, double& outX, double& outY) const
    {
        const double dx = double(int64_t(x10) - 10 * int64_t(m_record.origin.x)) / 10.0;
        const double dy = double(int64_t(y10) - 10 * int64_t(m_record.origin.y)) / 10.0;
        outX = dx * m_cos - dy * m_sin;
        const double y = dx * m_sin + dy * m_cos;
        outY = m_record.coordNature == 1 ? -y : y;
    }
    void map(int x10, int y10, float& outX, float& outY) const
    {
        double x = 0.0, y = 0.0;
        map(x10, y10, x, y);
        outX = float(x);
        outY = float(y);
    }

    bool toUnits(double length, double& out, int targetUnits) const
    {
        if (!m_present)
            return convertedLength(length, out, 1.0, units::kPixels, targetUnits);
        return convertedLength(length, out, m_record.scale, m_record.units, targetUnits);
    }
    bool toUnits(float length, float& out, int targetUnits) const
    {
        double d = 0.0;
        const bool converted = toUnits(double(length), d, targetUnits);
        out = float(d);
        return converted;
    }

private:
    bool m_present;
    CCalibrationRecord m_record;
    double m_cos;
    double m_sin;
};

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
    const CalibrationMap calibration(m_calibration);
    if (!calibration.present())
        return false;
    calibration.map(x10, y10, outX, outY);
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
    double d = 0.0;
    const bool converted = convertedLength(double(length), d, scale, units, targetUnits);
    out = float(d);
    return converted;
}

bool CAnalysisBasicDoc::ToCalibratedUnits(float length, float& out, int targetUnits) const
{
    return CalibrationMap(m_calibration).toUnits(length, out, targetUnits);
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
    const double period = 1.0 / rate;
    const CalibrationMap calibration(m_calibration);

    // The table of 100,000 frames by 64 features is read chunk by chunk: per item the chunk's
    // elements and data bits, or null for a chunk never written (all empty points).
    using Points = FrameArray<CFeaturePoint>;
    std::vector<Points::ChunkView> chunks(static_cast<size_t>(features));
    const bool perFrame = m_points.GetMode() == 1;
    // A set of one frame keeps a single entry per item.
    std::vector<CFeaturePoint> singles;
    if (!perFrame)
        for (int j = 0; j < features; ++j)
            singles.push_back(m_points.GetAt(0, j));
    const auto loadChunks = [&](int c) {
        for (int j = 0; j < features; ++j) {
            const Points* array = m_points.ItemFrames(j);
            chunks[size_t(j)] = array && c < array->chunkCount() ? array->chunk(c) : Points::ChunkView{};
        }
    };
    // The point of feature j at frame f when it differs from the empty one; else null.
    const auto pointAt = [&](int f, int j) -> const CFeaturePoint* {
        if (!perFrame)
            return m_points.HoldsData(f, j) ? &singles[size_t(j)] : nullptr;
        const Points::ChunkView& view = chunks[size_t(j)];
        const int i = f & (Points::kChunkFrames - 1);
        return view.elements && view.marked(i) ? &view.elements[size_t(i)] : nullptr;
    };

    // First the frames that get a row, so the table is sized once.
    std::vector<uint8_t> hasRow(size_t(frames), 0);
    int rows = 0;
    for (int f = 0; f < frames; ++f) {
        if ((f & (Points::kChunkFrames - 1)) == 0)
            loadChunks(f >> Points::kChunkShift);
        for (int j = 0; j < features; ++j) {
            const CFeaturePoint* p = pointAt(f, j);
            if (p && p->isPresent()) {
                hasRow[size_t(f)] = 1;
                ++rows;
                break;
            }
        }
    }
    table.clear();
    table.reserve(size_t(rows) * size_t(columns));

    for (int f = 0; f < frames; ++f) {
        if ((f & (Points::kChunkFrames - 1)) == 0)
            loadChunks(f >> Points::kChunkShift);
        if (!hasRow[size_t(f)])
            continue;
        const size_t at = table.size();
        table.resize(at + size_t(columns));
        double* row = table.data() + at;
        row[0] = double(f - zeroFrame);
        // As "%9.7f" prints it, read back.
        row[1] = floatdecimal::readBack(double(f - zeroFrame) * period, std::chars_format::fixed, 7);
        // A row reads one element of every item's chunk: fetching some rows ahead keeps those
        // many streams from waiting on memory.
        const int ahead = std::min((f & (Points::kChunkFrames - 1)) + 16, Points::kChunkFrames - 1);
        for (int j = 0; j < features; ++j) {
            if (perFrame && chunks[size_t(j)].elements)
                __builtin_prefetch(&chunks[size_t(j)].elements[size_t(ahead)]);
            double X = 0.0, Y = 0.0;
            const CFeaturePoint* p = pointAt(f, j);
            if (p && p->isPresent()) {
                if (!calibrated) {
                    // Whole tenths, so 343.7 and not 0.1 * 3437 = 343.70000000000005.
                    X = p->x / 10.0;
                    Y = p->y / 10.0;
                } else if (calibration.present()) {
                    calibration.map(p->x, p->y, X, Y);
                }
                if (convert) {
                    calibration.toUnits(X, X, targetUnits);
                    calibration.toUnits(Y, Y, targetUnits);
                }
                // A position is a float (rounded once, from the exact value), written as the
                // float reads: 0.3385, not 0.33849999 nor 0.3384999.
                if (calibrated || convert) {
                    X = floatdecimal::of(float(X));
                    Y = floatdecimal::of(float(Y));
                }
            }
            row[2 + 2 * j] = X;
            row[3 + 2 * j] = Y;
        }
    }
    outRows = rows;
    outColumns = columns;
    return true;
}

QString CAnalysisBasicDoc::FormatSeriesCell(int kind, int feature) const
{
    // Every kind needs the feature's point at the current frame. Most cells of a long recording
    // have none; they are answered before any calibration work.
    CFeaturePoint now;
    if (kind < CGridSeries::kCoordinates || kind > CGridSeries::kVelocity || !m_video
        || !GetPoint(m_video->currentFrame(), feature, now))
        return {};
    const int u = CalibrationMap(m_calibration).calibrated() ? m_measurementMode : units::kPixels;
    const auto converted = [&](float v) {
        float out = v;
        ToCalibratedUnits(v, out, u);
        return double(out);
    };
    if (kind == CGridSeries::kCoordinates || kind == CGridSeries::kDistance) {
        float x = 0.0f, y = 0.0f;
        if (!GetCalibratedPointAtCurrentFrame(feature, x, y))
            return {};
        if (kind == CGridSeries::kCoordinates)
            return QString::asprintf("%1.1f, %1.1f", converted(x), converted(y));
        return QString::asprintf("%6.3f", converted(std::sqrt(x * x + y * y)));
    }
    float v = 0.0f;
    const bool ok = kind == CGridSeries::kDisplacement ? GetSpeed(feature, 1.0, 1.0, false, v)
                                                       : GetSpeed(feature, 1.0, GetFrameRate(), true, v);
    return ok ? QString::asprintf("%6.3f", converted(v)) : QString();
}
