// Workbooks as other programs write them: prefixes and the Strict namespaces, sheets that hold
// no cells, packages laid out in other folders, cells without references, workbooks without
// cell formats, dates counted from 1904, escaped characters, elapsed times and ISO date cells.
#include "BoundedChild.h"
#include "DecodedTables.h"
#include "XlsxPackage.h"
#include "ZipBuilder.h"

#include "zarnik/core/Error.h"
#include "zarnik/spreadsheet/decoder/SpreadsheetDecoder.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

namespace zarnik::spreadsheet {
namespace {

using namespace std::string_literals;
using test::tableNames;
using ::testing::ElementsAre;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

using Rows = std::vector<ValueRow>;
using Parts = std::vector<std::pair<std::string, std::string>>;
// Stands in the expected rows for a cell without a value, and also for the padding at the end of a
// short row: a table one row of which has two cells gives two values in each of its rows.
const CellValue kNull{};

// The Strict form names its elements and its relationships by other URIs than the transitional
// form, so a reader that compares with one set of names finds nothing in a Strict workbook.
constexpr std::string_view kStrictMain = "http://purl.oclc.org/ooxml/spreadsheetml/main";
constexpr std::string_view kStrictRelationships =
    "http://purl.oclc.org/ooxml/officeDocument/relationships";
// Namespace of the .rels parts themselves. It is the same in the transitional and the Strict form;
// there just the Type values inside differ.
constexpr std::string_view kPackageRelationships =
    "http://schemas.openxmlformats.org/package/2006/relationships";

// Builds the package bytes in memory from name and content pairs, adding the entries in the order
// of the list. Nothing is filled in, so a test decides exactly which parts exist and under which
// names.
std::string zipOf(const Parts& parts) {
    test::ZipBuilder zip;
    for (const auto& [name, content] : parts) {
        zip.add(name, content);
    }
    return zip.build();
}

// Decodes the bytes and copies the rows out, since the decoder that owns them goes at the end of
// the call. Another number of tables gives a marker row in place of an exception, so a comparison
// in the caller fails and prints "not one table" instead of reading front() of an empty list.
Rows rowsOfOnlyTable(const std::string& bytes) {
    const auto decoder = SpreadsheetDecoder::decodeBytes(bytes);
    if (decoder->tables().size() != 1) {
        return Rows{{"not one table"s}};
    }
    return decoder->tables().front().second.rows;
}

/// A one-sheet workbook with shared strings and styles whose every element carries the prefix
/// (empty: none), in the given main and relationship namespaces.
std::string workbookWithNames(std::string_view prefix, std::string_view main,
                              std::string_view relationships, std::string_view relPrefix) {
    // Put before each element name, opening and closing: prefix "x" gives "x:" and so
    // "<x:workbook", an empty prefix gives "<workbook".
    const std::string p = prefix.empty() ? "" : std::string(prefix) + ":";
    // Without a prefix the main namespace becomes the default one (xmlns="..."); with prefix "x"
    // it is bound to that prefix (xmlns:x="..."), and an element without the prefix would then be
    // in no namespace.
    const std::string declare = prefix.empty() ? " xmlns=\"" + std::string(main) + "\""
                                               : " xmlns:" + std::string(prefix) + "=\"" +
                                                     std::string(main) + "\"";
    // Relationship types follow the given namespace, so the Strict cases get Strict types such as
    // ".../officeDocument/relationships/worksheet" and not just Strict element names.
    const auto type = [&](std::string_view kind) { return std::string(relationships) + "/" + std::string(kind); };
    // The same prefix is bound to the package namespace here and to the main namespace in the
    // other parts. A reader that remembered a prefix from one part to the next would look for
    // these elements under the wrong name.
    const std::string relations =
        "<" + p + "Relationships xmlns" + (prefix.empty() ? "" : ":" + std::string(prefix)) + "=\"" +
        std::string(kPackageRelationships) + "\">" +
        "<" + p + "Relationship Id=\"rId1\" Type=\"" + type("worksheet") + "\" Target=\"worksheets/sheet1.xml\"/>" +
        "<" + p + "Relationship Id=\"rId2\" Type=\"" + type("styles") + "\" Target=\"styles.xml\"/>" +
        "<" + p + "Relationship Id=\"rId3\" Type=\"" + type("sharedStrings") + "\" Target=\"sharedStrings.xml\"/>" +
        "</" + p + "Relationships>";
    // A1 is index 0 into the shared strings, "gedeeld". B1 has s="1", the second xf, whose number
    // format 14 is a built-in date format, so 44805 reads as 2022-09-01. If the styles or shared
    // strings part were not found through its relationship, one of the two values would come out
    // differently.
    return zipOf({
        {"xl/workbook.xml", "<" + p + "workbook" + declare + " xmlns:" + std::string(relPrefix) + "=\"" +
                                std::string(relationships) + "\"><" + p + "sheets><" + p +
                                "sheet name=\"S\" sheetId=\"1\" " + std::string(relPrefix) +
                                ":id=\"rId1\"/></" + p + "sheets></" + p + "workbook>"},
        {"xl/_rels/workbook.xml.rels", relations},
        {"xl/worksheets/sheet1.xml",
         "<" + p + "worksheet" + declare + "><" + p + "sheetData><" + p + "row r=\"1\"><" + p +
             "c r=\"A1\" t=\"s\"><" + p + "v>0</" + p + "v></" + p + "c><" + p +
             "c r=\"B1\" s=\"1\"><" + p + "v>44805</" + p + "v></" + p + "c></" + p + "row></" + p +
             "sheetData></" + p + "worksheet>"},
        {"xl/styles.xml", "<" + p + "styleSheet" + declare + "><" + p + "cellXfs><" + p + "xf/><" + p +
                              "xf numFmtId=\"14\"/></" + p + "cellXfs></" + p + "styleSheet>"},
        {"xl/sharedStrings.xml", "<" + p + "sst" + declare + "><" + p + "si><" + p + "t>gedeeld</" + p +
                                     "t></" + p + "si></" + p + "sst>"},
    });
}

// Every part read by namespace and local name: any prefix, and the Strict namespaces with their
// relationship types, read like the transitional form without prefixes.
TEST(XlsxWorkbookFormsTest, ReadsPartsByNamespaceWhateverThePrefix) {
    // These are the transitional names; the cases combine them, or the Strict ones, with different
    // prefixes for the elements and for the relationship id.
    const std::string main(test::kMainNamespace);
    const std::string relationships(test::kRelationshipTypes);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"transitional without prefix", workbookWithNames("", main, relationships, "r")},
        {"prefix x", workbookWithNames("x", main, relationships, "r")},
        {"other relationship prefix", workbookWithNames("", main, relationships, "ns")},
        {"strict", workbookWithNames("", kStrictMain, kStrictRelationships, "r")},
        {"strict with prefixes", workbookWithNames("s", kStrictMain, kStrictRelationships, "rel")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One expected row serves all the cases, since neither the prefixes nor the choice of
        // namespaces may show in the values.
        EXPECT_EQ(rowsOfOnlyTable(c.bytes), (Rows{{"gedeeld"s, "2022-09-01T00:00:00.000"s}}));
    }
    // The relationship id in another namespace is no relationship id.
    EXPECT_THAT([&] { (void)SpreadsheetDecoder::decodeBytes(workbookWithNames("", main, "urn:other", "r")); },
                ThrowsMessage<core::XmlError>(StrEq("sheet 'S' has no relationship id")));
}

// Chart, dialog and macro sheets hold no cells: they give no table and the other sheets read.
TEST(XlsxWorkbookFormsTest, SheetsWithoutCellsGiveNoTable) {
    // Some macro sheet types are named under this URI and not under the officeDocument
    // relationships, so the list below mixes both bases and a Strict type.
    const std::string office = "http://schemas.microsoft.com/office/2006/relationships/";
    for (const std::string& type :
         {std::string(test::kRelationshipTypes) + "/chartsheet",
          std::string(test::kRelationshipTypes) + "/dialogsheet",
          std::string(test::kRelationshipTypes) + "/macrosheet", office + "xlMacrosheet",
          office + "xlIntlMacrosheet", std::string(kStrictRelationships) + "/chartsheet"}) {
        SCOPED_TRACE(type);
        // The sheet without cells stands between two worksheets, and its Target, other/sheet1.xml,
        // is left out of the package on purpose: a decoder that opened the part before looking at
        // the relationship type would fail here.
        const auto bytes = zipOf({
            {"xl/workbook.xml", test::workbookXml(R"(<sheet name="A" r:id="rId1"/><sheet name="Other" r:id="rId2"/><sheet name="B" r:id="rId3"/>)")},
            {"xl/_rels/workbook.xml.rels",
             test::relationsXml(test::relationXml("rId1", "worksheet", "worksheets/a.xml") +
                                R"(<Relationship Id="rId2" Type=")" + type + R"(" Target="other/sheet1.xml"/>)" +
                                test::relationXml("rId3", "worksheet", "worksheets/b.xml"))},
            {"xl/worksheets/a.xml", test::worksheetXml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)")},
            {"xl/worksheets/b.xml", test::worksheetXml(R"(<row r="1"><c r="A1"><v>2</v></c></row>)")},
        });
        const auto decoder = SpreadsheetDecoder::decodeBytes(bytes);
        EXPECT_THAT(tableNames(*decoder), ElementsAre("A", "B"));
        // Sheet B must still be joined to its own part: its value is 2, while a shift by one
        // caused by the skipped sheet would give another part or none.
        EXPECT_EQ(decoder->tables().find("B")->rows, (Rows{{std::int64_t{2}}}));
    }
}

// Content for _rels/.rels with a single officeDocument relationship, the one that leads to the
// workbook. The target is written as given, so callers can pass relative and absolute forms.
std::string packageRelations(std::string_view target) {
    return test::relationsXml(
        R"(<Relationship Id="rId1" Type=")" + std::string(test::kRelationshipTypes) +
        R"(/officeDocument" Target=")" + std::string(target) + R"("/>)");
}

// The workbook is where the package relationships say, and every Target is read from the
// folder of the part that names it.
TEST(XlsxWorkbookFormsTest, FindsPartsThroughTheirRelationships) {
    // The contents are the same in each layout below; what varies is the place of the parts and
    // how the Targets are written.
    const std::string sheet = test::workbookXml(R"(<sheet name="S" r:id="rId1"/>)");
    // A1 needs the shared strings and B1 the styles, so a row with both right values shows that
    // both parts were found. Serial 1 under date format 14 is one day after 1899-12-30, hence
    // 1899-12-31.
    const std::string cells = test::worksheetXml(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" s="1"><v>1</v></c></row>)");
    const std::string styles = test::stylesXml(R"(<cellXfs><xf/><xf numFmtId="14"/></cellXfs>)");
    const std::string strings = test::sharedStringsXml("<si><t>tekst</t></si>");
    // Relationships of the workbook part, with the three Targets taken as written, so that dots
    // and leading slashes reach the decoder.
    const auto relations = [](std::string_view worksheet, std::string_view stylesPart,
                              std::string_view stringsPart) {
        return test::relationsXml(test::relationXml("rId1", "worksheet", worksheet) +
                                  test::relationXml("rId2", "styles", stylesPart) +
                                  test::relationXml("rId3", "sharedStrings", stringsPart));
    };
    struct Case {
        const char* name;
        Parts parts;
    };
    // Targets resolve from the workbook's folder. At the root, "xl/../strings.xml" gives
    // strings.xml, while "/xl/worksheets/data.xml" starts from the package root. From xl,
    // "../sheets/one.xml" gives sheets/one.xml, and "../../styles.xml" climbs one level too many
    // and stays at the root as styles.xml. The last layout has no _rels/.rels, so xl/workbook.xml
    // must be found without it.
    const std::vector<Case> cases = {
        {"workbook in another folder",
         {{"_rels/.rels", packageRelations("wtf/workbook.xml")},
          {"wtf/workbook.xml", sheet},
          {"wtf/_rels/workbook.xml.rels", relations("worksheets/sheet1.xml", "styles.xml", "strings.xml")},
          {"wtf/worksheets/sheet1.xml", cells}, {"wtf/styles.xml", styles}, {"wtf/strings.xml", strings}}},
        {"workbook at the root, absolute and parent Targets",
         {{"_rels/.rels", packageRelations("/workbook.xml")},
          {"workbook.xml", sheet},
          {"_rels/workbook.xml.rels", relations("/xl/worksheets/data.xml", "./stylesheet.xml", "xl/../strings.xml")},
          {"xl/worksheets/data.xml", cells}, {"stylesheet.xml", styles}, {"strings.xml", strings}}},
        {"parent folder of xl",
         {{"xl/workbook.xml", sheet},
          {"xl/_rels/workbook.xml.rels", relations("../sheets/one.xml", "../../styles.xml", "sub/../strings.xml")},
          {"sheets/one.xml", cells}, {"styles.xml", styles}, {"xl/strings.xml", strings}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rowsOfOnlyTable(zipOf(c.parts)), (Rows{{"tekst"s, "1899-12-31T00:00:00.000"s}}));
    }
    // Package relationships that name no workbook part in the archive name no workbook.
    for (const Parts& parts : {Parts{{"_rels/.rels", packageRelations("wb/workbook.xml")}},
                               Parts{{"_rels/.rels", "not xml"}, {"wb/workbook.xml", sheet}}}) {
        // The first package names a workbook that is absent; the second holds wb/workbook.xml, but
        // its relationships cannot be parsed. Both end as an unsupported format, not as an XML
        // error, because no workbook was found that could be read.
        EXPECT_THAT([&] { (void)SpreadsheetDecoder::decodeBytes(zipOf(parts)); },
                    ThrowsMessage<core::UnsupportedError>(StrEq("Spreadsheet format unsupported")));
    }
}

// Wraps row markup in a one-sheet package and decodes it. Styles left out means no cell formats,
// in which case a cell's s is ignored; the sheet is called S, the name the error messages below
// quote.
Rows rowsOf(std::string rows, std::optional<std::string> styles = std::nullopt) {
    return rowsOfOnlyTable(test::xlsxPackage({.rows = std::move(rows), .styles = std::move(styles)}));
}

// A row without r follows the row before it, a cell without r the cell before it in its row.
TEST(XlsxWorkbookFormsTest, PlacesRowsAndCellsWithoutReferenceAfterTheOnesBefore) {
    struct Case {
        const char* name;
        std::string rows;
        // Tables are rectangular and start at row 1, column A. With B2 = 1, the next cell is C2;
        // in row 3 the cell after D3 is the empty E3 and the one after that F3 = 4. So the table
        // is six columns wide, and row 1, which is not in the file, is six nulls.
        Rows expected;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"no references at all",      R"(<row><c><v>1</v></c><c><v>2</v></c></row><row><c t="str"><v>a</v></c></row>)", {{std::int64_t{1}, std::int64_t{2}}, {"a"s, kNull}}},
        {"after numbered ones",       R"(<row r="2"><c r="B2"><v>1</v></c><c><v>2</v></c></row><row><c r="D3"><v>3</v></c><c/><c><v>4</v></c></row>)",
                                      {{kNull, kNull, kNull, kNull, kNull, kNull}, {kNull, std::int64_t{1}, std::int64_t{2}, kNull, kNull, kNull}, {kNull, kNull, kNull, std::int64_t{3}, kNull, std::int64_t{4}}}},
        {"empty rows count",          R"(<row/><row></row><row><c><v>3</v></c></row>)", {{kNull}, {kNull}, {std::int64_t{3}}}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty row element also takes a number: after two of them the value 3 lands in row 3,
        // with a null row for each of the two before it.
        EXPECT_EQ(rowsOf(c.rows), c.expected);
    }
}

// A cell or row that does not come after the one before it would land in the wrong place.
TEST(XlsxWorkbookFormsTest, RefusesRowsAndCellsOutOfOrder) {
    struct Case {
        const char* name;
        std::string rows;
        // The message quotes a reference as the file writes it ('b1'), and a cell without one by
        // its computed place: after two unnumbered cells the last is 'B1'. Columns compare by
        // number, so Z3 to AA3 is in order although "AA" sorts before "Z" as text. An unnumbered
        // row after row 1 is row 2, so a following r="2" repeats it.
        std::string message;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"cell before the one before it", R"(<row r="1"><c r="C1"><v>1</v></c><c r="A1"><v>2</v></c></row>)", "cell 'A1' of sheet 'S' is not after the cell 'C1' before it"},
        {"cell repeated",                 R"(<row r="1"><c r="B1"/><c r="b1"><v>2</v></c></row>)",          "cell 'b1' of sheet 'S' is not after the cell 'B1' before it"},
        {"cell again after cells in place", R"(<row r="3"><c r="Y3"/><c r="Z3"/><c r="AA3"/><c r="AA3"><v>1</v></c></row>)", "cell 'AA3' of sheet 'S' is not after the cell 'AA3' before it"},
        {"numbered after implicit",       R"(<row r="1"><c><v>1</v></c><c><v>2</v></c><c r="B1"><v>3</v></c></row>)", "cell 'B1' of sheet 'S' is not after the cell 'B1' before it"},
        {"row before the one before it",  R"(<row r="3"><c r="A3"><v>1</v></c></row><row r="1"><c r="A1"><v>2</v></c></row>)", "row '1' of sheet 'S' is not after the row '3' before it"},
        {"empty row counts",              R"(<row r="5"/><row r="2"><c r="A2"><v>2</v></c></row>)", "row '2' of sheet 'S' is not after the row '5' before it"},
        {"row repeated",                  R"(<row r="1"/><row><c><v>1</v></c></row><row r="2"/>)", "row '2' of sheet 'S' is not after the row '2' before it"},
        {"row zero",                      R"(<row r="0"/>)", "row '0' of sheet 'S' is no row number"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Decoding fails as a whole; no partial table comes back. The exact text is compared, so a
        // change of wording in the decoder has to be made here too.
        EXPECT_THAT([&] { (void)rowsOf(c.rows); }, ThrowsMessage<core::XmlError>(StrEq(c.message)));
    }
    // A reference that is present but not valid stays an error.
    EXPECT_THAT([] { (void)rowsOf(R"(<row r="x"/>)"); },
                ThrowsMessage<core::FormatError>(StrEq("not an integer: 'x'")));
    // "A" is a column without a row number, so the digits left to parse are an empty text, which
    // is what the message quotes.
    EXPECT_THAT([] { (void)rowsOf(R"(<row><c r="A"/></row>)"); },
                ThrowsMessage<core::FormatError>(StrEq("not an integer: ''")));
}

// Without cell formats a cell's "s" means nothing for its value; formulas without a cached
// value and empty values add nothing.
TEST(XlsxWorkbookFormsTest, ReadsCellsWithoutFormatsOrValues) {
    struct Case {
        const char* name;
        std::string rows;
        // Nothing means that no styles are given, which differs from a styles part that is there
        // but has no cellXfs; both must give the same values.
        std::optional<std::string> styles;
        Rows expected;
    };
    // Style index 3 is harmless without cell formats: 44805 stays an integer and becomes no date.
    // The same cells are used again at the end with one cell format, where index 3 is an error.
    const std::string cells = R"(<row r="1"><c r="A1" s="3"><v>44805</v></c><c r="B1" s="0" t="str"><v>x</v></c></row>)";
    // clang-format off
    const std::vector<Case> cases = {
        {"no styles part",             cells, std::nullopt,                           {{std::int64_t{44805}, "x"s}}},
        {"empty styles part",          cells, test::stylesXml(""),                    {{std::int64_t{44805}, "x"s}}},
        {"styles without cellXfs",     cells, test::stylesXml("<cellStyleXfs><xf/></cellStyleXfs><fonts><font/></fonts>"), {{std::int64_t{44805}, "x"s}}},
        {"formula without value",      R"(<row r="1"><c r="A1"><f>1+1</f></c><c r="B1" t="str"><f>A1</f></c><c r="C1" t="s"><f>A1</f></c><c r="D1"><v>4</v></c></row>)", std::nullopt, {{kNull, kNull, kNull, std::int64_t{4}}}},
        {"empty values",               R"(<row r="1"><c r="A1"><v/></c><c r="B1" t="s"><v></v></c><c r="C1" t="b"><v/></c><c r="D1" t="e"><v/></c><c r="E1" t="d"><v/></c><c r="F1" t="n"><f>1</f><v></v></c></row><row r="2"><c r="A2"><v>2</v></c></row>)",
                                       std::nullopt, {{kNull}, {std::int64_t{2}}}},
        {"empty text stays",           R"(<row r="1"><c r="A1" t="str"><f>""</f><v></v></c></row>)", std::nullopt, {{""s}}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A cell without a value does not widen the table. In "empty values" row 1 has six such
        // cells, yet the table is one column wide because of A2; in "formula without value" D1 = 4
        // makes it four wide. An empty v in a text cell (t="str") is a value, the empty text, and
        // is kept.
        EXPECT_EQ(rowsOf(c.rows, c.styles), c.expected);
    }
    // With cell formats an index outside them stays an error.
    EXPECT_THAT([&] { (void)rowsOf(cells, test::stylesXml("<cellXfs><xf/></cellXfs>")); },
                ThrowsMessage<core::RangeError>(StrEq(
                    "style index 3 of cell 'A1' in sheet 'S' is outside the 1 cell formats")));
}

/// The values of row 1 of a workbook whose workbookPr says date1904 (nothing: no workbookPr).
ValueRow valuesWithDateSystem(std::optional<std::string_view> date1904, std::string_view cells) {
    // No workbookPr element is written when date1904 is nothing, which is a case of its own beside
    // an attribute that says 0 or false.
    const std::string properties =
        date1904 ? R"(<workbookPr date1904=")" + std::string(*date1904) + R"("/>)" : "";
    // The cells choose their format by position in cellXfs: s="0" is 22, date with time; s="1" is
    // 21, time of day; s="2" is 46, elapsed time; s="3" is 164, the custom [h]:mm:ss declared in
    // numFmts.
    const auto bytes = zipOf({
        {"xl/workbook.xml", "<workbook xmlns=\"" + std::string(test::kMainNamespace) +
                                "\" xmlns:r=\"" + std::string(test::kRelationshipTypes) + "\">" +
                                properties + R"(<sheets><sheet name="S" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         test::relationsXml(test::relationXml("rId1", "worksheet", "sheet.xml") +
                            test::relationXml("rId2", "styles", "styles.xml"))},
        {"xl/sheet.xml", test::worksheetXml(R"(<row r="1">)" + std::string(cells) + "</row>")},
        {"xl/styles.xml", test::stylesXml(R"(<numFmts><numFmt numFmtId="164" formatCode="[h]:mm:ss"/></numFmts>)"
                                          R"(<cellXfs><xf numFmtId="22"/><xf numFmtId="21"/><xf numFmtId="46"/><xf numFmtId="164"/></cellXfs>)")},
    });
    const auto rows = rowsOfOnlyTable(bytes);
    // An empty table gives an empty row, which fails the comparison in the caller, where front()
    // on an empty vector would be undefined behaviour.
    return rows.empty() ? ValueRow{} : rows.front();
}

// In a 1904 workbook date serials count from 1904-01-01; times and elapsed times do not change.
TEST(XlsxWorkbookFormsTest, CountsDatesFromTheWorkbooksDateSystem) {
    // A1 and B1 are dates, C1 a time of day and D1 an elapsed time. In C1 the whole day of 1.25 is
    // dropped and a quarter of a day is left, 06:00:00; in D1 the day counts, so 1.5 gives
    // 36:00:00.
    const std::string cells = R"(<c r="A1" s="0"><v>0</v></c><c r="B1" s="0"><v>1.5</v></c><c r="C1" s="1"><v>1.25</v></c><c r="D1" s="2"><v>1.5</v></c>)";
    struct Case {
        std::optional<std::string_view> date1904;
        ValueRow expected;
    };
    // Serial 0 is the first day of the system: 1904-01-01, or 1899-12-30 when date1904 is false or
    // missing. Serial 1.5 is one day and twelve hours later in both. The last two values are the
    // same in each case, since they do not depend on the start date.
    const std::vector<Case> cases = {
        {"1", {"1904-01-01T00:00:00.000"s, "1904-01-02T12:00:00.000"s, "06:00:00"s, "36:00:00"s}},
        {"true", {"1904-01-01T00:00:00.000"s, "1904-01-02T12:00:00.000"s, "06:00:00"s, "36:00:00"s}},
        {"0", {"1899-12-30T00:00:00.000"s, "1899-12-31T12:00:00.000"s, "06:00:00"s, "36:00:00"s}},
        {"false", {"1899-12-30T00:00:00.000"s, "1899-12-31T12:00:00.000"s, "06:00:00"s, "36:00:00"s}},
        {std::nullopt, {"1899-12-30T00:00:00.000"s, "1899-12-31T12:00:00.000"s, "06:00:00"s, "36:00:00"s}},
    };
    for (const auto& c : cases) {
        // A case without the attribute has no text to show, so the trace gets a description in its
        // place.
        SCOPED_TRACE(std::string(c.date1904.value_or("no workbookPr")));
        EXPECT_EQ(valuesWithDateSystem(c.date1904, cells), c.expected);
    }
}

// Elapsed hours never wrap at a day; every other time format stays a time of day.
TEST(XlsxWorkbookFormsTest, WritesElapsedTimeInWholeHours) {
    struct Case {
        const char* serial;
        const char* expected;
    };
    // Parts of a second are cut off, not rounded: 0.99999999 of a day is about 86399.999 seconds
    // and stays 23:59:59, and 100.0000116 is 2400 hours and just over one second. A negative value
    // gets a sign before the hours, but -0.000001, less than a tenth of a second, is cut to zero
    // and has no sign.
    const std::vector<Case> cases = {
        {"1.5", "36:00:00"},         {"0.25", "06:00:00"},       {"0", "00:00:00"},
        {"-1.5", "-36:00:00"},       {"100.0000116", "2400:00:01"}, {"0.99999999", "23:59:59"},
        {"-0.000001", "00:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        // The serial is kept as text from the table to the XML, so the decoder parses exactly the
        // digits written in the case.
        const std::string v = std::string("<v>") + c.serial + "</v>";
        // Built-in id 46 and the custom code "[h]:mm:ss" alike.
        EXPECT_EQ(valuesWithDateSystem(std::nullopt, R"(<c r="A1" s="2">)" + v + R"(</c><c r="B1" s="3">)" + v + "</c>"),
                  (ValueRow{std::string(c.expected), std::string(c.expected)}));
    }
}

/// The value of cell A1 of type t holding v, with a shared string and an inline string to
/// compare with.
CellValue cellValue(std::string_view type, std::string_view v) {
    // Both arguments go into the XML as they are, without escaping, so a text with markup
    // characters would change the document.
    const auto rows = rowsOfOnlyTable(test::xlsxPackage(
        {.rows = R"(<row r="1"><c r="A1" t=")" + std::string(type) + R"("><v>)" + std::string(v) +
                 "</v></c></row>"}));
    // Anything but one row with one cell gives a marker text, so the caller's comparison fails
    // instead of an index running past the end.
    return rows.size() == 1 && rows[0].size() == 1 ? rows[0][0] : CellValue{"no single cell"s};
}

// _xHHHH_ stands for a UTF-16 code unit in every kind of cell text, but not in other values.
TEST(XlsxWorkbookFormsTest, DecodesEscapedCharactersInTexts) {
    // Decoding is one pass from left to right. _x005F_ gives an underscore that is not read again,
    // so "_x005F_x000D_" ends as the text "_x000D_". _x0000_ is kept as written and passed over
    // whole, so its last underscore does not start _x0041_. D83D followed directly by DE00 makes
    // one character, U+1F600; with a space between them each is half a pair and stays as written.
    // Hex digits may be of either case.
    struct Case {
        const char* written;
        std::string expected;
    };
    // clang-format off
    const std::vector<Case> cases = {
        // the escapes are decoded before CR LF becomes LF: an escaped line break is one LF
        {"a_x0009_b_x000D__x000a_c", "a\tb\nc"},
        {"_x00e9__x00C9_",           "\u00e9\u00c9"},
        {"_x005F_x000D_",            "_x000D_"},
        {"_x0000_x0041_",            "_x0000_x0041_"},
        {"_xD83D__xDE00_",           "\U0001F600"},
        {"_xD83D_ _xDE00_",          "_xD83D_ _xDE00_"},
        {"_x12G4_ _x0041 x0041_",    "_x12G4_ _x0041 x0041_"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(cellValue("str", c.written), CellValue{c.expected});
        // The same text again as a shared string, there inside a formatted run (r), and as an
        // inline string. With the str cell above, these are three ways to store text, and all must
        // decode alike.
        const auto shared = rowsOfOnlyTable(test::xlsxPackage(
            {.rows = R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>)" +
                     std::string(c.written) + "</t></is></c></row>",
             .sharedStrings = test::sharedStringsXml("<si><r><t>" + std::string(c.written) + "</t></r></si>")}));
        EXPECT_EQ(shared, (Rows{{c.expected, c.expected}}));
    }
    // An error cell (t="e") holds a code and not text, so its underscores stay as they are.
    EXPECT_EQ(cellValue("e", "_x0041_"), CellValue{"_x0041_"s});
}

// A date cell holds ISO 8601 text, written in the reader's forms of dates, times and durations.
TEST(XlsxWorkbookFormsTest, ReadsDateCells) {
    // A time zone is applied and then dropped: 23:30 at -01:00 is 00:30 UTC on the next day, here
    // also the next year. Dates keep three decimals, cut off (.1234 to .123), and times of day
    // keep none (23:59:59.5 to 23:59:59), while durations keep theirs (04.5). Days of a duration
    // become hours: P1DT2H is 26.
    struct Case {
        const char* v;
        const char* expected;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"2021-01-01",                    "2021-01-01T00:00:00.000"},
        {"2021-01-01T10:10:10",           "2021-01-01T10:10:10.000"},
        {"2021-12-31T23:44:51.894",       "2021-12-31T23:44:51.894"},
        {"2014-02-14T08:27:48.765Z",      "2014-02-14T08:27:48.765"},
        {"2021-12-31T23:30:00.1234-01:00", "2022-01-01T00:30:00.123"},
        {"10:10:10",                      "10:10:10"},
        {"10:10",                         "10:10:00"},
        {"23:59:59.5",                    "23:59:59"},
        {"PT1H30M",                       "01:30:00"},
        {"PT13H45M30S",                   "13:45:30"},
        {"P1DT2H3M4.5S",                  "26:03:04.5"},
        {"-PT30M",                        "-00:30:00"},
        // Whole minutes and hours carry up, as in ods time values
        {"PT90M",                         "01:30:00"},
        {"P2D",                           "48:00:00"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(cellValue("d", c.v), CellValue{std::string(c.expected)});
    }
    // Among these are a month and an hour out of range, durations with no amount or an unknown
    // unit, and a plain serial, 1.5, which is valid in a number cell but not in one of type d.
    for (const std::string_view bad : {"yesterday", "2021-13-01", "25:00", "P", "PT", "PT1X", "1.5"}) {
        SCOPED_TRACE(bad);
        EXPECT_THAT([&] { (void)cellValue("d", bad); },
                    ThrowsMessage<core::FormatError>(StrEq(
                        "cell 'A1' of sheet 'S': invalid date, time or duration '" + std::string(bad) + "'")));
    }
}

// Widens each character to two bytes by adding a zero byte, before it for big endian and after it
// for little endian. That is right for ASCII alone, so the texts passed in must not go beyond it.
std::string utf16(std::string_view ascii, bool bigEndian, bool mark) {
    // The byte order marks hold no zero byte, so building the string from a C literal does not cut
    // them short.
    std::string bytes = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
    for (const char c : ascii) {
        // The braces make a string of two characters from a list. A literal with "\0" in front
        // would end at the zero byte and add nothing.
        bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    }
    return bytes;
}

// Parts saved in UTF-16 read like their UTF-8 twins, in either byte order.
TEST(XlsxWorkbookFormsTest, ReadsPartsInUtf16) {
    const std::string declaration = R"(<?xml version="1.0" encoding="UTF-16"?>)";
    // The four parts cover both byte orders, each with and without a mark. The declaration says
    // just UTF-16, so without a mark the order has to come from the bytes themselves: "<" is 00 3C
    // in big endian and 3C 00 in little endian.
    const auto bytes = zipOf({
        {"xl/workbook.xml", utf16(declaration + test::workbookXml(R"(<sheet name="S" r:id="rId1"/>)"), false, true)},
        {"xl/_rels/workbook.xml.rels",
         utf16(declaration + test::relationsXml(test::relationXml("rId1", "worksheet", "s.xml") +
                                                test::relationXml("rId2", "sharedStrings", "t.xml")), true, false)},
        {"xl/s.xml", utf16(declaration + test::worksheetXml(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)"), true, true)},
        {"xl/t.xml", utf16(declaration + test::sharedStringsXml("<si><t>zestien</t></si>"), false, false)},
    });
    EXPECT_EQ(rowsOfOnlyTable(bytes), (Rows{{"zestien"s}}));
}

// Namespace prefixes are resolved in time linear in the document: 30,000 attributes on the
// root and 30,000 copies of an undeclared prefixed attribute on a sheet once took half a
// minute. The child's alarm only guards against a hang.
TEST(XlsxWorkbookFormsTest, ResolvesManyPrefixedAttributesInLinearTime) {
    // The names are numbered because XML forbids the same attribute twice on one element.
    std::string rootAttributes;
    for (int i = 0; i < 30'000; ++i) {
        rootAttributes += " a" + std::to_string(i) + "=\"x\"";
    }
    // The prefix q is declared nowhere, so a search for it runs to the end without a match.
    // Looking through the root's 30,000 attributes for each of these 30,000 would take 900 million
    // comparisons. An undeclared prefix on an attribute that is not needed must not stop the
    // decoding.
    std::string sheetAttributes;
    for (int i = 0; i < 30'000; ++i) {
        sheetAttributes += " q:id" + std::to_string(i) + "=\"x\"";
    }
    // The real r:id stands on the same element as the many others and must still be found, or the
    // sheet would have no table.
    const auto bytes = zipOf({
        {"xl/workbook.xml", "<workbook xmlns=\"" + std::string(test::kMainNamespace) +
                                "\" xmlns:r=\"" + std::string(test::kRelationshipTypes) + "\"" +
                                rootAttributes + R"(><sheets><sheet name="S" r:id="rId1")" +
                                sheetAttributes + "/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         test::relationsXml(test::relationXml("rId1", "worksheet", "worksheets/sheet1.xml"))},
        {"xl/worksheets/sheet1.xml", test::worksheetXml(R"(<row r="1"><c r="A1"><v>7</v></c></row>)")},
    });
    // The alarm is set inside the child: SIGALRM ends a process by default, so a hang costs the
    // child and not the whole test run. The text the lambda returns comes back as the outcome's
    // message.
    const test::ChildOutcome outcome = test::runBounded([&] {
        ::alarm(120);
        const auto decoder = SpreadsheetDecoder::decodeBytes(bytes);
        return std::to_string(decoder->tables().size());
    });
    EXPECT_EQ(outcome.result, "ok") << outcome.message;
    // The number of tables: the sheet was decoded, and did not just fail quickly.
    EXPECT_EQ(outcome.message, "1");
}

}  // namespace
}  // namespace zarnik::spreadsheet
