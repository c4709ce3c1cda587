#include "platform/workbook/CellValue.h"

#include <QLocale>

#include <cfenv>
#include <charconv>
#include <cmath>

namespace wb {

double CellValue::number() const
{
    const double* v = std::get_if<double>(&m_value);
    return v ? *v : 0.0;
}

QString CellValue::text() const
{
    const QString* t = std::get_if<QString>(&m_value);
    return t ? *t : QString();
}

std::optional<double> CellValue::toDouble() const
{
    switch (kind()) {
    case Kind::Empty:
        return 0.0;
    case Kind::Number:
        return number();
    case Kind::Text:
        // A text that is not a whole number text gives nothing rather than 0.
        return parseNumber(std::get<QString>(m_value));
    }
    return std::nullopt;
}

std::optional<int32_t> CellValue::toInt32() const
{
    const auto d = toDouble();
    if (!d)
        return std::nullopt;
    // Half to even, as the automation conversion rounds (2.5 -> 2, 3.5 -> 4).
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(*d);
    std::fesetround(previous);
    // The test is written negated so that a NaN also fails and gives nothing.
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        return std::nullopt;
    return int32_t(r);
}

QString CellValue::toText() const
{
    switch (kind()) {
    case Kind::Empty:
        return {};
    case Kind::Number:
        return formatNumber(number());
    case Kind::Text:
        return std::get<QString>(m_value);
    }
    return {};
}

QString CellValue::formatNumber(double value)
{
    if (value == 0.0)
        return QStringLiteral("0"); // also for -0
    // Fifteen significant digits hide binary noise, so 0.1 + 0.2 prints as "0.3".
    return QString::number(value, 'G', 15);
}

std::optional<double> CellValue::parseNumber(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Check the shape ourselves: the library parsers also take "inf", "nan" and hex forms.
    qsizetype i = 0;
    const qsizetype n = t.size();
    auto isDigit = [&](qsizetype k) { return k < n && t[k] >= u'0' && t[k] <= u'9'; };
    if (t[i] == u'+' || t[i] == u'-')
        ++i;
    qsizetype mantissaDigits = 0;
    while (isDigit(i)) {
        ++i;
        ++mantissaDigits;
    }
    if (i < n && t[i] == u'.') {
        ++i;
        while (isDigit(i)) {
            ++i;
            ++mantissaDigits;
        }
    }
    // Digits are counted on both sides of the point, so ".5" and "5." pass, but "." or "+" alone
    // do not.
    if (mantissaDigits == 0)
        return std::nullopt;
    const bool exponent = i < n && (t[i] == u'e' || t[i] == u'E');
    if (exponent) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        if (!isDigit(i))
            return std::nullopt;
        while (isDigit(i))
            ++i;
    }
    if (i != n)
        return std::nullopt;
    // Without an exponent a short text can neither overflow nor underflow, and both parsers round
    // correctly: the quick one gives the same number.
    if (!exponent && n <= 64) {
        char buf[64];
        qsizetype k = t[0] == u'+' ? 1 : 0;
        const qsizetype len = n - k;
        for (qsizetype j = 0; j < len; ++j)
            buf[j] = char(t[k + j].unicode());
        double v = 0;
        const auto r = std::from_chars(buf, buf + len, v);
        if (r.ec == std::errc() && r.ptr == buf + len)
            return v;
    }
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // Exponent forms can overflow, as "1e999" does, and a non-finite result is refused.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace wb
