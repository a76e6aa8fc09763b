/*
 * Holds the event parsers to one reading of XML: the same events as the test tree for good
 * documents, and an error of the right type for bad ones. Recorder turns events into a text log,
 * so two readings are compared as strings. A document is either fed to a parser directly, with
 * feed for each piece and one finish at the end, or packed by makeZip, opened as a ZipArchive and
 * read with readXmlPart. Error messages are compared in full in many cases, so their wording and
 * byte offsets are part of what is kept here.
 */
#include "ZipBuilder.h"
#include "XmlRecorder.h"
#include "XmlTree.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/MemoryBudget.h"
#include "zarnik/core/XmlEvents.h"
#include "zarnik/core/XmlScanner.h"
#include "zarnik/core/ZipArchive.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zarnik::core {
namespace {

using test::makeZip;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

using test::Recorder;

// The expected side of the comparisons: the whole document is read as a tree, and walking it
// reports the nodes to the same kind of recorder that the stream uses.
std::string treeEvents(std::string_view document) {
    Recorder recorder;
    test::walkTree(document, recorder);
    return recorder.log;
}

/// The stream's events when the document arrives in pieces of the given size.
std::string streamEvents(std::string_view document, std::size_t pieceSize) {
    Recorder recorder;
    XmlStreamParser parser(recorder);
    // pieceSize must not be 0 for a document with content, or the loop would never advance. The
    // last piece may be shorter, as substr stops at the end.
    for (std::size_t at = 0; at < document.size(); at += pieceSize) {
        parser.feed(document.substr(at, pieceSize));
    }
    // Some faults show only here, such as a document without an element or one cut off inside a
    // character.
    parser.finish();
    return recorder.log;
}

struct DocumentCase {
    const char* name;
    std::string document;
};

// GoogleTest finds this by its name and parameter types and prints the case by name instead of
// dumping the document.
void PrintTo(const DocumentCase& row, std::ostream* out) { *out << row.name; }

class XmlStreamMatchesTreeTest : public ::testing::TestWithParam<DocumentCase> {};

// Whole text nodes, as the tree holds them, however the bytes are cut.
TEST_P(XmlStreamMatchesTreeTest, ShowsTheSameNodesInAnyPieces) {
    const std::string& document = GetParam().document;
    const std::string expected = treeEvents(document);
    // Pieces of one byte cut inside each tag, reference, line end and multi-byte character; pieces
    // of seven put the borders at changing places in the markup.
    for (const std::size_t pieceSize : {document.size(), std::size_t{1}, std::size_t{7}}) {
        SCOPED_TRACE(pieceSize);
        EXPECT_EQ(streamEvents(document, pieceSize), expected);
    }
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores. Among the rules covered are those for line ends: XML turns \r\n and a lone \r
// into \n, but the reference &#13; stays a carriage return. In attribute values a literal tab or
// line end becomes a blank, while &#10; stays a line feed.
INSTANTIATE_TEST_SUITE_P(
    Documents, XmlStreamMatchesTreeTest,
    ::testing::Values(
        DocumentCase{"Elements", R"(<a x="1" p:y="2"><b/><c><d>text</d></c></a>)"},
        DocumentCase{"TextWithReferences", "<a>x &amp; y &lt;&#65;&#x20AC;&gt; \"z\"</a>"},
        DocumentCase{"WhiteSpaceBetweenElements", "<a>\n  <b> </b>\t<c/>\n</a>"},
        DocumentCase{"LineEnds", "<a>one\r\ntwo\rthree&#13;\nfour</a>"},
        DocumentCase{"AttributeNormalisation", "<a v=\"x\ty\r\nz&#10;w\" q='&quot;'/>"},
        DocumentCase{"CdataCommentsAndInstructions",
                     "<?xml version=\"1.0\"?><!--top--><a>x<![CDATA[<y>\r\n]]>z<!--c-->w"
                     "<![CDATA[]]><?pi data?></a><?after?>"},
        DocumentCase{"MultiByteText", "<a>caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80</a>"},
        DocumentCase{"ByteOrderMark", "\xEF\xBB\xBF<a>b</a>"},
        DocumentCase{"EncodingDeclarationIsIgnored",
                     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xC3\xA9</a>"},
        DocumentCase{"Prefixes",
                     R"(<x:a xmlns:x="urn:x" xmlns:r="urn:r" r:id="7"><x:b>t</x:b></x:a>)"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(XmlStreamParserTest, RefusesWhatTheTreeReadsDifferently) {
    Recorder recorder;
    const auto streamed = [&](std::string_view document) {
        XmlStreamParser parser(recorder);
        parser.feed(document);
        parser.finish();
    };
    // The offset is that of the ampersand, right after the three bytes of <a>.
    EXPECT_THAT([&] { streamed("<a>&nbsp;</a>"); },
                ThrowsMessage<XmlError>(StrEq("xml parse error at byte offset 3: undefined entity")));
    // This parser points at the name within the end tag, byte 8, whereas readXmlPart reports byte
    // 6, the start of that tag, for the same document in FailsWithTheStreamsError.
    EXPECT_THAT([&] { streamed("<a><b></a>"); },
                ThrowsMessage<XmlError>(StrEq("xml parse error at byte offset 8: mismatched tag")));
    EXPECT_THROW(streamed(""), XmlError);
}

TEST(XmlStreamParserTest, RefusesInvalidUtf8AcrossPieceBorders) {
    Recorder recorder;
    XmlStreamParser valid(recorder);
    // A euro sign cut after each of its bytes.
    valid.feed("<a>\xE2");
    valid.feed("\x82");
    valid.feed("\xAC</a>");
    valid.finish();
    // The three pieces give one text event with the whole character, not one for each feed.
    EXPECT_EQ(recorder.log, "<a>\ntext[\xE2\x82\xAC]\n</>\n");

    // With the 80 bytes that follow, these become an encoded surrogate, an overlong form and a
    // code point above U+10FFFF. Each start is cut off before the sequence is complete, so the
    // check has to carry its state from one piece to the next.
    for (const std::string_view bad : {std::string_view("\xED\xA0"), std::string_view("\xC0"),
                                       std::string_view("\xF4\x90")}) {
        XmlStreamParser parser(recorder);
        parser.feed("<a>");
        // The block spans all the calls because it does not matter which of them throws, only that
        // the error is a DecodingError.
        EXPECT_THROW(
            {
                parser.feed(bad);
                parser.feed("\x80\x80</a>");
                parser.finish();
            },
            DecodingError);
    }
    XmlStreamParser open(recorder);
    // The root is closed and the cut character could still be completed, so feed must not throw
    // here; finish must.
    open.feed("<a/>\xE2\x82");
    EXPECT_THROW(open.finish(), DecodingError);
}

TEST(XmlStreamParserTest, PassesOnWhatTheEventsThrow) {
    // The exception is thrown from inside feed, by the receiver of the events, and must reach the
    // caller with its type and message unchanged.
    class Refusing : public Recorder {
        void text(std::string_view) override { throw RangeError("no text here"); }
    } refusing;
    XmlStreamParser parser(refusing);
    EXPECT_THAT([&] { parser.feed("<a>x</a>"); },
                ThrowsMessage<RangeError>(StrEq("no text here")));
}

/// A part read as events.
struct PartReading {
    Recorder recorder;
    MemoryBudget budget;

    // Returns false when the archive has no such part. The recorder and budget live on between
    // calls, so a test that compares the log takes a new PartReading.
    bool read(ZipArchive& archive, std::string_view name) {
        return readXmlPart(archive, name, recorder, budget);
    }
};

// The stream is the one reader of a part: what it refuses stays refused, with its own error,
// however small the part ("--" in a comment, which a tree would take).
TEST(ReadXmlPartTest, StreamsAPartAndRefusesWhatTheStreamRefuses) {
    const std::string plain = "<a><b>1</b><b>2</b></a>";
    const std::string odd = "<a><!-- -- -->&amp;<b>x</b></a>";
    ZipArchive archive = ZipArchive::open(makeZip({{"plain", plain}, {"odd", odd}}));

    PartReading streamed;
    EXPECT_TRUE(streamed.read(archive, "plain"));
    EXPECT_EQ(streamed.recorder.log, treeEvents(plain));

    PartReading reading;
    // Byte 3 is the start of the comment, not the place of the inner "--".
    EXPECT_THAT([&] { reading.read(archive, "odd"); },
                ThrowsMessage<XmlError>(StrEq("xml parse error at byte offset 3: \"--\" in a comment")));

    // An absent part is an answer, not an error: false and no events. A part that is there but
    // empty throws instead, as FailsWithTheStreamsError shows.
    PartReading absent;
    EXPECT_FALSE(absent.read(archive, "absent"));
    EXPECT_EQ(absent.recorder.log, "");
}

// A document type declaration is refused by every parser, wherever the document would go: the
// scanner, expat (UTF-16, another declared encoding) and the tree. A part names itself.
TEST(ReadXmlPartTest, RefusesADocumentTypeInEveryParser) {
    // The declaration comes first, then after a comment and an instruction, then under another
    // declared encoding, then in UTF-16. The last needs its length, as it contains NUL bytes: 2
    // for the byte-order mark and 2 for each of 16 characters make 34.
    const std::vector<std::string> documents = {
        "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
        "<?xml version=\"1.0\"?>\n<!--c--><?p?><!DOCTYPE a><a/>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><!DOCTYPE a><a/>",
        std::string("\xFF\xFE<\0!\0D\0O\0C\0T\0Y\0P\0E\0 \0a\0>\0<\0a\0/\0>\0", 34),
    };
    for (const std::string& document : documents) {
        SCOPED_TRACE(document.substr(0, 12));
        Recorder recorder;
        EXPECT_THROW(
            {
                XmlPartParser parser(recorder);
                parser.feed(document);
                parser.finish();
            },
            XmlDoctypeError);
        EXPECT_THROW(
            {
                XmlStreamParser parser(recorder);
                parser.feed(document);
                parser.finish();
            },
            XmlDoctypeError);
        EXPECT_THROW((void)test::XmlTree::parse(document), XmlDoctypeError);

        // The parsers above know no part name; read through an archive, the same error type must
        // carry a message that names the part.
        ZipArchive archive = ZipArchive::open(makeZip({{"xl/odd.xml", document}}));
        const std::string message =
            "part 'xl/odd.xml' has a DOCTYPE, which workbook parts never have";
        PartReading reading;
        EXPECT_THAT([&] { reading.read(archive, "xl/odd.xml"); },
                    ThrowsMessage<XmlDoctypeError>(StrEq(message)));
    }
}

// A part that inflates in many pieces, with text and markup cut at every border.
TEST(ReadXmlPartTest, ShowsABigPartInOrder) {
    std::string document = "<rows>";
    // Each row carries its own number, so a piece that is lost, doubled or out of order changes
    // the log. The document comes to nearly 4 million bytes.
    for (int i = 0; i < 60'000; ++i) {
        document += "<row r=\"" + std::to_string(i) + "\" s=\"x\"><c>" + std::to_string(i * 7) +
                    "</c><![CDATA[" + std::to_string(i) + "]]><!--c--></row>\n";
    }
    document += "</rows>";
    ZipArchive archive = ZipArchive::open(makeZip({{"big", document}}));

    PartReading reading;
    EXPECT_TRUE(reading.read(archive, "big"));
    EXPECT_EQ(reading.recorder.log, treeEvents(document));
}

// Every failure is the stream's own, early or late in the part, small or big; an error of the
// reader itself ends the read as it is.
TEST(ReadXmlPartTest, FailsWithTheStreamsError) {
    // 16 MiB of blanks put the mismatched end tag far behind the first pieces, when much of the
    // part has already been read.
    const std::string late = "<a>" + std::string(std::size_t{16} << 20, ' ') + "<b></a>";
    // The ratio threshold is lowered to 1 MiB so that the 3,000,000 blanks of "bomb" are measured
    // against their compressed size; the other parts are far too small for that.
    ZipArchive archive = ZipArchive::open(makeZip({
                                              {"mismatched", "<a><b></a>"},
                                              {"latin1", "<a>caf\xE9<b></a>"},
                                              {"empty", ""},
                                              {"outside", "<?xml version=\"1.0\"?>\r\nfoo\r\n<a/>"},
                                              {"bomb", "<a>" + std::string(3'000'000, ' ') + "</a>"},
                                          }),
                                          ZipLimits{.ratioCheckThreshold = 1 << 20});
    PartReading reading;
    EXPECT_THAT([&] { reading.read(archive, "mismatched"); },
                ThrowsMessage<XmlError>(StrEq("xml parse error at byte offset 6: mismatched tag")));
    EXPECT_THAT([&] { reading.read(archive, "latin1"); },
                ThrowsMessage<DecodingError>(StrEq("invalid UTF-8")));
    EXPECT_THAT([&] { reading.read(archive, "empty"); },
                ThrowsMessage<XmlError>(StrEq("xml parse error at byte offset 0: no element found")));
    EXPECT_THAT([&] { reading.read(archive, "outside"); },
                ThrowsMessage<XmlError>(StrEq("xml parse error: text outside the root element")));
    // This archive keeps the default limits: its blanks compress as well as those of "bomb", and
    // under the lowered threshold the limit error would come before the mismatched tag. The offset
    // is that of the final </a>, four bytes from the end, just as 10 - 4 = 6 in "mismatched".
    ZipArchive big = ZipArchive::open(makeZip({{"late", late}}));
    EXPECT_THAT([&] { reading.read(big, "late"); },
                ThrowsMessage<XmlError>(StrEq("xml parse error at byte offset " +
                                              std::to_string(late.size() - 4) +
                                              ": mismatched tag")));
    EXPECT_THAT(
        [&] { reading.read(archive, "bomb"); },
        ThrowsMessage<LimitError>(
            StrEq("zip entry 'bomb' inflates to more than 100 times its compressed size")));

    // <a/> has no end tag of its own but still reports endElement, so this receiver throws on it.
    // It is passed to readXmlPart directly because PartReading holds a plain Recorder.
    class Refusing : public Recorder {
        void endElement() override { throw RangeError("refused"); }
    } refusing;
    ZipArchive plain = ZipArchive::open(makeZip({{"a", "<a/>"}}));
    MemoryBudget budget;
    EXPECT_THAT([&] { readXmlPart(plain, "a", refusing, budget); },
                ThrowsMessage<RangeError>(StrEq("refused")));
}

}  // namespace
}  // namespace zarnik::core

namespace zarnik::core {
namespace {

// A reference to a character XML forbids is an error in the tree and the stream alike: the tree
// would otherwise read "12&#0;34" as "12". Where no reference is made (CDATA, comments) the
// same text is plain.
TEST(XmlCharacterReferenceTest, ForbiddenCharactersAreErrorsInEveryParser) {
    const auto streamed = [](const std::string& document) {
        Recorder recorder;
        XmlStreamParser parser(recorder);
        parser.feed(document);
        parser.finish();
        return recorder.log;
    };
    // Besides zero in several spellings there are controls, a surrogate, U+FFFE and 1114112, which
    // is 0x110000 and so one above the last code point. The long number does not fit in 64 bits
    // and must not wrap round to a character that is allowed.
    for (const char* reference : {"&#0;", "&#x0;", "&#00000;", "&#1;", "&#x1F;", "&#xD800;",
                                  "&#xFFFE;", "&#1114112;", "&#99999999999999999999999;"}) {
        SCOPED_TRACE(reference);
        const std::string document = "<v>12" + std::string(reference) + "34</v>";
        // Byte 5 is the ampersand, after <v> and 12.
        EXPECT_THAT([&] { (void)test::XmlTree::parse(document); },
                    ThrowsMessage<XmlError>(
                        StrEq("xml parse error at byte offset 5: reference to invalid character "
                              "number")));
        // For the stream and for attribute values only the error type is fixed, not the message.
        EXPECT_THROW((void)streamed(document), XmlError);
        EXPECT_THROW((void)test::XmlTree::parse("<v a=\"" + std::string(reference) + "\"/>"),
                     XmlError);
    }
    // The first document has the allowed neighbours of the forbidden numbers, such as U+D7FF and
    // U+E000 on either side of the surrogates and U+10FFFF at the top.
    for (const char* document :
         {"<v>&#9;&#xA;&#13;&#x20;&#xD7FF;&#xE000;&#x10FFFF;</v>",
          "<v><![CDATA[&#0;]]><!-- &#0; --><?pi &#0;?></v>"}) {
        SCOPED_TRACE(document);
        EXPECT_EQ(streamed(document), treeEvents(document));
    }
}

// What an XML parser refuses every parser here refuses, the tree included: a part read by the
// tree after the stream refused it must not take a reference or a character as text.
TEST(XmlCharacterReferenceTest, WhatExpatRefusesEveryParserRefuses) {
    // Only XmlError counts as a refusal. An exception of another type leaves the lambda and fails
    // the test, and a read that ends normally gives false.
    const auto refused = [](auto read) {
        try {
            read();
        } catch (const XmlError&) {
            return true;
        }
        return false;
    };
    // XML wants digits without a sign, a small x for hexadecimal and a closing semicolon: "&amp"
    // is followed by 2 in the document, so it never ends as a reference. The last two are raw
    // control characters, not references.
    for (const std::string piece : {"&nope;", "&co;", "&#-65;", "&#;", "&#x;", "&#X41;", "& x",
                                    "&amp", "\x01", "\x1F"}) {
        // Each piece is tried in element text and in an attribute value.
        for (const std::string& document :
             {"<v>1" + piece + "2</v>", "<v a=\"1" + piece + "2\"/>"}) {
            SCOPED_TRACE(document);
            EXPECT_TRUE(refused([&] {
                Recorder recorder;
                XmlPartParser parser(recorder);
                parser.feed(document);
                parser.finish();
            }));
            EXPECT_TRUE(refused([&] {
                Recorder recorder;
                XmlStreamParser parser(recorder);
                parser.feed(document);
                parser.finish();
            }));
            EXPECT_TRUE(refused([&] { (void)test::XmlTree::parse(document); }));
            ZipArchive archive = ZipArchive::open(makeZip({{"part", document}}));
            PartReading reading;
            EXPECT_TRUE(refused([&] { reading.read(archive, "part"); }));
        }
    }
    // Two attributes of one name, among few or many.
    std::string many = "<v><c";
    // The tag is left open so that it can be closed below either with a repeated a7 or as it
    // stands.
    for (int i = 0; i < 40; ++i) {
        many += " a" + std::to_string(i) + "='x'";
    }
    // The values differ, so it is the repeated name alone that is refused. In the long list a7
    // returns as the 41st attribute, far from its first place.
    for (const std::string& document : {std::string("<v><c r='A1' s='1' r='B2'/></v>"),
                                        many + " a7='y'/></v>"}) {
        EXPECT_TRUE(refused([&] { (void)test::XmlTree::parse(document); }));
        ZipArchive archive = ZipArchive::open(makeZip({{"part", document}}));
        PartReading reading;
        EXPECT_TRUE(refused([&] { reading.read(archive, "part"); }));
    }
    // The same forty attributes without the repetition are accepted, which shows that their number
    // was not the reason for the refusal.
    EXPECT_NO_THROW((void)test::XmlTree::parse(many + "/></v>"));
}

}  // namespace
}  // namespace zarnik::core
