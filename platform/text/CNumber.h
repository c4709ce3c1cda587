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
inline bool blanksOnly(std::string_view s)
{
    return s.find_first_not_of(" \t") == std::string_view::npos;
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

// As the leading readers, for a text that holds the number alone, blanks around it allowed: a
// number followed by anything else is none ("4,997917e-02" written with a decimal comma is not 4).
inline std::optional<int> wholeInt(std::string_view s)
{
    s = detail::signedDigits(s);
    int v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || !detail::blanksOnly(s.substr(size_t(r.ptr - s.data()))))
        return std::nullopt;
    return v;
}

inline std::optional<double> wholeDouble(std::string_view s)
{
    s = detail::signedDigits(s);
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if ((r.ec != std::errc() && r.ec != std::errc::result_out_of_range) ||
        !detail::blanksOnly(s.substr(size_t(r.ptr - s.data()))))
        return std::nullopt;
    if (r.ec == std::errc::result_out_of_range)
        return detail::outOfRange(std::string_view(s.data(), size_t(r.ptr - s.data())));
    return v;
}

} // namespace cnumber
