#pragma once
// Channel data on a worksheet and back. The layout: A1 the title; B2..B4 scan rate, scans per
// frame and total scans; B5 "Yes" when the scans are in units; rows 6 to 10 of column C + k the
// scale, offset, label, units and heading "Ch<k>:" of the k-th present channel; from row 11 one row
// per scan: index from ZP, time, then one value per channel.
//
// Channels are numbered by position, so slots 4 and 9 come back as slots 0 and 1. Scale and offset
// are stored as numbers (shown with 4 and 3 decimals): a text of 4 decimals would turn a scale of
// 1e-5 into 0 and every imported sample with it. Columns go on past Z (AA, AB, ...).
#include <QString>

#include <functional>

class CChannelData;
namespace wb {
class Sheet;
class Workbook;
}

namespace datasheet {

// 0-based row of A11, the first scan.
inline constexpr int kFirstScanRow = 10;
// Scans a sheet can hold below its header rows.
inline constexpr int kMaxScans = 1048576 - kFirstScanRow;

inline constexpr const char* kReadErrorText = "Error reading from sheet.";
inline constexpr const char* kReadErrorCaption = "Read Aborted";
// %1 the cell's name.
inline constexpr const char* kUncomputedText =
    "Cell %1 holds a formula without a stored value, and formulas are not computed here.\nOpen the workbook in a "
    "spreadsheet program and save it there, so that its cells keep their values; then import it again.";
// %1 the cell's name, %2 its text.
inline constexpr const char* kNoNumberText = "Cell %1 holds no number: \"%2\".";

// Answers false to cancel; percent runs 0..100.
using Progress = std::function<bool(int percent)>;

// Rows 1 to 10. A text wider than its column widens the column to the text's length.
void ExportSheetHeader(wb::Sheet& sheet, const CChannelData& data, const QString& title, bool scaled);
// The scans from row 11, scaled with each channel's slot when scaled is set. False, nothing
// written, above kMaxScans; false when cancelled (the rows written so far stay).
bool ExportSheetScans(wb::Sheet& sheet, const CChannelData& data, bool scaled, const Progress& progress = {});

// What an import reads and sets of the video the sheet belongs to.
struct SheetVideo {
    int frameCount = 0;
    int zeroFrame = 0;
    // The video's zero frame came with it (its configuration file, its recording, or set by hand):
    // the sheet does not move it.
    bool zeroFrameKnown = false;
};

// Reads the sheet into data, the zero point from A11 (-A11). A video whose zero frame is 0 and not
// known takes its zero frame from the zero point, never below 0. On a refused sheet (a heading
// that names no channel 0-63 or one twice, counts that are empty, no numbers, a rate or scans per
// frame below 1, or more scans than the rows present hold, a cell read that holds a formula
// without its value or a text for a number) the message goes through the prompt service and data
// and video stay as they were. False also when cancelled.
bool ImportSheet(const wb::Sheet& sheet, CChannelData& data, SheetVideo& video, const Progress& progress = {});

// Whether the sheet is laid out as an export writes it (the labels of A2..A4 and A10).
bool HoldsExportLayout(const wb::Sheet& sheet);
// The sheet of book to import: the active one when it holds the export's layout, else the first
// that does (a workbook whose first sheet holds notes), else the active one.
const wb::Sheet& DataSheetOf(const wb::Workbook& book);

// Whether data of totalScans at scansPerFrame are a video's of frameCount frames: as many whole
// frames, or a last frame short of its scans (a recording timed by the card ends so).
bool ScansFitFrames(int totalScans, int scansPerFrame, int frameCount);

} // namespace datasheet
