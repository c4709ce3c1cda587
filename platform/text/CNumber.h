#pragma once
// Numbers at the start of a text as the "C" locale's atoi and strtod read them, whatever locale
// the user runs in: blanks (space, tab) skipped, an optional sign, decimal digits, '.' as the
// point. Files carry their numbers this way, so a decimal comma of the user's never enters them.
#include <charconv>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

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

// The number at the start of the text and the text after it; none when no number starts it.
template <typename T>
std::optional<std::pair<T, std::string_view>> numberAndRest(std::string_view s)
{
    s = signedDigits(s);
    T v{};
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    const size_t used = size_t(r.ptr - s.data());
    if constexpr (std::is_floating_point_v<T>) {
        if (r.ec == std::errc::result_out_of_range)
            return std::pair(T(outOfRange(s.substr(0, used))), s.substr(used));
    }
    if (r.ec != std::errc())
        return std::nullopt;
    return std::pair(v, s.substr(used));
}

// The number when nothing but blanks follows it.
template <typename T>
std::optional<T> alone(const std::optional<std::pair<T, std::string_view>>& read)
{
    if (!read || read->second.find_first_not_of(" \t") != std::string_view::npos)
        return std::nullopt;
    return read->first;
}
} // namespace detail

// None when no number starts the text.
inline std::optional<int> leadingInt(std::string_view s)
{
    const auto read = detail::numberAndRest<int>(s);
    return read ? std::optional(read->first) : std::nullopt;
}

// None when no number starts the text; a number too large reads as +-HUGE_VAL, one too small as 0.
inline std::optional<double> leadingDouble(std::string_view s)
{
    const auto read = detail::numberAndRest<double>(s);
    return read ? std::optional(read->first) : std::nullopt;
}

// As the leading readers, for a text that holds the number alone, blanks around it allowed: a
// number followed by anything else is none ("4,997917e-02" written with a decimal comma is not 4).
inline std::optional<int> wholeInt(std::string_view s) { return detail::alone(detail::numberAndRest<int>(s)); }
inline std::optional<double> wholeDouble(std::string_view s) { return detail::alone(detail::numberAndRest<double>(s)); }

} // namespace cnumber
