/*
 * Stores one sheet sparsely. Cells live in an ordered map from a packed row/column key to a value,
 * a formula flag and a style index. Formula texts, a deduplicated style table, column width spans
 * and merged ranges are kept alongside that map. Cell setters check the address against the grid,
 * store through put or setStyle, and then report the changed range or layout to the owning
 * Workbook when m_book is set. The used extent is cached, and it is recomputed lazily after a
 * removal may have shrunk it.
 */
#include "platform/workbook/Sheet.h"

#include "platform/workbook/Workbook.h"
#include "platform/workbook/WorkbookLimits.h"

#include <algorithm>
#include <cmath>

namespace wb {

namespace {

// Style table size; far above what the suite ever uses, far below the file format's own limit.
constexpr size_t kMaxStyles = 4000;

QString cutText(const QString& text)
{
    // Texts longer than kMaxTextLength are cut to that many 16-bit units.
    if (text.size() <= kMaxTextLength)
        return text;
    qsizetype n = kMaxTextLength;
    // Never leave half of a surrogate pair at the end.
    if (text[n - 1].isHighSurrogate())
        --n;
    return text.left(n);
}

} // namespace

Sheet::Sheet(QString name) : m_name(std::move(name)) {}

bool Sheet::inGrid(int row, int column)
{
    return row >= 0 && row < kMaxRows && column >= 0 && column < kMaxColumns;
}

CellValue Sheet::cell(int row, int column) const
{
    if (!inGrid(row, column))
        return {};
    const auto it = m_cells.find(key(row, column));
    return it == m_cells.end() ? CellValue() : it->second.value;
}

CellValue Sheet::cell(QStringView name, bool* ok) const
{
    const auto ref = parseCellName(name);
    if (ok)
        *ok = ref.has_value();
    // For a name that cannot be parsed, ok is set to false and an empty value comes back, so
    // without ok a caller cannot tell this from an empty cell.
    return ref ? cell(ref->row, ref->column) : CellValue();
}

QString Sheet::formula(int row, int column) const
{
    if (!inGrid(row, column))
        return {};
    const auto it = m_formulas.find(key(row, column));
    return it == m_formulas.end() ? QString() : it->second;
}

bool Sheet::hasFormula(int row, int column) const
{
    return inGrid(row, column) && m_formulas.count(key(row, column)) != 0;
}

QString Sheet::shownText(int row, int column) const
{
    const CellValue v = cell(row, column);
    // A formula nobody computed yet shows as its text.
    if (v.isEmpty() && hasFormula(row, column))
        return QString(u'=' + formula(row, column));
    return v.toText();
}

void Sheet::put(int row, int column, CellValue value, bool hasFormula)
{
    // All value writes pass through here. Writing without a formula drops any stored formula text,
    // and while the cached extent is valid it only grows in place.
    const uint64_t k = key(row, column);
    if (!hasFormula)
        m_formulas.erase(k);
    // Sheets are mostly filled row by row: a cell past the last one goes in without a search.
    const bool past = m_cells.empty() || k > m_cells.rbegin()->first;
    auto it = past ? m_cells.end() : m_cells.find(k);
    if (it == m_cells.end()) {
        // Writing an empty value to a missing cell does nothing, so clearing never adds entries.
        if (value.isEmpty() && !hasFormula)
            return;
        it = m_cells.emplace_hint(it, k, Cell{});
        if (m_extentValid) {
            m_usedRows = std::max(m_usedRows, row + 1);
            m_usedColumns = std::max(m_usedColumns, column + 1);
        }
    }
    it->second.value = std::move(value);
    it->second.hasFormula = hasFormula;
    dropIfBlank(it);
}

void Sheet::dropIfBlank(std::map<uint64_t, Cell>::iterator it)
{
    const Cell& c = it->second;
    // Style index 0 counts as no style, so a cell holding no value, no formula and style 0 is
    // erased.
    if (!c.value.isEmpty() || c.hasFormula || c.style != 0)
        return;
    const int row = rowOf(it->first);
    const int column = columnOf(it->first);
    m_cells.erase(it);
    // Erasing a cell on the last used row or column may shrink the extent, so the cache is marked
    // stale for updateExtent.
    if (row + 1 >= m_usedRows || column + 1 >= m_usedColumns)
        m_extentValid = false;
}

bool Sheet::setValue(int row, int column, const CellValue& value)
{
    switch (value.kind()) {
    case CellValue::Kind::Number:
        return setNumber(row, column, value.number());
    case CellValue::Kind::Text:
        return setText(row, column, value.text());
    case CellValue::Kind::Empty:
        return clearCell(row, column);
    }
    return false;
}

bool Sheet::setNumber(int row, int column, double value)
{
    if (!inGrid(row, column))
        return false;
    // Infinities and NaN are stored as the text "#NUM!" rather than as numbers.
    put(row, column,
        std::isfinite(value) ? CellValue::fromNumber(value) : CellValue::fromText(QStringLiteral("#NUM!")),
        false);
    notifyCells(CellRange::cell(row, column));
    return true;
}

bool Sheet::setText(int row, int column, const QString& text)
{
    if (!inGrid(row, column))
        return false;
    // An empty text clears the cell instead of storing an empty string.
    put(row, column, text.isEmpty() ? CellValue() : CellValue::fromText(cutText(text)), false);
    notifyCells(CellRange::cell(row, column));
    return true;
}

bool Sheet::setCellAuto(int row, int column, const QString& text)
{
    // A leading apostrophe forces text, so "'12" stores "12" as text. A lone "=" is not taken as a
    // formula and falls through to text.
    if (text.startsWith(u'\''))
        return setText(row, column, text.mid(1));
    if (text.size() > 1 && text.startsWith(u'='))
        return setFormula(row, column, text);
    if (const auto number = CellValue::parseNumber(text))
        return setNumber(row, column, *number);
    return setText(row, column, text);
}

bool Sheet::setFormula(int row, int column, const QString& formula, const CellValue& shownValue)
{
    if (!inGrid(row, column))
        return false;
    // The formula is kept without its leading '=', so "=A1+1" is stored as "A1+1", and shownText
    // adds the sign back.
    QString f = formula.startsWith(u'=') ? formula.mid(1) : formula;
    if (f.isEmpty()) {
        // An empty formula, including "=" alone, clears the cell.
        put(row, column, CellValue(), false);
    } else {
        CellValue shown = shownValue;
        // The shown value is normalized the way setText and setNumber would store it: empty text
        // becomes empty, long text is cut, and non-finite numbers become "#NUM!".
        if (shown.isText())
            shown = shown.text().isEmpty() ? CellValue() : CellValue::fromText(cutText(shown.text()));
        else if (shown.isNumber() && !std::isfinite(shown.number()))
            shown = CellValue::fromText(QStringLiteral("#NUM!"));
        m_formulas[key(row, column)] = cutText(f);
        // With hasFormula true, put leaves the stored formula in place and keeps the cell even
        // when the shown value is empty.
        put(row, column, std::move(shown), true);
    }
    notifyCells(CellRange::cell(row, column));
    return true;
}

bool Sheet::clearCell(int row, int column)
{
    if (!inGrid(row, column))
        return false;
    put(row, column, CellValue(), false);
    notifyCells(CellRange::cell(row, column));
    return true;
}

bool Sheet::setNumber(QStringView name, double value)
{
    const auto ref = parseCellName(name);
    return ref && setNumber(ref->row, ref->column, value);
}

bool Sheet::setText(QStringView name, const QString& text)
{
    const auto ref = parseCellName(name);
    return ref && setText(ref->row, ref->column, text);
}

bool Sheet::setCellAuto(QStringView name, const QString& text)
{
    const auto ref = parseCellName(name);
    return ref && setCellAuto(ref->row, ref->column, text);
}

bool Sheet::setBlock(int firstRow, int firstColumn, int rows, int columns, std::span<const double> values)
{
    // Every cell must fit in the grid; for example, starting at row 10 with 5 rows covers rows 10
    // through 14. values must hold exactly rows * columns numbers, in row order.
    if (rows <= 0 || columns <= 0 || !inGrid(firstRow, firstColumn)
        || int64_t(firstRow) + rows > kMaxRows || int64_t(firstColumn) + columns > kMaxColumns
        || int64_t(values.size()) != int64_t(rows) * columns)
        return false;
    size_t i = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c, ++i) {
            const double v = values[i];
            put(firstRow + r, firstColumn + c,
                std::isfinite(v) ? CellValue::fromNumber(v) : CellValue::fromText(QStringLiteral("#NUM!")),
                false);
        }
    }
    // A single notification covers the whole block instead of one per cell.
    notifyCells({firstRow, firstColumn, firstRow + rows - 1, firstColumn + columns - 1});
    return true;
}

bool Sheet::clearContents(const CellRange& range)
{
    if (!range.isValid())
        return false;
    // The scan relies on keys sorting by row and then by column, so it walks whole rows firstRow
    // through lastRow and filters by column. next is taken before dropIfBlank can erase the
    // current entry.
    auto it = m_cells.lower_bound(key(range.firstRow, 0));
    const uint64_t end = key(range.lastRow, kMaxColumns - 1);
    while (it != m_cells.end() && it->first <= end) {
        const int column = columnOf(it->first);
        auto next = std::next(it);
        if (column >= range.firstColumn && column <= range.lastColumn) {
            m_formulas.erase(it->first);
            // Only the value and formula are removed; a styled cell keeps its entry along with its
            // style.
            it->second.value = CellValue();
            it->second.hasFormula = false;
            dropIfBlank(it);
        }
        it = next;
    }
    notifyCells(range);
    return true;
}

void Sheet::updateExtent() const
{
    if (m_extentValid)
        return;
    // The last key has the greatest row, but the widest column can be on any row, so columns need
    // a full pass.
    m_usedRows = m_cells.empty() ? 0 : rowOf(m_cells.rbegin()->first) + 1;
    m_usedColumns = 0;
    for (const auto& [k, c] : m_cells)
        m_usedColumns = std::max(m_usedColumns, columnOf(k) + 1);
    m_extentValid = true;
}

int Sheet::usedRowCount() const
{
    updateExtent();
    return m_usedRows;
}

int Sheet::usedColumnCount() const
{
    updateExtent();
    return m_usedColumns;
}

void Sheet::forEachCell(const CellVisitor& visit) const
{
    // The string is static so that a cell without a formula can be handed a reference that
    // outlives the loop body.
    static const QString noFormula;
    for (const auto& [k, c] : m_cells) {
        const QString* f = &noFormula;
        if (c.hasFormula) {
            const auto fit = m_formulas.find(k);
            if (fit != m_formulas.end())
                f = &fit->second;
        }
        visit(rowOf(k), columnOf(k), c.value, *f, m_styles[c.style]);
    }
}

double Sheet::columnWidth(int column) const
{
    // m_widths maps a span's first column to its last column and width, so the span starting at or
    // before column is the only candidate.
    auto it = m_widths.upper_bound(column);
    if (it == m_widths.begin())
        return kDefaultColumnWidth;
    --it;
    return it->second.last >= column ? it->second.width : kDefaultColumnWidth;
}

bool Sheet::setColumnWidths(int firstColumn, int lastColumn, double width)
{
    // A NaN width is refused, and any other width is clamped to the range 0 through
    // kMaxColumnWidth.
    if (firstColumn < 0 || lastColumn >= kMaxColumns || firstColumn > lastColumn || std::isnan(width))
        return false;
    width = std::clamp(width, 0.0, kMaxColumnWidth);

    // Cut the new columns out of the spans that hold them.
    auto it = m_widths.lower_bound(firstColumn);
    // A span that starts left of firstColumn but reaches into it is included as well.
    if (it != m_widths.begin() && std::prev(it)->second.last >= firstColumn)
        --it;
    std::vector<ColumnSpan> rest;
    while (it != m_widths.end() && it->first <= lastColumn) {
        // Parts of a span outside the new range survive: a span 0..9 at width 12 cut by 3..5
        // leaves 0..2 and 6..9, both at width 12.
        if (it->first < firstColumn)
            rest.push_back({it->first, firstColumn - 1, it->second.width});
        if (it->second.last > lastColumn)
            rest.push_back({lastColumn + 1, it->second.last, it->second.width});
        it = m_widths.erase(it);
    }
    for (const ColumnSpan& r : rest)
        m_widths[r.first] = {r.last, r.width};

    // Default-width columns are stored as no span at all, so setting the default width only
    // removes spans.
    if (width != kDefaultColumnWidth) {
        auto cur = m_widths.emplace(firstColumn, Span{lastColumn, width}).first;
        // Join neighbours of the same width.
        if (cur != m_widths.begin()) {
            auto prev = std::prev(cur);
            if (prev->second.last + 1 == cur->first && prev->second.width == width) {
                prev->second.last = cur->second.last;
                m_widths.erase(cur);
                cur = prev;
            }
        }
        // Joining the left neighbour and then the right one turns three adjacent spans of equal
        // width into a single span.
        auto next = std::next(cur);
        if (next != m_widths.end() && next->first == cur->second.last + 1 && next->second.width == width) {
            cur->second.last = next->second.last;
            m_widths.erase(next);
        }
    }
    notifyLayout();
    return true;
}

std::vector<Sheet::ColumnSpan> Sheet::columnSpans() const
{
    std::vector<ColumnSpan> spans;
    spans.reserve(m_widths.size());
    for (const auto& [first, span] : m_widths)
        spans.push_back({first, span.last, span.width});
    return spans;
}

bool Sheet::merge(const CellRange& range)
{
    if (!range.isValid() || range.isSingleCell())
        return false;
    // Merges that overlap the new range are dropped first, so the added range overlaps no
    // remaining merge.
    std::erase_if(m_merges, [&](const CellRange& m) { return m.intersects(range); });
    m_merges.push_back(range);
    notifyLayout();
    return true;
}

bool Sheet::unmerge(int row, int column)
{
    // Removes every merge that contains the cell, and returns false when none did.
    const auto n = std::erase_if(m_merges, [&](const CellRange& m) { return m.contains(row, column); });
    if (n == 0)
        return false;
    notifyLayout();
    return true;
}

std::optional<CellRange> Sheet::mergeAt(int row, int column) const
{
    for (const CellRange& m : m_merges)
        if (m.contains(row, column))
            return m;
    return std::nullopt;
}

CellStyle Sheet::style(int row, int column) const
{
    if (!inGrid(row, column))
        return {};
    const auto it = m_cells.find(key(row, column));
    return it == m_cells.end() ? CellStyle() : m_styles[it->second.style];
}

std::optional<uint16_t> Sheet::styleIndex(const CellStyle& style)
{
    // Looks up an equal style with a linear search. New styles are appended up to kMaxStyles;
    // after that, a style not already in the table cannot be stored.
    const auto it = std::find(m_styles.begin(), m_styles.end(), style);
    if (it != m_styles.end())
        return uint16_t(it - m_styles.begin());
    if (m_styles.size() >= kMaxStyles)
        return std::nullopt;
    m_styles.push_back(style);
    return uint16_t(m_styles.size() - 1);
}

bool Sheet::setStyle(int row, int column, const CellStyle& style)
{
    if (!inGrid(row, column))
        return false;
    const auto index = styleIndex(style);
    if (!index)
        return false;
    const uint64_t k = key(row, column);
    auto it = m_cells.find(k);
    if (it == m_cells.end()) {
        // Index 0 on a missing cell changes nothing, so no entry is created.
        if (*index == 0)
            return true;
        it = m_cells.emplace(k, Cell{}).first;
        if (m_extentValid) {
            m_usedRows = std::max(m_usedRows, row + 1);
            m_usedColumns = std::max(m_usedColumns, column + 1);
        }
    }
    it->second.style = *index;
    dropIfBlank(it);
    notifyCells(CellRange::cell(row, column));
    return true;
}

bool Sheet::changeStyles(const CellRange& range, const std::function<void(CellStyle&)>& edit)
{
    if (!range.isValid())
        return false;
    // Range styling touches every cell of the range; a whole-sheet range would create billions.
    if (int64_t(range.rowCount()) * range.columnCount() > kMaxCells)
        return false;
    Workbook* book = m_book;
    m_book = nullptr; // one notification for the range, not one per cell
    bool ok = true;
    // The loop stops at the first cell whose style cannot be stored; cells before it keep their
    // new style, and false is returned.
    for (int r = range.firstRow; r <= range.lastRow && ok; ++r) {
        for (int c = range.firstColumn; c <= range.lastColumn && ok; ++c) {
            // Each cell's current style is edited, so only the field the caller changes differs:
            // setting bold on a cell with size 14 leaves the size at 14.
            CellStyle s = style(r, c);
            edit(s);
            ok = setStyle(r, c, s);
        }
    }
    m_book = book;
    notifyCells(range);
    return ok;
}

bool Sheet::setBold(const CellRange& range, bool bold)
{
    return changeStyles(range, [&](CellStyle& s) { s.bold = bold; });
}

bool Sheet::setFontSize(const CellRange& range, double points)
{
    // The negated test also refuses NaN.
    if (!(points >= 0 && points <= 409))
        return false;
    return changeStyles(range, [&](CellStyle& s) { s.fontSize = points; });
}

bool Sheet::setNumberFormat(const CellRange& range, const QString& format)
{
    return changeStyles(range, [&](CellStyle& s) { s.numberFormat = format; });
}

bool Sheet::setBottomBorder(const CellRange& range, BorderKind kind)
{
    if (!range.isValid())
        return false;
    CellRange bottom = range;
    // Only the range's last row gets the border, so A1:C5 styles A5:C5.
    bottom.firstRow = range.lastRow;
    return changeStyles(bottom, [&](CellStyle& s) { s.bottomBorder = kind; });
}

void Sheet::notifyCells(const CellRange& range)
{
    // Without an owning book, changes are not reported.
    if (m_book)
        m_book->sheetCellsChanged(this, range);
}

void Sheet::notifyLayout()
{
    if (m_book)
        m_book->sheetLayoutChanged(this);
}

} // namespace wb
