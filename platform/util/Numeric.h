#pragma once
// Conversions from computed doubles to int that never hit undefined behaviour: sizes and positions
// come from zoom factors and values read from files, which can be huge, infinite or NaN.
#include <climits>
#include <cmath>

// Toward zero; NaN gives 0 and values beyond int saturate at its edges.
inline int saturatingTrunc(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= double(INT_MAX))
        return INT_MAX;
    if (v <= double(INT_MIN))
        return INT_MIN;
    return int(v);
}
