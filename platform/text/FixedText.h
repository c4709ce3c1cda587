#pragma once
// A number in fixed notation, right-aligned in a field: the text QString::asprintf("%*.*f") gives,
// made without the general formatter, which is too slow for a sheet of a million numbers.
#include <QString>

namespace fixedtext {

// decimals 0..17, width 0..64; other values, NaN, infinities and huge numbers take the slow way.
QString format(double value, int decimals, int width = 0);

} // namespace fixedtext
