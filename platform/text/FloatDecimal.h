#pragma once
// Numbers worked out in single precision, written where a reader sees them (workbooks, export
// files): as the shortest decimal that reads back as the float (0.3 for 0.300000011920929), and the
// shortest decimal of a double for a cell, whose text the writing library would otherwise print with
// 16 digits (0.08500000000000001).
#include <charconv>
#include <cstddef>

namespace floatdecimal {

// The double nearest to the float's shortest decimal; NaN and infinities unchanged.
double of(float value);

// The value as the text of the given form and precision reads back ("%9.7f" is fixed, 7;
// 15 significant digits general, 15).
double readBack(double value, std::chars_format form, int precision);

// The shortest text that reads back as the value, in the "C" notation of a spreadsheet file
// ("0.3385", "1e-07", "-12"); writes at most 32 characters and returns their count.
std::size_t write(double value, char* out);

} // namespace floatdecimal
