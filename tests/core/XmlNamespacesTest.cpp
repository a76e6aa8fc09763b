/*
 * Checks that XML read as a tree and XML fed in pieces to the stream parser give the same result.
 * Where the two are compared, a recorder turns each reader's events into a string, which must
 * equal one expected text. The first half covers naming by namespace, the second UTF-16 input and
 * what is refused. Logs only grow, so each run takes a fresh recorder, and a stream's log is read
 * after finish().
 */
#include "XmlRecorder.h"
#include "XmlTree.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/Xml.h"
#include "zarnik/core/XmlEvents.h"

#include <string>
#include <string_view>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zarnik::core {
namespace {

constexpr std::string_view kMain = "urn:main";
constexpr std::string_view kStrictMain = "urn:strict-main";
constexpr std::string_view kRel = "urn:rel";

// Two URIs share the empty prefix, so a name from urn:main or urn:strict-main is reported bare.
// Parsers get this table by pointer, and the static keeps it alive between calls.
const XmlNamespaces& readerNamespaces() {
    static const XmlNamespaces namespaces{{kMain, ""}, {kStrictMain, ""}, {kRel, "r"}};
    return namespaces;
}

/// Element names with their attribute names, one element a line, as a reader is shown them.
class NameRecorder : public XmlEvents {
public:
    std::string log;

    void startElement(std::string_view name, const XmlAttributes& attributes) override {
        log += std::string(name);
        attributes.forEach([&](std::string_view key, std::string_view value) {
            // Drops xmlns and xmlns:r alike, so the expected texts need not list declarations.
            if (!key.starts_with("xmlns")) {
                log += " " + std::string(key) + "=" + std::string(value);
            }
        });
        log += "\n";
    }
    void endElement() override {}
    void text(std::string_view) override {}
    void otherNode(XmlNodeKind, std::string_view) override {}
};

std::string treeNames(std::string_view document) {
    NameRecorder recorder;
    test::walkTree(document, recorder, &readerNamespaces());
    return recorder.log;
}

std::string streamNames(std::string_view document, std::size_t pieceSize) {
    NameRecorder recorder;
    XmlStreamParser parser(recorder, &readerNamespaces());
    // pieceSize must not be zero, or the loop never moves on. substr shortens the last piece: 12
    // bytes in pieces of 5 go in as 5, 5 and 2.
    for (std::size_t at = 0; at < document.size(); at += pieceSize) {
        parser.feed(document.substr(at, pieceSize));
    }
    parser.finish();
    return recorder.log;
}

struct NamingCase {
    const char* name;
    std::string document;
    std::string expected;
};

void PrintTo(const NamingCase& row, std::ostream* out) { *out << row.name; }

class XmlNamespacesTest : public ::testing::TestWithParam<NamingCase> {};

// The tree and the stream name every element and attribute alike, by namespace and local name.
TEST_P(XmlNamespacesTest, NamesByNamespaceWhateverThePrefix) {
    const NamingCase& row = GetParam();
    EXPECT_EQ(treeNames(row.document), row.expected);
    // The whole document first, then single bytes, which cut through every longer name and tag,
    // then fives, whose cuts fall at varying places.
    for (const std::size_t pieceSize : {row.document.size(), std::size_t{1}, std::size_t{5}}) {
        SCOPED_TRACE(pieceSize);
        EXPECT_EQ(streamNames(row.document, pieceSize), row.expected);
    }
}

// A URI outside the table is written in braces, even under a prefix the table uses: r bound to
// urn:other gives {urn:other}id, not r:id. An undeclared prefix stays as written. In
// ScopeEndsWithItsElement, p means urn:rel on p:b, giving r:b, and urn:main again on p:c, giving
// c.
INSTANTIATE_TEST_SUITE_P(
    Documents, XmlNamespacesTest,
    ::testing::Values(
        NamingCase{"DefaultNamespace",
                   R"(<sheet xmlns="urn:main" xmlns:r="urn:rel" name="A" r:id="1"/>)",
                   "sheet name=A r:id=1\n"},
        NamingCase{"AnyPrefix",
                   R"(<x:sheet xmlns:x="urn:main" xmlns:ns="urn:rel" x:name="A" ns:id="1"/>)",
                   "sheet name=A r:id=1\n"},
        NamingCase{"SecondNamespaceOfOnePrefix",
                   R"(<s:a xmlns:s="urn:strict-main"><s:b/></s:a>)", "a\nb\n"},
        NamingCase{"ForeignNamespace",
                   R"(<a xmlns="urn:main" xmlns:r="urn:other"><b xmlns="urn:other" r:id="1"/></a>)",
                   "a\n{urn:other}b {urn:other}id=1\n"},
        NamingCase{"NoNamespace", R"(<table:table table:name="T"><b/></table:table>)",
                   "table:table table:name=T\nb\n"},
        NamingCase{"UndeclaredDefault",
                   R"(<a xmlns="urn:other"><b xmlns=""/><c/></a>)",
                   "{urn:other}a\nb\n{urn:other}c\n"},
        NamingCase{"ScopeEndsWithItsElement",
                   R"(<p:a xmlns:p="urn:main"><p:b xmlns:p="urn:rel" p:id="1"/><p:c p:x="2"/></p:a>)",
                   "a\nr:b r:id=1\nc x=2\n"},
        NamingCase{"ReservedPrefix", R"(<a xmlns="urn:main" xml:space="preserve"/>)",
                   "a xml:space=preserve\n"}));

// Writes each unit as two bytes: U+00E9 becomes 00 E9 in big-endian order and E9 00 in
// little-endian. Units are not checked, which lets the refusal test pass a lone surrogate through.
std::string utf16(std::u16string_view text, bool bigEndian, bool mark) {
    std::string bytes;
    if (mark) {
        bytes += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    }
    for (const char16_t unit : text) {
        const auto high = static_cast<char>(unit >> 8U);
        const auto low = static_cast<char>(unit & 0xFFU);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

class TextRecorder : public NameRecorder {
public:
    // Brackets enclose each text event, so text delivered in two parts would show two pairs and
    // fail the comparison.
    void text(std::string_view value) override { log += "[" + std::string(value) + "]"; }
};

// Parts saved in UTF-16, with or without a byte-order mark, read like their UTF-8 twins.
TEST(XmlUtf16Test, ReadsUtf16PartsInEitherByteOrder) {
    const std::u16string document =
        u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a n=\"\u00e9\">caf\u00e9 \U0001F600</a>";
    const std::string expected = "a n=\u00e9\n[caf\u00e9 \U0001F600]";
    for (const bool bigEndian : {false, true}) {
        for (const bool mark : {true, false}) {
            SCOPED_TRACE(std::string(bigEndian ? "big" : "little") + (mark ? " mark" : ""));
            const std::string bytes = utf16(document, bigEndian, mark);
            TextRecorder tree;
            test::walkTree(bytes, tree);
            EXPECT_EQ(tree.log, expected);
            // Sizes 1 and 3 split two-byte units, and the emoji's surrogate pair, between calls to
            // feed().
            for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{3}, bytes.size()}) {
                TextRecorder stream;
                XmlStreamParser parser(stream);
                for (std::size_t at = 0; at < bytes.size(); at += pieceSize) {
                    parser.feed(std::string_view(bytes).substr(at, pieceSize));
                }
                parser.finish();
                EXPECT_EQ(stream.log, expected) << pieceSize;
            }
        }
    }
}

TEST(XmlUtf16Test, RefusesMalformedUtf16) {
    // 0xD800 opens a surrogate pair, but the next unit is '<'. The other document has 2 mark
    // bytes, 8 for its four characters and one more, so its 11 bytes end in half a unit.
    const std::string loneSurrogate = utf16(u"<a>\xD800</a>", false, true);
    const std::string oddLength = utf16(u"<a/>", true, true) + "x";
    for (const std::string& bytes : {loneSurrogate, oddLength}) {
        EXPECT_THROW((void)test::XmlTree::parse(bytes), DecodingError);
        NameRecorder recorder;
        XmlStreamParser parser(recorder);
        EXPECT_THROW(
            {
                parser.feed(bytes);
                parser.finish();
            },
            DecodingError);
    }
}

// Only a mark or "<?" in UTF-16 makes a part UTF-16; anything else is still strict UTF-8.
TEST(XmlUtf16Test, OtherPartsStayUtf8) {
    // The length is given because the literal holds NUL bytes, the first of which would otherwise
    // end the string after '<'.
    EXPECT_THROW((void)test::XmlTree::parse(std::string("<\0a\0/\0>\0", 8)), XmlError);
    EXPECT_THROW((void)test::XmlTree::parse("<a>\xFF\xFE</a>"), DecodingError);
}

}  // namespace
}  // namespace zarnik::core
