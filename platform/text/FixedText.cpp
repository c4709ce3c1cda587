#include "platform/text/FixedText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace fixedtext {

namespace {

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                   1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};

// True when value lies exactly halfway between two numbers of the given decimals. There the
// two formatters part: ours rounds to even, Qt's away from zero.
bool exactTie(double value, int decimals)
{
    // The caller keeps the product below 2^53, so it fits the integer.
    const double scaled = value * (2 * kPowersOfTen[decimals]);
    const auto whole = int64_t(scaled);
    if (double(whole) != scaled || (whole & 1) == 0)
        return false;
    // The product was exact when fma leaves no remainder.
    return std::fma(value, 2 * kPowersOfTen[decimals], -scaled) == 0;
}

} // namespace

QString format(double value, int decimals, int width)
{
    // A tie's doubled, scaled value is an odd integer; below 2^53 the tie test sees every one.
    if (decimals < 0 || decimals > 17 || width < 0 || width > 64
        || !(std::fabs(value) * (2 * kPowersOfTen[decimals]) < 9.0e15) || exactTie(value, decimals))
        return QString::asprintf("%*.*f", width, decimals, value);
    // Qt writes a zero without its sign, yet keeps the sign of a negative that rounds to zero.
    if (value == 0)
        value = 0;
    char buf[64];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
        return QString::asprintf("%*.*f", width, decimals, value);
    const int n = int(r.ptr - buf);
    QString out;
    out.reserve(std::max(n, width));
    if (n < width)
        out.fill(u' ', width - n);
    out.append(QLatin1StringView(buf, n));
    return out;
}

} // namespace fixedtext
