#include "zarnik/core/Error.h"

#include <gtest/gtest.h>

#include <string>

namespace zarnik::core {
namespace {

struct QuotedCase {
    const char* name;
    std::string text;
    std::string expected;
};

std::string repeated(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// clang-format off
const QuotedCase kQuotedCases[] = {
    {"Plain",               "Blad 1",                       "'Blad 1'"},
    {"Empty",               "",                             "''"},
    {"Utf8Kept",            "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80", "'Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80'"},
    // line breaks and tabs may not split a message or its columns
    {"LineBreaks",          "a\nb\rc\td",                   "'a\\nb\\rc\\td'"},
    // a terminal escape sequence (clear screen, set title) is shown, never sent
    {"TerminalEscape",      "20010\x1b[2J\x1b]0;owned\x07", "'20010\\x1b[2J\\x1b]0;owned\\x07'"},
    {"NulAndDelete",        std::string("a\0b\x7f", 4),     "'a\\x00b\\x7f'"},
    // C1 controls (U+0080 to U+009F) in UTF-8; U+00A0 is no control
    {"C1Controls",          "a\xC2\x85" "b\xC2\x9B" "c\xC2\xA0",  "'a\\u0085b\\u009bc\xC2\xA0'"},
    // bytes that are not UTF-8 are shown by value (a lone 0x9B is the 8-bit CSI)
    {"InvalidBytes",        "a\x9B" "b\xFF",                "'a\\x9bb\\xff'"},
    {"TruncatedSequence",   "a\xE2\x82",                    "'a\\xe2\\x82'"},
    {"Surrogate",           "\xED\xA0\x80",                 "'\\xed\\xa0\\x80'"},
    {"Overlong",            "\xC0\xAF",                     "'\\xc0\\xaf'"},
    // the cut: 100 bytes are kept whole, a longer text is cut at a character boundary
    {"Exactly100",          repeated("x", 100),             "'" + repeated("x", 100) + "'"},
    {"Over100",             repeated("x", 101),             "'" + repeated("x", 100) + "...'"},
    {"CutBeforeCharacter",  repeated("x", 99) + "\xC3\xA9",  "'" + repeated("x", 99) + "...'"},
    {"CutOfMegabyte",       repeated("\xE2\x82\xAC", 400000), "'" + repeated("\xE2\x82\xAC", 33) + "...'"},
    // escapes count the input's bytes: 100 line feeds are 200 bytes of message at most
    {"EscapesCutByInput",   repeated("\n", 150),            "'" + repeated("\\n", 100) + "...'"},
};
// clang-format on

class QuotedTest : public ::testing::TestWithParam<QuotedCase> {};

TEST_P(QuotedTest, CutsAndEscapes) {
    const QuotedCase& c = GetParam();
    EXPECT_EQ(core::quoted(c.text), c.expected);
    EXPECT_EQ("'" + core::printable(c.text) + "'", c.expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, QuotedTest, ::testing::ValuesIn(kQuotedCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace zarnik::core
