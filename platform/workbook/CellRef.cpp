/*
 * Converts between 0-based cell coordinates and A1 names. Parsing accepts an optional '$', one to
 * three letters, an optional '$' and then digits, and refuses any name that lies outside the grid
 * limits.
 */
#include "platform/workbook/CellRef.h"

#include "platform/workbook/WorkbookLimits.h"

namespace wb {

std::optional<CellRef> parseCellName(QStringView name)
{
    qsizetype i = 0;
    const qsizetype n = name.size();
    if (i < n && name[i] == u'$')
        ++i;
    int64_t column = 0;
    qsizetype letters = 0;
    for (; i < n; ++i) {
        const char16_t ch = name[i].unicode();
        int v;
        if (ch >= u'A' && ch <= u'Z')
            v = ch - u'A' + 1;
        else if (ch >= u'a' && ch <= u'z')
            v = ch - u'a' + 1;
        else
            break;
        // More than three letters is always past column XFD; stop before the value overflows.
        if (++letters > 3)
            return std::nullopt;
        // Letters count in bijective base 26 with A as 1, so "AB" gives 1*26+2 = 28, which becomes
        // column index 27 after the final minus one.
        column = column * 26 + v;
    }
    if (letters == 0 || column > kMaxColumns)
        return std::nullopt;
    if (i < n && name[i] == u'$')
        ++i;
    int64_t row = 0;
    qsizetype digits = 0;
    for (; i < n; ++i) {
        const char16_t ch = name[i].unicode();
        if (ch < u'0' || ch > u'9')
            return std::nullopt;
        // Seven digits keep the value well inside int64 before the kMaxRows check, and a row of 0
        // is refused because names count rows from 1.
        if (++digits > 7)
            return std::nullopt;
        row = row * 10 + (ch - u'0');
    }
    if (digits == 0 || row < 1 || row > kMaxRows)
        return std::nullopt;
    return CellRef{int(row - 1), int(column - 1)};
}

QString columnName(int column)
{
    if (column < 0 || column >= kMaxColumns)
        return {};
    QString letters;
    int n = column + 1;
    while (n > 0) {
        // Subtracting one before each step makes the digits run from 1 to 26. Column 27 gives n
        // 28, rem 1 'B', then n 1, rem 0 'A', which yields "AB".
        const int rem = (n - 1) % 26;
        letters.prepend(QChar(u'A' + rem));
        n = (n - 1) / 26;
    }
    return letters;
}

QString cellName(int row, int column)
{
    if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns)
        return {};
    return columnName(column) + QString::number(row + 1);
}

} // namespace wb
