#pragma once
// Sizes of the spreadsheet grid and the caps every workbook reader keeps to. A file that asks for
// more is refused as damaged rather than allowed to exhaust memory.
#include <cstdint>

namespace wb {

inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;
// The most characters one cell holds; longer texts are cut when written into a sheet.
inline constexpr int kMaxTextLength = 32767;
// Column widths are in characters of the default font, as the spreadsheet program reports them.
inline constexpr double kDefaultColumnWidth = 8.43;
inline constexpr double kMaxColumnWidth = 255.0;
inline constexpr int kMaxSheetNameLength = 31;

// Reader caps.
inline constexpr int64_t kMaxPartBytes = 64ll << 20;     // one uncompressed .xlsx part
inline constexpr int64_t kMaxBookBytes = 512ll << 20;    // all parts of one .xlsx together
inline constexpr int64_t kMaxXlsFileBytes = 256ll << 20; // a whole .xls file
inline constexpr int64_t kMaxCells = 10'000'000;         // cells of all sheets together
inline constexpr int kMaxSheets = 4096;
// Merges are checked against each other when added, so their number is kept well below the cells'.
inline constexpr int kMaxMergesPerSheet = 16384;
inline constexpr int kMaxMergesPerBook = 65536;

} // namespace wb
