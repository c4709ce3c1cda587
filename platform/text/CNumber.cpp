/*
 * Works out the value strtod gives when from_chars reports a number outside double's range. It
 * counts the decimal exponent of the first significant digit and adds any written exponent.
 */
#include "platform/text/CNumber.h"

#include <cmath>

namespace cnumber::detail {

double outOfRange(std::string_view number)
{
    const bool negative = !number.empty() && number.front() == '-';
    // The decimal exponent of the first significant digit tells a huge number from a tiny one.
    long magnitude = 0;
    bool point = false, significant = false;
    size_t i = negative ? 1 : 0;
    for (; i < number.size(); ++i) {
        const char c = number[i];
        if (c == '.') {
            point = true;
        } else if (c >= '0' && c <= '9') {
            if (c != '0')
                significant = true;
            // In "12.5e3" the digits before the point give 2 and the exponent adds 3, making 5:
            // HUGE_VAL. In "0.001e-400" the two zeros after the point give -2, making -402: 0.
            if (!point && significant)
                ++magnitude;
            else if (point && !significant)
                --magnitude;
        } else {
            break;
        }
    }
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        long exponent = 0;
        const char* first = number.data() + i + 1;
        if (first < number.data() + number.size() && *first == '+')
            ++first;
        // An exponent too long for a long is clamped to plus or minus one million, which still
        // decides the sign of magnitude.
        if (std::from_chars(first, number.data() + number.size(), exponent).ec == std::errc::result_out_of_range)
            exponent = *first == '-' ? -1000000 : 1000000;
        magnitude += exponent;
    }
    const double v = magnitude > 0 ? HUGE_VAL : 0.0;
    return negative ? -v : v;
}

} // namespace cnumber::detail
