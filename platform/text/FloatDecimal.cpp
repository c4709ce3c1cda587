/*
 * Turns single-precision and double values into their shortest decimal text with std::to_chars and
 * reads that text back with std::from_chars.
 */
#include "platform/text/FloatDecimal.h"

#include <charconv>
#include <cmath>

namespace floatdecimal {

double of(float value)
{
    if (!std::isfinite(value))
        return double(value);
    char text[32];
    const std::to_chars_result printed = std::to_chars(text, text + sizeof text, value);
    double back = double(value);
    // If the read fails, back keeps the plain widening of the float.
    std::from_chars(text, printed.ptr, back);
    return back;
}

double readBack(double value, std::chars_format form, int precision)
{
    char text[400];
    const std::to_chars_result printed = std::to_chars(text, text + sizeof text, value, form, precision);
    double back = value;
    // When the text does not fit the buffer, as with a very large precision, the value comes back
    // unchanged.
    if (printed.ec == std::errc())
        std::from_chars(text, printed.ptr, back);
    return back;
}

std::size_t write(double value, char* out)
{
    return std::size_t(std::to_chars(out, out + 32, value).ptr - out);
}

} // namespace floatdecimal
