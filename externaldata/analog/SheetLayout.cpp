#include "externaldata/analog/SheetLayout.h"

#include "externaldata/analog/ChannelData.h"
#include "platform/framework/Prompt.h"
#include "platform/text/FloatDecimal.h"
#include "platform/workbook/CellRange.h"
#include "platform/workbook/Sheet.h"
#include "platform/workbook/Workbook.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

namespace datasheet {
namespace {

constexpr int kHeadingRow = 9;  // row 10
constexpr int kFirstChannelColumn = 2;  // column C

void putText(wb::Sheet& sheet, int row, int column, const QString& text)
{
    sheet.setText(row, column, text);
    if (sheet.columnWidth(column) < text.size())
        sheet.setColumnWidth(column, text.size());
}

// A fixed number of decimals for display, the full value kept.
void putNumber(wb::Sheet& sheet, int row, int column, double value, const QString& format)
{
    sheet.setNumber(row, column, value);
    sheet.setNumberFormat(wb::CellRange{row, column, row, column}, format);
}

double timeOf(int index, int zeroScan, int scanRate)
{
    const double t = (double(index) - zeroScan) * (scanRate > 0 ? 1.0 / scanRate : 0.0);
    return std::round(t * 1e7) / 1e7;
}

void refuse() { fw::prompt().message(QString::fromLatin1(kReadErrorText), QString::fromLatin1(kReadErrorCaption)); }

// A formula whose value its writer never computed and stored holds nothing to read here, where
// no formula is computed: it would read as empty, or as 0. The import ends there, naming the cell.
bool uncomputed(const wb::Sheet& sheet, int row, int column)
{
    if (!sheet.cell(row, column).isEmpty() || !sheet.hasFormula(row, column))
        return false;
    fw::prompt().message(QString::fromLatin1(kUncomputedText).arg(wb::cellName(row, column)),
                         QString::fromLatin1(kReadErrorCaption));
    return true;
}

// A number of the sheet: none, said, for a formula without a value or a text that is no number,
// which would otherwise count as 0. An empty cell is 0.
std::optional<double> numberAt(const wb::Sheet& sheet, int row, int column)
{
    const wb::CellValue v = sheet.cell(row, column);
    const std::optional<double> number = v.toDouble();
    if (number && !v.isEmpty())
        return number;
    if (uncomputed(sheet, row, column))
        return std::nullopt;
    if (!number)
        fw::prompt().message(QString::fromLatin1(kNoNumberText).arg(wb::cellName(row, column), v.toText()),
                             QString::fromLatin1(kReadErrorCaption));
    return number;
}

std::optional<int> intAt(const wb::Sheet& sheet, int row, int column)
{
    return sheet.cell(row, column).toInt32();
}

// The channel number a heading names: the text up to its first colon without its first two
// characters. Nothing for an empty rest; -1 for a rest that is no number.
std::optional<int> headingChannel(const QString& heading)
{
    const int colon = heading.indexOf(QLatin1Char(':'));
    const QString rest = (colon < 0 ? heading : heading.left(colon)).mid(2).trimmed();
    if (rest.isEmpty())
        return std::nullopt;
    bool ok = false;
    const int n = rest.toInt(&ok);
    return ok ? n : -1;
}

} // namespace

void ExportSheetHeader(wb::Sheet& sheet, const CChannelData& data, const QString& title, bool scaled)
{
    const std::pair<int, const char*> counts[] = {{1, "Scan Rate:"}, {2, "Scans/Frame:"}, {3, "Total Scans:"}};
    const int values[] = {data.m_scanRate, data.m_scansPerFrame, data.m_totalScans};
    for (int i = 0; i < 3; ++i) {
        putText(sheet, counts[i].first, 0, QString::fromLatin1(counts[i].second));
        sheet.setNumber(counts[i].first, 1, values[i]);
    }
    putText(sheet, 0, 0, title);
    putText(sheet, 4, 0, QStringLiteral("Scaled"));
    putText(sheet, 4, 1, scaled ? QStringLiteral("Yes") : QStringLiteral("No"));
    const char* rows[] = {"Scale Factor", "Offset", "Label", "Units"};
    for (int i = 0; i < 4; ++i)
        putText(sheet, 5 + i, 0, QString::fromLatin1(rows[i]));
    putText(sheet, kHeadingRow, 0, QStringLiteral("Scan:"));
    putText(sheet, kHeadingRow, 1, QStringLiteral("Time:"));
    int k = 0;
    for (int s = 0; s < CChannelData::kSlots; ++s) {
        if (!data.m_channelPresent[size_t(s)])
            continue;
        const int column = kFirstChannelColumn + k;
        putNumber(sheet, 5, column, floatdecimal::of(data.m_scale[size_t(s)]), QStringLiteral("0.0000"));
        putNumber(sheet, 6, column, floatdecimal::of(data.m_offset[size_t(s)]), QStringLiteral("0.000"));
        putText(sheet, 7, column, data.m_labels[size_t(s)]);
        putText(sheet, 8, column, data.m_units[size_t(s)]);
        putText(sheet, kHeadingRow, column, QStringLiteral("Ch%1:").arg(k));
        ++k;
    }
}

bool ExportSheetScans(wb::Sheet& sheet, const CChannelData& data, bool scaled, const Progress& progress)
{
    const int channels = int(data.m_channelArrays.size());
    const int scans = channels > 0 ? int(data.m_channelArrays[0].size()) : 0;
    if (scans > kMaxScans)
        return false;
    const int columns = channels + 2;
    std::vector<int> slotOf;
    for (int j = 0; j < channels; ++j)
        slotOf.push_back(data.slotOfArray(j));
    // Samples, scales and offsets are floats: each counts as the decimal it reads as (a scale of
    // 0.1, not 0.100000001490116), and a scaled value is worked out from those in double.
    std::array<double, CChannelData::kSlots> scale{}, offset{};
    for (size_t s = 0; s < scale.size(); ++s) {
        scale[s] = floatdecimal::of(data.m_scale[s]);
        offset[s] = floatdecimal::of(data.m_offset[s]);
    }
    // In blocks of rows, so a long export can show its progress and be cancelled.
    constexpr int kRowsPerBlock = 16384;
    std::vector<double> block;
    for (int first = 0; first < scans; first += kRowsPerBlock) {
        const int rows = std::min(kRowsPerBlock, scans - first);
        block.assign(size_t(rows) * size_t(columns), 0.0);
        for (int r = 0; r < rows; ++r) {
            const int i = first + r;
            double* row = block.data() + size_t(r) * size_t(columns);
            row[0] = double(i) - data.m_zeroScan;
            row[1] = timeOf(i, data.m_zeroScan, data.m_scanRate);
            for (int j = 0; j < channels; ++j) {
                const std::vector<float>& samples = data.m_channelArrays[size_t(j)];
                const double raw = floatdecimal::of(size_t(i) < samples.size() ? samples[size_t(i)] : 0.0f);
                const size_t s = size_t(std::max(0, slotOf[size_t(j)]));
                // To the 15 digits a spreadsheet keeps: 0.03 for 0.3 x 0.1, not 0.030000000000000002.
                row[2 + j] = scaled ? floatdecimal::readBack(raw * scale[s] + offset[s], std::chars_format::general, 15) : raw;
            }
        }
        sheet.setBlock(kFirstScanRow + first, 0, rows, columns, block);
        if (progress && !progress(int((long long)(first + rows) * 100 / scans)))
            return false;
    }
    return true;
}

bool ImportSheet(const wb::Sheet& sheet, CChannelData& data, SheetVideo& video, const Progress& progress)
{
    CChannelData read(data.frameLink());
    std::vector<std::pair<int, int>> slotColumns;  // slot, column
    for (int c = 0; c < CChannelData::kSlots; ++c) {
        const int column = kFirstChannelColumn + c;
        if (uncomputed(sheet, kHeadingRow, column))
            return false;
        const std::optional<int> n = headingChannel(sheet.cell(kHeadingRow, column).toText());
        if (!n)
            continue;
        if (*n < 0 || *n >= CChannelData::kSlots || read.m_channelPresent[size_t(*n)]) {
            refuse();
            return false;
        }
        const std::optional<double> scale = numberAt(sheet, 5, column), offset = numberAt(sheet, 6, column);
        if (!scale || !offset || uncomputed(sheet, 7, column) || uncomputed(sheet, 8, column))
            return false;
        const size_t s = size_t(*n);
        read.m_channelPresent[s] = 1;
        read.m_scale[s] = float(*scale);
        read.m_offset[s] = float(*offset);
        read.m_labels[s] = sheet.cell(7, column).toText();
        read.m_units[s] = sheet.cell(8, column).toText();
        slotColumns.emplace_back(*n, column);
    }
    for (const auto& [row, column] : {std::pair{1, 1}, {2, 1}, {3, 1}, {4, 1}, {kFirstScanRow, 0}})
        if (uncomputed(sheet, row, column))
            return false;
    const std::optional<int> rate = intAt(sheet, 1, 1), spf = intAt(sheet, 2, 1), total = intAt(sheet, 3, 1);
    const std::optional<int> a11 = intAt(sheet, kFirstScanRow, 0);
    // The counts decide the allocation: they must fit the rows the sheet holds. Empty count cells
    // (another sheet than the export's) would read as 0.
    const int rowsPresent = std::max(0, sheet.usedRowCount() - kFirstScanRow);
    const bool countsEmpty = sheet.cell(1, 1).isEmpty() || sheet.cell(2, 1).isEmpty() || sheet.cell(3, 1).isEmpty();
    if (countsEmpty || !rate || !spf || !total || !a11 || *rate < 1 || *spf < 1 || *total < 0 || *total > rowsPresent) {
        refuse();
        return false;
    }
    const bool scaled = sheet.cell(4, 1).toText() == QLatin1String("Yes");
    read.m_scanRate = *rate;
    read.m_scansPerFrame = *spf;
    read.m_totalScans = *total;
    read.m_frameCount = video.frameCount;
    // A11 is the first scan's index from the zero point: the zero point exactly, also where the
    // data start before the video or after its zero frame. A video without a zero frame of its own
    // takes its zero frame from it (data that start after their zero point give frame 0); without
    // scans the video's zero frame gives the zero point.
    int zeroFrame = video.zeroFrame;
    if (!sheet.cell(kFirstScanRow, 0).isEmpty()) {
        read.m_zeroScan = int(std::clamp(-static_cast<long long>(*a11), static_cast<long long>(INT_MIN) + 1,
                                         static_cast<long long>(INT_MAX)));
        if (zeroFrame == 0 && !video.zeroFrameKnown)
            zeroFrame = std::max(0, read.m_zeroScan / *spf);
    } else {
        read.m_zeroScan = CChannelData::ComputeScanIndex(zeroFrame, 0, 0, *spf);
    }
    std::sort(slotColumns.begin(), slotColumns.end());
    read.m_channelArrays.assign(slotColumns.size(), std::vector<float>(size_t(*total), 0.0f));
    for (size_t k = 0; k < slotColumns.size(); ++k) {
        const auto [slot, column] = slotColumns[k];
        const double scale = read.m_scale[size_t(slot)], offset = read.m_offset[size_t(slot)];
        std::vector<float>& samples = read.m_channelArrays[k];
        for (int r = 0; r < *total; ++r) {
            // A step now and then within the column too: one channel may hold a million scans.
            if (progress && r % 65536 == 0
                && !progress(int((static_cast<long long>(k) * *total + r) * 100 / (static_cast<long long>(slotColumns.size()) * *total))))
                return false;
            const std::optional<double> v = numberAt(sheet, kFirstScanRow + r, column);
            if (!v)
                return false;
            samples[size_t(r)] = float(!scaled ? *v : std::fabs(scale) > 1e-10 ? (*v - offset) / scale : 0.0);
        }
        if (progress && !progress(int((k + 1) * 100 / slotColumns.size())))
            return false;
    }
    data = read;
    video.zeroFrame = zeroFrame;
    return true;
}

bool HoldsExportLayout(const wb::Sheet& sheet)
{
    const std::pair<int, const char*> labels[] = {
        {1, "Scan Rate:"}, {2, "Scans/Frame:"}, {3, "Total Scans:"}, {kHeadingRow, "Scan:"}};
    return std::all_of(std::begin(labels), std::end(labels), [&](const auto& label) {
        return sheet.cell(label.first, 0).toText().trimmed() == QLatin1String(label.second);
    });
}

const wb::Sheet& DataSheetOf(const wb::Workbook& book)
{
    const wb::Sheet& active = *book.activeSheet();
    if (HoldsExportLayout(active))
        return active;
    for (int i = 0; i < book.sheetCount(); ++i)
        if (const wb::Sheet* s = book.sheet(i); s && HoldsExportLayout(*s))
            return *s;
    return active;
}

bool ScansFitFrames(int totalScans, int scansPerFrame, int frameCount)
{
    if (scansPerFrame <= 0)
        return false;
    const long long whole = totalScans / scansPerFrame;
    const long long started = whole + (totalScans % scansPerFrame != 0 ? 1 : 0);
    return frameCount == whole || frameCount == started;
}

} // namespace datasheet
