#pragma once
// A sheet on paper: its used part cut into pages as the spreadsheet program prints it, bands of
// columns that fit the page's width and bands of rows that fit its height, taken down first, then
// across. Each page carries the sheet's name above and "Page N" below; cells keep their column
// widths, bold, font size and bottom borders, and are clipped to their cell.
#include <QFont>
#include <QRectF>

#include <functional>
#include <vector>

class QPainter;
class QPaintDevice;

namespace fw {
class PrintJob;
}

namespace wb {

class Sheet;

class SheetPrint {
public:
    // Measures the sheet with fonts as the device draws them, on pages of pageRect (device units).
    SheetPrint(const Sheet& sheet, QPaintDevice& device, const QRectF& pageRect);

    // At least one: an empty sheet prints one empty page.
    int pageCount() const { return int(m_columnBands.size() * m_rowBands.size()); }
    // Draws page (0-based) into the painter's current page.
    void drawPage(QPainter& painter, int page) const;

private:
    struct Band {
        int first = 0;
        int last = -1;  // inclusive; last < first for an empty sheet
    };
    static std::vector<Band> bands(const std::vector<double>& sizes, double room);
    QFont cellFont(int row, int column) const;

    const Sheet& m_sheet;
    QPaintDevice& m_device;
    QRectF m_page;
    QRectF m_body;  // the page without its header and footer lines
    QFont m_font;
    std::vector<double> m_columnWidths;  // device units; 0 for a hidden column
    std::vector<double> m_rowHeights;
    std::vector<Band> m_columnBands;
    std::vector<Band> m_rowBands;
};

// Prints the pages the job asks for (all when it names none). step gets the percent done and
// answers false to cancel: the job is aborted, and a file printed into is removed. False when the
// printer cannot start, or on cancel (then *cancelled is set).
bool PrintSheet(const Sheet& sheet, fw::PrintJob& job, const std::function<bool(int percent)>& step,
                bool* cancelled = nullptr);

} // namespace wb
