/*
 * Checks the conversion between numbers and text in both directions. ecmaNumberText and doubleText
 * write a double with the fewest digits that read back to it, and differ in how they show integral
 * values and negative zero. parseNumber returns a variant that holds a 64-bit integer or a double
 * depending on the form and size of the numeral, while parseInteger and tryParseInteger accept
 * integers only and report failure by exception or by an empty optional. The tables concentrate on
 * the points where one form gives way to another.
 */
#include "zarnik/core/NumberText.h"

#include "zarnik/core/Error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>

namespace zarnik::core {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Expected both when an infinity is written and when a numeral is too large for a double.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// One value with the text expected from each writer: ecma from ecmaNumberText, withFraction from
// doubleText. They differ only for integral values in plain notation.
struct TextCase {
    const char* name;
    double value;
    const char* ecma;
    const char* withFraction;
};

// clang-format off
const TextCase kTextCases[] = {
    // integral values in plain notation: doubleText adds ".0"
    {"zero",             0.0,                     "0",                     "0.0"},
    {"negativeZero",     -0.0,                    "0",                     "-0.0"},
    {"twelve",           12.0,                    "12",                    "12.0"},
    {"fortyTwo",         42.0,                    "42",                    "42.0"},
    {"negative",         -7.0,                    "-7",                    "-7.0"},
    {"oneE20",           1e20,                    "100000000000000000000", "100000000000000000000.0"},
    {"largestPlain",     123456789012345680000.0, "123456789012345680000", "123456789012345680000.0"},
    // fractions: shortest round-trip digits
    {"half",             0.5,                     "0.5",                   "0.5"},
    {"fortyTwoAndHalf",  42.5,                    "42.5",                  "42.5"},
    {"pointOnePlusTwo",  0.1 + 0.2,               "0.30000000000000004",   "0.30000000000000004"},
    {"negativeFraction", -1.25,                   "-1.25",                 "-1.25"},
    {"thirds",           1.0 / 3.0,               "0.3333333333333333",    "0.3333333333333333"},
    // the lower bound of plain notation is 1e-6
    {"oneE-6",           1e-6,                    "0.000001",              "0.000001"},
    {"belowOneE-6",      1.5e-7,                  "1.5e-7",                "1.5e-7"},
    {"oneE-7",           1e-7,                    "1e-7",                  "1e-7"},
    // the upper bound of plain notation is 1e21, exclusive
    {"oneE21",           1e21,                    "1e+21",                 "1e+21"},
    {"negativeOneE21",   -1.5e21,                 "-1.5e+21",              "-1.5e+21"},
    {"largest",          1.7976931348623157e308,  "1.7976931348623157e+308", "1.7976931348623157e+308"},
    {"smallest",         5e-324,                  "5e-324",                "5e-324"},
    // values that are not finite
    {"nan",              std::nan(""),            "NaN",                   "NaN"},
    {"infinity",         kInfinity,               "Infinity",              "Infinity"},
    {"minusInfinity",    -kInfinity,              "-Infinity",             "-Infinity"},
};
// clang-format on

TEST(NumberTextTest, WritesEcmaScriptNumberText) {
    for (const auto& row : kTextCases) {
        SCOPED_TRACE(row.name);
        // ECMAScript writes negative zero as "0", so the sign is lost here; doubleText keeps it as
        // "-0.0".
        EXPECT_EQ(ecmaNumberText(row.value), row.ecma);
        // The ".0" goes only on plain digits: 1e20 gains it, but "1e+21", "NaN" and "Infinity"
        // stay as they are.
        EXPECT_EQ(doubleText(row.value), row.withFraction);
    }
}

TEST(NumberTextTest, TextReadsBackAsTheSameDouble) {
    // 9007199254740993 is 2^53 + 1, which no double can hold; the literal is already rounded to
    // 9007199254740992 and that value has to come back. 5e-324 is the smallest positive double.
    for (const double value :
         {0.1, 2.0 / 3.0, 1e-300, 123456.789e100, 9007199254740993.0, 5e-324}) {
        // doubleText and not ecmaNumberText: for 9007199254740992 the latter writes bare digits,
        // which parseNumber would return as an integer.
        const auto text = doubleText(value);
        SCOPED_TRACE(text);
        const auto number = parseNumber(text);
        ASSERT_TRUE(std::holds_alternative<double>(number));
        // Compared exactly, with no tolerance, because the digits written must identify the one
        // double they came from.
        EXPECT_EQ(std::get<double>(number), value);
    }
}

// A numeral and the integer that all three parsing functions must agree on.
struct IntegerCase {
    const char* text;
    std::int64_t value;
};

TEST(NumberTextTest, ReadsIntegerNumeralsAsIntegers) {
    // clang-format off
    const IntegerCase cases[] = {
        {"0",                    0},
        {"42",                   42},
        {"+42",                  42},
        {"-42",                  -42},
        {"-0",                   0},
        {"007",                  7},
        {"9223372036854775807",  std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
    };
    // clang-format on
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        const auto number = parseNumber(row.text);
        // Fatal, because std::get on the wrong alternative would throw; the rows after a failing
        // one are then not run.
        ASSERT_TRUE(std::holds_alternative<std::int64_t>(number));
        // The negative range reaches one further than the positive, so the digits of the smallest
        // value do not fit as a positive int64_t and cannot simply be read and then negated. "-0"
        // becomes plain 0, since integers have no negative zero.
        EXPECT_EQ(std::get<std::int64_t>(number), row.value);
        EXPECT_EQ(parseInteger(row.text), row.value);
        // An empty optional is unequal to every value, so a refused numeral fails here without a
        // separate check.
        EXPECT_EQ(tryParseInteger(row.text), row.value);
    }
}

// A numeral and the exact double it must give.
struct DoubleCase {
    const char* text;
    double value;
};

TEST(NumberTextTest, ReadsOtherNumeralsAsDoubles) {
    // clang-format off
    const DoubleCase cases[] = {
        // fractions and exponents
        {"42.5",                   42.5},
        {"42.0",                   42.0},
        {"-0.25",                  -0.25},
        {"+1.5",                   1.5},
        {"1e3",                    1000.0},
        {"1E3",                    1000.0},
        {"1.5e-7",                 1.5e-7},
        {"2.5E+2",                 250.0},
        // a point with digits on one side only
        {".5",                     0.5},
        {"5.",                     5.0},
        {"-.5",                    -0.5},
        // integer numerals beyond 64 bits
        {"9223372036854775808",    9223372036854775808.0},
        {"-9223372036854775809",   -9223372036854775809.0},
        {"100000000000000000000",  1e20},
        // beyond the range of a double
        {"1e400",                  kInfinity},
        {"-1e400",                 -kInfinity},
        {"1e-400",                 0.0},
        {"0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000001",
                                   0.0},
    };
    // clang-format on
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        const auto number = parseNumber(row.text);
        // A point or an exponent makes the result a double even if the value is whole, as in
        // "42.0" and "1e3". Plain digits become a double only when they leave the 64-bit range:
        // 9223372036854775808 is 2^63, one past the largest integer.
        ASSERT_TRUE(std::holds_alternative<double>(number));
        // Too large or too small is no error: 1e400 gives infinity and 1e-400 gives 0. The long
        // row underflows through its zeros alone, without an exponent to show it.
        EXPECT_EQ(std::get<double>(number), row.value);
    }
}

TEST(NumberTextTest, RejectsTextThatIsNoDecimalNumeral) {
    // "inf", "nan" and "0x10" are forms that strtod accepts, so a parser built on it needs a check
    // of its own. It also means that the texts doubleText writes for values that are not finite
    // cannot be read back.
    for (const char* text :
         {"",   " ",    " 1",  "1 ",   "abc", "+",   "-",        ".",   "+-1",   "1e",   "1e+",
          "e5", "0x10", "inf", "-inf", "nan", "NaN", "Infinity", "1,5", "1.2.3", "1_000"}) {
        SCOPED_TRACE(text);
        EXPECT_THAT([&] { (void)parseNumber(text); },
                    ThrowsMessage<FormatError>(StrEq("not a number: '" + std::string(text) + "'")));
    }
}

TEST(NumberTextTest, IntegerParsingAcceptsSignAndDigitsOnly) {
    // "1.0" and "1e3" are whole numbers that parseNumber reads as doubles; here the form decides,
    // not the value.
    for (const char* text : {"", "+", "-", "1.0", "1e3", " 1", "1 ", "0x1", "--1", "+-1", "abc"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(tryParseInteger(text), std::nullopt);
        // The throwing variant must refuse exactly what the optional one refuses.
        EXPECT_THAT(
            [&] { (void)parseInteger(text); },
            ThrowsMessage<FormatError>(StrEq("not an integer: '" + std::string(text) + "'")));
    }
    // Well formed but one past the largest value. tryParseInteger does not tell this apart from
    // bad syntax, parseInteger does by its message, and parseNumber turns the same text into a
    // double.
    EXPECT_EQ(tryParseInteger("9223372036854775808"), std::nullopt);
    EXPECT_THAT([] { (void)parseInteger("9223372036854775808"); },
                ThrowsMessage<FormatError>(StrEq("integer out of range: '9223372036854775808'")));
}

}  // namespace
}  // namespace zarnik::core
