#include "zarnik/core/Error.h"
#include "zarnik/core/TextTable.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zarnik::core {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;
using Rows = std::vector<std::vector<std::string>>;

TEST(TextTableTest, SeparatesCellsAndPutsTheDividerUnderTheBars) {
    // Widths 3, 5 and 2: every line is 16 characters, no line feed after the last line.
    const Rows rows = {{"abc", "de", "f"}, {"a", "bcdef", "gh"}, {"x", "", "y"}};
    EXPECT_EQ(formatTextTable(rows),
              "abc | de    | f \n"
              "----|-------|---\n"
              "a   | bcdef | gh\n"
              "x   |       | y ");
}

TEST(TextTableTest, RightAlignsColumnsOfNumbers) {
    // Over a six-digit customer number the header "Klant" is preceded by one blank; a single
    // text among the numbers makes a column left-aligned.
    const Rows rows = {{"Klant", "Naam", "Code"}, {"123456", "Bakker", "12"}, {"7", "Smit", "A1"}};
    EXPECT_EQ(formatTextTable(rows),
              " Klant | Naam   | Code\n"
              "-------|--------|-----\n"
              "123456 | Bakker | 12  \n"
              "     7 | Smit   | A1  ");
}

TEST(TextTableTest, WithoutFurtherRowsEveryColumnIsLeftAlignedAndHasNoDivider) {
    EXPECT_EQ(formatTextTable({{"Adres", "", "Zoekcode"}}), "Adres |   | Zoekcode");
}

TEST(TextTableTest, ColumnsOfEmptyCellsAreRightAligned) {
    EXPECT_EQ(formatTextTable({{"ab", "c"}, {"", "d"}}),
              "ab | c\n"
              "---|--\n"
              "   | d");
}

TEST(TextTableTest, ASingleColumnGetsADividerOfItsWidth) {
    EXPECT_EQ(formatTextTable({{"abc"}, {"x"}}), "abc\n---\nx  ");
}

TEST(TextTableTest, MeasuresWidthsInUtf16CodeUnits) {
    // "é" is one unit, the emoji (above U+FFFF) two.
    EXPECT_EQ(formatTextTable({{"é", "\xF0\x9F\x98\x80"}, {"ab", "c"}}),
              "é  | \xF0\x9F\x98\x80\n"
              "---|---\n"
              "ab | c ");
}

TEST(TextTableTest, MissingCellsOfShortRowsCountAsEmpty) {
    EXPECT_EQ(formatTextTable({{"a", "b"}, {"c"}}), "a | b\n--|--\nc |  ");
}

struct NumberCase {
    const char* text;
    bool number;
};

TEST(TextTableTest, TellsNumbersFromOtherTexts) {
    // clang-format off
    const NumberCase cases[] = {
        // integers, decimal and hexadecimal, with signs
        {"12",         true},  {"+5",        true},  {"-7",        true},
        {"0x1F",       true},  {"0X1f",      true},  {"-0x1F",     true},
        {"0x",         false}, {"0x1G",      false}, {"1_000",     false},
        // floating point: leading or trailing point, exponents, the named values
        {"1.",         true},  {".5",        true},  {"1.5e-3",    true},
        {"1e5",        true},  {"1E+5",      true},  {"NaN",       true},
        {"Infinity",   true},  {"-Infinity", true},  {"+NaN",      true},
        {".",          false}, {"1e",        false}, {"e5",        false},
        {"nan",        false}, {"infinity",  false}, {"1.2.3",     false},
        {"1,5",        false}, {"--1",       false}, {"12a",       false},
        // white space at both ends is ignored, inside it is not
        {" 12 ",       true},  {"\t12\n",    true},  {"\xC2\xA0" "12", true},
        {"12\xEF\xBB\xBF", true}, {"\xE2\x80\xA8" "12", true}, {"1 2", false},
        // empty and blank texts are no numbers
        {"",           false}, {"   ",       false},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isNumberText(c.text), c.number);
    }
}

TEST(TextTableTest, AlignsByTheNumberTest) {
    // Every cell below the header is a number in some form, or empty: right-aligned.
    EXPECT_EQ(formatTextTable({{"n"}, {"0x1F"}, {" 12 "}, {"1e5"}, {".5"}, {""}, {"-Infinity"}}),
              "        n\n"
              "---------\n"
              "     0x1F\n"
              "      12 \n"
              "      1e5\n"
              "       .5\n"
              "         \n"
              "-Infinity");
}

TEST(TextTableTest, RefusesTablesWithoutCells) {
    EXPECT_THAT([] { (void)formatTextTable({}); },
                ThrowsMessage<RangeError>(StrEq("Must not be empty")));
    EXPECT_THAT(
        [] {
            (void)formatTextTable({{}, {}});
        },
        ThrowsMessage<RangeError>(StrEq("rawRows contains zero columns.")));
}

}  // namespace
}  // namespace zarnik::core
