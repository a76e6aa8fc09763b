/*
 * Checks the string helpers: cutting a text after a separator or by position, comparing without
 * case, recognizing integers, and writing lists. Positions and lengths count Unicode code points
 * and not bytes, so several cases use characters of two or four UTF-8 bytes. The helpers return
 * new text, except appendTabJoined, which adds to a string of the caller.
 */
#include "zarnik/core/StringExtension.h"

#include "zarnik/core/Error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarnik::core {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

TEST(StringExtensionTest, AfterFirstTakesTheRestAfterTheFirstOccurrence) {
    EXPECT_EQ(StringExtension::afterFirst("2022-08-30 Leveranciers.xlsx", " "),
              "Leveranciers.xlsx");
    EXPECT_EQ(StringExtension::afterFirst("a b c", " "), "b c");
    EXPECT_EQ(StringExtension::afterFirst("trailing ", " "), "");
    // Without the separator the whole text comes back, so the result alone does not tell whether
    // one was found.
    EXPECT_EQ(StringExtension::afterFirst("noblank", " "), "noblank");
    EXPECT_EQ(StringExtension::afterFirst("", " "), "");
    // A separator of several characters is skipped as a whole, and later occurrences stay in the
    // result.
    EXPECT_EQ(StringExtension::afterFirst("key::value::x", "::"), "value::x");
}

// A range from start up to but not including end, in code points; no end means the rest of the
// text.
struct RangeCase {
    const char* name;
    const char* text;
    std::size_t start;
    std::optional<std::size_t> end;
    const char* expected;
};

TEST(StringExtensionTest, GetRangeCountsCodePoints) {
    // clang-format off
    const RangeCase cases[] = {
        // ASCII
        {"middle",          "abcdef",        1, 3,            "bc"},
        {"toEnd",           "abcdef",        2, std::nullopt, "cdef"},
        {"endLowered",      "abcdef",        4, 99,           "ef"},
        {"emptyAtEnd",      "abc",           3, std::nullopt, ""},
        {"emptyRange",      "abc",           1, 1,            ""},
        {"emptyText",       "",              0, std::nullopt, ""},
        // multi-byte code points count as one position each
        {"accented",        "caf\u00e9 au lait", 2, 5,        "f\u00e9 "},
        {"beyondBmp",       "a\U0001F600b",  1, 2,            "\U0001F600"},
        {"afterBeyondBmp",  "a\U0001F600b",  2, std::nullopt, "b"},
    };
    // clang-format on
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // An end past the text is lowered to its length, and a start equal to the length gives an
        // empty result. In the "accented" row, positions 2 to 5 are three code points but four
        // bytes; counting bytes would cut the accented letter in half.
        EXPECT_EQ(StringExtension::getRange(row.text, row.start, row.end), row.expected);
    }
}

TEST(StringExtensionTest, GetRangeRejectsStartOutsideTheRange) {
    // Unlike end, start is not lowered: 3 would still be allowed here, 4 is not.
    EXPECT_THAT([] { (void)StringExtension::getRange("abc", 4); },
                ThrowsMessage<RangeError>(StrEq("start 4 is beyond the text of length 3")));
    // The text has four bytes but two code points, so a check against the byte length would accept
    // 3. The end of 9 does not excuse the start.
    EXPECT_THAT([] { (void)StringExtension::getRange("\u00e9\u00e9", 3, 9); },
                ThrowsMessage<RangeError>(StrEq("start 3 is beyond the text of length 2")));
    // Both positions lie inside the text, so it is their order that is refused.
    EXPECT_THAT([] { (void)StringExtension::getRange("abcdef", 4, 2); },
                ThrowsMessage<RangeError>(StrEq("start 4 is after end 2")));
}

TEST(StringExtensionTest, EqualsIgnoreCaseComparesLowerCasedTexts) {
    EXPECT_TRUE(StringExtension::equalsIgnoreCase("TSV", "tsv"));
    EXPECT_TRUE(StringExtension::equalsIgnoreCase("TsV", "tSv"));
    EXPECT_TRUE(StringExtension::equalsIgnoreCase("", ""));
    // Accented letters fold too, so lowering only A to Z is not enough.
    EXPECT_TRUE(StringExtension::equalsIgnoreCase("\u00c9T\u00c9", "\u00e9t\u00e9"));
    EXPECT_FALSE(StringExtension::equalsIgnoreCase("csv", "tsv"));
    // Blanks count; nothing is trimmed before the comparison.
    EXPECT_FALSE(StringExtension::equalsIgnoreCase("tsv", "tsv "));
}

TEST(StringExtensionTest, IsIntegerAgreesWithReInteger) {
    struct Case {
        const char* text;
        bool expected;
    };
    // clang-format off
    const Case cases[] = {
        // optional sign, then one or more ASCII digits
        {"0", true}, {"42", true}, {"+7", true}, {"-007", true}, {"12345678901234567890", true},
        // anything else
        {"", false}, {"+", false}, {"-", false}, {"+-1", false}, {"1.0", false}, {"1e3", false},
        {" 1", false}, {"1 ", false}, {"1\n", false}, {"\n1", false}, {"0x1F", false},
        {"FF000000", false}, {"\u0661", false}, {"1a", false},
    };
    // clang-format on
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        // Only the form is judged, not the size: the 20-digit row is true although it does not fit
        // a signed 64-bit integer, so a true result does not promise that the text can be parsed
        // into one.
        EXPECT_EQ(StringExtension::isInteger(row.text), row.expected);
        // regex_search looks for a match anywhere, so the pattern itself has to cover the whole
        // text. The rows with a line feed before or after the digit fail if a line end passes for
        // the end of the text.
        EXPECT_EQ(std::regex_search(row.text, reInteger()), row.expected);
    }
    // Equal addresses show that the calls share one regex object and do not build a new one each
    // time.
    EXPECT_EQ(&reInteger(), &reInteger());
}

TEST(StringExtensionTest, WritesListsAndSets) {
    const std::vector<std::string> none;
    const std::vector<std::string> one{"a"};
    // A tab and an empty text show that elements are written as they are, without quotes or
    // escapes; the empty last one leaves just the ", " before the bracket.
    const std::vector<std::string> three{"\t", "NL91ABNA0417164300", ""};
    EXPECT_EQ(StringExtension::listText(none), "[]");
    EXPECT_EQ(StringExtension::listText(one), "[a]");
    EXPECT_EQ(StringExtension::listText(three), "[\t, NL91ABNA0417164300, ]");
    EXPECT_EQ(StringExtension::setText(none), "{}");
    // The order given is kept. Sorting would put the empty text first.
    EXPECT_EQ(StringExtension::setText(three), "{\t, NL91ABNA0417164300, }");
}

TEST(StringExtensionTest, JoinsTextsWithTabs) {
    const auto joined = [](const std::vector<std::string>& texts) {
        // Starts with text already in place to show that the function appends and puts no tab
        // before the first element.
        std::string out = ">";
        appendTabJoined(out, texts);
        return out;
    };
    EXPECT_EQ(joined({}), ">");
    EXPECT_EQ(joined({"a"}), ">a");
    EXPECT_EQ(joined({"a", "", "c"}), ">a\t\tc");
    // Tabs stand between elements only, so two empty texts give one tab.
    EXPECT_EQ(joined({"", ""}), ">\t");
}

}  // namespace
}  // namespace zarnik::core
