/*
 * Pins down how numbers are read from and written to text with a decimal comma. Reading yields an
 * empty optional for text it cannot accept, and the message helpers quote such text. Writing is
 * checked against fixed strings, against a formatter that expands the whole number, and by reading
 * the result back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/NumberText.h"

namespace ambrel {
namespace {

TEST(TextToFloatTest, AcceptsCommaPointAndBlanks) {
    // The values are compared exactly, so each text must give the same float as the literal beside
    // it. "-0" passes against 0.0f because the two zeros compare equal.
    const std::pair<const char*, float> cases[] = {
        {"0,02", 0.02f},  {"0.02", 0.02f}, {"-1,0", -1.0f},     {" 1,5\t", 1.5f},
        {"500", 500.0f},  {",5", 0.5f},    {"5,", 5.0f},        {"+2,25", 2.25f},
        {"1e3", 1000.0f}, {"-0", 0.0f},    {"0,9999", 0.9999f},
    };
    for (const auto& [text, value] : cases) {
        const auto got = TextToFloat(text);
        ASSERT_TRUE(got.has_value()) << text;
        EXPECT_EQ(*got, value) << text;
    }
}

TEST(TextToFloatTest, RejectsMalformedNonFiniteAndOutOfRange) {
    // 1e39 and -3.5e38 fit a double but exceed the largest float, about 3.4e38, so the range check
    // has to be made for float. 1e400 is too large even for a double.
    for (const char* text : {"", " ", "-", ",", "1,2,3", "1.2,3", "abc", "1 000", "1e", "0x10",
                             "inf", "nan", "1e39", "-3.5e38", "1e400", "12a"})
        EXPECT_FALSE(TextToFloat(text).has_value()) << '"' << text << '"';
}

TEST(TextToIntTest, PlainDecimalIntegersOnly) {
    // Both ends of the 32-bit range are accepted, and the list below refuses the numbers one step
    // beyond. The minimum is written as a subtraction because 2147483648 does not fit an int
    // before the minus is applied.
    const std::pair<const char*, int32_t> good[] = {
        {"10000", 10000},
        {" 42 ", 42},
        {"-7", -7},
        {"+7", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"007", 7},
    };
    for (const auto& [text, value] : good) {
        const auto got = TextToInt(text);
        ASSERT_TRUE(got.has_value()) << text;
        EXPECT_EQ(*got, value) << text;
    }
    for (const char* text :
         {"", "-", "1,0", "1.0", "2147483648", "-2147483649", "12a", "1 2", "99999999999999999999"})
        EXPECT_FALSE(TextToInt(text).has_value()) << '"' << text << '"';
}

TEST(ConversionMessageTest, QuotesTheOffendingText) {
    EXPECT_EQ(NotFloatMessage(""), "'' is not a valid floating point value");
    EXPECT_EQ(NotFloatMessage("1,2,"), "'1,2,' is not a valid floating point value");
    EXPECT_EQ(NotIntMessage("-"), "'-' is not a valid integer value");
}

TEST(FormatTest, ThreeDecimals) {
    // A value that rounds to zero loses its minus sign, as -0.0001 does. 0.0005 rounds up because
    // its double lies slightly above the half.
    const std::pair<double, const char*> cases[] = {
        {2.5, "2,500"},
        {0.25, "0,250"},
        {0.0390625, "0,039"},
        {0.0, "0,000"},
        {-1.5, "-1,500"},
        {-0.0001, "0,000"},
        {10.0, "10,000"},
        {0.0005, "0,001"},
        // exact halves round away from zero
        {0.0625, "0,063"},
        {-0.0625, "-0,063"},
        {0.1875, "0,188"},
        {999.9995117, "1000,000"},
        {9.9995, "9,999"} /* the double lies below the half */,
        {1e20, "100000000000000000000,000"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(FormatFixed3(value), text) << value;
}

// The short expansion must round as the whole one does, halves and long
// tails alike, from subnormals to huge values.
TEST(FormatTest, ShortExpansionMatchesTheWholeOne) {
    std::vector<double> values = {0.0625,
                                  -0.0625,
                                  0.0005,
                                  9.9995,
                                  999.9995117,
                                  0.002f,
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::min(),
                                  1e-300,
                                  1e300,
                                  0.5,
                                  1.0};
    // Adds a spread of float values, each about 1.5 times the last, whose doubles have long
    // decimal tails.
    for (float v = 0.002f; v <= 1.0f; v = float(double(v) * 1.5)) values.push_back(v);
    uint64_t state = 12345;
    for (int i = 0; i < 3000; ++i) {
        // A fixed starting state and wrapping 64-bit arithmetic give the same values on each run,
        // so a failure can be repeated.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The top 53 bits fill a double's precision exactly and give a value from 0 up to but not
        // including 1.
        const double unit = double(state >> 11) / double(uint64_t{1} << 53);
        // Centres the value on zero and scales it by 10^-12 to 10^11, so both signs and many
        // magnitudes occur.
        values.push_back((unit - 0.5) * std::pow(10.0, i % 24 - 12));
    }
    for (double v : values) {
        EXPECT_EQ(FormatFixed3(v), FormatFixedWholeExpansion(v, 3)) << v;
        EXPECT_EQ(FormatFixed1(v), FormatFixedWholeExpansion(v, 1)) << v;
    }
}

TEST(FormatTest, OneDecimalWithoutGrouping) {
    // 0.25 and -2.25 are exact halves and move away from zero; 99.95 carries through all its
    // digits to 100,0.
    const std::pair<double, const char*> cases[] = {
        {500.0 / 11, "45,5"}, {5000.0 / 11, "454,5"}, {0.0, "0,0"},    {123456.78, "123456,8"},
        {-2.46, "-2,5"},      {0.25, "0,3"},          {-2.25, "-2,3"}, {99.95, "100,0"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(FormatFixed1(value), text) << value;
}

TEST(FormatTest, GroupedKeepsBothGroupBlanks) {
    // Only the last two groups of three are set apart, and their blanks stay even when the groups
    // in front are empty: 7 gives two blanks and the digit, while 1234567890 keeps 1234 together.
    // A value that rounds to zero prints no digit at all. The minus stands directly before the
    // first digit, after any leading blank.
    const std::pair<double, const char*> cases[] = {
        {0.0, "  "},
        {7.0, "  7"},
        {1234.0, " 1 234"},
        {1234567.0, "1 234 567"},
        {1234567890.0, "1234 567 890"},
        {2.5, "  3"},
        {1234.5, " 1 235"},
        {999999.5, "1 000 000"},
        {0.4, "  "},
        {-1234.0, " -1 234"},
        {4503599627370497.0, "4503599627 370 497"},
        {9223372036854774784.0, "9223372036854 774 784"},  // the largest below 2^63
        {0x1p63, "9223372036854 775 808"},
        {1e20, "100000000000000 000 000"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(FormatGrouped(value), text) << value;
}

TEST(FormatTest, PlainIntegers) {
    EXPECT_EQ(FormatInt(10000), "10000");
    EXPECT_EQ(FormatInt(-5), "-5");
    EXPECT_EQ(FormatInt(0), "0");
}

TEST(FormatTest, FormattedTextsReadBack) {
    // Three decimals can be off by at most half of 0.001, which is the tolerance here.
    for (double v : {0.039, 2.5, -1.25, 123.456})
        EXPECT_NEAR(*TextToFloat(FormatFixed3(v)), v, 5e-4) << v;
}

}  // namespace
}  // namespace ambrel
