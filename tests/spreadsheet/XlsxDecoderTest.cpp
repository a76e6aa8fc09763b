/*
 * Tests the decoding of small workbooks built in memory: XML fragments are zipped into a package
 * and the bytes go to SpreadsheetDecoder::decodeBytes. Tests of cell contents go through rowsOf
 * and valueOf, which narrow the result to one table or one cell, while tests of the package
 * structure list their entries through packageOf. Failures are matched by exception type and
 * complete message, so rewording a message in the decoder breaks them. The tests that use valueOf
 * share one list of cell formats and one of strings, which cells address by position, so the order
 * and length of both lists matter.
 */
#include "DecodedTables.h"
#include "XlsxPackage.h"
#include "ZipBuilder.h"

#include "zarnik/core/Error.h"
#include "zarnik/spreadsheet/decoder/SpreadsheetDecoder.h"
#include "zarnik/spreadsheet/decoder/XlsxDecoder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zarnik::spreadsheet {
namespace {

using namespace std::string_literals;
using test::tableNames;
using ::testing::ElementsAre;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

using Rows = std::vector<ValueRow>;
// Stands for a cell without a value, which differs from an empty text: a column gap gives kNull,
// but a "str" cell with an empty v gives ""s.
const CellValue kNull{};

// Fixes the expected type as a 64-bit integer. The type is part of the comparison: "42" must read
// as integer(42), while "42.0" must read as the double 42.0.
CellValue integer(std::int64_t value) { return value; }

// The limits default to the decoder's own, so a test passes them only when a limit is its subject.
std::unique_ptr<SpreadsheetDecoder> decode(const test::XlsxParts& parts,
                                           const DecoderLimits& limits = {}) {
    return SpreadsheetDecoder::decodeBytes(test::xlsxPackage(parts), limits);
}

/// The rows of the single table of a workbook.
Rows rowsOf(const test::XlsxParts& parts) {
    // The decoder owns the tables, so it is held in a local while the rows are copied out into the
    // result.
    const auto decoder = decode(parts);
    if (decoder->tables().size() != 1) {
        // A wrong number of tables comes back as a text that says so. The caller's comparison then
        // fails with a readable value, and front() is not called on an empty list.
        return Rows{{"not one table"s}};
    }
    return decoder->tables().front().second.rows;
}

// Lets a test that is about rows alone pass just their XML; the other parts keep the defaults of
// XlsxParts.
Rows rowsOf(std::string rows) { return rowsOf(test::XlsxParts{.rows = std::move(rows)}); }

// Uses the type "str", so the text stands in the cell itself and no shared strings part is needed.
// The arguments go in unescaped: textCell("B1", "b") gives <c r="B1" t="str"><v>b</v></c>, and a
// text with a raw "<" or "&" would break the XML.
std::string textCell(std::string_view reference, std::string_view text) {
    return R"(<c r=")" + std::string(reference) + R"(" t="str"><v>)" + std::string(text) +
           "</v></c>";
}

/// A package of the given entries; the workbook relationships are given in full.
std::string packageOf(std::string workbook, std::string relations,
                      std::vector<std::pair<std::string, std::string>> parts = {}) {
    // Unlike xlsxPackage, this adds no parts of its own beyond the two named here, so a test can
    // leave a part out or point a relationship at any path.
    test::ZipBuilder zip;
    zip.add("xl/workbook.xml", std::move(workbook));
    zip.add("xl/_rels/workbook.xml.rels", std::move(relations));
    // The list was taken by value, so moving the contents out of it does not touch the caller's
    // data.
    for (auto& [name, content] : parts) {
        zip.add(name, std::move(content));
    }
    return zip.build();
}

// The ids are out of step with the sheet order on purpose: the first sheet uses rId7, which leads
// to c.xml, so the tables must hold c, a, b. Ordering by id, or pairing sheets with parts by
// position, would fail. The targets mix both forms: "worksheets/a.xml" counts from the folder xl,
// "/xl/worksheets/b.xml" from the root of the package.
TEST(XlsxDecoderTest, KeepsSheetOrderHiddenSheetsAndTrimmedNames) {
    const auto bytes = packageOf(
        test::workbookXml(
            R"(<sheet name=" Zichtbaar " sheetId="1" r:id="rId7"/>)"
            R"(<sheet name="Verborgen" sheetId="2" state="hidden" r:id="rId1"/>)"
            // The relationships namespace under another prefix.
            R"(<sheet xmlns:rel="http://schemas.openxmlformats.org/officeDocument/2006/relationships")"
            R"( name="Laatste" sheetId="3" rel:id="rId2"/>)"),
        test::relationsXml(test::relationXml("rId1", "worksheet", "worksheets/a.xml") +
                           test::relationXml("rId2", "worksheet", "/xl/worksheets/b.xml") +
                           test::relationXml("rId7", "worksheet", "worksheets/c.xml")),
        {{"xl/worksheets/a.xml",
          test::worksheetXml(R"(<row r="1">)" + textCell("A1", "a") + "</row>")},
         {"xl/worksheets/b.xml",
          test::worksheetXml(R"(<row r="1">)" + textCell("A1", "b") + "</row>")},
         {"xl/worksheets/c.xml",
          test::worksheetXml(R"(<row r="1">)" + textCell("A1", "c") + "</row>")}});
    const auto decoder = SpreadsheetDecoder::decodeBytes(bytes);
    // The first name was written with a space on both sides, so this also shows that tables are
    // stored under the trimmed name, which find needs below.
    EXPECT_THAT(tableNames(*decoder), ElementsAre("Zichtbaar", "Verborgen", "Laatste"));
    EXPECT_EQ(decoder->tables().find("Zichtbaar")->rows, Rows{{"c"s}});
    EXPECT_EQ(decoder->tables().find("Verborgen")->rows, Rows{{"a"s}});
    EXPECT_EQ(decoder->tables().find("Laatste")->rows, Rows{{"b"s}});
}

// The third sheet's name " X" becomes "X" after trimming, which the first sheet already has. Its
// rows replace those of the first sheet, but the entry stays where it was: the names are X, Y and
// X holds "3", not "1".
TEST(XlsxDecoderTest, SameTrimmedNameKeepsFirstPositionWithLaterTable) {
    const auto bytes =
        packageOf(test::workbookXml(R"(<sheet name="X" r:id="rId1"/><sheet name="Y" r:id="rId2"/>)"
                                    R"(<sheet name=" X" r:id="rId3"/>)"),
                  test::relationsXml(test::relationXml("rId1", "worksheet", "worksheets/1.xml") +
                                     test::relationXml("rId2", "worksheet", "worksheets/2.xml") +
                                     test::relationXml("rId3", "worksheet", "worksheets/3.xml")),
                  {{"xl/worksheets/1.xml",
                    test::worksheetXml(R"(<row r="1">)" + textCell("A1", "1") + "</row>")},
                   {"xl/worksheets/2.xml",
                    test::worksheetXml(R"(<row r="1">)" + textCell("A1", "2") + "</row>")},
                   {"xl/worksheets/3.xml",
                    test::worksheetXml(R"(<row r="1">)" + textCell("A1", "3") + "</row>")}});
    const auto decoder = SpreadsheetDecoder::decodeBytes(bytes);
    EXPECT_THAT(tableNames(*decoder), ElementsAre("X", "Y"));
    EXPECT_EQ(decoder->tables().find("X")->rows, Rows{{"3"s}});
}

// One cell depends on each part. A1 asks for shared string 0, which would be out of range if the
// strings were not found, and B1 has a date format, without which 44805 would stay a number. A
// wrong path for either part therefore shows in the row.
TEST(XlsxDecoderTest, ReadsStylesAndSharedStringsAtAbsoluteTargets) {
    const auto bytes = packageOf(
        test::workbookXml(R"(<sheet name="S" r:id="rId1"/>)"),
        test::relationsXml(test::relationXml("rId1", "worksheet", "worksheets/sheet1.xml") +
                           test::relationXml("rId2", "styles", "/xl/styles.xml") +
                           test::relationXml("rId3", "sharedStrings", "/xl/sharedStrings.xml")),
        {{"xl/worksheets/sheet1.xml",
          test::worksheetXml(R"(<row r="1"><c r="A1" t="s"><v>0</v></c>)"
                             R"(<c r="B1" s="0"><v>44805</v></c></row>)")},
         {"xl/styles.xml", test::stylesXml(R"(<cellXfs><xf numFmtId="14"/></cellXfs>)")},
         {"xl/sharedStrings.xml", test::sharedStringsXml("<si><t>gedeeld</t></si>")}});
    EXPECT_EQ(SpreadsheetDecoder::decodeBytes(bytes)->tables().front().second.rows,
              (Rows{{"gedeeld"s, "2022-09-01T00:00:00.000"s}}));
}

// Starts from the same working pieces in the package cases and leaves out or alters one of them
// per case, so the message can be traced to that one change. The last two cases concern single
// cells and use xlsxPackage instead.
TEST(XlsxDecoderTest, RejectsPackagesWithoutWhatTheSheetsNeed) {
    const std::string sheet = R"(<sheet name="S" r:id="rId1"/>)";
    const std::string worksheetRelation =
        test::relationXml("rId1", "worksheet", "worksheets/sheet1.xml");
    // Entry name and content, ready to be passed as a part. The name must agree with the target in
    // worksheetRelation, which is relative to xl/.
    const std::pair<std::string, std::string> worksheet{"xl/worksheets/sheet1.xml",
                                                        test::worksheetXml("")};
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    };
    // The relationships without Id or Target are written by hand and need the full type. The type
    // is what makes them worksheet relationships: the case with a drawing under the same id rId1
    // is reported as a sheet without one.
    const std::string kRelationType =
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
    // clang-format off
    const std::vector<Case> cases = {
        // Relationships that cannot name a worksheet.
        {"worksheet relationship without Id",
         packageOf(test::workbookXml(sheet), test::relationsXml(R"(<Relationship Type=")" + kRelationType + R"(" Target="worksheets/sheet1.xml"/>)"), {worksheet}),
         "worksheet relationship without Id or Target in 'xl/_rels/workbook.xml.rels'"},
        {"worksheet relationship without Target",
         packageOf(test::workbookXml(sheet), test::relationsXml(R"(<Relationship Id="rId1" Type=")" + kRelationType + R"("/>)"), {worksheet}),
         "worksheet relationship without Id or Target in 'xl/_rels/workbook.xml.rels'"},
        // Sheets that cannot be found.
        {"sheet without name",
         packageOf(test::workbookXml(R"(<sheet r:id="rId1"/>)"), test::relationsXml(worksheetRelation), {worksheet}),
         "sheet without name in 'xl/workbook.xml'"},
        {"sheet without relationship id",
         packageOf(test::workbookXml(R"(<sheet name="S" id="rId1"/>)"), test::relationsXml(worksheetRelation), {worksheet}),
         "sheet 'S' has no relationship id"},
        {"relationship of another kind",
         packageOf(test::workbookXml(sheet), test::relationsXml(test::relationXml("rId1", "drawing", "drawings/drawing1.xml")), {worksheet}),
         "sheet 'S' has no worksheet relationship 'rId1'"},
        {"no relationships part",
         test::ZipBuilder().add("xl/workbook.xml", test::workbookXml(sheet)).add(worksheet.first, worksheet.second).build(),
         "sheet 'S' has no worksheet relationship 'rId1'"},
        {"missing worksheet part",
         packageOf(test::workbookXml(sheet), test::relationsXml(worksheetRelation)),
         "worksheet part 'xl/worksheets/sheet1.xml' of sheet 'S' is missing"},
        // Worksheet parts without their data.
        {"worksheet without sheetData",
         packageOf(test::workbookXml(sheet), test::relationsXml(worksheetRelation), {{worksheet.first, R"(<worksheet xmlns="x"/>)"}}),
         "worksheet part 'xl/worksheets/sheet1.xml' has no worksheet/sheetData"},
        {"worksheet in a foreign namespace",
         packageOf(test::workbookXml(sheet), test::relationsXml(worksheetRelation), {{worksheet.first, R"(<x:worksheet xmlns:x="x"><x:sheetData/></x:worksheet>)"}}),
         "worksheet part 'xl/worksheets/sheet1.xml' has no worksheet/sheetData"},
        // Rows and cells without what their values need.
        {"cell without v",      test::xlsxPackage({.rows = R"(<row r="1"><c r="A1"><is><t>x</t></is></c></row>)"}), "cell 'A1' of sheet 'S' has no v"},
        {"inline string without t", test::xlsxPackage({.rows = R"(<row r="1"><c r="A1" t="inlineStr"><is/></c></row>)"}), "cell 'A1' of sheet 'S' has no t"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // ThrowsMessage needs something it can call, so the decoding is wrapped in a lambda and
        // runs inside the matcher; called directly, the exception would end the test before the
        // check.
        EXPECT_THAT([&] { (void)SpreadsheetDecoder::decodeBytes(c.bytes); },
                    ThrowsMessage<core::XmlError>(StrEq(c.message)));
    }
}

// Positions come from the references, and the grid reaches as far as the last cell with a value.
// B1 and D1 give four columns with nulls at A and C; a C1 without content after B1 adds no third
// column. Rows 1 and 5 give five rows, the three between them filled with nulls to the width of
// the table, which is one column here.
TEST(XlsxDecoderTest, PlacesRowsAndCellsByTheirNumbers) {
    struct Case {
        const char* name;
        std::string rows;
        // Empty braces mean a table without rows. The sheet itself must still be there, since
        // rowsOf gives a marker row when the workbook does not have exactly one table.
        Rows expected;
    };
    // clang-format off
    const std::vector<Case> cases = {
        // Column gaps are filled with nulls; a cell without content only keeps its column free.
        {"column gaps",            R"(<row r="1">)" + textCell("B1", "b") + textCell("D1", "d") + "</row>", {{kNull, "b"s, kNull, "d"s}}},
        {"cell without content",   R"(<row r="1"><c r="A1" s="0"/>)" + textCell("B1", "b") + R"(<c r="C1" s="0"/></row>)", {{kNull, "b"s}}},
        {"lower case reference",   R"(<row r="1">)" + textCell("c1", "c") + "</row>", {{kNull, kNull, "c"s}}},
        // Row gaps become rows of nulls.
        {"row gaps",               R"(<row r="1">)" + textCell("A1", "a") + R"(</row><row r="5">)" + textCell("A5", "e") + "</row>", {{"a"s}, {kNull}, {kNull}, {kNull}, {"e"s}}},
        // Empty row elements keep their numbers free; trailing ones are cut.
        {"empty row elements",     R"(<row r="1"/><row r="3">)" + textCell("A3", "x") + R"(</row><row r="4"/><row r="5"/>)", {{kNull}, {kNull}, {"x"s}}},
        {"empty text fills a row", R"(<row r="1"><c r="A1" t="str"><v></v></c></row>)", {{""s}}},
        {"no filled cell",         R"(<row r="1"><c r="A1" s="0"/></row><row r="2"/>)", {}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rowsOf(c.rows), c.expected);
    }
}

// Cell formats by "s": built-in ids, the custom codes the decoder knows, and codes it does not.
constexpr std::string_view kValueStyles = R"(
<numFmts>
  <numFmt numFmtId="164" formatCode="0.0"/>
  <numFmt numFmtId="165" formatCode="@"/>
  <numFmt numFmtId="166" formatCode="dd/mm/yy"/>
  <numFmt numFmtId="167" formatCode="dd/mm/yyyy"/>
  <numFmt numFmtId="168" formatCode="hh:mm:ss"/>
  <numFmt numFmtId="169" formatCode="yyyy-mm-dd"/>
  <numFmt numFmtId="170" formatCode="#,##0.00"/>
  <numFmt numFmtId="171" formatCode="General"/>
  <numFmt numFmtId="15" formatCode="d-mmm-yy"/>
  <numFmt numFmtId="17" formatCode="General"/>
</numFmts>
<cellStyleXfs><xf/></cellStyleXfs>
<cellXfs>
  <xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="22"/><xf numFmtId="21"/>
  <xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="166"/><xf numFmtId="167"/>
  <xf numFmtId="168"/><xf numFmtId="169"/><xf numFmtId="170"/><xf numFmtId="171"/>
  <xf numFmtId="15"/><xf numFmtId="17"/><xf numFmtId="47"/><xf/><xf numFmtId="45"/>
</cellXfs>)";

// Cells refer to these items by position, from 0 ("nul") to 7 ("base" and "end" around a phonetic
// run). Inserting an item shifts the indexes used by the value cases, and changing the number of
// items also changes the messages that speak of 8 shared strings.
constexpr std::string_view kValueStrings = R"(
<si><t>nul</t></si>
<si><r><t>een</t></r><r><rPr><b/></rPr><t xml:space="preserve"> twee</t></r></si>
<si><t>漢字</t><rPh sb="0" eb="2"><t>かんじ</t></rPh></si>
<si><t>a&#13;&#10;b</t></si>
<si><t><![CDATA[cdata]]>tekst</t></si>
<si/>
<si><t>a<t>b</t>c</t></si>
<si><r><t>base</t></r><rPh sb="0" eb="4"><r><t>reading</t></r></rPh><r><t>end</t></r></si>)";

/// The value of cell A1 written with the given attributes and content.
CellValue valueOf(std::string_view attributes, std::string_view content) {
    // The attributes follow r="A1" and the content becomes the body of the cell, both unescaped.
    // Styles and strings are supplied for every value, so a case needs only an index to use them.
    const auto rows =
        rowsOf(test::XlsxParts{.rows = R"(<row r="1"><c r="A1" )" + std::string(attributes) + ">" +
                                       std::string(content) + "</c></row>",
                               .styles = test::stylesXml(kValueStyles),
                               .sharedStrings = test::sharedStringsXml(kValueStrings)});
    // If the sheet does not come out as one row with one cell, a marker text is returned, which
    // keeps the indexing within bounds and makes the comparison fail visibly.
    return rows.size() == 1 && rows[0].size() == 1 ? rows[0][0] : CellValue{"no single cell"s};
}

// Every "si" anywhere is one text: the text children of every "t" anywhere inside it, in the
// order the runs begin, read from the stream alone, items and runs nested in each other
// included; what the stream refuses ("--" in a comment) stays refused.
TEST(XlsxDecoderTest, ReadsSharedStringsFromTheStream) {
    // Gives seven texts, numbered in document order: the empty si takes index 3, and the one
    // inside x still counts, as index 6. Text directly in an si ("outside") or in another element
    // within a run ("5") is dropped. The references &#13;&#10; end up as one line feed, while the
    // escape _x000D_ becomes a carriage return that is kept.
    const std::string items =
        R"(<si><t>plain</t></si><si><r><t>a</t></r><r><rPr/><t> b&#13;&#10;c</t></r></si>)"
        R"(<si><t>x_x000D_y</t><rPh><t>ph</t></rPh></si><si/><si>outside<t>in</t></si>)"
        R"(<si><t>1<!--c-->2<![CDATA[3]]>4<b>5</b>6</t></si><x><si><t>deep</t></si></x>)";
    // Phonetic runs left out, CDATA sections read as text, comments and elements inside a run
    // not.
    const Rows expected{{"plain"s, "a b\nc"s, "x\ry"s, ""s, "in"s, "12346"s, "deep"s}};
    // The row and its cells carry no references, so the cells take the columns one after another
    // and item i lands in column i.
    std::string cells;
    for (int i = 0; i < 7; ++i) {
        cells += R"(<c t="s"><v>)" + std::to_string(i) + "</v></c>";
    }
    const std::string row = "<row>" + cells + "</row>";
    const std::string part = test::sharedStringsXml(items);
    EXPECT_EQ(rowsOf(test::XlsxParts{.rows = row, .sharedStrings = part}), expected);
    // The faulty comment stands before the root element, which puts the error at offset 0. It
    // holds no text of any item, yet the whole part is refused.
    EXPECT_THAT([&] { (void)rowsOf(test::XlsxParts{.rows = row, .sharedStrings = "<!-- -- -->" + part}); },
                ThrowsMessage<core::XmlError>(
                    StrEq("xml parse error at byte offset 0: \"--\" in a comment")));

    // An item inside an item is a text of its own after it, and a text of the item around it
    // unless a phonetic run of that item holds it; a run inside a run comes after it.
    struct Nested {
        const char* name;
        const char* items;
        Rows expected;
    };
    // In the first case the outer item has the runs "o1…o2", "i1", "n" and "o3", in order of their
    // beginnings, so it reads "o1o2i1no3"; the inner item follows as a text of its own, "n". In
    // the second case "p" lies in a phonetic run and is missing from the outer "ab", but its item
    // still takes index 1, which moves "z" to index 2.
    const Nested nestedCases[] = {
        {"runs and items", "<si><t>o1<t>i1</t>o2</t><si><t>n</t></si><t>o3</t></si><si><t>z</t></si>",
         {{"o1o2i1no3"s, "n"s, "z"s}}},
        {"item in a phonetic run", "<si><t>a</t><rPh><si><t>p</t></si></rPh><t>b</t></si><si><t>z</t></si>",
         {{"ab"s, "p"s, "z"s}}},
        {"phonetic run in a nested item", "<si><t>a</t><si><t>b</t><rPh><t>p</t></rPh></si><t>c</t></si><si/>",
         {{"abc"s, "b"s, ""s}}},
        {"three deep", "<si><si><si><t>x</t></si><t>y</t></si></si><si><t>z</t></si>",
         {{"xy"s, "xy"s, "x"s}}},
        {"run open when an item nests", "<si><t>a<si><t>b</t></si>c</t></si><si><t>z</t></si>",
         {{"acb"s, "b"s, "z"s}}},
    };
    for (const Nested& c : nestedCases) {
        SCOPED_TRACE(c.name);
        // The three cells ask for indexes 0, 1 and 2 in all cases, so a case must yield at least
        // three texts or the decoder reports an index out of range. A fourth, such as "z" in
        // "three deep", is not read.
        EXPECT_EQ(rowsOf(test::XlsxParts{.rows = R"(<row><c t="s"><v>0</v></c><c t="s"><v>1</v></c>)"
                                                 R"(<c t="s"><v>2</v></c></row>)",
                                         .sharedStrings = test::sharedStringsXml(c.items)}),
                  c.expected);
    }
}

// The cell type comes first: the texts and booleans here carry a type, and the number formats are
// tried on cells without one. Only the first v counts and a comment inside it does not split the
// number, so "4<!--x-->2" followed by a second v gives 42. An integer numeral too large for 64
// bits, such as 99999999999999999999, becomes a double.
TEST(XlsxDecoderTest, ConvertsCellValuesByTypeAndFormat) {
    // Serial numbers count days from 1899-12-30, so 0.5 is noon on that day and -0.5 noon on the
    // day before. Milliseconds are cut, not rounded: the fraction .123456 is 10666.5984 seconds,
    // which gives 02:57:46.598. Time formats use just the fraction of the day: 1.5 gives 12:00:00,
    // -0.25 wraps round to 18:00:00, and 0.99999999 stays 23:59:59 instead of becoming midnight.
    struct Case {
        // The "s" values are positions in the cellXfs of kValueStyles, not format ids: s="4" is
        // the fifth xf, with id 164 and the code "0.0". Without "s" the number is read without a
        // format.
        const char* attributes;
        const char* content;
        // The alternative matters as well as the value: under "0.0" a whole 3 or 3.0 must be the
        // text "3", while 3.25 must stay a double.
        CellValue expected;
    };
    // clang-format off
    const std::vector<Case> cases = {
        // Texts by type: shared and inline (rich-text runs joined, phonetic runs left out: they
        // are the reading guide shown above the text; CDATA is text), formula, error.
        {R"(t="s")",         "<v>1</v>",                    "een twee"s},
        {R"(t="s")",         "<v>2</v>",                    "漢字"s},
        {R"(t="s")",         "<v>3</v>",                    "a\nb"s},
        {R"(t="s")",         "<v>4</v>",                    "cdatatekst"s},
        {R"(t="s")",         "<v>5</v>",                    ""s},
        {R"(t="s")",         "<v>6</v>",                    "acb"s},
        {R"(t="s")",         "<v>7</v>",                    "baseend"s},
        {R"(t="inlineStr")", "<is><r><t>eerste</t></r><r><t>tweede</t></r></is>", "eerstetweede"s},
        {R"(t="inlineStr")", "<is><t>ARREST for </t><r><t>01/30/17</t></r></is>", "ARREST for 01/30/17"s},
        {R"(t="inlineStr")", "<is><t>漢字</t><rPh sb=\"0\" eb=\"2\"><t>かんじ</t></rPh></is>", "漢字"s},
        {R"(t="inlineStr")", "<is><t><![CDATA[Hello]]> <![CDATA[CDATA]]></t></is>", "Hello CDATA"s},
        {R"(t="inlineStr")", "<is><t>a<t>b</t>c</t></is>", "ac"s},
        {R"(t="str")",       "<f>A2</f><v><![CDATA[uit]]>komst</v>", "uitkomst"s},
        {"",                 "<v><![CDATA[12345]]></v>",    integer(12345)},
        {R"(t="str")",       "<f>A2</f><v>uitkomst</v>",    "uitkomst"s},
        {R"(t="e")",         "<v>#DIV/0!</v>",              "#DIV/0!"s},
        // Booleans: only "1" is true.
        {R"(t="b")",         "<v>1</v>",                    true},
        {R"(t="b")",         "<v>true</v>",                 false},
        {R"(t="b")",         "<v>0</v>",                    false},
        // Numbers without style: integer numerals stay integers.
        {"",                 "<v>42</v>",                   integer(42)},
        {R"(t="n")",         "<v>-7</v>",                   integer(-7)},
        {"",                 "<v>42.0</v>",                 42.0},
        {"",                 "<v>4.2E1</v>",                42.0},
        {"",                 "<f>B1*2</f><v>84</v>",        integer(84)},
        {"",                 "<v>4<!--x-->2</v><v>3</v>",   integer(42)},
        {"",                 "<v>99999999999999999999</v>", 1e20},
        // Custom codes the decoder knows.
        {R"(s="4")",         "<v>3</v>",                    "3"s},
        {R"(s="4")",         "<v>3.0</v>",                  "3"s},
        {R"(s="4")",         "<v>3.25</v>",                 3.25},
        {R"(s="4")",         "<v>1e21</v>",                 1e21},
        {R"(s="5")",         "<v>00123</v>",                "00123"s},
        {R"(s="6")",         "<v>44805</v>",                "2022-09-01T00:00:00.000"s},
        {R"(s="7")",         "<v>44805</v>",                "2022-09-01T00:00:00.000"s},
        {R"(s="8")",         "<v>0.75</v>",                 "18:00:00"s},
        {R"(s="10")",        "<v>1234.5</v>",               1234.5},
        {R"(s="11")",        "<v>7</v>",                    integer(7)},
        // Other codes fall through to their id: a date code under a custom id is a number,
        // any code under a built-in date id a date, "General" under it a number.
        {R"(s="9")",         "<v>44805</v>",                integer(44805)},
        {R"(s="12")",        "<v>44805</v>",                "2022-09-01T00:00:00.000"s},
        {R"(s="13")",        "<v>44805</v>",                integer(44805)},
        // Built-in date and time ids; an xf without numFmtId is General.
        {R"(s="1")",         "<v>44805</v>",                "2022-09-01T00:00:00.000"s},
        {R"(s="2")",         "<v>44805.5</v>",              "2022-09-01T12:00:00.000"s},
        {R"(s="2")",         "<v>44805.123456</v>",         "2022-09-01T02:57:46.598"s},
        {R"(s="2")",         "<v>0.5</v>",                  "1899-12-30T12:00:00.000"s},
        {R"(s="2")",         "<v>-0.5</v>",                 "1899-12-29T12:00:00.000"s},
        {R"(s="3")",         "<v>0.5</v>",                  "12:00:00"s},
        {R"(s="14")",        "<v>1.5</v>",                  "12:00:00"s},
        {R"(s="16")",        "<v>-0.25</v>",                "18:00:00"s},
        {R"(s="16")",        "<v>0.99999999</v>",           "23:59:59"s},
        {R"(s="15")",        "<v>44805</v>",                integer(44805)},
        {R"(s="0")",         "<v>44805</v>",                integer(44805)},
        // Years beyond four digits take a sign and six digits.
        {R"(s="1")",         "<v>2958465.9999999</v>",      "9999-12-31T23:59:59.991"s},
        {R"(s="1")",         "<v>2958466</v>",              "+010000-01-01T00:00:00.000"s},
        {R"(s="1")",         "<v>-693959</v>",              "0000-01-01T00:00:00.000"s},
        {R"(s="1")",         "<v>-693960</v>",              "-000001-12-31T00:00:00.000"s},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Names the case by its attributes and content, since the cases have no names of their
        // own.
        SCOPED_TRACE(std::string(c.attributes) + " " + c.content);
        EXPECT_EQ(valueOf(c.attributes, c.content), c.expected);
    }
}

TEST(XlsxDecoderTest, RejectsValuesThatCannotBeRead) {
    // Returns a function for ThrowsMessage to call later. It captures the two views by value but
    // not the characters, which is enough because the callers pass string literals.
    const auto decodeCell = [](std::string_view attributes, std::string_view content) {
        return [=] { (void)valueOf(attributes, content); };
    };
    // Number texts and indexes that are no numbers.
    EXPECT_THAT(decodeCell("", "<v>abc</v>"),
                ThrowsMessage<core::FormatError>(StrEq("not a number: 'abc'")));
    // White space is not trimmed: a number with a leading space is refused, and the message quotes
    // it with the space.
    EXPECT_THAT(decodeCell("", "<v> 1</v>"),
                ThrowsMessage<core::FormatError>(StrEq("not a number: ' 1'")));
    EXPECT_THAT(decodeCell(R"(t="s")", "<v>x</v>"),
                ThrowsMessage<core::FormatError>(StrEq("not an integer: 'x'")));
    EXPECT_THAT(decodeCell(R"(s="x")", "<v>1</v>"),
                ThrowsMessage<core::FormatError>(StrEq("not an integer: 'x'")));
    // The style index is read for a text cell too, so a bad one is an error even where no number
    // is to be formatted.
    EXPECT_THAT(decodeCell(R"(t="str" s="x")", "<v>1</v>"),
                ThrowsMessage<core::FormatError>(StrEq("not an integer: 'x'")));
    EXPECT_THAT([] { (void)rowsOf(R"(<row r="x"/>)"); },
                ThrowsMessage<core::FormatError>(StrEq("not an integer: 'x'")));
    // After the column letter nothing is left that could be the row number, so the message quotes
    // an empty text. The cell has no content, which shows that references are checked on such
    // cells as well.
    EXPECT_THAT([] { (void)rowsOf(R"(<row r="1"><c r="A"/></row>)"); },
                ThrowsMessage<core::FormatError>(StrEq("not an integer: ''")));
    // Indexes outside their lists.
    EXPECT_THAT(
        decodeCell(R"(t="s")", "<v>8</v>"),
        ThrowsMessage<core::RangeError>(StrEq(
            "shared string index 8 of cell 'A1' in sheet 'S' is outside the 8 shared strings")));
    // Negative indexes parse as integers, so the range check must cover the lower end too;
    // otherwise -1 would reach the lookup.
    EXPECT_THAT(
        decodeCell(R"(t="s")", "<v>-1</v>"),
        ThrowsMessage<core::RangeError>(StrEq(
            "shared string index -1 of cell 'A1' in sheet 'S' is outside the 8 shared strings")));
    // kValueStyles has 17 xf elements, so 16 is the last valid index and 17 the first one outside.
    // Adding an xf means changing this case and the next.
    EXPECT_THAT(decodeCell(R"(s="17")", "<v>1</v>"),
                ThrowsMessage<core::RangeError>(StrEq(
                    "style index 17 of cell 'A1' in sheet 'S' is outside the 17 cell formats")));
    EXPECT_THAT(decodeCell(R"(s="-1")", "<v>1</v>"),
                ThrowsMessage<core::RangeError>(StrEq(
                    "style index -1 of cell 'A1' in sheet 'S' is outside the 17 cell formats")));
    // This workbook is given no shared strings, so even index 0 is outside the list.
    EXPECT_THAT(
        [] { (void)rowsOf(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)"); },
        ThrowsMessage<core::RangeError>(StrEq(
            "shared string index 0 of cell 'A1' in sheet 'S' is outside the 0 shared strings")));
    // Dates beyond the calendar the decoder writes, and serials whose milliseconds overflow.
    EXPECT_THAT(
        decodeCell(R"(s="1")", "<v>20000000</v>"),
        ThrowsMessage<core::FormatError>(StrEq("date or time serial out of range: '20000000'")));
    // This many days times 86400000 milliseconds is about 1.7e22, far above the largest 64-bit
    // integer of about 9.2e18. The range has to be checked before converting to an integer, as an
    // overflow there would be undefined.
    EXPECT_THAT(decodeCell(R"(s="1")", "<v>200000000000000</v>"),
                ThrowsMessage<core::FormatError>(
                    StrEq("date or time serial out of range: '200000000000000'")));
    // A time needs just the fraction of the day, but a serial of this size is refused all the
    // same. The message prints the parsed number and not the cell's text, hence "-1e+300" for
    // "-1e300".
    EXPECT_THAT(
        decodeCell(R"(s="3")", "<v>-1e300</v>"),
        ThrowsMessage<core::FormatError>(StrEq("date or time serial out of range: '-1e+300'")));
    // 1e400 is larger than a double can hold and is read as infinity, so it passes as a number and
    // is stopped by the range check instead.
    EXPECT_THAT(
        decodeCell(R"(s="3")", "<v>1e400</v>"),
        ThrowsMessage<core::FormatError>(StrEq("date or time serial out of range: 'Infinity'")));
}

// XFE is column 24 * 676 + 6 * 26 + 5 = 16385, one past the last. A cell without a reference that
// follows XFD1 lands there as well and is named by the position it would get. The case with twenty
// letters stands for a column number too large for 64 bits, which must be refused and not wrap
// round to a valid column.
TEST(XlsxDecoderTest, RefusesSheetsBeyondTheGridBeforePaddingThem) {
    struct Case {
        const char* name;
        std::string rows;
        // Compared with rows times columns, not with the number of cells written: one cell in K1
        // spans 1 x 11 and breaks a limit of 10, as do A1 and A11 with 11 x 1. A lone cell in the
        // last corner would need 1048576 x 16384, over 17 thousand million cells.
        std::uint64_t maxCells;
        std::string message;
    };
    // clang-format off
    const std::vector<Case> cases = {
        // Beyond the last column or row any office program writes.
        {"column XFE",         R"(<row r="1">)" + textCell("XFE1", "x") + "</row>",                         50'000'000, "cell 'XFE1' of sheet 'S' lies beyond the last column 16384"},
        {"long column letters", R"(<row r="1"><c r="AAAAAAAAAAAAAAAAAAAA1"/></row>)",                       50'000'000, "cell 'AAAAAAAAAAAAAAAAAAAA1' of sheet 'S' lies beyond the last column 16384"},
        {"cell pushed beyond", R"(<row r="1">)" + textCell("XFD1", "x") + R"(<c t="str"><v>y</v></c></row>)", 50'000'000, "cell 'XFE1' of sheet 'S' lies beyond the last column 16384"},
        {"row 1048577",        R"(<row r="1048577"/>)",                                                     50'000'000, "row 1048577 of sheet 'S' lies beyond the last row 1048576"},
        // A grid above the cell limit, refused before its gaps are padded.
        {"last cell alone",    R"(<row r="1048576">)" + textCell("XFD1048576", "x") + "</row>",             50'000'000, "sheet 'S' is too large: 1048576 rows x 16384 columns exceeds the limit of 50000000 cells"},
        {"wide row",           R"(<row r="1">)" + textCell("K1", "x") + "</row>",                           10,         "sheet 'S' is too large: 1 rows x 11 columns exceeds the limit of 10 cells"},
        {"far row",            R"(<row r="1">)" + textCell("A1", "x") + R"(</row><row r="11">)" + textCell("A11", "y") + "</row>", 10, "sheet 'S' is too large: 11 rows x 1 columns exceeds the limit of 10 cells"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DecoderLimits limits;
        limits.maxCells = c.maxCells;
        // LimitError is asked for by type, which tells a sheet that is too large apart from one
        // that is malformed.
        EXPECT_THAT([&] { (void)decode({.rows = c.rows}, limits); },
                    ThrowsMessage<core::LimitError>(StrEq(c.message)));
    }
}

TEST(XlsxDecoderTest, SharedTextsAreTheSameReadAsTheyInflateAndReadAsATree) {
    // The part is read as it inflates; a "t" inside a "t" makes it read as a tree instead.
    // Either way a phonetic run is left out and a CDATA section is text.
    const std::string items =
        R"(<si><t>漢字</t><rPh sb="0" eb="2"><t>かんじ</t></rPh></si>)"
        R"(<si><r><t>with</t></r><r><t>Color</t></r><rPh sb="0" eb="1"><t>カ</t></rPh></si>)"
        R"(<si><t><![CDATA[Hello]]> <![CDATA[CDATA]]></t></si>)";
    // The cells ask for items 0 to 2, so an item appended after those three changes neither their
    // indexes nor the expected row.
    const std::string cells =
        R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>)"
        R"(<c r="C1" t="s"><v>2</v></c></row>)";
    const Rows expected{{"漢字"s, "withColor"s, "Hello CDATA"s}};
    // The first round adds nothing and the second adds a fourth item with a nested "t"; both
    // rounds must give the same texts.
    for (const std::string& nested : {""s, "<si><t>a<t>b</t>c</t></si>"s}) {
        SCOPED_TRACE(nested.empty() ? "stream" : "tree");
        EXPECT_EQ(rowsOf({.rows = cells, .sharedStrings = test::sharedStringsXml(items + nested)}),
                  expected);
    }
}

TEST(XlsxDecoderTest, ChargesEveryCellItsOwnCopyOfASharedText) {
    // One shared text of 1 MiB: 20 cells that use it fit in 32 MiB, 40 do not.
    const auto partsWith = [](int cells) {
        // The cells share one item, so the package stays small whatever their number, and the
        // memory in question is that of the decoded copies.
        std::string row = R"(<row r="1">)";
        // Column 25 is Z, 26 is AA and 39, the last one needed here, is AN. The naming holds up to
        // AZ, that is for at most 52 cells.
        for (int column = 0; column < cells; ++column) {
            // Columns A to Z, then AA, AB, ...
            const std::string name = column < 26 ? std::string(1, char('A' + column))
                                                 : "A" + std::string(1, char('A' + column - 26));
            row += R"(<c r=")" + name + R"(1" t="s"><v>0</v></c>)";
        }
        return test::XlsxParts{
            .rows = row + "</row>",
            .sharedStrings =
                test::sharedStringsXml("<si><t>" + std::string(std::size_t{1} << 20, 'x') +
                                       "</t></si>")};
    };
    DecoderLimits limits;
    // 32 shifted left by 20 bits is 32 MiB, the 33554432 bytes in the message. Forty copies of 1
    // MiB pass it, while twenty leave about 12 MiB for everything else.
    limits.maxMemoryBytes = std::uint64_t{32} << 20;
    EXPECT_THAT([&] { (void)decode(partsWith(40), limits); },
                ThrowsMessage<core::LimitError>(StrEq(
                    "reading sheet 'S' needs more than the memory limit of 33554432 bytes")));
    // The same text under the same limit must still decode with fewer cells, which shows that the
    // refusal above comes from the number of copies and not from the text. maxCols confirms that
    // all twenty cells were kept.
    EXPECT_EQ(decode(partsWith(20), limits)->tables().front().second.maxCols, 20);
}

TEST(XlsxDecoderTest, CellsWithoutContentInFarColumnsCostNoPadding) {
    // Formatting that reaches the last column is common; padding every such row to 16,384
    // entries would take gigabytes here.
    std::string rows = R"(<row r="1">)" + textCell("A1", "a") + R"(<c r="XFD1" s="0"/></row>)";
    // With the first row this makes 3000 rows that reach column 16384, or 49152000 entries if they
    // were padded.
    for (int row = 2; row <= 3000; ++row) {
        rows += R"(<row r=")" + std::to_string(row) + R"("><c r="XFD)" + std::to_string(row) +
                R"(" s="0"/></row>)";
    }
    // Cells without content extend neither the width nor the height, so A1 remains as a table of
    // one row and one column, although 3000 rows are written.
    EXPECT_EQ(rowsOf(rows), Rows{{"a"s}});
}

}  // namespace
}  // namespace zarnik::spreadsheet
