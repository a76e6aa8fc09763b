#include "XmlRecorder.h"

#include "XmlTree.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/MemoryBudget.h"
#include "zarnik/core/XmlEvents.h"
#include "zarnik/core/XmlScanner.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zarnik::core {
namespace {

using namespace std::string_view_literals;

using test::Recorder;

const XmlNamespaces& readerNamespaces() {
    static const XmlNamespaces namespaces{{"urn:main", ""}, {"urn:r", "r"}};
    return namespaces;
}

/// What eventsOf gives for a document the scanner hands over.
constexpr std::string_view kHandedOver = "(handed over)";

/// The events of a parser fed the document in pieces of the given size; kHandedOver when the
/// scanner leaves it to the general parser.
template <class Parser>
std::string eventsOf(std::string_view document, std::size_t pieceSize,
                     const XmlNamespaces* namespaces = nullptr) {
    Recorder recorder;
    Parser parser(recorder, namespaces);
    bool handedOver = false;
    const auto step = [&](auto call) {
        if constexpr (std::is_same_v<Parser, XmlScanner>) {
            handedOver = call() == XmlScan::HandedOver || handedOver;
        } else {
            call();
        }
    };
    for (std::size_t at = 0; at < document.size() && !handedOver; at += pieceSize) {
        step([&] { return parser.feed(document.substr(at, pieceSize)); });
    }
    if (!handedOver) {
        step([&] { return parser.finish(); });
    }
    return handedOver ? std::string(kHandedOver) : recorder.log;
}

constexpr std::size_t kPieceSizes[] = {0, 1, 7};  // 0: the document whole

std::size_t pieceSize(std::size_t size, std::string_view document) {
    return size == 0 ? std::max<std::size_t>(document.size(), 1) : size;
}

struct DocumentCase {
    const char* name;
    std::string document;
};

void PrintTo(const DocumentCase& row, std::ostream* out) { *out << row.name; }

class XmlScannerMatchesStreamTest : public ::testing::TestWithParam<DocumentCase> {};

// The same events as the general parser, with and without namespaces, however the bytes are cut.
TEST_P(XmlScannerMatchesStreamTest, ShowsTheSameEventsInAnyPieces) {
    const std::string& document = GetParam().document;
    for (const XmlNamespaces* namespaces :
         {static_cast<const XmlNamespaces*>(nullptr), &readerNamespaces()}) {
        const std::string expected =
            eventsOf<XmlStreamParser>(document, document.size() + 1, namespaces);
        for (const std::size_t size : kPieceSizes) {
            SCOPED_TRACE(size);
            EXPECT_EQ(eventsOf<XmlScanner>(document, pieceSize(size, document), namespaces),
                      expected);
        }
    }
}

std::string manyAttributes() {
    std::string document = "<a";
    for (int i = 0; i < 40; ++i) {
        document += " n" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    }
    return document + "/>";
}

/// Values read in place beside values written out (references, white space, a character whose
/// lead byte the plain loop stops at), long enough for the written-out ones to outgrow their
/// first buffer.
std::string mixedAttributeValues() {
    std::string written;
    for (int i = 0; i < 300; ++i) {
        written += "&amp;\t";
    }
    return "<a p='plain' r='" + written + "' q=\"x\" s='" + written + written +
           "' t='\xEF\x80\x80k' u=''><b v='&lt;' w='in place'/></a>";
}

std::string deepDocument(int depth) {
    std::string document;
    for (int i = 0; i < depth; ++i) {
        document += "<d>t";
    }
    for (int i = 0; i < depth; ++i) {
        document += "</d>";
    }
    return document;
}

INSTANTIATE_TEST_SUITE_P(
    Documents, XmlScannerMatchesStreamTest,
    ::testing::Values(
        DocumentCase{"Elements", R"(<a x="1" p:y="2"><b/><c><d>text</d></c><e></e></a>)"},
        DocumentCase{"AttributeOrderAndWhiteSpace",
                     "<a  z = '1'\n\ty=\"2\"\r\nx='3' ><b q=\"\"\t/></a >"},
        DocumentCase{"ManyAttributes", manyAttributes()},
        DocumentCase{"AttributesInPlaceAndWrittenOut", mixedAttributeValues()},
        DocumentCase{"TextReferences",
                     "<a>x &amp; y &lt;&#65;&#x20AC;&gt; &quot;z&apos; &#0000065;"
                     "&#x1F600;&#x10FFFF;</a>"},
        DocumentCase{"AttributeReferences", "<a v=\"&lt;&amp;&#9;&#xA;&#13;&quot;\" w='&apos;>'/>"},
        DocumentCase{"WhiteSpaceBetweenElements", "<a>\n  <b> </b>\t<c/>\n</a>\n"},
        DocumentCase{"LineEnds", "<a>one\r\ntwo\rthree&#13;\nfour\r\r\nfive\r</a>"},
        DocumentCase{"AttributeNormalisation", "<a v=\"x\ty\r\nz&#10;w\rv\n\" q='&quot;'/>"},
        DocumentCase{"BracketsInText", "<a>]</a><!--x-->"},
        DocumentCase{"BracketsAndGreaterThan", "<a>]] ]>]x]]]</a>"},
        DocumentCase{
            "Cdata",
            "<a>x<![CDATA[<y>\r\n&amp;]]]>z<![CDATA[]]><![CDATA[\r]]>w<![CDATA[a]]b]]></a>"},
        DocumentCase{"CommentsAndInstructions",
                     "<!--top--><?pi data?><a>x<!--c-->w<!---->y<?pi?><?p-q  x?x>?></a><?after?>"
                     "<!-- after -->\n"},
        DocumentCase{"Declarations",
                     "<?xml version=\"1.0\" encoding='utf-8' standalone=\"yes\" ?>\n<a/>"},
        DocumentCase{"PlainDeclaration", "<?xml version='1.0'?><a/>"},
        DocumentCase{"InstructionNamedLikeXml", "<?xml-stylesheet href='x'?><a><?xmlx?></a>"},
        DocumentCase{"MultiByteText",
                     "<a b=\"\xC3\xA9\">caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBD "
                     "\xEF\xBB\xBF</a>"},
        DocumentCase{"ByteOrderMark", "\xEF\xBB\xBF<a>b</a>"},
        DocumentCase{"Prefixes",
                     R"(<x:a xmlns:x="urn:main" xmlns:r="urn:r" r:id="7" xmlns:o="urn:o"><x:b )"
                     R"(o:v="1">t</x:b><c xmlns="urn:r"/><d:e xmlns:d="urn:main"/></x:a>)"},
        DocumentCase{"DefaultNamespace",
                     R"(<a xmlns="urn:main"><b xmlns=""><c/></b><r:d xmlns:r="urn:o"/></a>)"},
        DocumentCase{"NameCharacters", "<_a.b-c:d1 e:f.g_h-2=\"\"></_a.b-c:d1>"},
        DocumentCase{"EmptyRoot", "<a/>"}, DocumentCase{"Deep", deepDocument(300)}),
    [](const auto& param) { return std::string(param.param.name); });

class XmlScannerRefusesTest : public ::testing::TestWithParam<DocumentCase> {};

// What the general parser refuses, the scanner refuses too, as malformed and not as
// something to hand over.
TEST_P(XmlScannerRefusesTest, RefusesLikeTheStream) {
    const std::string& document = GetParam().document;
    EXPECT_THROW(eventsOf<XmlStreamParser>(document, document.size() + 1), Error);
    for (const std::size_t size : kPieceSizes) {
        SCOPED_TRACE(size);
        try {
            ADD_FAILURE() << "taken: " << eventsOf<XmlScanner>(document, pieceSize(size, document));
        } catch (const XmlError&) {
        } catch (const DecodingError&) {
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, XmlScannerRefusesTest,
    ::testing::Values(
        DocumentCase{"Empty", ""}, DocumentCase{"OnlySpace", " \n"},
        DocumentCase{"OnlyComment", "<!--x-->"}, DocumentCase{"Unclosed", "<a><b></b>"},
        DocumentCase{"UnclosedTag", "<a"}, DocumentCase{"Mismatched", "<a><b></a>"},
        DocumentCase{"EndTagJunk", "<a></a b>"}, DocumentCase{"EndTagPrefix", "<ab></a>"},
        DocumentCase{"TwoRoots", "<a/><b/>"}, DocumentCase{"TextAfterRoot", "<a/>x"},
        DocumentCase{"TextBeforeRoot", "x<a/>"}, DocumentCase{"ReferenceAfterRoot", "<a/>&amp;"},
        DocumentCase{"CdataEndInText", "<a>x]]>y</a>"},
        DocumentCase{"CdataOutsideRoot", "<![CDATA[x]]><a/>"},
        DocumentCase{"NulReference", "<a>&#0;</a>"},
        DocumentCase{"ControlReference", "<a>&#x1F;</a>"},
        DocumentCase{"SurrogateReference", "<a>&#xD800;</a>"},
        DocumentCase{"NonCharacterReference", "<a>&#xFFFE;</a>"},
        DocumentCase{"ReferenceBeyondUnicode", "<a>&#1114112;</a>"},
        DocumentCase{"HugeReference", "<a>&#99999999999999999999;</a>"},
        DocumentCase{"EmptyReference", "<a>&#;&#x;</a>"},
        DocumentCase{"NegativeReference", "<a>&#-65;</a>"},
        DocumentCase{"UpperCaseHexMark", "<a v='&#X41;'/>"},
        DocumentCase{"UndefinedEntity", "<a>&nbsp;</a>"},
        DocumentCase{"UnclosedReference", "<a>&amp</a>"},
        DocumentCase{"BareAmpersand", "<a>x & y</a>"},
        DocumentCase{"ReferenceInAttributeUnclosed", "<a v='&amp'/>"},
        DocumentCase{"ForbiddenReferenceInAttribute", "<a v='&#1;'/>"},
        DocumentCase{"ControlInText", "<a>\x01</a>"},
        DocumentCase{"NulInText", std::string("<a>\0</a>", 8)},
        DocumentCase{"ControlInAttribute", "<a v='\x1F'/>"},
        DocumentCase{"ControlInComment", "<a><!--\x02--></a>"},
        DocumentCase{"ControlInCdata", "<a><![CDATA[\x0B]]></a>"},
        DocumentCase{"ControlInInstruction", "<a><?p \x0C?></a>"},
        DocumentCase{"NonCharacterInText", "<a>\xEF\xBF\xBF</a>"},
        DocumentCase{"NonCharacterInAttribute", "<a v='\xEF\xBF\xBE'/>"},
        DocumentCase{"InvalidUtf8", "<a>caf\xE9</a>"},
        DocumentCase{"Surrogate", "<a>\xED\xA0\x80</a>"},
        DocumentCase{"DuplicateAttribute", "<a x='1' y='2' x='3'/>"},
        DocumentCase{"DuplicateAmongMany", manyAttributes().insert(2, "n39='x' ")},
        DocumentCase{"LessThanInAttribute", "<a v='<'/>"},
        DocumentCase{"NoSpaceBetweenAttributes", "<a x='1'y='2'/>"},
        DocumentCase{"UnquotedAttribute", "<a x=1/>"}, DocumentCase{"NoValue", "<a x/>"},
        DocumentCase{"MixedQuotes", "<a x='1\"/>"},
        DocumentCase{"DoubleDashInComment", "<a><!-- a -- b --></a>"},
        DocumentCase{"DashBeforeCommentEnd", "<a><!-- a ---></a>"},
        DocumentCase{"UnclosedComment", "<a><!-- a </a>"},
        DocumentCase{"UnclosedCdata", "<a><![CDATA[x</a>"},
        DocumentCase{"MisplacedDeclaration", "<a><?xml version='1.0'?></a>"},
        DocumentCase{"DeclarationAfterSpace", " <?xml version='1.0'?><a/>"},
        DocumentCase{"ReservedInstruction", "<a><?XmL x?></a>"},
        DocumentCase{"InstructionWithoutTarget", "<a><? x?></a>"},
        DocumentCase{"InstructionTargetJunk", "<a><?p!?></a>"},
        DocumentCase{"SpaceAfterLessThan", "<a>< b/></a>"}, DocumentCase{"DigitName", "<1a/>"},
        DocumentCase{"SlashInTag", "<a/ >"},
        DocumentCase{"MarkupDeclaration", "<a><!ELEMENT a></a>"},
        DocumentCase{"Doctype", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>"},
        DocumentCase{"DoctypeAfterComments", "<!--a--><?p?>\n<!DOCTYPE a><a/>"},
        DocumentCase{"DoctypeAfterRoot", "<a/><!DOCTYPE a>"}),
    [](const auto& param) { return std::string(param.param.name); });

class XmlScannerHandsOverTest : public ::testing::TestWithParam<DocumentCase> {};

// What it leaves to the general parser it says before showing anything, and the part parser
// then gives the general parser's events or error.
TEST_P(XmlScannerHandsOverTest, HandsOverBeforeAnyEvent) {
    const std::string& document = GetParam().document;
    for (const std::size_t size : kPieceSizes) {
        SCOPED_TRACE(size);
        Recorder recorder;
        XmlScanner scanner(recorder);
        const std::size_t piece = pieceSize(size, document);
        XmlScan last = XmlScan::Reading;
        for (std::size_t at = 0; at < document.size() && last == XmlScan::Reading; at += piece) {
            last = scanner.feed(std::string_view(document).substr(at, piece));
        }
        if (last == XmlScan::Reading) {
            last = scanner.finish();
        }
        EXPECT_EQ(last, XmlScan::HandedOver);
        // Once handed over, always.
        EXPECT_EQ(scanner.feed("<a/>"), XmlScan::HandedOver);
        EXPECT_EQ(scanner.finish(), XmlScan::HandedOver);
        EXPECT_FALSE(scanner.shown());
        EXPECT_EQ(recorder.log, "");

        std::string expected;
        try {
            expected = eventsOf<XmlStreamParser>(document, piece);
        } catch (const Error& error) {
            expected = error.what();
        }
        std::string handedOver;
        try {
            handedOver = eventsOf<XmlPartParser>(document, piece);
        } catch (const Error& error) {
            handedOver = error.what();
        }
        EXPECT_EQ(handedOver, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, XmlScannerHandsOverTest,
    ::testing::Values(DocumentCase{"Utf16", std::string("\xFF\xFE<\0a\0/\0>\0", 10)},
                      DocumentCase{
                          "OtherEncoding",
                          "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><!--x--><a>\xC3\xA9</a>"},
                      DocumentCase{"OtherVersion", "<?xml version=\"1.1\"?><a/>"},
                      DocumentCase{"MalformedDeclaration", "<?xml encoding='utf-8'?><a/>"}),
    [](const auto& param) { return std::string(param.param.name); });

// A big part in small pieces: searches for the end of long markup resume where they stopped.
TEST(XmlScannerTest, ReadsLongMarkupAndTextInSmallPieces) {
    const std::string value(200'000, 'v');
    const std::string document = "<a v=\"" + value + "\"><!--" + value + "--><![CDATA[" + value +
                                 "]]>" + value + "&#" + std::string(100'000, '0') + "65;</a>";
    EXPECT_EQ(eventsOf<XmlScanner>(document, 64), eventsOf<XmlStreamParser>(document, 64));
}

/// The events of a parser fed the document in pieces, or "XmlError" when it refuses it.
template <class Parser>
std::string eventsOrRefusal(std::string_view document, std::size_t pieceSize,
                            const XmlNamespaces* namespaces) {
    try {
        return eventsOf<Parser>(document, pieceSize, namespaces);
    } catch (const XmlError&) {
        return "XmlError";
    }
}

// Names beyond ASCII are read by XML 1.0's name characters as the general parser takes them,
// anywhere in the document: the scanner reads them itself, taking and refusing what the
// general parser takes and refuses, with the same events.
TEST(XmlScannerTest, ReadsNamesBeyondAsciiAsTheGeneralParser) {
    const struct {
        const char* name;
        bool valid;
    } names[] = {
        {"caf\xC3\xA9", true},                // e acute, a letter
        {"\xC3\xA9t\xC3\xA9", true},          // beginning with one
        {"Stra\xC3\x9F" "e", true},           // sharp s
        {"\xE6\x97\xA5\xE6\x9C\xAC", true},   // ideographs
        {"\xEA\xB0\x80", true},               // a Hangul syllable
        {"a\xC2\xB7" "b", true},              // middle dot, an extender, inside
        {"a\xCC\x80", true},                  // a combining accent inside
        {"a\xD9\xA0", true},                  // an Arabic-Indic digit inside
        {"\xC2\xB7" "a", false},              // an extender first
        {"\xCC\x80" "a", false},              // a combining accent first
        {"\xD9\xA0", false},                  // a digit first
        {"\xC3\x97", false},                  // the multiplication sign, no letter
        {"a\xC2\xA0" "b", false},             // no-break space
        {"a\xE2\x82\xAC", false},             // the euro sign
        {"\xF0\x90\x80\x80", false},          // beyond U+FFFF: never in a name here
        {"a\xF0\x9F\x98\x80", false},
    };
    // N stands for the name: at the root and after it, element and attribute, prefix and local
    // name, instruction target.
    const std::string_view places[] = {
        "<N/>",
        "<!--x--><N>t</N>",
        "<r N='1'/>",
        "<r><N x='1'/></r>",
        "<r>t<e a='1' N='2'/></r>",
        "<?N x?><r/>",
        "<r>t<?N?></r>",
        "<r xmlns:N='urn:r'><N:e N:a='1'/></r>",
        "<r><x:N p:N='1'></x:N></r>",
    };
    for (const auto& [name, valid] : names) {
        SCOPED_TRACE(name);
        for (const std::string_view place : places) {
            SCOPED_TRACE(place);
            std::string document(place);
            for (std::size_t at = document.find('N'); at != std::string::npos;
                 at = document.find('N', at + std::strlen(name))) {
                document.replace(at, 1, name);
            }
            for (const XmlNamespaces* namespaces :
                 {static_cast<const XmlNamespaces*>(nullptr), &readerNamespaces()}) {
                const std::string expected =
                    eventsOrRefusal<XmlStreamParser>(document, document.size(), namespaces);
                // Where the name stands first the table says; after a prefix any name
                // character may follow.
                if (place.find(':') == std::string_view::npos) {
                    EXPECT_EQ(expected != "XmlError", valid);
                }
                for (const std::size_t size : kPieceSizes) {
                    SCOPED_TRACE(size);
                    EXPECT_EQ(eventsOrRefusal<XmlScanner>(document, pieceSize(size, document),
                                                          namespaces),
                              expected);
                }
            }
        }
    }
}

// The declared encoding is honoured by every parser, named without case or by its usual alias;
// whatever the encoding, the events are those of the same text in UTF-8.
TEST(XmlEncodingTest, ReadsTheDeclaredEncodingInEveryParser) {
    struct Case {
        std::string declared;
        std::string content;
        std::string text;
    };
    const Case cases[] = {
        {"ISO-8859-1", "\xC3\xA9", "\xC3\x83\xC2\xA9"},  // "Ã©", not "é"
        {"latin1", "caf\xE9", "caf\xC3\xA9"},
        {"iso_8859-1", "\xA0\xFF", "\xC2\xA0\xC3\xBF"},
        {"windows-1252", "\x80 \x93x\x94 \xE9", "\xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D \xC3\xA9"},
        {"CP1252", "\x9F\x8A", "\xC5\xB8\xC5\xA0"},
        {"US-ASCII", "plain", "plain"},
        {"ascii", "plain", "plain"},
        {"utf8", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"Utf-8", "caf\xC3\xA9", "caf\xC3\xA9"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.declared);
        const std::string document = "<?xml version=\"1.0\" encoding=\"" + row.declared +
                                     "\"?>\n<a v=\"" + row.content + "\">" + row.content + "</a>";
        const std::string expected = "<a v=[" + row.text + "]>\ntext[" + row.text + "]\n</>\n";
        for (const std::size_t size : kPieceSizes) {
            const std::size_t piece = pieceSize(size, document);
            EXPECT_EQ(eventsOf<XmlPartParser>(document, piece), expected);
            EXPECT_EQ(eventsOf<XmlStreamParser>(document, piece), expected);
        }
        Recorder tree;
        test::walkTree(document, tree);
        EXPECT_EQ(tree.log, expected);
    }
}

TEST(XmlEncodingTest, RefusesOtherEncodingsAndBytesTheEncodingLacks) {
    struct Case {
        std::string document;
        std::string message;
    };
    const Case cases[] = {
        {"<?xml version='1.0' encoding='KOI8-R'?><a/>",
         "xml: the declared encoding 'KOI8-R' is not supported"},
        {"<?xml version='1.0' encoding='UTF-16'?><a/>",
         "xml: the document declares encoding 'UTF-16' but is not in UTF-16"},
        {"<?xml version='1.0' encoding='us-ascii'?><a>caf\xE9</a>", "invalid US-ASCII"},
        {"<?xml version='1.0' encoding='windows-1252'?><a>\x81</a>", "invalid windows-1252"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.message);
        const auto message = [&](auto read) {
            try {
                read();
            } catch (const Error& error) {
                return std::string(error.what());
            }
            return std::string("read");
        };
        EXPECT_EQ(message([&] { (void)eventsOf<XmlPartParser>(row.document, 5); }), row.message);
        EXPECT_EQ(message([&] { (void)eventsOf<XmlStreamParser>(row.document, 5); }), row.message);
        EXPECT_EQ(message([&] { (void)test::XmlTree::parse(row.document); }), row.message);
    }
}

// ---- what a parser holds, under a memory budget ----

/// Events that keep nothing: what is held is the parser's.
class Ignored : public XmlEvents {
public:
    void startElement(std::string_view, const XmlAttributes&) override {}
    void endElement() override {}
    void text(std::string_view) override {}
    void otherNode(XmlNodeKind, std::string_view) override {}
};

/// What reading the document in pieces of 64 KiB with a parser charging budget says: "read" or
/// the error.
template <class Parser>
std::string readCharged(std::string_view document, MemoryBudget& budget) {
    Ignored events;
    try {
        Parser parser(events, &readerNamespaces(), &budget, "part 'p'");
        constexpr std::size_t kPiece = std::size_t{64} << 10;
        for (std::size_t at = 0; at < document.size(); at += kPiece) {
            (void)parser.feed(document.substr(at, kPiece));
        }
        (void)parser.finish();
    } catch (const LimitError& error) {
        return error.what();
    }
    return "read";
}

/// A root with count elements that each declare a prefix of their own, nested or one after
/// the other.
std::string declaringElements(std::size_t count, bool nested) {
    std::string document = "<r xmlns=\"urn:main\">";
    for (std::size_t i = 0; i < count; ++i) {
        document += "<a xmlns:p" + std::to_string(i) + "=\"urn:" + std::to_string(i) + "\"" +
                    (nested ? ">" : "/>");
    }
    for (std::size_t i = 0; nested && i < count; ++i) {
        document += "</a>";
    }
    return document + "</r>";
}

/// A root with the given number of elements, each with that many attributes.
std::string withAttributes(std::size_t elements, std::size_t attributes) {
    std::string document = "<r>";
    for (std::size_t e = 0; e < elements; ++e) {
        document += "<c";
        for (std::size_t i = 0; i < attributes; ++i) {
            document += " a" + std::to_string(i) + "=\"1\"";
        }
        document += "/>";
    }
    return document + "</r>";
}

// Namespace declarations, attributes and a tag that spans many pieces are charged before they
// are kept, by the scanner and by the general parser with expat's own memory, and given back
// when the parser goes; what one element holds and lets go is never charged again.
TEST(XmlScannerTest, ChargesWhatItHoldsToTheBudget) {
    constexpr std::uint64_t kLimit = std::uint64_t{4} << 20;
    const std::string refused = "reading part 'p' needs more than the memory limit of 4194304 bytes";
    const struct {
        const char* name;
        std::function<std::string()> document;
        bool read;
    } cases[] = {
        // Declarations in scope at once, and as many given back as their elements close
        {"PrefixesDeclaredTwentyThousandLevelsDeep", [] { return declaringElements(20'000, true); }, false},
        {"PrefixesDeclaredOnTwentyThousandSiblings", [] { return declaringElements(20'000, false); }, true},
        // The attributes of one tag, and the room of the last tag used again by the next
        {"HundredThousandAttributes", [] { return withAttributes(1, 100'000); }, false},
        {"ThousandAttributesOnAThousandElements", [] { return withAttributes(1000, 1000); }, true},
        // A tag held whole across many pieces: by the scanner, by expat in UTF-16
        {"TenMegabyteAttributeValue", [] { return "<a b=\"" + std::string(10 << 20, 'x') + "\"/>"; }, false},
        {"TenMegabyteAttributeValueInUtf16", [] {
             std::string document("\xFF\xFE", 2);
             for (const char c : "<a b=\"" + std::string(10 << 20, 'x') + "\"/>") {
                 document += c;
                 document += '\0';
             }
             return document; }, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string document = row.document();
        const std::string expected = row.read ? "read" : refused;
        MemoryBudget scanned(kLimit);
        if (document.starts_with("<")) {
            EXPECT_EQ(readCharged<XmlScanner>(document, scanned), expected);
        }
        MemoryBudget streamed(kLimit);
        EXPECT_EQ(readCharged<XmlStreamParser>(document, streamed), expected);
        MemoryBudget handedOver(kLimit);
        EXPECT_EQ(readCharged<XmlPartParser>(document, handedOver), expected);
        EXPECT_EQ(scanned.used() + streamed.used() + handedOver.used(), 0U);
    }
}

}  // namespace
}  // namespace zarnik::core
