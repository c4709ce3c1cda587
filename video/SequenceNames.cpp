/*
 * Splits the file names of a numbered image sequence into prefix, signed number, digit count and
 * extension, writes frame numbers back in the same padded form, and lists a folder once so the
 * names can be matched in code. Both name splitters cut the extension first and then scan the stem
 * backwards from its end, and both parse numbers through the same 32-bit range check.
 */
#include "video/SequenceNames.h"

#include <QDir>

namespace seqnames {

namespace {

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Decimal digits to a number that must fit 32 bits (with the sign); an empty run reads as 0.
bool parseNumber(QStringView digits, bool negative, int32_t& out)
{
    // The value is built in 64 bits and abandoned once it passes INT32_MAX + 1, so a long run of
    // digits cannot overflow it. That bound still lets "-2147483648" through: it reaches
    // 2147483648, is negated and fits, while the positive form fails the check below.
    int64_t value = 0;
    for (QChar c : digits) {
        value = value * 10 + (c.unicode() - '0');
        if (value > int64_t(INT32_MAX) + 1)
            return false;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX || value < INT32_MIN)
        return false;
    out = int32_t(value);
    return true;
}

} // namespace

void splitExtension(const QString& fileName, QString& stem, QString& extension)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    stem = dot < 0 ? fileName : fileName.left(dot);
    extension = dot < 0 ? QString() : fileName.mid(dot);
}

bool splitNumberedName(const QString& fileName, NumberedName& out)
{
    QString stem;
    splitExtension(fileName, stem, out.extension);
    int start = stem.size();
    // Digits are counted backwards from the end of the stem, so "a1b22" keeps only "22".
    while (start > 0 && isDigit(stem[start - 1]))
        --start;
    out.digits = int(stem.size() - start);
    if (out.digits == 0)
        return false;
    // A '-' right before the digits makes the number negative and moves into numberText, so
    // "shot-0002" gives prefix "shot" and not "shot-".
    const bool negative = start > 0 && stem[start - 1] == QLatin1Char('-');
    const int signStart = negative ? start - 1 : start;
    out.prefix = stem.left(signStart);
    out.numberText = stem.mid(signStart);
    return parseNumber(QStringView(stem).mid(start), negative, out.number);
}

QString formatFrameNumber(int32_t number, int digits)
{
    if (digits <= 0)
        return QString::number(number);
    // The magnitude is taken in 64 bits so negating INT32_MIN cannot overflow. For example, -7
    // with 3 digits gives "-007".
    const QString magnitude = QString::number(number < 0 ? -int64_t(number) : int64_t(number));
    return (number < 0 ? QStringLiteral("-") : QString()) + magnitude.rightJustified(digits, QLatin1Char('0'));
}

bool splitGroupedName(const QString& fileName, GroupedName& out)
{
    QString stem;
    splitExtension(fileName, stem, out.extension);
    int start = stem.size();
    // Digits and underscores are taken together, so in "a1_2_3" the run is "1_2_3".
    while (start > 0 && (isDigit(stem[start - 1]) || stem[start - 1] == QLatin1Char('_')))
        --start;
    const QStringView run = QStringView(stem).mid(start);
    const qsizetype underscore = run.indexOf(QLatin1Char('_'));
    if (underscore < 0)
        return false;
    out.prefix = stem.left(start);
    QStringView rest = run.mid(underscore + 1);
    // Only the text up to a second underscore is the frame, so "1_2_3" gives group 1 and frame 2.
    // A run like "_5" gives group 0, because an empty number reads as 0.
    const qsizetype next = rest.indexOf(QLatin1Char('_'));
    if (next >= 0)
        rest = rest.left(next);
    return parseNumber(run.left(underscore), false, out.group) && parseNumber(rest, false, out.frame);
}

QStringList listFiles(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name | QDir::IgnoreCase);
}

} // namespace seqnames
