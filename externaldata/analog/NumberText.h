#pragma once
// The number texts of the analog-data file, as printf's "%-e" and "%.7f" write them in the C
// locale, made without the locale and fast: the common case scales the value to its seven
// digits in double precision; a value whose rounding the scaling cannot decide (a tie within the
// error of the scaling) goes through std::to_chars, which rounds exactly.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace numbertext {

// Writes v as d.dddddde+xx at out (at most 16 characters); answers the end.
char* exp6(char* out, double v);
// Writes v with seven decimals (as "%.7f") at out, which holds at least 400 characters.
char* fixed7(char* out, double v);

} // namespace numbertext
