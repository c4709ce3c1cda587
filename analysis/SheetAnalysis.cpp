/*
 * Writes an analysis's header, calibration and per-frame point rows to the workbook's first sheet
 * from CAnalysisData, and reads sheet cells back for the motion results. templateBook chooses
 * between two layouts that differ in their header and calibration cells. Data rows start at
 * kFirstDataRow, with the frame in column 0, its time in column 1, and feature j's x and y in
 * columns 2j and 2j+1. Each calibration command also updates the SceneCalibration reference, so
 * the values carry over to the next session.
 */
#include "analysis/SheetAnalysis.h"

#include "analysis/TrackRequest.h"

#include "platform/framework/Prompt.h"
#include "platform/workbook/CellRef.h"
#include "platform/workbook/Workbook.h"
#include "platform/workbook/WorkbookLimits.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kPi = 3.141592;
// The last column ColumnLetters names ("EZ").
constexpr int kLastLetteredColumn = 155;
constexpr double kHalfPi = 1.570796;
constexpr double kDegreesPerRadian = 57.29579143313326;
constexpr double kRpmPerRadPerSecond = 9.549298572188876;
// One threshold for every near-zero difference of the motion computation.
constexpr double kTiny = 1e-12;

// atan(num / den) in -90..90 degrees, with a vertical direction giving +-90 and no motion 0.
double slopeAngle(double num, double den)
{
    if (std::fabs(den) <= kTiny)
        return num > kTiny ? kHalfPi : (num < -kTiny ? -kHalfPi : 0.0);
    return std::atan(num / den);
}

// The cells, widths and merges of from into to, leaving out the cells of rows from skipRow on up
// to column lastSkipColumn.
void copySheet(const wb::Sheet& from, wb::Sheet& to, int skipRow, int lastSkipColumn)
{
    // Formula cells keep their cached values. A cell whose value and formula are both empty is
    // skipped, but its style is still copied.
    from.forEachCell([&](int row, int column, const wb::CellValue& value, const QString& formula,
                         const wb::CellStyle& style) {
        if (row >= skipRow && column <= lastSkipColumn)
            return;
        if (!formula.isEmpty())
            to.setFormula(row, column, formula, value);
        else if (!value.isEmpty())
            to.setValue(row, column, value);
        if (!style.isDefault())
            to.setStyle(row, column, style);
    });
    for (const wb::Sheet::ColumnSpan& span : from.columnSpans())
        to.setColumnWidths(span.first, span.last, span.width);
    for (const wb::CellRange& merged : from.merges())
        to.merge(merged);
}

} // namespace

SheetAnalysis::SheetAnalysis(wb::Workbook& book, SheetVideo& video, SceneCalibration& retained)
    : m_book(book), m_video(video), m_retained(retained)
{
}

// Every cell read and write of this class goes to the first sheet.
wb::Sheet& SheetAnalysis::sheet() const { return *m_book.sheet(0); }

QString SheetAnalysis::ColumnLetters(int index)
{
    // An out-of-range index gives an empty name, which PutCell cannot parse and so ignores.
    if (index < 0 || index > kLastLetteredColumn)
        return {};
    return wb::columnName(index);
}

QString SheetAnalysis::UnitName(int units)
{
    static const char* const names[] = {"foot", "inch", "meter", "millimeter", "centimeter"};
    // Units outside 0..4 give an empty name, so the unit text reads just "Pixels/".
    return units >= 0 && units < 5 ? QString::fromLatin1(names[units]) : QString();
}

QString SheetAnalysis::GetCellName(int frame, int feature, int kind) const
{
    // Kinds 0 and 1 are the feature's x and y columns, 2 and 3 the frame and time columns. The row
    // name is slot+16, so slot 0 of feature 1 is ColumnLetters(2) followed by "16". A frame with
    // no slot gives an empty name.
    const int slot = data().frameSlot(frame);
    if (slot < 0)
        return {};
    QString column;
    switch (kind) {
    case 0: column = ColumnLetters(2 * feature); break;
    case 1: column = ColumnLetters(2 * feature + 1); break;
    case 2: column = QStringLiteral("A"); break;
    case 3: column = QStringLiteral("B"); break;
    default: return {};
    }
    return column.isEmpty() ? QString() : column + QString::number(slot + 16);
}

void SheetAnalysis::PutCell(const QString& cell, const QString& text)
{
    // Names that do not parse are dropped silently, so the empty names from GetCellName and
    // ColumnLetters write nothing.
    if (const auto ref = wb::parseCellName(cell))
        putCellAt(ref->row, ref->column, text);
}

void SheetAnalysis::putCellAt(int row, int column, const QString& text)
{
    sheet().setCellAuto(row, column, text);
    // Only a non-template book widens a column, to at least the text's length; a template keeps
    // its own widths.
    if (!templateBook && int(sheet().columnWidth(column)) < text.size())
        sheet().setColumnWidth(column, text.size());
}

void SheetAnalysis::PutCellNumber(const QString& cell, int value) { PutCell(cell, QString::number(value)); }

double SheetAnalysis::GetCellValue(const QString& cell) const
{
    // An empty or non-numeric cell reads as 0.
    return sheet().cell(cell).toDouble().value_or(0.0);
}

std::optional<int> SheetAnalysis::GetCellInt(const QString& cell) const
{
    // Empty when the cell does not hold a 32-bit integer.
    const auto v = sheet().cell(cell).toInt32();
    return v ? std::optional<int>(*v) : std::nullopt;
}

QString SheetAnalysis::GetCellText(const QString& cell) const { return sheet().cell(cell).toText(); }

void SheetAnalysis::writeHeaderCalibration()
{
    // The sheet's calibration starts from the retained one; the distance is narrowed to float.
    SheetCalibration& cal = data().calibration();
    cal.scale = m_retained.scale;
    cal.origin = m_retained.origin;
    cal.alpha = m_retained.alpha;
    cal.distance = float(m_retained.distance);
    const QString scale = data().FormatValue(cal.scale, 4, false);
    // alpha is kept in radians but written in degrees.
    const QString alpha = data().FormatValue(cal.alpha * kDegreesPerRadian, 4, false);
    if (templateBook) {
        PutCellNumber(QStringLiteral("B11"), cal.origin.x());
        PutCellNumber(QStringLiteral("D11"), cal.origin.y());
        PutCell(QStringLiteral("B8"), scale);
        PutCell(QStringLiteral("B12"), alpha);
    } else {
        PutCellNumber(QStringLiteral("B4"), cal.origin.x());
        PutCellNumber(QStringLiteral("C4"), cal.origin.y());
        PutCell(QStringLiteral("B2"), scale);
        PutCell(QStringLiteral("B5"), alpha);
    }
    m_video.setAnalysisDisplay(true);
}

void SheetAnalysis::WriteSheetHeader()
{
    m_video.showAnalysisWindow();
    // The units are set first because the unit text below is built from them.
    data().calibration().units = m_retained.units;
    const QString unit = QStringLiteral("Pixels/") + UnitName(data().calibration().units);
    if (templateBook) {
        PutCell(QStringLiteral("B5"), m_video.title());
        PutCell(QStringLiteral("B4"), QDate::currentDate().toString(QStringLiteral("MM/dd/yyyy")));
        PutCell(QStringLiteral("C8"), unit);
        PutCellNumber(QStringLiteral("B9"), frameRate);
        // The reference frame is counted from frameOffset.
        PutCell(QStringLiteral("B10"), QString::number(m_video.currentFrame() - frameOffset));
    } else {
        PutCell(QStringLiteral("A1"), QStringLiteral("Video Name:"));
        PutCell(QStringLiteral("A2"), QStringLiteral("Calibration:"));
        PutCell(QStringLiteral("B1"), QStringLiteral("Frame Rate:"));
        PutCell(QStringLiteral("A1"), m_video.title());
        PutCell(QStringLiteral("C2"), unit);
        PutCellNumber(QStringLiteral("C1"), frameRate);
        PutCell(QStringLiteral("A3"), QStringLiteral("Reference Frame:"));
        PutCell(QStringLiteral("B3"), QString::number(referenceFrame));
        PutCell(QStringLiteral("A4"), QStringLiteral("Origin:"));
        PutCell(QStringLiteral("A5"), QStringLiteral("Alpha:"));
        PutCell(QStringLiteral("C5"), QStringLiteral("Degrees"));
        PutCell(QStringLiteral("A13"), QStringLiteral("Frame #"));
        PutCell(QStringLiteral("B13"), QStringLiteral("Time"));
    }
    writeHeaderCalibration();
}

void SheetAnalysis::ClearSheetRows()
{
    m_video.showAnalysisWindow();
    // Only contents are cleared, over pointFrameCount rows from kFirstDataRow across columns
    // 0..kLastDataColumn; with no points nothing changes.
    const CAnalysisData& d = data();
    if (!d.hasPoints())
        return;
    sheet().clearContents({kFirstDataRow, 0, kFirstDataRow + d.pointFrameCount() - 1, kLastDataColumn});
}

void SheetAnalysis::ResetAnalysis()
{
    CAnalysisData& d = data();
    d.setOwnerFrameCount(m_video.frameCount());
    for (int j = 1; j <= d.featureCount(); ++j) {
        // Feature j's header cells in row kLabelRow+1 read "x" and "y" followed by j, and the
        // feature's points are reset under its 0-based index.
        PutCell(ColumnLetters(2 * j) + QString::number(kLabelRow + 1), QStringLiteral("x%1").arg(j));
        PutCell(ColumnLetters(2 * j + 1) + QString::number(kLabelRow + 1), QStringLiteral("y%1").arg(j));
        d.ResetFeaturePoints(j - 1);
    }
    d.PrepareFrames();
    d.PrepareRegions(d.featureCount());
    SheetCalibration& cal = d.calibration();
    // An origin of (0,0) is treated as unset and moved to the bottom image row: a 480-high image
    // gives y 479.
    if (cal.origin.x() == 0 && cal.origin.y() == 0)
        cal.origin.setY(m_video.imageHeight() - 1);
    referenceFrame = m_video.currentFrame() - frameOffset;
    const QString refCell = templateBook ? QStringLiteral("B10") : QStringLiteral("B3");
    const QString rateCell = templateBook ? QStringLiteral("B9") : QStringLiteral("C1");
    PutCell(refCell, QString::number(referenceFrame));
    // The frame rate is read back from its cell only when the cell holds an integer; otherwise the
    // current value stays.
    if (const auto rate = GetCellInt(rateCell))
        frameRate = *rate;
}

void SheetAnalysis::writeFrameRow(int frame, int feature, bool labels)
{
    // The cells GetCellName names, addressed directly: a long analysis writes a million of them.
    const int slot = data().frameSlot(frame);
    const int xColumn = 2 * feature;
    // A frame with no slot is skipped, and so is a feature whose y column would pass
    // kLastLetteredColumn: feature 77 fits, feature 78 does not.
    if (slot < 0 || xColumn + 1 > kLastLetteredColumn)
        return;
    const int row = kFirstDataRow + slot;
    // Points are stored by 0-based feature, while the columns use the 1-based number.
    const CAnalysisData::Point p = data().point(feature - 1, frame);
    // Left to right, so the row's cells are appended in order.
    if (labels) {
        putCellAt(row, 0, QString::number(frame - m_video.zeroFrame()));
        putCellAt(row, 1, m_video.frameTimeText(frame));
    }
    putCellAt(row, xColumn, data().FormatPoint(p.x, p.y, false, options.useUnits, true));
    putCellAt(row, xColumn + 1, data().FormatPoint(p.x, p.y, true, options.useUnits, true));
}

void SheetAnalysis::PutFrameRows()
{
    CAnalysisData& d = data();
    const int f = m_video.currentFrame();
    // The feature number may come from a pasted edit: keep it to the features there are.
    currentFeature = std::clamp(currentFeature, 1, d.featureCount());
    const int j = currentFeature;
    const std::optional<QRect> zoom = m_video.zoomRegion();
    // An absent pick becomes (0,0) before conversion.
    const QPoint pick = PickedPoint10(m_video.pick().value_or(QPoint()), zoom, m_video.pickOnChosenRegion());
    RegionRect rect;
    if (zoom)
        rect = {zoom->left(), zoom->top(), zoom->left() + zoom->width(), zoom->top() + zoom->height()};
    const bool stored = d.SetPointAndLutParams(f, j - 1, pick.x(), pick.y(), zoom.has_value(), rect,
                                               m_video.grayscaleMode(), m_video.grayscaleGrowth(),
                                               m_video.lutParams1(), m_video.lutParams2());
    // A refused point has no row; writing it would land on the label row.
    if (stored)
        writeFrameRow(f, j);
    const bool lastFrame = f >= m_video.frameCount() - 1;
    // With three features and frame advance on, picking feature 3 returns to feature 1 and steps
    // to the next frame. Without feature advance, the same feature is picked again on the next
    // frame. No step is taken from the last frame.
    if (options.autoAdvance) {
        if (j < d.featureCount()) {
            currentFeature = j + 1;
        } else if (options.autoAdvanceFrame) {
            currentFeature = 1;
            if (!lastFrame)
                m_video.stepForward();
        }
    } else if (options.autoAdvanceFrame && !lastFrame) {
        m_video.stepForward();
    }
}

void SheetAnalysis::AcceptTemplate()
{
    CAnalysisData& d = data();
    // Taken before the pick: auto advance moves on to the next feature and frame.
    const int frame = m_video.currentFrame();
    const int feature = std::clamp(currentFeature, 1, d.featureCount()) - 1;
    PutFrameRows();
    // The region is recorded for the feature and frame of the pick, taken above before auto
    // advance changes them.
    d.SetCurrentRegion(feature, frame);
    d.ValidateCurrentRegions();
    // Track asks for a region to exist; the flag would otherwise wait for the next save.
    d.HasAnyRegion();
}

std::vector<SheetAnalysis::TemplateStart> SheetAnalysis::TemplateStarts() const
{
    const CAnalysisData& d = data();
    std::vector<TemplateStart> out;
    const auto take = [&](int feature) {
        const int r = d.currentRegion(feature);
        // A feature outside 0..kMaxFeatures-1, or one with no current region, gives no start.
        if (feature < 0 || feature >= CAnalysisData::kMaxFeatures || r < 0)
            return;
        // The packed list keeps stale entries behind its end: a feature is taken once.
        for (const TemplateStart& t : out)
            if (t.feature == feature)
                return;
        out.push_back({feature, r});
    };
    // Tracking only the current feature converts its 1-based number to the 0-based index.
    if (d.trackCurrentFeatureOnly) {
        take(currentFeature - 1);
    } else {
        for (int slot = 0; slot < CAnalysisData::kMaxFeatures; ++slot)
            take(d.activeFeature(slot));
    }
    return out;
}

bool SheetAnalysis::TakeTrackedPoint(int frame, int feature, int x10, int y10)
{
    CAnalysisData& d = data();
    const int r = d.currentRegion(feature);
    // With no template region the point is refused.
    if (r < 0)
        return false;
    // The template's own frame keeps the point picked there and is reported as taken.
    if (frame == r)
        return true;
    const RegionRect t = d.region(feature, r);
    const int w = t.right - t.left, h = t.bottom - t.top;
    RegionRect moved;
    // The new region keeps the template's size, centred on the tracked position within the image
    // size passed in.
    CentreRegionOn(moved, w, h, x10, y10, m_video.imageWidth(), m_video.imageHeight());
    // The region follows the template; the point keeps its offset from it.
    const CAnalysisData::Point start = d.point(feature, r);
    // A template point of all zeros counts as none, and the tracked position is used as it is.
    const QPoint p = start == CAnalysisData::Point{} ? QPoint(x10, y10)
                                                     : TrackedPoint10(QPoint(x10, y10), QPoint(start.x, start.y), t);
    return d.SetPoint(frame, feature, p.x(), p.y(), true, moved, d.regionLut(feature, r), d.regionLutParam1(feature, r));
}

bool SheetAnalysis::PopulateSheet(const std::function<bool(int)>& progress)
{
    // The old rows are cleared before the frame list is rebuilt, so the count of the previous list
    // decides which rows are wiped.
    ClearSheetRows();
    WriteSheetHeader();
    readPanelNow();
    CAnalysisData& d = data();
    d.RebuildFrameList();
    const int frames = d.pointFrameCount();
    const std::vector<int32_t>& list = d.frameList();
    int lastPercent = -1;
    for (int i = 0; i < frames && size_t(i) < list.size(); ++i) {
        const int f = list[size_t(i)];
        bool labels = true;
        for (int j = 1; j <= d.featureCount(); ++j) {
            const CAnalysisData::Point p = d.point(j - 1, f);
            // A point at (0,0) is taken as absent and gets no cells.
            if (p.x == 0 && p.y == 0)
                continue;
            writeFrameRow(f, j, labels);
            labels = false;  // the frame's A and B are the same for every feature
        }
        // Progress is reported only when the whole percent changes, so there are at most 100
        // calls. A false answer stops the rewrite with rows written only partly.
        const int percent = int(int64_t(i + 1) * 100 / frames);
        if (progress && percent != lastPercent) {
            lastPercent = percent;
            if (!progress(percent))
                return false;
        }
    }
    return true;
}

void SheetAnalysis::CopyForFrames(wb::Workbook& copy, int first, int last, bool inUnits) const
{
    // The copy is rebuilt from scratch. Sheets after the first are copied whole, since kMaxRows
    // skips nothing, while the first loses its old data block.
    copy.clear();
    for (int i = 0; i < m_book.sheetCount(); ++i) {
        const wb::Sheet& from = *m_book.sheet(i);
        wb::Sheet* to = i == 0 ? copy.sheet(0) : copy.addSheet(from.name());
        if (!to)
            continue;
        if (i == 0)
            copy.renameSheet(0, from.name());
        copySheet(from, *to, i == 0 ? kFirstDataRow : wb::kMaxRows, kLastDataColumn);
    }
    copy.setActiveSheet(m_book.activeSheetIndex());

    // The frames with points in rising order, without reordering the analysis's own list: the
    // open sheet's rows stand where their frames' slots are.
    const CAnalysisData& d = data();
    const std::vector<int32_t>& list = d.frameList();
    // Takes the first pointFrameCount entries of the list, bounded by the list's size, with a
    // negative count treated as 0.
    std::vector<int> frames(list.begin(), list.begin() + std::min<size_t>(list.size(), size_t(std::max(d.pointFrameCount(), 0))));
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    wb::Sheet& s = *copy.sheet(0);
    const auto put = [&](int row, int column, const QString& text) {
        s.setCellAuto(row, column, text);
        if (!templateBook && int(s.columnWidth(column)) < text.size())
            s.setColumnWidth(column, text.size());
    };
    int row = kFirstDataRow;
    // Rows are packed from kFirstDataRow without gaps, in rising frame order. With list {7,3,7,5}
    // and first 4, only 5 and 7 get rows. A frame whose points are all (0,0) gets none.
    for (const int f : frames) {
        if (f < first || f > last)
            continue;
        bool any = false;
        for (int j = 1; j <= d.featureCount() && 2 * j + 1 <= kLastLetteredColumn; ++j) {
            const CAnalysisData::Point p = d.point(j - 1, f);
            if (p.x == 0 && p.y == 0)
                continue;
            put(row, 2 * j, d.FormatPoint(p.x, p.y, false, inUnits, true));
            put(row, 2 * j + 1, d.FormatPoint(p.x, p.y, true, inUnits, true));
            any = true;
        }
        if (!any)
            continue;
        put(row, 0, QString::number(f - m_video.zeroFrame()));
        put(row, 1, m_video.frameTimeText(f));
        ++row;
    }
}

bool SheetAnalysis::CalibrateScale()
{
    readPanelNow();
    SheetCalibration& cal = data().calibration();
    // Written as a negated test so a NaN distance is refused too.
    if (!(cal.distance >= 1e-9)) {
        fw::prompt().message(QStringLiteral("Invalid Distance."), QStringLiteral("Data Error"));
        return false;
    }
    // A point at (0,0) is null and counts as not selected.
    if (cal.first.isNull() || cal.second.isNull()) {
        fw::prompt().message(QStringLiteral("Please select first and second points."), QStringLiteral("Error"));
        return false;
    }
    const float dx = float(cal.second.x() - cal.first.x());
    const float dy = float(cal.second.y() - cal.first.y());
    // First (10,10) and second (40,50) are 50 pixels apart; over a distance of 2 this gives 25
    // pixels per unit.
    const float scale = std::sqrt(dx * dx + dy * dy) / cal.distance;
    const QString text = QString::asprintf("%10.6f", double(scale));
    // Rounded through the "%10.6f" text, so the stored scale equals the one written to the sheet.
    cal.scale = text.toDouble();
    m_retained.scale = cal.scale;
    m_retained.distance = cal.distance;
    const QString unit = QStringLiteral("Pixels/") + UnitName(cal.units);
    PutCell(templateBook ? QStringLiteral("B8") : QStringLiteral("B2"), text);
    PutCell(templateBook ? QStringLiteral("C8") : QStringLiteral("C2"), unit);
    return true;
}

bool SheetAnalysis::SetOrigin()
{
    readPanelNow();
    SheetCalibration& cal = data().calibration();
    // With no pick the origin becomes (0,0), which ResetAnalysis later treats as unset.
    cal.origin = m_video.pick().value_or(QPoint());
    PutCellNumber(templateBook ? QStringLiteral("B11") : QStringLiteral("B4"), cal.origin.x());
    PutCellNumber(templateBook ? QStringLiteral("D11") : QStringLiteral("C4"), cal.origin.y());
    m_retained.origin = cal.origin;
    return true;
}

bool SheetAnalysis::CalibrateTilt()
{
    readPanelNow();
    SheetCalibration& cal = data().calibration();
    if (cal.first.isNull() || cal.second.isNull()) {
        fw::prompt().message(QStringLiteral("Please select first and second points."), QStringLiteral("Error"));
        return false;
    }
    // The y difference is first minus second because image y grows downward. First (0,100) and
    // second (100,0) give atan2(100, 100), 45 degrees.
    cal.alpha = std::atan2(double(cal.first.y() - cal.second.y()), double(cal.second.x() - cal.first.x()));
    PutCell(templateBook ? QStringLiteral("B12") : QStringLiteral("B5"),
            data().FormatValue(cal.alpha * kDegreesPerRadian, 4, false));
    m_retained.alpha = cal.alpha;
    return true;
}

bool SheetAnalysis::AnalyzeGolfBall()
{
    // Only labels are written here; the values go into B7..B11, which ComputeMotion fills in
    // either layout.
    PutCell(QStringLiteral("A7"), QStringLiteral("Avg. X Vel:"));
    PutCell(QStringLiteral("A8"), QStringLiteral("Avg. Y Vel:"));
    PutCell(QStringLiteral("A9"), QStringLiteral("Avg. Velocity:"));
    PutCell(QStringLiteral("A10"), QStringLiteral("Avg. Spin Rate:"));
    PutCell(QStringLiteral("A11"), QStringLiteral("Launch Angle:"));
    return ComputeMotion();
}

bool SheetAnalysis::ComputeMotion()
{
    readPanelNow();
    const int n = data().pointFrameCount();
    if (n < 2) {
        fw::prompt().message(QStringLiteral("At least two frames with points are needed for the motion analysis."),
                             QStringLiteral("Computation Error"));
        return false;
    }
    struct Row {
        double t, x1, y1, x2, y2;
    };
    std::vector<Row> rows(static_cast<size_t>(n));
    // The values are read back from the sheet's first n data rows (rows 16 on), so edits made in
    // the sheet count. B is the time, C..F two x,y pairs.
    for (int i = 0; i < n; ++i) {
        const QString r = QString::number(i + 16);
        rows[size_t(i)] = {GetCellValue("B" + r), GetCellValue("C" + r), GetCellValue("D" + r),
                           GetCellValue("E" + r), GetCellValue("F" + r)};
    }
    double sumVx = 0, sumVy = 0, sumV = 0, sumSpin = 0, sumLaunch = 0;
    int timed = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        const Row& a = rows[i - 1];
        const Row& b = rows[i];
        // Each row's centre is the midpoint of its two points. Times 0 and 0.01 with centres (0,0)
        // and (1,1) give x and y speeds of 100, a speed of about 141.42 and a launch angle of 45
        // degrees.
        const double cx0 = (a.x1 + a.x2) * 0.5, cy0 = (a.y1 + a.y2) * 0.5;
        const double cx1 = (b.x1 + b.x2) * 0.5, cy1 = (b.y1 + b.y2) * 0.5;
        const double dx = cx1 - cx0, dy = cy1 - cy0;
        const double dist = std::sqrt(dx * dx + dy * dy);
        const double dt = b.t - a.t;
        sumLaunch += slopeAngle(dy, dx);
        // The angle of the line between each row's two points; a horizontal line counts as -pi/2.
        // The sum is raised by kPi when negative.
        const double before = std::fabs(a.y2 - a.y1) <= kTiny ? -kHalfPi : std::atan((a.x2 - a.x1) / (a.y2 - a.y1));
        const double now = std::fabs(b.y2 - b.y1) <= kTiny ? -kHalfPi : std::atan((b.x1 - b.x2) / (b.y2 - b.y1));
        double turn = before + now;
        if (turn < 0)
            turn += kPi;
        if (std::fabs(dt) > 1e-11) {
            sumVx += dx / dt;
            sumVy += dy / dt;
            sumV += dist / dt;
            sumSpin += turn / dt;
            ++timed;
        } else if (!fw::prompt().askYesNo(QStringLiteral("Divide by Zero. Continue?"),
                                          QStringLiteral("Computation Error"))) {
            return false;
        }
    }
    // An interval without time has no speed: it is left out of the speed averages rather than
    // counted as standing still.
    const CAnalysisData& d = data();
    if (timed > 0) {
        PutCell(QStringLiteral("B7"), d.FormatValue(sumVx / timed, 4, false));
        PutCell(QStringLiteral("B8"), d.FormatValue(sumVy / timed, 4, false));
        PutCell(QStringLiteral("B9"), d.FormatValue(sumV / timed, 4, false));
        // Turn rate in radians per second, converted to revolutions per minute.
        PutCell(QStringLiteral("B10"), d.FormatValue(sumSpin / timed * kRpmPerRadPerSecond, 4, false));
    }
    // The launch angle is averaged over all n-1 intervals, including those without time.
    PutCell(QStringLiteral("B11"), d.FormatValue(sumLaunch / (n - 1) * kDegreesPerRadian, 4, false));
    return true;
}
