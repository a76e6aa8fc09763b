#include "DecodedTables.h"
#include "ZipBuilder.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/MemoryBudget.h"
#include "zarnik/spreadsheet/decoder/OdsDecoder.h"
#include "zarnik/spreadsheet/decoder/SpreadsheetDecoder.h"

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
using test::backgroundsOf;
using test::tableNames;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

using Rows = std::vector<ValueRow>;
using Backgrounds = std::vector<std::vector<std::string>>;

const CellValue kNull{};

constexpr std::string_view kNamespaces =
    R"( xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
    R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
    R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
    R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
    R"( xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0")";

/// A content.xml with the given automatic styles and spreadsheet body.
std::string contentXml(std::string_view body, std::string_view styles = "") {
    return "<office:document-content"s + std::string(kNamespaces) + "><office:automatic-styles>" +
           std::string(styles) + "</office:automatic-styles><office:body><office:spreadsheet>" +
           std::string(body) + "</office:spreadsheet></office:body></office:document-content>";
}

std::string tableXml(std::string_view name, std::string_view rows) {
    return "<table:table table:name=\""s + std::string(name) + "\">" + std::string(rows) +
           "</table:table>";
}

/// A cell holding the text in one paragraph, with extra attributes.
std::string textCell(std::string_view text, std::string_view attributes = "") {
    return "<table:table-cell "s + std::string(attributes) + "><text:p>" + std::string(text) +
           "</text:p></table:table-cell>";
}

std::string rowXml(std::string_view cells, std::string_view attributes = "") {
    return "<table:table-row "s + std::string(attributes) + ">" + std::string(cells) +
           "</table:table-row>";
}

std::string odsPackage(const std::string& content) {
    return test::ZipBuilder()
        .add("mimetype", "application/vnd.oasis.opendocument.spreadsheet", test::ZipMethod::Stored)
        .add("content.xml", content)
        .build();
}

std::unique_ptr<SpreadsheetDecoder> decode(const std::string& content,
                                           const DecoderLimits& limits = {}) {
    return SpreadsheetDecoder::decodeBytes(odsPackage(content), limits);
}

/// The rows of the single table "S" of a workbook made of the given rows.
Rows rowsOf(std::string_view rows, std::string_view styles = "") {
    const auto decoder = decode(contentXml(tableXml("S", rows), styles));
    const SpreadsheetTable* table = decoder->tables().find("S");
    return table == nullptr ? Rows{{"no table"s}} : table->rows;
}

struct CellCase {
    const char* name;
    std::string cell;
    CellValue expected;
};

// clang-format off
const CellCase kCellCases[] = {
    // numbers: an integer numeral stays an integer; percentages are the stored fraction
    {"float integer",        R"(<table:table-cell office:value-type="float" office:value="3"/>)",                       std::int64_t{3}},
    {"float fraction",       R"(<table:table-cell office:value-type="float" office:value="3.5"/>)",                     3.5},
    {"float exponent",       R"(<table:table-cell office:value-type="float" office:value="-1.5E-07"/>)",                -1.5e-7},
    {"percentage",           R"(<table:table-cell office:value-type="percentage" office:value="0.25"/>)",               0.25},
    {"currency",             R"(<table:table-cell office:value-type="currency" office:value="12.5"/>)",                 12.5},
    // a number written by the formula TRUE() is the boolean "equals 1"; any other formula keeps the number
    {"true formula 1",       R"x(<table:table-cell office:value-type="float" office:value="1" table:formula="of:=TRUE()"/>)x",   true},
    {"true formula 1.0",     R"x(<table:table-cell office:value-type="float" office:value="1.0" table:formula="of:=TRUE()"/>)x", true},
    {"true formula 0",       R"x(<table:table-cell office:value-type="float" office:value="0" table:formula="of:=TRUE()"/>)x",   false},
    {"other formula",        R"(<table:table-cell office:value-type="float" office:value="1" table:formula="of:=1"/>)",        std::int64_t{1}},
    // booleans: "true" in any letter case, everything else false
    {"boolean TRUE",         R"(<table:table-cell office:value-type="boolean" office:boolean-value="TRUE"/>)",          true},
    {"boolean yes",          R"(<table:table-cell office:value-type="boolean" office:boolean-value="yes"/>)",           false},
    // dates without zone keep their fields as written, also inside a daylight-saving gap
    {"date",                 R"(<table:table-cell office:value-type="date" office:date-value="2023-05-17"/>)",                 "2023-05-17T00:00:00.000"s},
    {"date time",            R"(<table:table-cell office:value-type="date" office:date-value="2023-05-17T13:45:00"/>)",        "2023-05-17T13:45:00.000"s},
    {"date time no seconds", R"(<table:table-cell office:value-type="date" office:date-value="2023-05-17T13:45"/>)",            "2023-05-17T13:45:00.000"s},
    {"milliseconds",         R"(<table:table-cell office:value-type="date" office:date-value="2023-05-17T13:45:00.5"/>)",      "2023-05-17T13:45:00.500"s},
    {"microseconds",         R"(<table:table-cell office:value-type="date" office:date-value="2023-05-17T13:45:00.123456"/>)", "2023-05-17T13:45:00.123456"s},
    {"nanoseconds cut",      R"(<table:table-cell office:value-type="date" office:date-value="2023-05-17T13:45:00.1204569"/>)","2023-05-17T13:45:00.120456"s},
    {"zero microseconds",    R"(<table:table-cell office:value-type="date" office:date-value="2023-05-17T13:45:00.120000"/>)", "2023-05-17T13:45:00.120"s},
    {"end of day",           R"(<table:table-cell office:value-type="date" office:date-value="2023-12-31T24:00:00"/>)",        "2024-01-01T00:00:00.000"s},
    {"daylight-saving gap",  R"(<table:table-cell office:value-type="date" office:date-value="2023-03-26T02:30:00"/>)",        "2023-03-26T02:30:00.000"s},
    {"year before 0",        R"(<table:table-cell office:value-type="date" office:date-value="-0044-03-15"/>)",                "-000044-03-15T00:00:00.000"s},
    {"year after 9999",      R"(<table:table-cell office:value-type="date" office:date-value="+012345-01-02"/>)",              "+012345-01-02T00:00:00.000"s},
    // dates with a zone come out in UTC
    {"utc",                  R"(<table:table-cell office:value-type="date" office:date-value="2023-05-17T13:45:00Z"/>)",       "2023-05-17T13:45:00.000Z"s},
    {"offset back a day",    R"(<table:table-cell office:value-type="date" office:date-value="2023-05-17T01:30:00+02:00"/>)",  "2023-05-16T23:30:00.000Z"s},
    {"offset into new year", R"(<table:table-cell office:value-type="date" office:date-value="2023-12-31T22:00:00-05:30"/>)",  "2024-01-01T03:30:00.000Z"s},
    {"offset leap day",      R"(<table:table-cell office:value-type="date" office:date-value="2024-03-01T00:30:00.25+0100"/>)","2024-02-29T23:30:00.250Z"s},
    // times: the duration as total hours, minutes and seconds (see ReadsTimeValuesAsDurations)
    {"time",                 R"(<table:table-cell office:value-type="time" office:time-value="PT13H45M30S"/>)",         "13:45:30"s},
    // paragraphs joined by line feeds, inline elements give their text
    {"span",                 R"(<table:table-cell><text:p>a<text:span>b</text:span></text:p><text:p>c</text:p></table:table-cell>)", "ab\nc"s},
    {"nested inline",        R"(<table:table-cell><text:p><text:a><text:span>li<text:span>nk</text:span></text:span></text:a>!</text:p></table:table-cell>)", "link!"s},
    {"unknown type",         R"(<table:table-cell office:value-type="void"><text:p>shown</text:p></table:table-cell>)", "shown"s},
    {"empty paragraph",      R"(<table:table-cell><text:p/></table:table-cell>)",                                       ""s},
    // space, tab and line-break elements give their white space (see ReadsSpaceTabAndLineBreak
    // Elements); comments give nothing
    {"tab and line break",   R"(<table:table-cell><text:p>a<text:tab/>b<text:line-break/>c<!-- note -->d</text:p></table:table-cell>)", "a\tb\nc" "d"s},
    // CR LF becomes LF; a lone CR stays
    {"new lines",            R"(<table:table-cell><text:p>a&#13;&#10;b&#13;c&#10;d</text:p></table:table-cell>)",      "a\nb\rc\nd"s},
    // only direct paragraphs count: the paragraph of a comment is not the cell's text
    {"annotation",           R"(<table:table-cell><office:annotation><text:p>note</text:p></office:annotation><text:p>v</text:p></table:table-cell>)", "v"s},
    {"no paragraph",         R"(<table:table-cell><text:span>loose</text:span></table:table-cell>)",                    kNull},
};
// clang-format on

/// The content as it reads with its styles first: a style after the last table, which the stream
/// cannot place, makes the decoder read the styles before the tables.
std::string withLateStyle(std::string_view content) {
    std::string late(content);
    late.insert(late.rfind("</office:spreadsheet>"),
                R"(<style:style style:name="late" style:family="table-cell"/>)");
    return late;
}

/// The rows of table "S" read both ways the decoder has: as the document streams, and with the
/// styles read first (a style after the table makes the decoder stream the styles, then the
/// tables).
std::vector<std::pair<std::string, Rows>> rowsBothWays(std::string_view rows,
                                                       const DecoderLimits& limits = {}) {
    const std::string table = tableXml("S", rows);
    const std::string styleAfter = R"(<style:style style:name="late" style:family="table-cell"/>)";
    std::vector<std::pair<std::string, Rows>> read;
    for (const auto& [way, body] : {std::pair{"stream", table}, {"tree", table + styleAfter}}) {
        const auto decoder = decode(contentXml(body), limits);
        read.emplace_back(way, decoder->tables().find("S")->rows);
    }
    return read;
}

/// Expects the error from reading the rows both ways.
template <class Kind>
void expectErrorBothWays(std::string_view rows, const std::string& message,
                         const DecoderLimits& limits = {}) {
    const std::string table = tableXml("S", rows);
    const std::string styleAfter = R"(<style:style style:name="late" style:family="table-cell"/>)";
    for (const auto& [way, body] : {std::pair{"stream", table}, {"tree", table + styleAfter}}) {
        SCOPED_TRACE(way);
        EXPECT_THAT([&] { static_cast<void>(decode(contentXml(body), limits)); },
                    ThrowsMessage<Kind>(StrEq(message)));
    }
}

TEST(OdsDecoderTest, ReadsEveryKindOfCellValue) {
    for (const CellCase& row : kCellCases) {
        SCOPED_TRACE(row.name);
        // A text after the cell keeps an empty cell in the row, so every case reads the same way.
        for (const auto& [way, rows] : rowsBothWays(rowXml(row.cell + textCell("end")))) {
            SCOPED_TRACE(way);
            EXPECT_EQ(rows, (Rows{{row.expected, "end"s}}));
        }
    }
}

TEST(OdsDecoderTest, ReadsSpaceTabAndLineBreakElements) {
    // clang-format off
    struct Case { const char* name; std::string paragraph; std::string expected; };
    const Case cases[] = {
        // text:c spaces; absent, below 1 or not a number: one
        {"one space",       "is<text:s/><text:span>bold</text:span>", "is bold"},
        {"count",           R"(a<text:s text:c="3"/>b)",              "a   b"},
        {"zero",            R"(a<text:s text:c="0"/>b)",              "a b"},
        {"negative",        R"(a<text:s text:c="-2"/>b)",             "a b"},
        {"not a number",    R"(a<text:s text:c="2x"/>b)",             "a b"},
        {"empty count",     R"(a<text:s text:c=""/>b)",               "a b"},
        {"at the edges",    R"(<text:s text:c="2"/>a<text:tab/>)",    "  a\t"},
        // inside spans and links too, and next to text nodes
        {"in a span",       R"(<text:span>a<text:s text:c="2"/>b</text:span>c)", "a  bc"},
        {"in a link",       "<text:a>x<text:tab/>y<text:line-break/>z</text:a>", "x\ty\nz"},
        {"nested",          "<text:span><text:a><text:span>p<text:s/>q</text:span></text:a></text:span>", "p q"},
        {"line break",      "first<text:line-break/>second",          "first\nsecond"},
        // a CDATA section is text like any other
        {"cdata",           "a<![CDATA[ <b> ]]><text:s/>c",           "a <b>  c"},
    };
    // clang-format on
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string cell =
            "<table:table-cell><text:p>" + row.paragraph + "</text:p></table:table-cell>";
        for (const auto& [way, rows] : rowsBothWays(rowXml(cell))) {
            SCOPED_TRACE(way);
            EXPECT_EQ(rows, (Rows{{row.expected}}));
        }
    }
}

TEST(OdsDecoderTest, CountsSpacesAgainstTheTextLimitBeforeMakingThem) {
    // The cell stands in C4: row 1 is repeated three times, and an empty cell twice before it.
    const auto rows = [](std::string_view count) {
        return rowXml(textCell("a"), R"(table:number-rows-repeated="3")") +
               rowXml(R"(<table:table-cell table:number-columns-repeated="2"/>)" +
                      textCell(R"(abcdefgh<text:s text:c=")" + std::string(count) + R"("/>)"));
    };
    expectErrorBothWays<core::LimitError>(
        rows("1000000000"),
        "cell 'C4' of sheet 'S': 1000000000 spaces pass the text limit of 268435456 bytes");
    expectErrorBothWays<core::LimitError>(
        rows("99999999999999999999999"),
        "cell 'C4' of sheet 'S': 18446744073709551615 spaces pass the text limit of 268435456 "
        "bytes");
    // The text limit is a quarter of the file's memory budget, and the spaces are charged to
    // the budget before they are made.
    DecoderLimits small;
    small.maxMemoryBytes = 100'000;
    expectErrorBothWays<core::LimitError>(
        rows("25000"), "cell 'C4' of sheet 'S': 25000 spaces pass the text limit of 25000 bytes",
        small);
    for (const auto& [way, read] : rowsBothWays(rows("2"), small)) {
        SCOPED_TRACE(way);
        EXPECT_EQ(read.back(), (ValueRow{kNull, kNull, "abcdefgh  "s}));
    }
    for (const auto& [way, read] : rowsBothWays(rows("1000"), small)) {
        SCOPED_TRACE(way);
        EXPECT_EQ(std::get<std::string>(read.back().back()).size(), 1008U);
    }
}

TEST(OdsDecoderTest, ChargesATextOnceHoweverItsSpacesAreWritten) {
    // The same text written out or made of space elements: each is charged once, so the tables
    // leave the same use of the budget.
    const auto used = [](std::string_view paragraph) {
        core::MemoryBudget budget;
        const auto decoder = SpreadsheetDecoder::decodeBytes(
            odsPackage(contentXml(tableXml("S", rowXml(textCell(paragraph))))), {}, budget);
        return budget.used();
    };
    const std::uint64_t written = used("a" + std::string(5000, ' ') + "b");
    EXPECT_EQ(used(R"(a<text:s text:c="4999"/><text:s/>b)"), written);
    EXPECT_EQ(used("a<text:tab/>b"), used("a\tb"));
}

TEST(OdsDecoderTest, ReadsTimeValuesAsDurations) {
    // clang-format off
    struct Case { const char* value; const char* expected; };
    const Case cases[] = {
        // total hours (at least two digits), minutes and seconds; the fraction as written
        {"PT13H45M30S",      "13:45:30"},
        {"PT07H05M00.5S",    "07:05:00.5"},
        {"PT1H",             "01:00:00"},
        {"PT45S",            "00:00:45"},
        {"PT0.25S",          "00:00:00.25"},
        {"PT100H",           "100:00:00"},
        // days count as 24 hours, with or without a time part
        {"P1DT2H3M4S",       "26:03:04"},
        {"P1DT12H",          "36:00:00"},
        {"P2D",              "48:00:00"},
        {"P0DT0H0M0S",       "00:00:00"},
        // whole minutes and hours are carried up
        {"PT90M",            "01:30:00"},
        {"PT1H59M125.5S",    "02:01:05.5"},
        // negative durations
        {"-PT1H30M",         "-01:30:00"},
        {"-P1DT0H",          "-24:00:00"},
    };
    // clang-format on
    for (const Case& row : cases) {
        SCOPED_TRACE(row.value);
        const std::string cell =
            R"(<table:table-cell office:value-type="time" office:time-value=")" +
            std::string(row.value) + R"("/>)";
        for (const auto& [way, rows] : rowsBothWays(rowXml(cell))) {
            SCOPED_TRACE(way);
            EXPECT_EQ(rows, (Rows{{std::string(row.expected)}}));
        }
    }
}

TEST(OdsDecoderTest, RefusesTimeValuesThatAreNoDuration) {
    // clang-format off
    const char* const values[] = {
        "",         "P",        "PT",           "T1H",       "1H",          "PT1|2S",
        "PTS",      "P1Y",      "P1M",          "PT1H2",     "PT1.S",       "PT1M2H",
        "PT-1H",    "P1DT",     "PT1H ",        "pt1h",      "PT1,5S",      "P€",
        // numbers beyond 64 bits, and days whose hours are
        "PT99999999999999999999H",              "P768614336404564651DT0S",
    };
    // clang-format on
    for (const char* value : values) {
        SCOPED_TRACE(value);
        // The cell stands in B2, after a text row and an empty cell.
        expectErrorBothWays<core::FormatError>(
            rowXml(textCell("a")) +
                rowXml(
                    R"(<table:table-cell/><table:table-cell office:value-type="time" office:time-value=")" +
                    std::string(value) + R"("/>)"),
            "cell 'B2' of sheet 'S': invalid time '" + std::string(value) + "'");
    }
}

TEST(OdsDecoderTest, ExpandsRepeatedRowsAndCellsBetweenValues) {
    // clang-format off
    const std::string rows =
        rowXml(textCell("x", R"(table:number-columns-repeated="3")")) +
        rowXml("<table:table-cell/>") + rowXml("") + rowXml(R"(<table:table-cell table:number-columns-repeated="7"/>)") +
        rowXml(textCell("a") + R"(<table:table-covered-cell/><table:covered-table-cell/>)" + textCell("b")) +
        rowXml("<table:table-cell/>", R"(table:number-rows-repeated="2")") +
        rowXml(textCell("a") + textCell("b") + R"(<table:table-cell table:number-columns-repeated="1000"/>)") +
        rowXml(textCell("c"), R"(table:number-rows-repeated="2")");
    EXPECT_EQ(rowsOf(rows), (Rows{
        {"x"s, "x"s, "x"s},
        {kNull, kNull, kNull}, {kNull, kNull, kNull}, {kNull, kNull, kNull},
        // a covered cell takes a position; other elements in a row do not
        {"a"s, kNull, "b"s},
        {kNull, kNull, kNull}, {kNull, kNull, kNull},
        {"a"s, "b"s, kNull},
        {"c"s, kNull, kNull}, {"c"s, kNull, kNull},
    }));
    // clang-format on
}

TEST(OdsDecoderTest, TrailingEmptyRepeatsCostNothing) {
    // The last row of a sheet with styled full columns repeats to the end of the sheet; its
    // counts are not even read.
    const std::string rows =
        rowXml(textCell("a") + R"(<table:table-cell table:number-columns-repeated="16000"/>)") +
        rowXml(R"(<table:table-cell table:number-columns-repeated="500"/>)",
               R"(table:number-rows-repeated="1048575")") +
        rowXml(R"(<table:table-cell table:number-columns-repeated="many"/>)",
               R"(table:number-rows-repeated="lots")");
    const auto decoder = decode(contentXml(tableXml("S", rows)));
    const SpreadsheetTable& table = decoder->tables().front().second;
    EXPECT_EQ(table.rows, (Rows{{"a"s}}));
    EXPECT_EQ(table.maxRows, 1);
    EXPECT_EQ(table.maxCols, 1);
}

TEST(OdsDecoderTest, CountsARepetitionBelowOneAsOne) {
    // Dropping such a row or cell would move every later one out of its place.
    const std::string rows =
        rowXml(textCell("zero"), R"(table:number-rows-repeated="0")") +
        rowXml(textCell("negative"), R"(table:number-rows-repeated="-3")") +
        rowXml(textCell("a") + textCell("b", R"(table:number-columns-repeated="0")") +
               textCell("c", R"(table:number-columns-repeated="-1")") + textCell("d"));
    EXPECT_EQ(rowsOf(rows), (Rows{{"zero"s, kNull, kNull, kNull},
                                  {"negative"s, kNull, kNull, kNull},
                                  {"a"s, "b"s, "c"s, "d"s}}));
}

TEST(OdsDecoderTest, FindsRowsAtAnyDepth) {
    // Header rows, row groups and the rows of a table nested in a cell all belong to the table,
    // in the order their rows begin; the nested table is a table of its own as well.
    const std::string body = tableXml(
        "Outer", "<table:table-header-rows>" + rowXml(textCell("head")) +
                     "</table:table-header-rows><table:table-row-group><table:table-rows>" +
                     rowXml(textCell("grouped")) + "</table:table-rows></table:table-row-group>" +
                     rowXml("<table:table-cell>" + tableXml("Inner", rowXml(textCell("inner"))) +
                            "</table:table-cell>" + textCell("outer")));
    const auto decoder = decode(contentXml(body));
    EXPECT_EQ(tableNames(*decoder), (std::vector<std::string>{"Outer", "Inner"}));
    EXPECT_EQ(decoder->tables().find("Outer")->rows,
              (Rows{{"head"s, kNull}, {"grouped"s, kNull}, {kNull, "outer"s}, {"inner"s, kNull}}));
    EXPECT_EQ(decoder->tables().find("Inner")->rows, (Rows{{"inner"s}}));
}

// What no writer nests still reads in the order the content means: a style takes the first
// table-cell properties anywhere inside it, even those of a style nested in it; a row inside a
// row comes after it; a paragraph gives the text of a table nested in it, whose rows are rows of
// the table around it as well.
TEST(OdsDecoderTest, ReadsStylesRowsAndTablesNestedInEachOther) {
    const std::string styles =
        R"(<style:style style:name="outer" style:family="table-cell">)"
        R"(<style:style style:name="inner" style:family="table-cell">)"
        R"(<style:table-cell-properties fo:background-color="#010203"/></style:style>)"
        R"(<style:table-cell-properties fo:background-color="#aabbcc"/></style:style>)";
    const std::string rows =
        rowXml(textCell("a", R"(table:style-name="outer")") +
               textCell("b", R"(table:style-name="inner")") + rowXml(textCell("row in row")) +
               textCell("c")) +
        rowXml("<table:table-cell><text:p>p" +
               tableXml("Inner", rowXml(textCell(R"(q<text:s text:c="2"/>r)"))) +
               "s</text:p></table:table-cell>" + textCell("after"));
    const std::string content = contentXml(tableXml("T", rows), styles);
    // With the styles first or after the table, which reads the part again: both give the same.
    for (const std::string& document : {content, withLateStyle(content)}) {
        SCOPED_TRACE(document.substr(0, 10));
        const auto decoder = decode(document);
        EXPECT_EQ(tableNames(*decoder), (std::vector<std::string>{"T", "Inner"}));
        const SpreadsheetTable& table = *decoder->tables().find("T");
        EXPECT_EQ(table.rows, (Rows{{"a"s, "b"s, "c"s},
                                    {"row in row"s, kNull, kNull},
                                    {"pq  rs"s, "after"s, kNull},
                                    {"q  r"s, kNull, kNull}}));
        EXPECT_EQ(backgroundsOf(table)[0],
                  (std::vector<std::string>{"FF010203", "FF010203", "FFFFFFFF"}));
        EXPECT_EQ(decoder->tables().find("Inner")->rows, (Rows{{"q  r"s}}));
    }
}

/// The content with a first table "Z" whose row holds a row, which holds back the row inside
/// until the row around it ends, for comparing how styles that nest read both ways.
std::string withRowInRow(std::string_view content) {
    std::string nested(content);
    const std::string_view body = "<office:spreadsheet>";
    nested.insert(nested.find(body) + body.size(),
                  tableXml("Z", rowXml(textCell("z") + rowXml(textCell("in")))));
    return nested;
}

// Styles inside styles, inside number styles and inside the cells of a table: every number style
// and every cell style of the part is read first, wherever it stands, then the tables, where a
// style is only content of its cell and a table inside a style is a table like any other.
TEST(OdsDecoderTest, ReadsStylesNestedInStylesAndTablesWithoutATree) {
    // clang-format off
    const std::string pad5 = R"(<number:number number:decimal-places="0" number:min-integer-digits="5"/>)";
    const std::string cells =
        R"(<table:table-cell table:style-name="ce" office:value-type="float" office:value="42"/>)"
        R"(<table:table-cell table:style-name="ceOuter" office:value-type="float" office:value="42"/>)" +
        textCell("o", R"(table:style-name="outer")") + textCell("i", R"(table:style-name="inner")") +
        textCell("c", R"(table:style-name="inCell")");
    struct Case {
        const char* name;
        std::string styles;
        std::string body;
        Rows rows;
        std::vector<std::string> backgrounds;
    };
    const std::string outerInner =
        R"(<style:style style:name="outer" style:family="table-cell"><style:style style:name="inner" style:family="table-cell">)"
        R"(<style:table-cell-properties fo:background-color="#010203"/></style:style>)"
        R"(<style:table-cell-properties fo:background-color="#aabbcc"/></style:style>)";
    const std::string numberStyles =
        // the outer number style is made of two elements and pads nothing; the one inside pads
        R"(<number:number-style style:name="N"><number:number-style style:name="N5">)" + pad5 +
        R"(</number:number-style></number:number-style>)"
        // a cell style inside a number style is a cell style as well
        R"(<number:number-style style:name="M"><style:style style:name="ce" style:family="table-cell" style:data-style-name="N5"/></number:number-style>)"
        R"(<style:style style:name="ceOuter" style:family="table-cell" style:data-style-name="N"/>)";
    const std::string inCell =
        R"(<table:table-cell><text:p>a<style:style style:name="inCell" style:family="table-cell">)"
        R"(<style:table-cell-properties fo:background-color="#0000ff"/>b</style:style>c</text:p></table:table-cell>)";
    const Case cases[] = {
        {"style in style", outerInner + numberStyles, tableXml("S", rowXml(cells)),
         {{"00042"s, std::int64_t{42}, "o"s, "i"s, "c"s}},
         {"FFFFFFFF", "FFFFFFFF", "FF010203", "FF010203", "FFFFFFFF"}},
        {"style in a cell, styling the cells before it", outerInner + numberStyles,
         tableXml("S", rowXml(cells + inCell)),
         {{"00042"s, std::int64_t{42}, "o"s, "i"s, "c"s, "abc"s}},
         {"FFFFFFFF", "FFFFFFFF", "FF010203", "FF010203", "FF0000FF", "FFFFFFFF"}},
        {"styles after the table, nested", "", tableXml("S", rowXml(cells)) + numberStyles + outerInner,
         {{"00042"s, std::int64_t{42}, "o"s, "i"s, "c"s}},
         {"FFFFFFFF", "FFFFFFFF", "FF010203", "FF010203", "FFFFFFFF"}},
        {"style in a row outside the cells", numberStyles,
         tableXml("S", "<table:table-row>" + outerInner + cells + "</table:table-row>"),
         {{"00042"s, std::int64_t{42}, "o"s, "i"s, "c"s}},
         {"FFFFFFFF", "FFFFFFFF", "FF010203", "FF010203", "FFFFFFFF"}},
        {"number style in a cell with a cell style, padding the cell before it", "",
         tableXml("S", rowXml(R"(<table:table-cell table:style-name="ce2" office:value-type="float" office:value="4"/>)" +
                              textCell(R"(z<number:number-style style:name="Q">)" + pad5 + "</number:number-style>"
                                       R"(<style:style style:name="ce2" style:family="table-cell" style:data-style-name="Q"/>)"))),
         {{"00004"s, "z"s}},
         {"FFFFFFFF", "FFFFFFFF"}},
        {"number style in a row before its cells", "",
         tableXml("S", "<table:table-row><number:number-style style:name=\"Q\">" + pad5 + "</number:number-style>"
                       R"(<style:style style:name="ce2" style:family="table-cell" style:data-style-name="Q"/>)"
                       R"(<table:table-cell table:style-name="ce2" office:value-type="float" office:value="4"/></table:table-row>)"),
         {{"00004"s}},
         {"FFFFFFFF"}},
        {"the table inside a style", numberStyles,
         "<style:style style:name=\"wrap\" style:family=\"table-cell\">" + tableXml("S", rowXml(cells)) +
             outerInner + "</style:style>",
         {{"00042"s, std::int64_t{42}, "o"s, "i"s, "c"s}},
         {"FFFFFFFF", "FFFFFFFF", "FF010203", "FF010203", "FFFFFFFF"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        for (const std::string& document :
             {contentXml(c.body, c.styles), withRowInRow(contentXml(c.body, c.styles))}) {
            SCOPED_TRACE(std::string(c.name) +
                         (document.find("\"Z\"") != std::string::npos ? ", after a row in a row" : ""));
            const auto decoder = decode(document);
            const SpreadsheetTable& table = *decoder->tables().find("S");
            EXPECT_EQ(table.rows, c.rows);
            EXPECT_EQ(backgroundsOf(table), Backgrounds{c.backgrounds});
        }
    }
}

// Styles that nest are refused as the tree refuses them: an error of the XML first, then the
// first number style without a name, then the first cell style without one, wherever it stands.
TEST(OdsDecoderTest, RefusesStylesNestedInStylesInTheTreesOrder) {
    // clang-format off
    const std::string nestedNameless =
        R"(<style:style style:name="o" style:family="table-cell"><style:style style:family="table-cell"/></style:style>)";
    struct Case { const char* name; std::string body; const char* message; };
    const Case cases[] = {
        {"cell style without a name inside a style", tableXml("S", "") + nestedNameless,
         "element 'style:style' without attribute 'style:name'"},
        {"cell style without a family in a cell",
         tableXml("S", rowXml(textCell(R"(<style:style style:name="x"/>)"))),
         "element 'style:style' without attribute 'style:family'"},
        {"number style without a name after it",
         tableXml("S", "") + nestedNameless + "<number:number-style/>",
         "element 'number:number-style' without attribute 'style:name'"},
        {"unclosed element after it", tableXml("S", "") + nestedNameless + "<text:p>", nullptr},
    };
    // clang-format on
    for (const Case& c : cases) {
        const std::string content = contentXml(c.body);
        for (const std::string& document : {content, withRowInRow(content)}) {
            SCOPED_TRACE(std::string(c.name) + (document.size() != content.size() ? ", tree" : ""));
            if (c.message == nullptr) {
                EXPECT_THROW(static_cast<void>(decode(document)), core::XmlError);
                continue;
            }
            EXPECT_THAT([&] { static_cast<void>(decode(document)); },
                        ThrowsMessage<core::XmlError>(StrEq(c.message)));
        }
    }
}

// A table the stream has finished before it meets a style after it is read again with the styles
// known, and counts once towards the workbook's cells.
TEST(OdsDecoderTest, CountsATableReadAgainOnce) {
    const std::string body =
        tableXml("S", rowXml(textCell("a", R"(table:number-columns-repeated="6")"),
                             R"(table:number-rows-repeated="10")")) +
        R"(<style:style style:name="late" style:family="table-cell"/>)";
    DecoderLimits limits;
    limits.maxCells = 100;
    const auto decoder = decode(contentXml(body), limits);
    EXPECT_EQ(decoder->tables().find("S")->rows.size(), 10U);
}

// Styles after the table they style, and a late error: the styles are read first, without a
// tree, and hold for the cells before them; an error after a late style is still the error.
TEST(OdsDecoderTest, ReadsStylesAfterTheTablesTheyStyle) {
    const std::string table = tableXml(
        "S", rowXml(R"(<table:table-cell table:style-name="ce1" office:value-type="float" office:value="42"/>)" +
                    textCell("t", R"(table:style-name="bg")")));
    const std::string numberStyle =
        R"(<number:number-style style:name="N"><number:number number:decimal-places="0" number:min-integer-digits="5"/></number:number-style>)";
    const std::string cellStyles =
        R"(<style:style style:name="ce1" style:family="table-cell" style:data-style-name="N"/>)"
        R"(<style:style style:name="bg" style:family="table-cell"><style:table-cell-properties fo:background-color="#aabbcc"/></style:style>)";
    struct Case {
        const char* name;
        std::string body;
    };
    const Case cases[] = {
        {"all styles after the table", table + numberStyle + cellStyles},
        {"number style after the table", cellStyles + table + numberStyle},
        {"cell styles after the table", numberStyle + table + cellStyles},
        {"between two tables", table + numberStyle + cellStyles + tableXml("T", rowXml(textCell("u")))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoder = decode(contentXml(c.body));
        const SpreadsheetTable& read = *decoder->tables().find("S");
        EXPECT_EQ(read.rows, (Rows{{"00042"s, "t"s}}));
        EXPECT_EQ(backgroundsOf(read), (Backgrounds{{"FFFFFFFF", "FFAABBCC"}}));
    }
    const std::string late =
        table + cellStyles + tableXml("T", rowXml(R"(<table:table-cell office:value-type="float" office:value="x"/>)"));
    EXPECT_THAT([&] { static_cast<void>(decode(contentXml(late))); },
                ThrowsMessage<core::FormatError>(StrEq("cell 'A1' of sheet 'T': not a number: 'x'")));
}

TEST(OdsDecoderTest, NamesTablesByTrimmedNameInFirstPlace) {
    const std::string body = tableXml(" \tFirst\n", rowXml(textCell("old"))) +
                             tableXml("Empty", rowXml("<table:table-cell/>")) +
                             tableXml("First", rowXml(textCell("new")));
    const auto decoder = decode(contentXml(body));
    EXPECT_EQ(tableNames(*decoder), (std::vector<std::string>{"First", "Empty"}));
    EXPECT_EQ(decoder->tables().find("First")->rows, (Rows{{"new"s}}));
    const SpreadsheetTable* empty = decoder->tables().find("Empty");
    EXPECT_TRUE(empty->rows.empty());
    EXPECT_TRUE(empty->styleRows.empty());
    EXPECT_EQ(empty->maxRows, 0);
    EXPECT_EQ(empty->maxCols, 0);
}

// Names are the OpenDocument namespaces' whatever prefixes the document binds them to; the
// same local names in another namespace are not read.
TEST(OdsDecoderTest, MatchesNamesByNamespaceWhateverThePrefix) {
    const std::string declarations =
        R"( xmlns:o="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
        R"( xmlns:s="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
        R"( xmlns:f="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0")"
        R"( xmlns:p="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
        R"( xmlns:t="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:x="urn:other")";
    const auto document = [&](std::string_view table) {
        return "<o:document-content" + declarations +
               R"(><o:automatic-styles><s:style s:name="ce1" s:family="table-cell">)"
               R"(<s:table-cell-properties f:background-color="#ffcc00"/></s:style>)"
               R"(</o:automatic-styles><o:body><o:spreadsheet>)" +
               std::string(table) + "</o:spreadsheet></o:body></o:document-content>";
    };
    struct Case {
        const char* name;
        std::string content;
        Rows expected;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"other prefixes",
         document(R"(<t:table t:name="S"><t:table-row><t:table-cell t:style-name="ce1" o:value-type="float" o:value="2"/><t:table-cell><p:p>a<p:span>b</p:span></p:p></t:table-cell></t:table-row></t:table>)"),
         {{std::int64_t{2}, "ab"s}}},
        {"default namespace",
         document(R"(<table xmlns="urn:oasis:names:tc:opendocument:xmlns:table:1.0" t:name="S"><table-row><table-cell t:style-name="ce1"><p:p>a</p:p></table-cell></table-row></table>)"),
         {{"a"s}}},
        {"paragraph of another namespace",
         document(R"(<t:table t:name="S"><t:table-row><t:table-cell t:style-name="ce1"><x:p>a</x:p></t:table-cell><t:table-cell><p:p>b</p:p></t:table-cell></t:table-row></t:table>)"),
         {{kNull, "b"s}}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoder = decode(c.content);
        ASSERT_EQ(tableNames(*decoder), std::vector<std::string>{"S"});
        const SpreadsheetTable& table = decoder->tables().front().second;
        EXPECT_EQ(table.rows, c.expected);
        EXPECT_EQ(table.styleRows.at(0).at(0)->background, "FFFFCC00");
    }
    EXPECT_TRUE(decode(document(R"(<x:table x:name="S"><x:table-row><x:table-cell><p:p>a</p:p></x:table-cell></x:table-row></x:table>)"))
                    ->tables()
                    .empty());
}

TEST(OdsDecoderTest, TakesBackgroundsFromAutomaticCellStyles) {
    // clang-format off
    const std::string styles =
        R"(<style:style style:name="amber" style:family="table-cell"><style:table-cell-properties fo:background-color="#ffcc00"/></style:style>)"
        R"(<style:style style:name="clear" style:family="table-cell"><style:table-cell-properties fo:background-color="transparent"/></style:style>)"
        R"(<style:style style:name="hashes" style:family="table-cell"><style:table-cell-properties fo:background-color="##abc"/></style:style>)"
        R"(<style:style style:name="plain" style:family="table-cell"><style:table-cell-properties fo:wrap-option="wrap"/></style:style>)"
        R"(<style:style style:name="textOnly" style:family="table-cell"><style:text-properties fo:background-color="#ff0000"/></style:style>)"
        R"(<style:style style:name="deep" style:family="table-cell"><x:wrapper xmlns:x="x"><style:table-cell-properties fo:background-color="#00ff00"/></x:wrapper><style:table-cell-properties fo:background-color="#0000ff"/></style:style>)"
        R"(<style:style style:name="later" style:family="table-cell"><style:table-cell-properties fo:background-color="#111111"/></style:style>)"
        R"(<style:style style:name="later" style:family="table-cell"><style:table-cell-properties fo:background-color="#222222"/></style:style>)";
    const std::string rows = rowXml(
        textCell("1", R"(table:style-name="amber")") + textCell("2", R"(table:style-name="clear")") +
        textCell("3", R"(table:style-name="hashes")") + textCell("4", R"(table:style-name="plain")") +
        textCell("5", R"(table:style-name="textOnly")") + textCell("6", R"(table:style-name="deep")") +
        textCell("7", R"(table:style-name="later")") + textCell("8", R"(table:style-name="unknown")") +
        textCell("9") + R"(<table:table-cell table:style-name="amber" table:number-columns-repeated="2"/>)" +
        textCell("10"));
    // clang-format on
    const std::string content = contentXml(tableXml("S", rows + rowXml(textCell("short"))), styles);
    for (const std::string& document : {content, withLateStyle(content)}) {
        SCOPED_TRACE(document.substr(0, 10));
        const auto decoder = decode(document);
        const SpreadsheetTable& table = decoder->tables().front().second;
        EXPECT_EQ(
            backgroundsOf(table),
            (Backgrounds{{"FFFFCC00", "FFTRANSPARENT", "FF#ABC", "FFFFFFFF", "FFFFFFFF", "FF00FF00",
                          "FF222222", "FFFFFFFF", "FFFFFFFF", "FFFFCC00", "FFFFCC00", "FFFFFFFF"},
                         // the padding of a short row has no style at all
                         {"FFFFFFFF", "", "", "", "", "", "", "", "", "", "", ""}}));
        EXPECT_EQ(table.styleRows[0][0]->foreground, "FF000000");
        EXPECT_EQ(table.styleRows[0][3], &defaultCellStyle());
        EXPECT_EQ(table.styleRows[0][9], table.styleRows[0][0]);
    }
}

// Styles are looked up in the whole document, wherever they stand.
TEST(OdsDecoderTest, StylesAfterTheTablesStillColourTheirCells) {
    const std::string body =
        tableXml("S", rowXml(textCell("1", R"(table:style-name="late")"))) +
        R"(<style:style style:name="late" style:family="table-cell">)"
        R"(<style:table-cell-properties fo:background-color="#123456"/></style:style>)";
    const auto decoder = decode(contentXml(body));
    EXPECT_EQ(backgroundsOf(decoder->tables().front().second), (Backgrounds{{"FF123456"}}));
}

TEST(OdsDecoderTest, StylePointersSurviveManyStyles) {
    // Hundreds of styles must not move the ones the early cells point to.
    std::string styles;
    std::string cells;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "s" + std::to_string(i);
        const std::string color = std::to_string(100000 + i);
        styles +=
            R"(<style:style style:name=")" + name +
            R"(" style:family="table-cell"><style:table-cell-properties fo:background-color="#)" +
            color + R"("/></style:style>)";
        cells += textCell("v", R"(table:style-name=")" + name + R"(")");
    }
    const auto decoder = decode(contentXml(tableXml("S", rowXml(cells)), styles));
    const Backgrounds backgrounds = backgroundsOf(decoder->tables().front().second);
    ASSERT_EQ(backgrounds.size(), 1U);
    ASSERT_EQ(backgrounds[0].size(), 300U);
    EXPECT_EQ(backgrounds[0][0], "FF100000");
    EXPECT_EQ(backgrounds[0][299], "FF100299");
}

TEST(OdsDecoderTest, RefusesRepetitionsThatExpandPastASheet) {
    // clang-format off
    struct Case { const char* name; std::string rows; const char* message; };
    const Case cases[] = {
        // a few hundred bytes asking for billions of cells between two values
        {"empty rows between values",
         rowXml(textCell("a")) + rowXml("<table:table-cell/>", R"(table:number-rows-repeated="2000000000")") + rowXml(textCell("b")),
         "sheet 'Hostile' is too large: 2000000002 rows x 1 columns exceeds 1048576 rows x 16384 columns"},
        {"empty cells between values",
         rowXml(textCell("a") + R"(<table:table-cell table:number-columns-repeated="4000000000"/>)" + textCell("b")),
         "sheet 'Hostile' is too large: 1 rows x 4000000002 columns exceeds 1048576 rows x 16384 columns"},
        {"repeated value",
         rowXml(textCell("a", R"(table:number-columns-repeated="9000000000000000000")"), R"(table:number-rows-repeated="9000000000000000000")"),
         "sheet 'Hostile' is too large: 9000000000000000000 rows x 9000000000000000000 columns exceeds 1048576 rows x 16384 columns"},
        // counts that would overflow a 64-bit sum stay at the largest value
        {"overflowing sum",
         rowXml(textCell("a"), R"(table:number-rows-repeated="9223372036854775807")") +
         rowXml(textCell("a"), R"(table:number-rows-repeated="9223372036854775807")") +
         rowXml(textCell("a"), R"(table:number-rows-repeated="9223372036854775807")"),
         "sheet 'Hostile' is too large: 18446744073709551615 rows x 1 columns exceeds 1048576 rows x 16384 columns"},
        // within a sheet's bounds but past the cell limit
        {"cell limit",
         rowXml(textCell("a", R"(table:number-columns-repeated="100")"), R"(table:number-rows-repeated="1000000")"),
         "sheet 'Hostile' is too large: 1000000 rows x 100 columns exceeds the limit of 50000000 cells"},
    };
    // clang-format on
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_THAT([&] { static_cast<void>(decode(contentXml(tableXml("Hostile", row.rows)))); },
                    ThrowsMessage<core::LimitError>(StrEq(row.message)));
    }
}

TEST(OdsDecoderTest, DecidesATableAsAWholeThoughItsRowsExpandAsTheyCome) {
    const auto decodeTable = [](const std::string& rows) {
        return decode(contentXml(tableXml("T", rows)));
    };
    // The size names the whole table, rows after the limit included.
    EXPECT_THAT([&] {
        static_cast<void>(decodeTable(rowXml(textCell("a"), R"(table:number-rows-repeated="1048576")") +
                                      rowXml(textCell("b"), R"(table:number-rows-repeated="5")")));
    }, ThrowsMessage<core::LimitError>(StrEq("sheet 'T' is too large: 1048581 rows x 1 columns "
                                             "exceeds 1048576 rows x 16384 columns")));
    // A count that is no integer fails the table even after its size has passed the limits...
    EXPECT_THROW(static_cast<void>(decodeTable(
                     rowXml(textCell("a"), R"(table:number-rows-repeated="2000000")") +
                     rowXml(textCell("b"), R"(table:number-rows-repeated="x")"))),
                 core::FormatError);
    // ...but only once the table has been read: a later cell that cannot be read fails first.
    EXPECT_THAT([&] {
        static_cast<void>(decodeTable(
            rowXml(textCell("a"), R"(table:number-rows-repeated="x")") +
            rowXml(R"(<table:table-cell office:value-type="float" office:value="y"/>)")));
    }, ThrowsMessage<core::FormatError>(::testing::HasSubstr("'y'")));
    // The counts of trailing empty rows are never read.
    EXPECT_EQ(decodeTable(rowXml(textCell("a")) +
                          rowXml("<table:table-cell/>", R"(table:number-rows-repeated="x")"))
                  ->tables().front().second.rows,
              (Rows{{"a"s}}));
}

TEST(OdsDecoderTest, CellLimitCountsExpandedCells) {
    const std::string content =
        contentXml(tableXml("S", rowXml(textCell("a", R"(table:number-columns-repeated="3")"),
                                        R"(table:number-rows-repeated="4")")));
    DecoderLimits limits;
    limits.maxCells = 12;
    EXPECT_EQ(decode(content, limits)->tables().front().second.rows.size(), 4U);
    limits.maxCells = 11;
    EXPECT_THAT([&] { static_cast<void>(decode(content, limits)); },
                ThrowsMessage<core::LimitError>(StrEq(
                    "sheet 'S' is too large: 4 rows x 3 columns exceeds the limit of 11 cells")));
}

TEST(OdsDecoderTest, TablesShareTheCellLimit) {
    // Repeating a small hostile table, or nesting it, must not multiply what one table may hold.
    const std::string rows = rowXml(textCell("a", R"(table:number-columns-repeated="5")"),
                                    R"(table:number-rows-repeated="10")");
    DecoderLimits limits;
    limits.maxCells = 100;
    EXPECT_EQ(
        decode(contentXml(tableXml("A", rows) + tableXml("B", rows)), limits)->tables().size(), 2U);
    EXPECT_THAT(
        [&] {
            static_cast<void>(
                decode(contentXml(tableXml("A", rows) + tableXml("B", rows) + tableXml("C", rows)),
                       limits));
        },
        ThrowsMessage<core::LimitError>(StrEq("sheet 'C' is too large: 10 rows x 5 columns exceeds "
                                              "what the workbook may hold: 100 cells in all")));
    const std::string nested =
        tableXml("Outer", rowXml("<table:table-cell>" + tableXml("Inner", rows) +
                                 "</table:table-cell>" + textCell("b")));
    EXPECT_THAT([&] { static_cast<void>(decode(contentXml(nested), limits)); },
                ThrowsMessage<core::LimitError>(
                    StrEq("sheet 'Inner' is too large: 10 rows x 5 columns exceeds what the "
                          "workbook may hold: 100 cells in all")));
}

TEST(OdsDecoderTest, RefusesContentTheXmlLayerRefuses) {
    const std::string empty = test::ZipBuilder()
                                  .add("mimetype", "application/vnd.oasis.opendocument.spreadsheet")
                                  .add("content.xml", "")
                                  .build();
    const std::string missing =
        test::ZipBuilder()
            .add("mimetype", "application/vnd.oasis.opendocument.spreadsheet")
            .add("styles.xml", contentXml(tableXml("S", "")))
            .build();
    for (const std::string* bytes : {&empty, &missing}) {
        EXPECT_THAT([&] { static_cast<void>(SpreadsheetDecoder::decodeBytes(*bytes)); },
                    ThrowsMessage<core::XmlError>(
                        StrEq("xml parse error at byte offset 0: no element found")));
    }
    EXPECT_THAT([] { static_cast<void>(decode("<a>\xff</a>")); },
                ThrowsMessage<core::DecodingError>(StrEq("invalid UTF-8")));
    // However small the part, what the stream refuses stays refused.
    EXPECT_THAT([] { static_cast<void>(decode("<!-- -- -->" + contentXml(""))); },
                ThrowsMessage<core::XmlError>(
                    StrEq("xml parse error at byte offset 0: \"--\" in a comment")));
}

TEST(OdsDecoderTest, RefusesMissingAttributes) {
    // clang-format off
    struct Case { const char* name; std::string body; std::string styles; const char* message; };
    const Case cases[] = {
        {"style name",    "", R"(<style:style style:family="table-cell"/>)",  "element 'style:style' without attribute 'style:name'"},
        {"style family",  "", R"(<style:style style:name="ce1"/>)",           "element 'style:style' without attribute 'style:family'"},
        {"table name",    "<table:table/>", "",                               "element 'table:table' without attribute 'table:name'"},
        {"float value",   tableXml("S", rowXml(R"(<table:table-cell office:value-type="float"/>)")), "",       "element 'table:table-cell' without attribute 'office:value'"},
        {"boolean value", tableXml("S", rowXml(R"(<table:table-cell office:value-type="boolean"/>)")), "",     "element 'table:table-cell' without attribute 'office:boolean-value'"},
        {"date value",    tableXml("S", rowXml(R"(<table:covered-table-cell office:value-type="date"/>)")), "", "element 'table:covered-table-cell' without attribute 'office:date-value'"},
        {"time value",    tableXml("S", rowXml(R"(<table:table-cell office:value-type="time"/>)")), "",        "element 'table:table-cell' without attribute 'office:time-value'"},
    };
    // clang-format on
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string content = contentXml(row.body, row.styles);
        for (const std::string& document : {content, withLateStyle(content)}) {
            EXPECT_THAT([&] { static_cast<void>(decode(document)); },
                        ThrowsMessage<core::XmlError>(StrEq(row.message)));
        }
    }
}

TEST(OdsDecoderTest, RefusesMalformedValues) {
    // clang-format off
    struct Case { const char* cell; const char* message; };
    const Case cases[] = {
        // a value that does not have its type's form names the cell
        {R"(<table:table-cell office:value-type="percentage" office:value="25%"/>)",          "cell 'A1' of sheet 'S': not a number: '25%'"},
        {R"(<table:table-cell office:value-type="date" office:date-value="17-05-2023"/>)",    "cell 'A1' of sheet 'S': invalid date '17-05-2023'"},
        {R"(<table:table-cell office:value-type="date" office:date-value="2023-02-29"/>)",    "cell 'A1' of sheet 'S': invalid date '2023-02-29'"},
        {R"(<table:table-cell office:value-type="date" office:date-value="2023-13-01"/>)",    "cell 'A1' of sheet 'S': invalid date '2023-13-01'"},
        {R"(<table:table-cell office:value-type="date" office:date-value="2023-05-17T24:00:01"/>)", "cell 'A1' of sheet 'S': invalid date '2023-05-17T24:00:01'"},
        {R"(<table:table-cell office:value-type="date" office:date-value="2023-05-17T13:45:00."/>)", "cell 'A1' of sheet 'S': invalid date '2023-05-17T13:45:00.'"},
        {R"(<table:table-cell office:value-type="date" office:date-value="2023-05-17T13:45+2"/>)",   "cell 'A1' of sheet 'S': invalid date '2023-05-17T13:45+2'"},
        {R"(<table:table-cell office:value-type="date" office:date-value="20230-05-17"/>)",   "cell 'A1' of sheet 'S': invalid date '20230-05-17'"},
        {R"(<table:table-cell office:value-type="date" office:date-value=""/>)",             "cell 'A1' of sheet 'S': invalid date ''"},
        {R"(<table:table-cell table:number-columns-repeated="1.5"><text:p>a</text:p></table:table-cell>)", "not an integer: '1.5'"},
        {R"(<table:table-cell table:number-columns-repeated=""><text:p>a</text:p></table:table-cell>)",    "not an integer: ''"},
    };
    // clang-format on
    for (const Case& row : cases) {
        SCOPED_TRACE(row.cell);
        EXPECT_THAT([&] { static_cast<void>(rowsOf(rowXml(row.cell))); },
                    ThrowsMessage<core::FormatError>(StrEq(row.message)));
    }
    EXPECT_THAT(
        [] {
            static_cast<void>(rowsOf(rowXml(textCell("a"), R"(table:number-rows-repeated="two")")));
        },
        ThrowsMessage<core::FormatError>(StrEq("not an integer: 'two'")));
}

}  // namespace
}  // namespace zarnik::spreadsheet
