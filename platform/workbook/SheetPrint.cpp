/*
 * Lays a sheet out on paper and draws it one page at a time. The SheetPrint constructor measures
 * every used column and row in device units and cuts each axis into bands that fit the printable
 * body. A page is one row band crossed with one column band, and drawPage turns a page number back
 * into that pair. PrintSheet builds a SheetPrint for the job's device, narrows the job's 1-based
 * page range to pages that exist, and draws them in order, reporting progress after each.
 */
#include "platform/workbook/SheetPrint.h"

#include "platform/util/PrintJob.h"
#include "platform/workbook/Sheet.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPagedPaintDevice>

#include <algorithm>

namespace wb {

namespace {

// The spreadsheet program's printed font and its header and footer texts.
constexpr double kFontPoints = 10;
// page is 0-based, so the first page's footer carries 1.
QString footerText(int page) { return QStringLiteral("Page %1").arg(page + 1); }

// A number too wide for its cell is shown as the spreadsheet program shows it: with fewer digits,
// or as '#' across the cell where no form fits. Cut at the cell's edge instead, it would lose its
// sign or its leading digits and read as another number.
QString fittedNumber(double value, const QString& text, const QFontMetricsF& fm, double room)
{
    if (fm.horizontalAdvance(text) <= room)
        return text;
    // Tries 14 significant digits down to 1 in general form and takes the first that fits, so
    // 1234567.891 in a narrow cell may become 1234568 or 1.23E+06 rather than a cut 1234.
    for (int digits = 14; digits >= 1; --digits) {
        const QString shorter = QString::number(value, 'G', digits);
        if (fm.horizontalAdvance(shorter) <= room)
            return shorter;
    }
    // When no form fits, the room is filled with as many '#' as it holds, at least one: a room of
    // 30 units with a '#' 6 units wide gives five.
    return QString(std::max(1, int(room / fm.horizontalAdvance(u'#'))), u'#');
}

} // namespace

SheetPrint::SheetPrint(const Sheet& sheet, QPaintDevice& device, const QRectF& pageRect)
    : m_sheet(sheet), m_device(device), m_page(pageRect)
{
    m_font.setPointSizeF(kFontPoints);
    const QFontMetricsF fm(m_font, &device);
    const double line = fm.lineSpacing();
    // One line for the header and one for the footer, each with a line's gap to the cells.
    m_body = m_page.adjusted(0, 2 * line, 0, -2 * line);

    // Widths count characters of the font's digit, plus a little padding, as on screen.
    const double digit = fm.horizontalAdvance(u'0');
    // Only the used extent is measured, and both vectors are indexed directly by sheet column and
    // row, so drawPage depends on the bands never reaching past them.
    m_columnWidths.resize(size_t(sheet.usedColumnCount()));
    for (size_t c = 0; c < m_columnWidths.size(); ++c) {
        const double chars = sheet.columnWidth(int(c));
        // A width of 10 characters with a digit 7 units wide gives 73.5 units. A hidden column
        // (width 0) stays 0 and takes no room in a band.
        m_columnWidths[c] = chars > 0 ? chars * digit + digit / 2 : 0;
    }
    const double rowHeight = line * 1.2;
    m_rowHeights.assign(size_t(sheet.usedRowCount()), rowHeight);
    sheet.forEachCell([&](int row, int, const CellValue&, const QString&, const CellStyle& style) {
        // Rows only grow, scaled by their largest font above the base size: a 15-point cell makes
        // its row 1.5 times the standard height.
        if (style.fontSize > kFontPoints) {
            double& h = m_rowHeights[size_t(row)];
            h = std::max(h, rowHeight * style.fontSize / kFontPoints);
        }
    });
    m_columnBands = bands(m_columnWidths, m_body.width());
    m_rowBands = bands(m_rowHeights, m_body.height());
}

std::vector<SheetPrint::Band> SheetPrint::bands(const std::vector<double>& sizes, double room)
{
    std::vector<Band> out;
    Band band;
    double used = 0;
    for (int i = 0; i < int(sizes.size()); ++i) {
        // A column or row larger than the page gets a page of its own and is cut at its edge.
        if (band.last >= band.first && used + sizes[size_t(i)] > room) {
            out.push_back(band);
            band = Band{i, i - 1};
            used = 0;
        }
        band.last = i;
        used += sizes[size_t(i)];
    }
    out.push_back(band);
    return out;
}

QFont SheetPrint::cellFont(int row, int column) const
{
    const CellStyle style = m_sheet.style(row, column);
    QFont font = m_font;
    font.setBold(style.bold);
    if (style.fontSize > 0)
        font.setPointSizeF(style.fontSize);
    return font;
}

void SheetPrint::drawPage(QPainter& painter, int page) const
{
    // Pages run down a column band first: with 3 row bands, page 4 is row band 1 of column band 1.
    const Band& rows = m_rowBands[size_t(page) % m_rowBands.size()];
    const Band& columns = m_columnBands[size_t(page) / m_rowBands.size()];
    painter.save();
    painter.setFont(m_font);
    painter.drawText(QRectF(m_page.left(), m_page.top(), m_page.width(), m_body.top() - m_page.top()),
                     Qt::AlignHCenter | Qt::AlignTop, m_sheet.name());
    painter.drawText(QRectF(m_page.left(), m_body.bottom(), m_page.width(), m_page.bottom() - m_body.bottom()),
                     Qt::AlignHCenter | Qt::AlignBottom, footerText(page));

    const double pad = QFontMetricsF(m_font, &m_device).horizontalAdvance(u'0') / 4;
    double y = m_body.top();
    for (int r = rows.first; r <= rows.last; ++r) {
        const double h = m_rowHeights[size_t(r)];
        double x = m_body.left();
        for (int c = columns.first; c <= columns.last; ++c) {
            const double w = m_columnWidths[size_t(c)];
            if (w <= 0)
                continue;
            // The cell is cut at the body's right and bottom edges, and this is where an oversized
            // column or row gets cut.
            const QRectF cell(x, y, std::min(w, m_body.right() - x), std::min(h, m_body.bottom() - y));
            x += w;
            // Borders are drawn before the empty-text check, so empty styled cells still show
            // them.
            if (m_sheet.style(r, c).bottomBorder != BorderKind::None)
                painter.drawLine(cell.bottomLeft(), cell.bottomRight());
            QString text = m_sheet.shownText(r, c);
            if (text.isEmpty())
                continue;
            const QFont font = cellFont(r, c);
            painter.setFont(font);
            const CellValue value = m_sheet.cell(r, c);
            const QRectF room = cell.adjusted(pad, 0, -pad, 0);
            // Only numbers are refitted and right-aligned. Text is left-aligned and left to the
            // clip.
            if (value.isNumber())
                text = fittedNumber(value.number(), text, QFontMetricsF(font, &m_device), room.width());
            const Qt::Alignment align = value.isNumber() ? Qt::AlignRight : Qt::AlignLeft;
            painter.save();
            painter.setClipRect(cell);
            painter.drawText(room, align | Qt::AlignVCenter, text);
            painter.restore();
        }
        y += h;
    }
    painter.restore();
}

bool PrintSheet(const Sheet& sheet, fw::PrintJob& job, const std::function<bool(int percent)>& step,
                bool* cancelled)
{
    if (cancelled)
        *cancelled = false;
    QPagedPaintDevice& device = job.device();
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // The page rectangle takes the size of the layout's printable area at the device's logical
    // resolution, with its top-left at the origin.
    const SheetPrint pages(sheet, device, QRectF(QPointF(0, 0), device.pageLayout().paintRectPixels(device.logicalDpiX()).size()));
    int first = 0;
    int last = pages.pageCount() - 1;
    // A positive fromPage means a range was asked for, and both ends are clamped to existing
    // pages: with 5 pages, pages 3 to 9 print indices 2 to 4.
    if (job.fromPage() > 0) {
        first = std::min(job.fromPage() - 1, last);
        last = std::clamp(job.toPage() - 1, first, last);
    }
    for (int page = first; page <= last; ++page) {
        if (page > first)
            device.newPage();
        pages.drawPage(painter, page);
        // The percent counts pages done within the range, so four pages report 25, 50, 75 and 100.
        if (step && !step((page - first + 1) * 100 / (last - first + 1))) {
            job.abort(painter);
            if (cancelled)
                *cancelled = true;
            return false;
        }
    }
    return painter.end();
}

} // namespace wb
