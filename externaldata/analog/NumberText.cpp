#include "externaldata/analog/NumberText.h"

namespace numbertext {

namespace {

// 10^k for k in [-330, 330] in double; inexact beyond 10^22, which the tie window allows for.
struct Powers {
    double p[661];
    Powers()
    {
        for (int k = -330; k <= 330; ++k)
            p[k + 330] = std::pow(10.0, k);
    }
    double operator()(int k) const { return p[k + 330]; }
};
// Made by the first number written, not when the program loads: a start writes none.
double powerOfTen(int k)
{
    static const Powers table;
    return table(k);
}

constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                          "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                          "8081828384858687888990919293949596979899";

char* pair(char* out, unsigned v)
{
    std::memcpy(out, kPairs + 2 * v, 2);
    return out + 2;
}

char* digits(char* out, uint64_t v, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        out[i] = char('0' + v % 10);
        v /= 10;
    }
    return out + count;
}

// The scaled value rounds as the exact one does when it lies farther from a tie than a few units
// in its last place (the error of one multiplication by a power of ten, itself rounded).
bool safelyRounded(double scaled, double& rounded)
{
    const double whole = double(uint64_t(scaled));
    const double frac = scaled - whole;
    rounded = frac < 0.5 ? whole : whole + 1;
    return std::fabs(frac - 0.5) > 1e-9 + 8.0 * scaled * 0x1p-52;
}

} // namespace

char* exp6(char* out, double v)
{
    if (!std::isfinite(v) || v == 0.0) {
        if (v == 0.0) {
            if (std::signbit(v))
                *out++ = '-';
            std::memcpy(out, "0.000000e+00", 12);
            return out + 12;
        }
        return std::to_chars(out, out + 16, v, std::chars_format::scientific, 6).ptr;
    }
    const double a = std::fabs(v);
    // The decimal exponent from the binary one (floor(e2 x log10 2) in fixed point), then
    // corrected by at most a step.
    uint64_t bits;
    std::memcpy(&bits, &a, sizeof bits);
    const int e2 = int(bits >> 52) - 1023;
    if (e2 < -1000 || e2 > 1000)
        return std::to_chars(out, out + 32, v, std::chars_format::scientific, 6).ptr;
    int e = (e2 * 78913) >> 18;
    if (e < -300 || e > 300)
        return std::to_chars(out, out + 32, v, std::chars_format::scientific, 6).ptr;
    double scaled = a * powerOfTen(6 - e);
    while (scaled >= 1e7 && e < 300)
        scaled = a * powerOfTen(6 - ++e);
    while (scaled < 1e6 && e > -300)
        scaled = a * powerOfTen(6 - --e);
    double r;
    if (!safelyRounded(scaled, r) || scaled < 1e6 || scaled >= 1e7)
        return std::to_chars(out, out + 32, v, std::chars_format::scientific, 6).ptr;
    uint64_t m = uint64_t(r);
    if (m >= 10000000) {
        m /= 10;
        ++e;
    }
    if (v < 0)
        *out++ = '-';
    const unsigned lead = unsigned(m / 1000000), rest = unsigned(m % 1000000);
    *out++ = char('0' + lead);
    *out++ = '.';
    out = pair(out, rest / 10000);
    out = pair(out, rest / 100 % 100);
    out = pair(out, rest % 100);
    *out++ = 'e';
    *out++ = e < 0 ? '-' : '+';
    const unsigned ae = unsigned(e < 0 ? -e : e);
    if (ae >= 100)
        *out++ = char('0' + ae / 100);
    return pair(out, ae % 100);
}

char* fixed7(char* out, double v)
{
    const double a = std::fabs(v);
    double r;
    if (!std::isfinite(v) || a >= 1e8 || !safelyRounded(a * 1e7, r) || r >= 0x1p63)
        return std::to_chars(out, out + 400, v, std::chars_format::fixed, 7).ptr;
    const uint64_t m = uint64_t(r);
    if (std::signbit(v))
        *out++ = '-';
    out = std::to_chars(out, out + 24, m / 10000000).ptr;
    *out++ = '.';
    return digits(out, m % 10000000, 7);
}

} // namespace numbertext
