#include "platform/text/FixedText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

void expectAsQt(double v, int decimals, int width)
{
    EXPECT_EQ(fixedtext::format(v, decimals, width), QString::asprintf("%*.*f", width, decimals, v))
        << v << " decimals " << decimals << " width " << width;
}

} // namespace

TEST(FixedText, SameTextAsQtFormatting)
{
    // Exact halves (Qt rounds them away from zero), signed zeros, widths shorter than the text,
    // values past the fast range, and what is no number.
    const struct {
        double value;
        int decimals, width;
    } cases[] = {
        {-97.65625, 4, 8}, {97.65625, 4, 8}, {0.03125, 4, 8}, {2.5, 0, 0},   {-3.5, 0, 3},
        {0.125, 2, 0},     {-0.0, 4, 8},     {0.0, 0, 0},     {-0.00001, 4, 8}, {12345678.9, 4, 8},
        {1e20, 4, 8},      {4.5e11 + 0.03125, 4, 0}, {1e300, 2, 0}, {1.0 / 3, 17, 0}, {0.1, 8, 5},
        {std::numeric_limits<double>::infinity(), 4, 8}, {std::numeric_limits<double>::quiet_NaN(), 4, 8},
    };
    for (const auto& c : cases)
        expectAsQt(c.value, c.decimals, c.width);
}

TEST(FixedText, SameTextOverManyValues)
{
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> ordinary(-1e5, 1e5);
    for (int k = -20000; k <= 20000; ++k) {
        expectAsQt(k / 64.0, 4, 8);       // every exact tie of four decimals in the range
        expectAsQt(k * 0.1 - 37, 4, 8);   // tenths of pixels less an origin
    }
    for (int i = 0; i < 30000; ++i) {
        expectAsQt(ordinary(gen), 4, 8);
        uint64_t bits = gen();
        double any;
        std::memcpy(&any, &bits, sizeof any);
        expectAsQt(any, int(bits % 18), 8);
    }
}
