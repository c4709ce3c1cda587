#pragma once
// Numbers at the start of a text as the "C" locale's atoi and strtod read them, whatever locale
// the user runs in: blanks (space, tab) skipped, an optional sign, decimal digits, '.' as the
// point. Files carry their numbers this way, so a decimal comma of the user's never enters them.
#include <charconv>
#include <optional>
#include <string_view>

namespace cnumber {

namespace detail {
inline std::string_view signedDigits(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // from_chars takes '-' but not '+'; "+-1" stays refused.
    if (s.size() > 1 && s.front() == '+' && s[1] != '-')
        s.remove_prefix(1);
    return s;
}
// The value strtod gives for a number outside double's range: +-HUGE_VAL, or 0 when it is tiny.
double outOfRange(std::string_view number);
} // namespace detail

// None when no number starts the text.
inline std::optional<int> leadingInt(std::string_view s)
{
    s = detail::signedDigits(s);
    int v = 0;
    if (std::from_chars(s.data(), s.data() + s.size(), v).ec != std::errc())
        return std::nullopt;
    return v;
}

// None when no number starts the text; a number too large reads as +-HUGE_VAL, one too small as 0.
inline std::optional<double> leadingDouble(std::string_view s)
{
    s = detail::signedDigits(s);
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec == std::errc::result_out_of_range)
        return detail::outOfRange(std::string_view(s.data(), size_t(r.ptr - s.data())));
    if (r.ec != std::errc())
        return std::nullopt;
    return v;
}

} // namespace cnumber
