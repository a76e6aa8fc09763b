// The everyday shapes of office exports: semicolon and tab files with quoted line breaks,
// Windows-1252 text, numbers shown with leading zeros, Excel's escaped line breaks, dates
// stored a hair below their minute, and packages that only look like workbooks.

#include "TempDir.h"
#include "XlsxPackage.h"
#include "ZipBuilder.h"

#include "zarnik/core/Error.h"
#include "zarnik/spreadsheet/Spreadsheet.h"
#include "zarnik/spreadsheet/decoder/SpreadsheetDecoder.h"
#include "zarnik/test/TestPaths.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zarnik::spreadsheet {
namespace {

using namespace std::string_literals;
using ::testing::StrEq;
using ::testing::ThrowsMessage;
using Grid = std::vector<std::vector<std::string>>;
using Rows = std::vector<ValueRow>;

CellValue integer(std::int64_t value) { return CellValue(value); }

const std::filesystem::path kOfficeData = std::filesystem::path(test::kTestDataDir) / "office";

/// Files in a temporary folder, with HOME pointing at a prepared temporary home, because the
/// first file-name lookup of the process sets up the standard locations from HOME.
class OfficeExportsTest : public ::testing::Test {
protected:
    OfficeExportsTest() {
        std::filesystem::create_directories(home_ / "Documents");
        std::filesystem::create_directories(home_ / "Downloads");
    }

    /// The cell texts of the first sheet of a file.
    static Grid readGrid(const std::filesystem::path& file) {
        Spreadsheet spreadsheet(file);
        spreadsheet.readSync();
        return spreadsheet.getFirstSheet().toRows();
    }

    [[nodiscard]] Grid readText(const std::string& name, const std::string& content) const {
        return readGrid(test::writeFile(folder_ / name, content));
    }

    test::TempDir home_;
    test::ScopedEnv homeEnv_{"HOME", home_.path().string()};
    test::TempDir folder_;
};

// A bank list as LibreOffice writes it for Dutch and German users: semicolons, Windows-1252
// (the euro sign and curly quotes), and an address over two lines in quotes.
TEST_F(OfficeExportsTest, ReadsALibreOfficeSemicolonExportInWindows1252) {
    EXPECT_EQ(readGrid(kOfficeData / "bank-windows-1252.csv"),
              (Grid{{"Naam", "Adres", "Bedrag"},
                    {"Drukkerij \u201CDe Ster\u201D", "Oudegracht 1&crlf;3511 AB Utrecht",
                     "\u20AC 12,50"}}));
}

TEST_F(OfficeExportsTest, ReadsQuotedFieldsInTheSemicolonAndTabDialects) {
    struct Case {
        const char* name;
        const char* file;
        std::string content;
        Grid expected;
    };
    // clang-format off
    const Case cases[] = {
        // a quoted line break in a semicolon file: one field over two lines
        {"SemicolonLineBreak",  "a.csv", "Naam;Adres\n\"Ster\";\"Oudegracht 1\n3511 AB\"\n",
                                                   {{"Naam", "Adres"}, {"Ster", "Oudegracht 1&crlf;3511 AB"}}},
        // tab files with quotes as Excel, LibreOffice and pandas write them
        {"TsvQuoted",           "a.tsv", "\"a b\"\t\"c\"\"d\"\n\"x\ty\"\tz\n",
                                                   {{"a b", "c\"d"}, {"x&tab;y", "z"}}},
        {"TsvQuotedLineBreak",  "a.tsv", "a\t\"b\nc\"\nd\te\n",
                                                   {{"a", "b&crlf;c"}, {"d", "e"}}},
        // a stray quote: the tab dialect without quotes, as before
        {"TsvStrayQuote",       "a.tsv", "5\" disk\tx\n\"a\"b\tc\n",
                                                   {{"5\" disk", "x"}, {"\"a\"b", "c"}}},
        // a csv that only tabs separate, with quoted fields
        {"CsvQuotedTabs",       "a.csv", "\"a\"\t\"b\"\n\"c\"\t\"d\"\n",
                                                   {{"a", "b"}, {"c", "d"}}},
        // one column of quoted values: the quotes go
        {"CsvQuotedOneColumn",  "a.csv", "\"x\"\n\"y\"\n",
                                                   {{"x"}, {"y"}}},
    };
    // clang-format on
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(readText(row.file, row.content), row.expected);
    }
}

// Bytes that are not UTF-8 are Windows-1252 as the WHATWG Encoding Standard maps it: the
// euro sign, curly quotes, dashes and the like at 0x80 to 0x9F, the five bytes Windows-1252
// leaves open as the Latin-1 control characters, and every other byte as Latin-1.
TEST_F(OfficeExportsTest, ReadsBytesThatAreNotUtf8AsWindows1252) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // clang-format off
    const Case cases[] = {
        {"EuroAndQuotes", "\x80\x82\x84\x85\x91\x92\x93\x94",
                          "\u20AC\u201A\u201E\u2026\u2018\u2019\u201C\u201D"},
        {"Letters",       "\x83\x8A\x8C\x8E\x9A\x9C\x9E\x9F",
                          "\u0192\u0160\u0152\u017D\u0161\u0153\u017E\u0178"},
        {"Signs",         "\x86\x87\x88\x89\x8B\x95\x96\x97\x98\x99\x9B",
                          "\u2020\u2021\u02C6\u2030\u2039\u2022\u2013\u2014\u02DC\u2122\u203A"},
        {"OpenBytes",     "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        {"Latin1",        "caf\xE9 \xA0\xFF", "caf\u00E9 \u00A0\u00FF"},
    };
    // clang-format on
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(readText("a.csv", "x," + row.bytes + "\n"), (Grid{{"x", row.text}}));
    }
}

/// The rows of the first table of a package.
Rows tableRows(const std::string& package) {
    const auto decoder = SpreadsheetDecoder::decodeBytes(package);
    if (decoder->tables().empty()) {
        return {{"no table"s}};
    }
    return decoder->tables().front().second.rows;
}

// Numbers under a format of zeros only (00000 for a postcode, 0000000000 for an account
// number) keep their leading zeros, in the files LibreOffice writes.
TEST_F(OfficeExportsTest, ReadsPostcodesWithLeadingZerosFromLibreOfficeWorkbooks) {
    const Grid expected = {{"Naam", "Postcode", "Rekening"},
                           {"Drukkerij Dresden", "01067", "0123456789"},
                           {"Papier Utrecht", "03511", "-0000000042"},
                           {"Inkt Hamburg", "20095.5", "0000000000"}};
    for (const char* file : {"postcodes.xlsx", "postcodes.ods"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(readGrid(kOfficeData / file), expected);
    }
}

constexpr std::string_view kZeroStyles = R"(
<numFmts>
  <numFmt numFmtId="164" formatCode="00000"/>
  <numFmt numFmtId="165" formatCode="0000000000"/>
  <numFmt numFmtId="166" formatCode="0"/>
  <numFmt numFmtId="167" formatCode="00000.0"/>
  <numFmt numFmtId="168" formatCode="0000 0"/>
</numFmts>
<cellXfs>
  <xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="166"/><xf numFmtId="167"/>
  <xf numFmtId="168"/><xf numFmtId="1"/>
</cellXfs>)";

CellValue xlsxValue(std::string_view attributes, std::string_view value) {
    const Rows rows = tableRows(test::xlsxPackage(
        {.rows = R"(<row r="1"><c r="A1" )" + std::string(attributes) + "><v>" +
                 std::string(value) + "</v></c></row>",
         .styles = test::stylesXml(kZeroStyles)}));
    return rows.size() == 1 && rows[0].size() == 1 ? rows[0][0] : CellValue{"no single cell"s};
}

TEST(OfficeExportsXlsxTest, WritesWholeNumbersUnderAFormatOfZerosWithTheirLeadingZeros) {
    struct Case {
        const char* attributes;
        const char* value;
        CellValue expected;
    };
    // clang-format off
    const Case cases[] = {
        {R"(s="0")", "1067",             "01067"s},
        {R"(s="0")", "1067.0",           "01067"s},
        {R"(s="0")", "1.067E3",          "01067"s},
        {R"(s="0")", "-42",              "-00042"s},
        {R"(s="0")", "0",                "00000"s},
        {R"(s="0")", "-0.0",             "00000"s},
        {R"(s="0")", "123456",           "123456"s},
        {R"(s="0")", "999999999999999",  "999999999999999"s},
        {R"(s="1")", "123456789",        "0123456789"s},
        // a value that is not whole, or from 10^15 on, reads as before
        {R"(s="0")", "1067.5",           1067.5},
        {R"(s="0")", "1000000000000000", integer(1000000000000000)},
        {R"(s="0")", "1e15",             1e15},
        // any other format reads as before: one zero, decimals, other characters, built-in ids
        {R"(s="2")", "1067",             integer(1067)},
        {R"(s="3")", "1067",             integer(1067)},
        {R"(s="4")", "1067",             integer(1067)},
        {R"(s="5")", "1067",             integer(1067)},
        // an empty style index is no style, as if the cell had none
        {R"(s="")",  "1067",             integer(1067)},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attributes) + " " + c.value);
        EXPECT_EQ(xlsxValue(c.attributes, c.value), c.expected);
    }
}

TEST(OfficeExportsXlsxTest, ReadsAnEmptyStyleIndexAsNoStyle) {
    const auto decoder = SpreadsheetDecoder::decodeBytes(test::xlsxPackage(
        {.rows = R"(<row r="1"><c r="A1" s=""><v>5</v></c><c r="B1" s="" t="s"><v>0</v></c></row>)",
         .styles = test::stylesXml(kZeroStyles),
         .sharedStrings = test::sharedStringsXml("<si><t>a</t></si>")}));
    const SpreadsheetTable& table = decoder->tables().front().second;
    EXPECT_EQ(table.rows, (Rows{{integer(5), "a"s}}));
    EXPECT_EQ(table.styleRows, (std::vector<CellStyleRow>{{&defaultCellStyle(), &defaultCellStyle()}}));
}

// _x000D_ before a line feed is the line break Excel, XlsxWriter and SheetJS write: the escapes
// are decoded first, then CR LF becomes LF; a carriage return on its own stays.
TEST(OfficeExportsXlsxTest, ReadsEscapedLineBreaksAsOneLineFeed) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // clang-format off
    const Case cases[] = {
        {"EscapedCrBeforeLf",  "Oudegracht 1_x000D_\n3511 AB", "Oudegracht 1\n3511 AB"},
        {"BothEscaped",        "a_x000D__x000A_b",             "a\nb"},
        {"ReferenceAndEscape", "a&#13;_x000A_b",               "a\nb"},
        {"LoneEscapedCr",      "a_x000D_b",                    "a\rb"},
        {"EscapedCrAtTheEnd",  "a_x000D_",                     "a\r"},
        {"Twice",              "a_x000D_\n_x000D_\nb",         "a\n\nb"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // a shared string as XlsxWriter writes it, an inline string, and a formula's text
        const Rows rows = tableRows(test::xlsxPackage(
            {.rows = R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>)" +
                     c.text + R"(</t></is></c><c r="C1" t="str"><f>A1</f><v>)" + c.text +
                     "</v></c></row>",
             .sharedStrings = test::sharedStringsXml(
                 R"(<si><t xml:space="preserve">)" + c.text + "</t></si>")}));
        EXPECT_EQ(rows, (Rows{{c.expected, c.expected, c.expected}}));
    }
}

// Serials are rounded to the millisecond: Gnumeric stores 4:05 a few billionths of a day below
// it. The time of day still leaves the milliseconds out.
TEST(OfficeExportsXlsxTest, RoundsDateAndTimeSerialsToTheMillisecond) {
    const std::string styles = test::stylesXml(R"(
<numFmts><numFmt numFmtId="164" formatCode="[h]:mm:ss"/></numFmts>
<cellXfs><xf numFmtId="22"/><xf numFmtId="21"/><xf numFmtId="164"/></cellXfs>)");
    struct Case {
        const char* style;
        const char* value;
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        {"0", "44805.170138888",    "2022-09-01T04:05:00.000"},
        {"1", "0.170138888",        "04:05:00"},
        {"2", "1.170138888",        "28:05:00"},
        {"0", "0.0000000057870",    "1899-12-30T00:00:00.000"},
        {"0", "0.0000000058",       "1899-12-30T00:00:00.001"},
        {"0", "-0.0000000058",      "1899-12-29T23:59:59.999"},
        // 18:00:00.900: the date keeps the milliseconds, the time cuts them off
        {"0", "0.7500104166666667", "1899-12-30T18:00:00.900"},
        {"1", "0.7500104166666667", "18:00:00"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.style) + " " + c.value);
        EXPECT_EQ(tableRows(test::xlsxPackage(
                      {.rows = R"(<row r="1"><c r="A1" s=")" + std::string(c.style) + R"("><v>)" +
                               c.value + "</v></c></row>",
                       .styles = styles})),
                  (Rows{{std::string(c.expected)}}));
    }
}

// Excel leaves a sheet element with an empty relationship id for a very hidden placeholder: it
// gives no table, like a chart sheet. An id that names no relationship stays an error.
TEST(OfficeExportsXlsxTest, SkipsASheetWithAnEmptyRelationshipId) {
    const auto package = [](std::string_view secondId) {
        return test::ZipBuilder()
            .add("xl/workbook.xml",
                 test::workbookXml(R"(<sheet name="S" sheetId="1" r:id="rId1"/>)"
                                   R"(<sheet name="Verborgen" sheetId="2" state="veryHidden" r:id=")" +
                                   std::string(secondId) + R"("/>)"))
            .add("xl/_rels/workbook.xml.rels",
                 test::relationsXml(test::relationXml("rId1", "worksheet", "worksheets/sheet1.xml")))
            .add("xl/worksheets/sheet1.xml",
                 test::worksheetXml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)"))
            .build();
    };
    const auto decoder = SpreadsheetDecoder::decodeBytes(package(""));
    ASSERT_EQ(decoder->tables().size(), 1U);
    EXPECT_EQ(decoder->tables().front().first, "S");
    EXPECT_THAT([&] { (void)SpreadsheetDecoder::decodeBytes(package("rId9")); },
                ThrowsMessage<core::XmlError>(
                    StrEq("sheet 'Verborgen' has no worksheet relationship 'rId9'")));
}

/// An office package whose main document is the given part, with its root element.
std::string officePackage(const std::string& part, const std::string& root) {
    return test::ZipBuilder()
        .add("[Content_Types].xml",
             R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)")
        .add("_rels/.rels", test::relationsXml(test::relationXml("rId1", "officeDocument", part)))
        .add(part, root)
        .build();
}

// A word processing document or a presentation renamed .xlsx is no spreadsheet, never a
// workbook without sheets.
TEST(OfficeExportsXlsxTest, RefusesAnOfficePackageWhoseMainDocumentIsNoWorkbook) {
    const std::string word =
        R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
        R"(<w:body><w:p><w:r><w:t>Brief</w:t></w:r></w:p></w:body></w:document>)";
    const std::string presentation =
        R"(<p:presentation xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"/>)";
    for (const auto& [part, root] : {std::pair{"word/document.xml"s, word},
                                     std::pair{"ppt/presentation.xml"s, presentation}}) {
        SCOPED_TRACE(part);
        EXPECT_THAT([&] { (void)SpreadsheetDecoder::decodeBytes(officePackage(part, root)); },
                    ThrowsMessage<core::UnsupportedError>(StrEq("Spreadsheet format unsupported")));
    }
    // A workbook elsewhere than xl/ is one.
    const auto decoder = SpreadsheetDecoder::decodeBytes(
        officePackage("boek/werkboek.xml", test::workbookXml("")));
    EXPECT_TRUE(decoder->tables().empty());
}

TEST_F(OfficeExportsTest, RefusesARenamedWordDocumentNamingTheFile) {
    const auto file = test::writeFile(
        folder_ / "brief.xlsx",
        officePackage("word/document.xml",
                      R"(<w:document xmlns:w="http://schemas.openxmlformats.org/)"
                      R"(wordprocessingml/2006/main"/>)"));
    Spreadsheet spreadsheet(file);
    EXPECT_THAT([&] { spreadsheet.readSync(); },
                ThrowsMessage<core::UnsupportedError>(
                    StrEq(file.string() + ": Spreadsheet format unsupported")));
    EXPECT_TRUE(spreadsheet.isEmpty());
}

constexpr std::string_view kOdsNamespaces =
    R"( xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
    R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
    R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
    R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
    R"( xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0")";

std::string odsContent(std::string_view styles, std::string_view table) {
    return "<office:document-content"s + std::string(kOdsNamespaces) +
           "><office:automatic-styles>" + std::string(styles) +
           "</office:automatic-styles><office:body><office:spreadsheet>"
           "<table:table table:name=\"S\">" +
           std::string(table) + "</table:table></office:spreadsheet></office:body>"
                                "</office:document-content>";
}

std::string odsPackage(const std::string& content, const std::string& stylesPart = "") {
    test::ZipBuilder zip;
    zip.add("mimetype", "application/vnd.oasis.opendocument.spreadsheet", test::ZipMethod::Stored);
    zip.add("content.xml", content);
    if (!stylesPart.empty()) {
        zip.add("styles.xml", stylesPart);
    }
    return zip.build();
}

std::string floatCell(std::string_view value, std::string_view attributes = "") {
    return R"(<table:table-cell office:value-type="float" office:value=")" + std::string(value) +
           R"(" )" + std::string(attributes) + "><text:p>shown</text:p></table:table-cell>";
}

// The number styles of the cases: N5 pads to five digits; the others do not pad.
constexpr std::string_view kOdsNumberStyles = R"(
<number:number-style style:name="N5"><number:number number:decimal-places="0" number:min-decimal-places="2" number:min-integer-digits="5"/></number:number-style>
<number:number-style style:name="Nplain"><number:number number:min-integer-digits="5"/></number:number-style>
<number:number-style style:name="N1"><number:number number:decimal-places="0" number:min-integer-digits="1"/></number:number-style>
<number:number-style style:name="Ndec"><number:number number:decimal-places="2" number:min-integer-digits="5"/></number:number-style>
<number:number-style style:name="Ngroup"><number:number number:grouping="true" number:min-integer-digits="5"/></number:number-style>
<number:number-style style:name="Ntext"><number:text>nr </number:text><number:number number:min-integer-digits="5"/></number:number-style>
<number:number-style style:name="Nmap"><number:number number:min-integer-digits="5"/><style:map style:condition="value()&gt;=0" style:apply-style-name="N5"/></number:number-style>
<style:style style:name="ce5" style:family="table-cell" style:data-style-name="N5"/>
<style:style style:name="ceplain" style:family="table-cell" style:data-style-name="Nplain"/>
<style:style style:name="ce1" style:family="table-cell" style:data-style-name="N1"/>
<style:style style:name="cedec" style:family="table-cell" style:data-style-name="Ndec"/>
<style:style style:name="cegroup" style:family="table-cell" style:data-style-name="Ngroup"/>
<style:style style:name="cetext" style:family="table-cell" style:data-style-name="Ntext"/>
<style:style style:name="cemap" style:family="table-cell" style:data-style-name="Nmap"/>
<style:style style:name="ceshared" style:family="table-cell" style:data-style-name="Nshared"/>
<style:style style:name="cenone" style:family="table-cell"/>)";

TEST(OfficeExportsOdsTest, WritesWholeNumbersUnderANumberStyleOfIntegerDigitsWithLeadingZeros) {
    struct Case {
        const char* name;
        std::string table;
        ValueRow expected;
    };
    const std::string row = "<table:table-row>";
    const std::string end = "</table:table-row>";
    // clang-format off
    const Case cases[] = {
        {"CellStyle",         row + floatCell("1067", R"(table:style-name="ce5")") + floatCell("1067", R"(table:style-name="ceplain")") + end,
                              {"01067"s, "01067"s}},
        {"WholeForms",        row + floatCell("1067.0", R"(table:style-name="ce5")") + floatCell("-42", R"(table:style-name="ce5")") +
                                    floatCell("0", R"(table:style-name="ce5")") + end,
                              {"01067"s, "-00042"s, "00000"s}},
        {"NotWhole",          row + floatCell("1067.5", R"(table:style-name="ce5")") + floatCell("1e15", R"(table:style-name="ce5")") + end,
                              {1067.5, 1e15}},
        {"OtherStyles",       row + floatCell("1067", R"(table:style-name="ce1")") + floatCell("1067", R"(table:style-name="cedec")") +
                                    floatCell("1067", R"(table:style-name="cegroup")") + floatCell("1067", R"(table:style-name="cetext")") +
                                    floatCell("1067", R"(table:style-name="cemap")") + floatCell("1067", R"(table:style-name="cenone")") +
                                    floatCell("1067", R"(table:style-name="unknown")") + end,
                              {integer(1067), integer(1067), integer(1067), integer(1067), integer(1067), integer(1067), integer(1067)}},
        {"OnlyFloats",        row + R"(<table:table-cell table:style-name="ce5" office:value-type="percentage" office:value="1067"/>)" +
                                    R"(<table:table-cell table:style-name="ce5" office:value-type="string"><text:p>12</text:p></table:table-cell>)" + end,
                              {integer(1067), "12"s}},
        // without a style of its own a cell takes its row's default cell style, else its column's
        {"ColumnDefault",     R"(<table:table-columns><table:table-column table:number-columns-repeated="2"/><table:table-column table:default-cell-style-name="ce5" table:number-columns-repeated="2"/></table:table-columns>)"s +
                              row + floatCell("1", R"(table:number-columns-repeated="2")") + floatCell("2") + floatCell("3") + floatCell("4") + end,
                              {integer(1), integer(1), "00002"s, "00003"s, integer(4)}},
        {"OwnStyleFirst",     R"(<table:table-column table:default-cell-style-name="ce5"/>)"s +
                              row + floatCell("7", R"(table:style-name="cenone")") + end,
                              {integer(7)}},
        {"RowDefault",        R"(<table:table-column table:default-cell-style-name="cenone"/>)"s +
                              R"(<table:table-row table:default-cell-style-name="ce5">)" + floatCell("7") + end,
                              {"00007"s}},
        {"RowBeforeColumn",   R"(<table:table-column table:default-cell-style-name="ce5"/>)"s +
                              R"(<table:table-row table:default-cell-style-name="cenone">)" + floatCell("7") + end,
                              {integer(7)}},
        // the number style of a cell style in content.xml may stand in styles.xml
        {"SharedNumberStyle", row + floatCell("42", R"(table:style-name="ceshared")") + end,
                              {"0000000042"s}},
    };
    // clang-format on
    const std::string stylesPart =
        "<office:document-styles"s + std::string(kOdsNamespaces) +
        R"(><office:styles><number:number-style style:name="Nshared">)"
        R"(<number:number number:decimal-places="0" number:min-integer-digits="10"/>)"
        "</number:number-style></office:styles></office:document-styles>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // from the stream, and from the tree that a style after the table asks for (the stream
        // cannot place it)
        const std::string content = odsContent(kOdsNumberStyles, c.table);
        const std::string late = odsContent(
            kOdsNumberStyles,
            c.table + R"(<style:style style:name="late" style:family="table-cell"/>)");
        EXPECT_EQ(tableRows(odsPackage(content, stylesPart)), (Rows{c.expected}));
        EXPECT_EQ(tableRows(odsPackage(late, stylesPart)), (Rows{c.expected}));
    }
}

// styles.xml is read as events: a number style nested in another pads on its own while the outer
// one, holding more than one element, does not; a cell style of styles.xml names its data style;
// a part that cannot be read, however far it was read, gives nothing.
TEST(OfficeExportsOdsTest, ReadsTheNumberStylesOfStylesXml) {
    const std::string header = "<office:document-styles"s + std::string(kOdsNamespaces) + "><office:styles>";
    const std::string footer = "</office:styles></office:document-styles>";
    const std::string pads = R"(<number:number number:decimal-places="0" number:min-integer-digits="4"/>)";
    const std::string table = "<table:table-row>" + floatCell("7", R"(table:style-name="ceA")") +
                              floatCell("8", R"(table:style-name="ceB")") + "</table:table-row>";
    const std::string cellStyles =
        R"(<style:style style:name="ceA" style:family="table-cell" style:data-style-name="A"/>)"
        R"(<style:style style:name="ceB" style:family="table-cell" style:data-style-name="B"/>)";
    struct Case {
        const char* name;
        std::string styles;
        std::string contentStyles;
        ValueRow expected;
    };
    const Case cases[] = {
        {"two styles", header + R"(<number:number-style style:name="A">)" + pads + R"(</number:number-style><number:number-style style:name="B">)" + pads + "</number:number-style>" + footer,
         cellStyles, {"0007"s, "0008"s}},
        {"nested", header + R"(<number:number-style style:name="A"><number:number-style style:name="B">)" + pads + "</number:number-style></number:number-style>" + footer,
         cellStyles, {integer(7), "0008"s}},
        {"cell styles in styles.xml", header + R"(<number:number-style style:name="A">)" + pads + "</number:number-style>" + cellStyles + footer,
         "", {"0007"s, integer(8)}},
        {"unclosed", header + R"(<number:number-style style:name="A">)" + pads + "</number:number-style>" + cellStyles,
         "", {integer(7), integer(8)}},
        {"refused by the stream", header + R"(<number:number-style style:name="A">)" + pads + "</number:number-style>" + cellStyles + "<!-- -- -->" + footer,
         "", {integer(7), integer(8)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tableRows(odsPackage(odsContent(c.contentStyles, table), c.styles)), (Rows{c.expected}));
    }
}

// text:c is an XML Schema non-negative integer: white space around it is allowed.
TEST(OfficeExportsOdsTest, CountsSpacesWithWhiteSpaceAroundTheCount) {
    struct Case {
        const char* count;
        const char* expected;
    };
    for (const Case& c : {Case{" 2 ", "a  b"}, Case{"\t3\n", "a   b"}, Case{" ", "a b"},
                          Case{"2 x", "a b"}}) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(tableRows(odsPackage(odsContent(
                      "", R"(<table:table-row><table:table-cell><text:p>a<text:s text:c=")"s +
                              c.count + R"("/>b</text:p></table:table-cell></table:table-row>)"))),
                  (Rows{{std::string(c.expected)}}));
    }
}

// Without a "mimetype" entry, the manifest tells an OpenDocument spreadsheet.
TEST(OfficeExportsOdsTest, RecognisesASpreadsheetWithoutMimetypeByItsManifest) {
    const auto manifest = [](std::string_view path, std::string_view type) {
        return R"(<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0">)"
               R"(<manifest:file-entry manifest:full-path=")" +
               std::string(path) + R"(" manifest:media-type=")" + std::string(type) +
               R"("/><manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>)"
               "</manifest:manifest>";
    };
    const std::string content = odsContent(
        "", R"(<table:table-row><table:table-cell><text:p>a</text:p></table:table-cell></table:table-row>)");
    const auto package = [&](const std::string& manifestText) {
        return test::ZipBuilder()
            .add("content.xml", content)
            .add("META-INF/manifest.xml", manifestText)
            .build();
    };
    EXPECT_EQ(tableRows(package(manifest("/", "application/vnd.oasis.opendocument.spreadsheet"))),
              (Rows{{"a"s}}));
    for (const std::string& other :
         {manifest("/", "application/vnd.oasis.opendocument.text"),
          manifest("content.xml", "application/vnd.oasis.opendocument.spreadsheet"),
          "<not a manifest"s}) {
        SCOPED_TRACE(other);
        EXPECT_THAT([&] { (void)SpreadsheetDecoder::decodeBytes(package(other)); },
                    ThrowsMessage<core::UnsupportedError>(StrEq("Spreadsheet format unsupported")));
    }
}

}  // namespace
}  // namespace zarnik::spreadsheet
