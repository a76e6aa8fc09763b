/*
 * Checks UTF-8 validation and UTF-16 decoding against byte strings whose verdict, text or error
 * offset is known. UTF-16 input is written as char16_t text and turned into bytes by utf16Bytes,
 * so one table can serve both byte orders. The same bytes go through Utf8::fromUtf16, which
 * throws, and through Utf8::Utf16Decoder, which answers with a bool and errorOffset(), and the two
 * must agree. With the decoder, finish comes after the last feed, since only then is it certain
 * that nothing follows a half unit or a high surrogate.
 */
#include "zarnik/core/Utf8.h"

#include "zarnik/core/Error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace zarnik::core {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

/// The bytes of text in UTF-16 of the byte order asked for, without a mark.
std::string utf16Bytes(std::u16string_view text, bool bigEndian) {
    std::string bytes;
    for (const char16_t unit : text) {
        // The euro sign 0x20AC gives 20 AC in big-endian order and AC 20 in little-endian order.
        const auto high = static_cast<char>(unit >> 8U);
        const auto low = static_cast<char>(unit & 0xFFU);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// Long ASCII runs are skipped in blocks of 32 and 8 bytes, the rest byte by byte: a character
// or a fault anywhere in a run, at every place against those blocks, is found where it is.
TEST(Utf8Test, ValidatesAtEveryPlaceInAsciiRuns) {
    const struct {
        std::string_view bytes;
        bool valid;
    } inserts[] = {
        {"\xC3\xA9", true},          {"\xE2\x82\xAC", true},    {"\xF0\x9F\x98\x80", true},
        {"\xE9", false},              {"\xC3", false},             {"\x80", false},
        {"\xC0\xAF", false},         {"\xED\xA0\x80", false},   {"\xF4\x90\x80\x80", false},
    };
    for (const auto& [bytes, valid] : inserts) {
        // The letters around the insert add up to 80, so it crosses the borders at 8, 32 and 64
        // and, at 80, ends the text, where a lone \xC3 has nothing after it.
        for (std::size_t at = 0; at <= 80; ++at) {
            SCOPED_TRACE(at);
            const std::string text =
                std::string(at, 'a') + std::string(bytes) + std::string(80 - at, 'b');
            EXPECT_EQ(Utf8::isValid(text), valid);
            if (!valid) {
                // The offset is that of the first byte of the bad sequence, even for \xED\xA0\x80,
                // where ED alone could begin a valid character.
                EXPECT_THAT([&] { Utf8::validate(text); },
                            ThrowsMessage<DecodingError>(
                                StrEq("invalid UTF-8 at byte offset " + std::to_string(at))));
            }
        }
    }
}

// One decoder serves the XML parts, handed over in pieces, and delimited text, decoded whole:
// every cut through a code unit or a surrogate pair gives the same text as the whole.
TEST(Utf8Test, DecodesUtf16WholeAndInPiecesAlike) {
    struct Case {
        const char* name;
        std::u16string_view text;
        std::string_view expected;
    };
    const Case cases[] = {
        {"empty", u"", ""},
        {"ascii", u"a;b", "a;b"},
        {"euro and umlaut", u"\u20AC \u00FC", "\xE2\x82\xAC \xC3\xBC"},
        {"pair", u"x\U0001F600y", "x\xF0\x9F\x98\x80y"},
        {"NUL and U+FFFF", std::u16string_view(u"\0\uFFFF", 2),
         std::string_view("\0\xEF\xBF\xBF", 4)},
    };
    for (const Case& c : cases) {
        for (const bool bigEndian : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (bigEndian ? " big-endian" : " little-endian"));
            const std::string bytes = utf16Bytes(c.text, bigEndian);
            EXPECT_EQ(Utf8::fromUtf16(bytes, bigEndian ? Utf8::ByteOrder::BigEndian
                                                       : Utf8::ByteOrder::LittleEndian),
                      c.expected);
            // For x\U0001F600y, 8 bytes long, cut 3 splits the high surrogate and cut 4 parts it
            // from the low one; cuts 0 and 8 hand over an empty piece. Both calls append to the
            // same out.
            for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
                Utf8::Utf16Decoder decoder(bigEndian);
                std::string out;
                ASSERT_TRUE(decoder.feed(std::string_view(bytes).substr(0, cut), out)) << cut;
                ASSERT_TRUE(decoder.feed(std::string_view(bytes).substr(cut), out)) << cut;
                EXPECT_TRUE(decoder.finish()) << cut;
                EXPECT_EQ(out, c.expected) << cut;
            }
        }
    }
}

TEST(Utf8Test, RefusesMalformedUtf16NamingTheOffset) {
    struct Case {
        const char* name;
        std::u16string_view text;
        std::size_t errorOffset;
    };
    // Offsets count bytes, two to a unit, and name the surrogate without a partner: in the last
    // row that is the first unit, as the second has one.
    const Case cases[] = {
        {"lone low surrogate", u"ab\xDC00", 4},
        {"high surrogate before a letter", u"a\xD800z", 2},
        {"high surrogate at the end", u"abc\xD83D", 6},
        {"two high surrogates", u"\xD800\xD800\xDC00", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = utf16Bytes(c.text, false);
        Utf8::Utf16Decoder decoder(false);
        std::string out;
        // The fault may show in feed or not before finish, as with a high surrogate that ends the
        // input.
        EXPECT_FALSE(decoder.feed(bytes, out) && decoder.finish());
        EXPECT_EQ(decoder.errorOffset(), c.errorOffset);
        EXPECT_THAT([&] { (void)Utf8::fromUtf16(bytes, Utf8::ByteOrder::LittleEndian); },
                    ThrowsMessage<DecodingError>(
                        StrEq("invalid UTF-16 at byte offset " + std::to_string(c.errorOffset) +
                              ": unpaired surrogate")));
    }
    // One byte is half a unit that a later piece could complete, so feed takes it and finish
    // refuses. The length is given because the view would otherwise stop at the NUL and be empty.
    Utf8::Utf16Decoder halfUnit(true);
    std::string out;
    EXPECT_TRUE(halfUnit.feed(std::string_view("\0", 1), out));
    EXPECT_FALSE(halfUnit.finish());
    EXPECT_THAT([] { (void)Utf8::fromUtf16("abc", Utf8::ByteOrder::BigEndian); },
                ThrowsMessage<DecodingError>(StrEq("invalid UTF-16: odd number of bytes (3)")));
}

}  // namespace
}  // namespace zarnik::core
