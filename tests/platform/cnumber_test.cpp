// Numbers at the start of a file's text, read as the C locale's atoi and strtod read them, in the
// user's locale as in the C one.
#include "platform/text/CNumber.h"

#include "common/CommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

TEST(CNumber, LeadingNumbersReadAsTheCLocaleReadsThemInEveryLocale)
{
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"2.5", 2.5},
        {"  \t-0.1235 m", -0.1235},
        {"+7e2x", 700.0},
        {"2,5", 2.0},        // the comma ends the number, as it does in a file written with a point
        {"1.5mm", 1.5},
        {".25", 0.25},
        {"1e400", HUGE_VAL},  // too large: as strtod gives it
        {"-1e400", -HUGE_VAL},
        {"1e-400", 0.0},     // too small: 0, not the huge value
        {"0.000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000001",
         0.0},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"+-1", std::nullopt},
        {"- 1", std::nullopt},
    };
    const auto readAll = [&](const char* where) {
        for (const Case& c : cases)
            EXPECT_EQ(cnumber::leadingDouble(c.text), c.value) << '"' << c.text << '"' << where;
        EXPECT_EQ(cnumber::leadingInt(" +12 frames"), 12) << where;
        EXPECT_EQ(cnumber::leadingInt("-3"), -3) << where;
        EXPECT_EQ(cnumber::leadingInt("x3"), std::nullopt) << where;
    };
    readAll("");
    CommaLocale comma;
    ASSERT_TRUE(comma.ok()) << "no decimal-comma locale can be made here";
    readAll(" (decimal-comma locale)");
}

} // namespace
