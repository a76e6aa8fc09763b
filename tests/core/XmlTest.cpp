/*
 * Parses small XML texts and checks the tree they give, or the exact error they end in. A test
 * gets an XmlDocument from parse, starts at its root() and goes down through XmlNode values by
 * name, by child or by descendant search. Each document is kept in a local for as long as its
 * nodes are looked at. Searches that find nothing give an empty list, a node that tests false or
 * nullopt, while refused input and first() on an empty list throw.
 */
#include "zarnik/core/Error.h"
#include "zarnik/core/Xml.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zarnik::core {
namespace {

using Kind = XmlNode::Kind;
using ::testing::ElementsAre;
using ::testing::Optional;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Flattens each node to "name#id", so that one ElementsAre checks which nodes were found and in
// what order. A node without an id gives an empty part after the sign: `<c/>` becomes "c#".
std::vector<std::string> namesAndIds(const std::vector<XmlNode>& nodes) {
    std::vector<std::string> texts;
    for (const XmlNode& node : nodes) {
        texts.push_back(std::string(node.name()) + "#" +
                        std::string(node.attribute("id").value_or("")));
    }
    return texts;
}

TEST(XmlTest, KeepsEveryNodeKindWithItsValue) {
    const XmlDocument document = XmlDocument::parse(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--top-->\n"
        "<r>  <!-- note --><?target data?><![CDATA[a<b &amp;]]>"
        "x &amp; &#65;&#x1F600;\r\ny<e/>\t</r>\n");

    const std::vector<XmlNode> top = document.root().childNodes();
    // Only the comment and the element count. The XML declaration and the line breaks around the
    // root element give no nodes.
    ASSERT_EQ(top.size(), 2U);
    EXPECT_EQ(top[0].kind(), Kind::Comment);
    EXPECT_EQ(top[1].kind(), Kind::Element);
    EXPECT_EQ(document.root().kind(), Kind::Document);

    const std::vector<XmlNode> children = top[1].childNodes();
    std::vector<Kind> kinds;
    for (const XmlNode& child : children) {
        kinds.push_back(child.kind());
    }
    // Blank text inside the root is kept, so the two spaces and the tab are nodes of their own.
    // CDATA stays apart from the text right after it, while that text is one node in spite of its
    // references and line break.
    EXPECT_THAT(kinds, ElementsAre(Kind::Text, Kind::Comment, Kind::ProcessingInstruction,
                                   Kind::CData, Kind::Text, Kind::Element, Kind::Text));
    EXPECT_EQ(children[0].value(), "  ");
    // The comment keeps its place among the children, but its text " note " is not given out as a
    // value.
    EXPECT_EQ(children[1].value(), "");
    // References are not resolved inside CDATA, so "&amp;" stays five characters.
    EXPECT_EQ(children[3].value(), "a<b &amp;");
    // The references become "&", "A" and the four UTF-8 bytes of U+1F600, and "\r\n" becomes a
    // single "\n", as XML asks of a parser.
    EXPECT_EQ(children[4].value(), "x & A\xF0\x9F\x98\x80\ny");
    EXPECT_EQ(children[5].name(), "e");
    EXPECT_EQ(children[6].value(), "\t");
    EXPECT_EQ(children[4].name(), "");
    EXPECT_TRUE(top[1].hasChildNodes());
    EXPECT_FALSE(children[5].hasChildNodes());
}

TEST(XmlTest, MatchesElementNamesExactlyAsWritten) {
    // Both the prefix x and the default namespace stand for urn:x, so a search by namespace would
    // treat x:sheet and sheet as the same. The expected lists differ because names are compared as
    // plain text, prefix and letter case included.
    const XmlDocument document = XmlDocument::parse(
        "<x:book xmlns:x=\"urn:x\" xmlns=\"urn:x\">"
        "<x:sheet id=\"1\"/><sheet id=\"2\"/><X:sheet id=\"3\"/>"
        "<x:sheet id=\"4\"/><x:Sheet id=\"5\"/>"
        "</x:book>");
    const XmlNode book = document.root().firstChildElement("x:book");

    ASSERT_TRUE(book);
    EXPECT_FALSE(document.root().firstChildElement("book"));
    EXPECT_THAT(namesAndIds(book.childElements("x:sheet")), ElementsAre("x:sheet#1", "x:sheet#4"));
    EXPECT_THAT(namesAndIds(book.childElements("sheet")), ElementsAre("sheet#2"));
    EXPECT_TRUE(book.childElements("Sheet").empty());
    EXPECT_EQ(book.firstChildElement("X:sheet").attribute("id"), "3");
    // A miss gives a node that tests false instead of throwing, so a caller must test it where the
    // element is optional.
    EXPECT_FALSE(book.firstChildElement("y:sheet"));
}

TEST(XmlTest, FindsDescendantsDepthFirstInDocumentOrder) {
    const XmlDocument document = XmlDocument::parse(
        "<b id=\"0\"><b id=\"1\"><b id=\"2\"/><c><b id=\"3\"/></c></b>"
        "<!-- <b id=\"x\"/> --><b id=\"4\"/><c/></b>");
    const XmlNode outer = first(document.root().childElements("b"));

    // Searching from the document node includes the outermost b. The order is that of the start
    // tags: b#3 comes before b#4 although it lies deeper. The b inside the comment is text and is
    // not found.
    EXPECT_THAT(namesAndIds(document.root().descendants("b")),
                ElementsAre("b#0", "b#1", "b#2", "b#3", "b#4"));
    // The node that a search starts from is not part of its own result, so b#0 is missing here.
    EXPECT_THAT(namesAndIds(outer.descendants("b")), ElementsAre("b#1", "b#2", "b#3", "b#4"));
    EXPECT_EQ(outer.firstDescendant("b").attribute("id"), "1");
    // The first c is the one inside b#1, which holds b#3. Had the later, empty c been found, at(0)
    // would throw.
    EXPECT_EQ(outer.firstDescendant("c").childElements("b").at(0).attribute("id"), "3");
    EXPECT_TRUE(outer.descendants("d").empty());
    EXPECT_FALSE(outer.firstDescendant("d"));
    // A search from a leaf stays inside it.
    EXPECT_TRUE(outer.firstDescendant("c").firstChildElement("b").descendants("b").empty());
}

TEST(XmlTest, FindsAttributesByExactQualifiedName) {
    const XmlDocument document = XmlDocument::parse(
        "<c r=\"A1\" x:r=\"B2\" empty=\"\" "
        "tabbed=\"a\tb&#9;c\" xmlns:x=\"urn:x\"/>");
    const XmlNode cell = document.root().firstChildElement("c");

    EXPECT_THAT(cell.attribute("r"), Optional(std::string_view("A1")));
    EXPECT_THAT(cell.attribute("x:r"), Optional(std::string_view("B2")));
    // An attribute that is present but empty gives an empty value, which callers can tell from the
    // nullopt of a missing one.
    EXPECT_THAT(cell.attribute("empty"), Optional(std::string_view("")));
    // An attribute given twice is refused, as by any XML parser.
    EXPECT_THROW((void)XmlDocument::parse("<c twice=\"1\" twice=\"2\"/>"), XmlError);
    // A literal tab is a blank in an attribute value; a character reference keeps it.
    EXPECT_THAT(cell.attribute("tabbed"), Optional(std::string_view("a b\tc")));
    EXPECT_EQ(cell.attribute("R"), std::nullopt);
    EXPECT_EQ(cell.attribute("missing"), std::nullopt);
    EXPECT_EQ(document.root().attribute("r"), std::nullopt);
}

TEST(XmlTest, ResolvesAttributeNamespacesThroughTheDeclarationsInScope) {
    constexpr std::string_view kRel = "urn:relationships";
    // One namespace is bound three ways here: as the default, as r and, from sheets on, as rel.
    // The six sheets differ in which binding their id uses, so only a lookup through the
    // declarations finds the right one.
    const XmlDocument document = XmlDocument::parse(
        "<workbook xmlns=\"urn:relationships\" xmlns:r=\"urn:relationships\">"
        "<sheets xmlns:rel=\"urn:relationships\">"
        "<sheet id=\"plain\" r:id=\"outer\"/>"
        "<sheet rel:id=\"inner\"/>"
        "<sheet xmlns:r=\"urn:other\" r:id=\"rebound\"/>"
        "<sheet id=\"unprefixed\" other:id=\"undeclared\"/>"
        "<sheet xmlns:o=\"urn:other\" o:id=\"other\" r:id=\"second\"/>"
        "<sheet xml:lang=\"nl\"/>"
        "</sheets></workbook>");
    const std::vector<XmlNode> sheets = document.root().descendants("sheet");
    ASSERT_EQ(sheets.size(), 6U);

    // The unprefixed id="plain" comes first but does not match. The declaration of r is found two
    // levels up, on workbook.
    EXPECT_THAT(sheets[0].attributeNS("id", kRel), Optional(std::string_view("outer")));
    EXPECT_THAT(sheets[1].attributeNS("id", kRel), Optional(std::string_view("inner")));
    // The nearest declaration wins: this sheet binds r to urn:other, which hides the one on
    // workbook for its own attributes too.
    EXPECT_EQ(sheets[2].attributeNS("id", kRel), std::nullopt);
    EXPECT_THAT(sheets[2].attributeNS("id", "urn:other"), Optional(std::string_view("rebound")));
    // An unprefixed attribute is in no namespace, even under a default namespace.
    EXPECT_EQ(sheets[3].attributeNS("id", kRel), std::nullopt);
    // An empty namespace matches neither the unprefixed id nor other:id, whose prefix is declared
    // nowhere.
    EXPECT_EQ(sheets[3].attributeNS("id", ""), std::nullopt);
    // A matching local name in the wrong namespace does not end the search: o:id is passed over
    // and r:id is found after it.
    EXPECT_THAT(sheets[4].attributeNS("id", kRel), Optional(std::string_view("second")));
    // The prefix xml is bound to this namespace by the XML standard and needs no declaration.
    EXPECT_THAT(sheets[5].attributeNS("lang", "http://www.w3.org/XML/1998/namespace"),
                Optional(std::string_view("nl")));
    EXPECT_EQ(sheets[0].attributeNS("ID", kRel), std::nullopt);
}

TEST(XmlTest, FirstOfAnEmptySelectionIsAnError) {
    const XmlDocument document = XmlDocument::parse("<a><b id=\"1\"/><b id=\"2\"/></a>");
    const XmlNode a = document.root().firstChildElement("a");

    EXPECT_EQ(first(a.childElements("b")).attribute("id"), "1");
    EXPECT_THAT([&] { (void)first(a.childElements("c")); },
                ThrowsMessage<StateError>(StrEq("No element")));
}

TEST(XmlTest, RefusesTextThatIsNoSingleElementDocument) {
    // clang-format off
    const struct {
        const char* name;
        // A std::string and not a C string, because the last row holds a NUL in the middle. Its
        // length of 10 is given by hand: as a C string the text would end after "<a>x".
        std::string text;
        // Compared whole, offset included. Offsets count bytes from zero: in "<a>x", the NUL that
        // follows stands at 4.
        const char* message;
    } cases[] = {
        // nothing that could be a root element
        {"empty",              "",                               "Expected a single root element"},
        {"blank",              " \r\n\t",                        "Expected a single root element"},
        {"declaration only",   "<?xml version=\"1.0\"?>",        "Expected a single root element"},
        {"comment only",       "<!-- nothing -->",               "Expected a single root element"},
        {"two roots",          "<a/><b/>",                       "Expected a single root element"},
        // not well-formed
        {"unclosed",           "<a><b></b>",                     "xml parse error at byte offset 9: start-end tags mismatch"},
        {"mismatched",         "<a></b>",                        "xml parse error at byte offset 5: start-end tags mismatch"},
        {"bad attribute",      "<a b=c/>",                       "xml parse error at byte offset 5: error parsing element attribute"},
        {"text before root",   "text<a/>",                       "xml parse error: text outside the root element"},
        {"text after root",    "<a/>tail",                       "xml parse error: text outside the root element"},
        {"cdata outside root", "<a/><![CDATA[ ]]>",              "xml parse error: text outside the root element"},
        {"nul character",      std::string("<a>x\0y</a>", 10),   "xml parse error at byte offset 4: invalid character U+0000"},
    };
    // clang-format on
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_THAT([&] { (void)XmlDocument::parse(row.text); },
                    ThrowsMessage<XmlError>(StrEq(row.message)));
    }
}

TEST(XmlTest, RefusesInvalidUtf8BeforeParsing) {
    // 0xC3 opens a two-byte sequence, but 0x28 is no continuation byte. The offset names the start
    // of the broken sequence, after the three bytes of "<a>".
    EXPECT_THAT([] { (void)XmlDocument::parse("<a>\xC3\x28</a>"); },
                ThrowsMessage<DecodingError>(StrEq("invalid UTF-8 at byte offset 3")));
    // Valid UTF-8 passes that check, so the unclosed element is reported by the parser, as another
    // error type.
    EXPECT_THAT([] { (void)XmlDocument::parse("<a>"); },
                ThrowsMessage<XmlError>(
                    StrEq("xml parse error at byte offset 2: start-end tags mismatch")));
}

TEST(XmlTest, RefusesADocumentTypeDeclaration) {
    // The tree would skip it and keep references to its entities as text.
    EXPECT_THROW((void)XmlDocument::parse("<!DOCTYPE r [\n"
                                          "  <!ENTITY name \"expanded\">\n"
                                          "  <!ENTITY secret SYSTEM \"file:///etc/passwd\">\n"
                                          "]>\n"
                                          "<r a=\"&name;\"><t>&name;</t><t>&secret;</t></r>"),
                 XmlDoctypeError);
    // Where no markup is read (comments, CDATA) the same text is plain.
    const XmlDocument document =
        XmlDocument::parse("<!--<!DOCTYPE r>--><r><![CDATA[<!DOCTYPE r>]]></r>");
    EXPECT_EQ(first(document.root().firstChildElement("r").childNodes()).value(),
              "<!DOCTYPE r>");
}

// Parsing, searching and freeing must not recurse per level: a million nested elements would
// exhaust the stack.
TEST(XmlTest, HandlesAMillionNestedElements) {
    constexpr std::size_t kDepth = 1'000'000;
    std::string text;
    // Each level takes 7 bytes, 3 for "<d>" and 4 for "</d>". The leaf's 17 bytes fit in the extra
    // 32, so the text never has to move while it grows to about 7 MB.
    text.reserve(kDepth * 7 + 32);
    for (std::size_t i = 0; i < kDepth; ++i) {
        text += "<d>";
    }
    text += "<leaf id=\"deep\"/>";
    for (std::size_t i = 0; i < kDepth; ++i) {
        text += "</d>";
    }

    {
        // The inner block ends the document's life before the next step, so freeing the deep tree
        // is tested as well.
        const XmlDocument document = XmlDocument::parse(text);
        const XmlNode top = document.root().firstChildElement("d");

        EXPECT_EQ(document.root().descendants("d").size(), kDepth);
        EXPECT_EQ(top.descendants("d").size(), kDepth - 1);
        EXPECT_EQ(top.firstDescendant("leaf").attribute("id"), "deep");
        // A name that occurs nowhere makes the search go through the whole depth before it gives
        // up.
        EXPECT_FALSE(top.firstDescendant("missing"));
        EXPECT_EQ(top.firstDescendant("leaf").attributeNS("id", "urn:none"), std::nullopt);
    }
    // Cuts off the last "</d>", which leaves the outermost element open. The error can only show
    // at the end of the text, when the full depth has already been read.
    text.erase(text.size() - 4);
    EXPECT_THROW((void)XmlDocument::parse(text), XmlError);
}

}  // namespace
}  // namespace zarnik::core
