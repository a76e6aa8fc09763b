#include "zarnik/core/WhiteSpace.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace zarnik::core {
namespace {

TEST(WhiteSpaceTest, SetsDifferOnlyWhereTheirCallersDiffer) {
    struct Case {
        const char* name;
        char32_t c;
        bool sheet, ecmaScript, unicode, ascii;
    };
    // clang-format off
    const Case cases[] = {
        // every set: the ASCII controls tab to carriage return and the blank
        {"tab",            0x09,   true,  true,  true,  true},
        {"carriage return",0x0D,   true,  true,  true,  true},
        {"blank",          0x20,   true,  true,  true,  true},
        // NEXT LINE is Unicode white space that ECMAScript's trim keeps
        {"next line",      0x85,   true,  false, true,  false},
        // the byte-order mark is ECMAScript white space but not Unicode's
        {"byte-order mark",0xFEFF, true,  true,  false, false},
        // the rest of Unicode's white space is in all but the ASCII set
        {"no-break space", 0xA0,   true,  true,  true,  false},
        {"ogham",          0x1680, true,  true,  true,  false},
        {"en quad",        0x2000, true,  true,  true,  false},
        {"hair space",     0x200A, true,  true,  true,  false},
        {"line separator", 0x2028, true,  true,  true,  false},
        {"ideographic",    0x3000, true,  true,  true,  false},
        // not white space anywhere
        {"zero width",     0x200B, false, false, false, false},
        {"soft hyphen",    0xAD,   false, false, false, false},
        {"unit separator", 0x1F,   false, false, false, false},
        {"letter",         'a',    false, false, false, false},
    };
    // clang-format on
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(isWhiteSpace(row.c, WhiteSpace::Sheet), row.sheet);
        EXPECT_EQ(isWhiteSpace(row.c, WhiteSpace::EcmaScript), row.ecmaScript);
        EXPECT_EQ(isWhiteSpace(row.c, WhiteSpace::Unicode), row.unicode);
        EXPECT_EQ(isWhiteSpace(row.c, WhiteSpace::Ascii), row.ascii);
    }
}

TEST(WhiteSpaceTest, TrimsBothEndsByTheSet) {
    struct Case {
        const char* name;
        std::string text;
        WhiteSpace set;
        std::string expected;
    };
    // clang-format off
    const Case cases[] = {
        {"ascii both ends",       " \t\r\na b\f\v ",                     WhiteSpace::Ascii,      "a b"},
        {"all white",             " \xC2\xA0\xE3\x80\x80",               WhiteSpace::Sheet,      ""},
        {"empty",                 "",                                    WhiteSpace::Sheet,      ""},
        {"wide at both ends",     "\xEF\xBB\xBF\xE2\x80\x80x\xE2\x80\xA9\xC2\x85", WhiteSpace::Sheet, "x"},
        // each set keeps what it does not name
        {"mark kept as Unicode",  "\xEF\xBB\xBFx",                       WhiteSpace::Unicode,    "\xEF\xBB\xBFx"},
        {"next line kept",        "x\xC2\x85",                           WhiteSpace::EcmaScript, "x\xC2\x85"},
        {"no-break kept as ASCII"," \xC2\xA0x",                          WhiteSpace::Ascii,      "\xC2\xA0x"},
        // bytes that are not UTF-8 are kept, never read as white space
        {"overlong blank",        "\xC0\xA0x\xC0\xA0",                   WhiteSpace::Sheet,      "\xC0\xA0x\xC0\xA0"},
        {"cut-off character",     "x\xE2\x80",                           WhiteSpace::Sheet,      "x\xE2\x80"},
        {"lone continuation",     "\x80 x \x85",                         WhiteSpace::Sheet,      "\x80 x \x85"},
        {"Latin-1 next line",     " x\x85",                              WhiteSpace::Sheet,      "x\x85"},
    };
    // clang-format on
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(trim(row.text, row.set), row.expected);
    }
}

}  // namespace
}  // namespace zarnik::core
