// Workbooks made to hurt the reader: ZIP bombs, grids of billions of cells, XML nested a million
// levels deep, entity tricks and damaged archives. Each case reads a file through the spreadsheet
// reader in a child process with bounded memory and must end in a clear error of the system, or
// succeed where the content is fine; never in a crash, a foreign exception or a huge process.
#include "BoundedChild.h"
#include "TempDir.h"
#include "XlsxPackage.h"
#include "ZipBuilder.h"

#include "zarnik/core/Error.h"
#include "zarnik/spreadsheet/Spreadsheet.h"
#include "zarnik/test/TestPaths.h"

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zarnik::spreadsheet {
namespace {

using namespace std::string_literals;
using test::xlsxPackage;
using test::XlsxParts;
using test::ZipBuilder;
using test::ZipMethod;

constexpr std::string_view kOdsMimeType = "application/vnd.oasis.opendocument.spreadsheet";
constexpr std::size_t kMillion = 1'000'000;

/// The sheets of a file as "name rowsxcolumns first-cell" lines, read by the spreadsheet reader.
std::string readSummary(const std::filesystem::path& file) {
    Spreadsheet spreadsheet(file);
    spreadsheet.readSync();
    std::string summary;
    for (const std::string& name : spreadsheet.getSheets()) {
        const auto& data = spreadsheet.getSheet(name).toRows();
        summary += name + " " + std::to_string(data.size()) + "x" +
                   std::to_string(data.empty() ? 0 : data.front().size()) + " " +
                   (data.empty() || data.front().empty() ? "" : data.front().front()) + "\n";
    }
    return summary;
}

// ---- builders of hostile packages ----

std::string odsContent(std::string_view body, std::string_view doctype = "") {
    return std::string(doctype) +
           R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
           R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
           R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0">)"
           R"(<office:body><office:spreadsheet><table:table table:name="T">)" +
           std::string(body) +
           "</table:table></office:spreadsheet></office:body></office:document-content>";
}

/// An ods of the content part. Deep nesting compresses far beyond the inflate ratio limit, so
/// such parts are stored, to reach the parser and the decoder's walks.
std::string odsPackage(const std::string& content, ZipMethod method = ZipMethod::Deflated) {
    return ZipBuilder()
        .add("mimetype", std::string(kOdsMimeType), ZipMethod::Stored)
        .add("content.xml", content, method)
        .build();
}

std::string odsTextRow(std::string_view text) {
    return "<table:table-row><table:table-cell><text:p>"s + std::string(text) +
           "</text:p></table:table-cell></table:table-row>";
}

/// open, repeated count times, then inner, then close as often.
std::string nested(std::string_view open, std::string_view inner, std::string_view close,
                   std::size_t count) {
    std::string text;
    text.reserve((open.size() + close.size()) * count + inner.size());
    for (std::size_t i = 0; i < count; ++i) {
        text += open;
    }
    text += inner;
    for (std::size_t i = 0; i < count; ++i) {
        text += close;
    }
    return text;
}

void patch32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFFU);
    }
}

/// Writes value into the 32-bit field at fieldOffset of the local header and of the central
/// directory record of the entry called name (the fields sit at the same offset minus 2 in the
/// local header: 14 CRC, 18 compressed size, 22 size there; 16, 20, 24 in the directory).
std::string patchEntry(std::string bytes, std::string_view name, std::size_t centralOffset,
                       std::uint32_t value) {
    const std::string signature("PK\x01\x02", 4);
    for (std::size_t central = bytes.find(signature); central != std::string::npos;
         central = bytes.find(signature, central + 4)) {
        const auto nameLength =
            static_cast<std::size_t>(static_cast<unsigned char>(bytes[central + 28]) |
                                     static_cast<unsigned char>(bytes[central + 29]) << 8);
        if (bytes.compare(central + 46, nameLength, name) != 0 || nameLength != name.size()) {
            continue;
        }
        std::size_t local = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            local |= static_cast<std::size_t>(static_cast<unsigned char>(bytes[central + 42 + i]))
                     << (8 * i);
        }
        patch32(bytes, central + centralOffset, value);
        patch32(bytes, local + centralOffset - 2, value);
        return bytes;
    }
    ADD_FAILURE() << "no entry " << name;
    return bytes;
}

constexpr std::size_t kCrcField = 16;
constexpr std::size_t kSizeField = 24;

std::string incompressibleText(std::size_t size) {
    std::string text;
    std::uint32_t state = 12345;
    while (text.size() < size) {
        state = state * 1103515245U + 12345U;
        text += static_cast<char>('a' + (state >> 16U) % 26);
    }
    return text;
}

/// An xlsx of sheet "S" with the worksheet part as given (unwrapped) and, when given, a styles and
/// a shared strings part; every part stored.
std::string storedXlsx(const std::string& worksheet, const std::string& styles = "",
                       const std::string& sharedStrings = "") {
    using namespace test;
    std::string relationships = relationXml("rId1", "worksheet", "worksheets/sheet1.xml");
    ZipBuilder zip;
    zip.add("xl/workbook.xml", workbookXml(R"(<sheet name="S" sheetId="1" r:id="rId1"/>)"),
            ZipMethod::Stored);
    zip.add("xl/worksheets/sheet1.xml", worksheet, ZipMethod::Stored);
    if (!styles.empty()) {
        relationships += relationXml("rId2", "styles", "styles.xml");
        zip.add("xl/styles.xml", styles, ZipMethod::Stored);
    }
    if (!sharedStrings.empty()) {
        relationships += relationXml("rId3", "sharedStrings", "sharedStrings.xml");
        zip.add("xl/sharedStrings.xml", sharedStrings, ZipMethod::Stored);
    }
    zip.add("xl/_rels/workbook.xml.rels", relationsXml(relationships), ZipMethod::Stored);
    return zip.build();
}

const std::string kBillionLaughs =
    R"(<!DOCTYPE lolz [<!ENTITY lol "lol">)"
    R"(<!ENTITY lol1 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">)"
    R"(<!ENTITY lol2 "&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;">)"
    R"(<!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;">)"
    R"(<!ENTITY lol4 "&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;">)"
    R"(<!ENTITY lol5 "&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;">)"
    R"(<!ENTITY lol6 "&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;">)"
    R"(<!ENTITY lol7 "&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;">)"
    R"(<!ENTITY lol8 "&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;">)"
    R"(<!ENTITY lol9 "&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;">)"
    R"(<!ENTITY xxe SYSTEM "file:///etc/passwd">]>)";

// ---- the cases ----

struct HostileCase {
    const char* name;
    const char* fileName;
    std::function<std::string()> bytes;
    /// "ok" with the summary of the sheets, or the kind of error with its whole message.
    const char* result;
    std::string expected;
};

void PrintTo(const HostileCase& row, std::ostream* out) { *out << row.name; }

// clang-format off
const HostileCase kCases[] = {
    // ZIP bombs
    {"EntryInflatesPastItsDeclaredSize", "liar.ods",
     [] { return patchEntry(odsPackage(odsContent(odsTextRow(incompressibleText(200'000)))),
                            "content.xml", kSizeField, 1000); },
     "LimitError", "zip entry 'content.xml' inflates to more than its declared size of 1000 bytes"},
    {"EntryPastTheInflateRatio", "bomb.xlsx",
     [] { return xlsxPackage(XlsxParts{.rows = std::string(std::size_t{64} << 20, ' ')}); },
     "LimitError", "zip entry 'xl/worksheets/sheet1.xml' inflates to more than 100 times its compressed size"},
    {"EntryDeclaredPastTheEntryLimit", "declared.xlsx",
     [] { return patchEntry(xlsxPackage(XlsxParts{.rows = R"(<row r="1"><c r="A1"><v>1</v></c></row>)"}),
                            "xl/worksheets/sheet1.xml", kSizeField, 0xC0000000U); },
     "LimitError", "zip entry 'xl/worksheets/sheet1.xml' is too large: 3221225472 bytes exceeds the limit of 2147483648 bytes"},

    // Grids that a few bytes ask to be billions of cells large
    {"XlsxCellsA1AndXFD1048576", "corners.xlsx",
     [] { return xlsxPackage(XlsxParts{.rows = R"(<row r="1"><c r="A1"><v>1</v></c></row>)"
                                               R"(<row r="1048576"><c r="XFD1048576"><v>2</v></c></row>)"}); },
     "LimitError", "sheet 'S' is too large: 1048576 rows x 16384 columns exceeds the limit of 50000000 cells"},
    {"OdsRowRepeatedBillionsOfTimes", "rows.ods",
     [] { return odsPackage(odsContent(odsTextRow("a") +
              R"(<table:table-row table:number-rows-repeated="2000000000"><table:table-cell/></table:table-row>)" +
              odsTextRow("b"))); },
     "LimitError", "sheet 'T' is too large: 2000000002 rows x 1 columns exceeds 1048576 rows x 16384 columns"},
    {"OdsCellRepeatedBillionsOfTimes", "cells.ods",
     [] { return odsPackage(odsContent(
              R"(<table:table-row><table:table-cell><text:p>a</text:p></table:table-cell>)"
              R"(<table:table-cell table:number-columns-repeated="3000000000"/>)"
              R"(<table:table-cell><text:p>b</text:p></table:table-cell></table:table-row>)")); },
     "LimitError", "sheet 'T' is too large: 1 rows x 3000000002 columns exceeds 1048576 rows x 16384 columns"},
    {"OdsRepetitionsWithinASheetPastTheCellLimit", "block.ods",
     [] { return odsPackage(odsContent(
              R"(<table:table-row table:number-rows-repeated="1000000"><table:table-cell><text:p>a</text:p></table:table-cell>)"
              R"(<table:table-cell table:number-columns-repeated="98"/>)"
              R"(<table:table-cell><text:p>b</text:p></table:table-cell></table:table-row>)")); },
     "LimitError", "sheet 'T' is too large: 1000000 rows x 100 columns exceeds the limit of 50000000 cells"},

    // XML nested a million levels deep, in every part a decoder walks
    {"XlsxInlineTextNestedAMillionLevels", "deep-inline.xlsx",
     [] { return storedXlsx(test::worksheetXml(R"(<row r="1"><c r="A1" t="inlineStr"><is>)" +
                                               nested("<r>", "<t>deep</t>", "</r>", kMillion) + "</is></c></row>")); },
     "ok", "S 1x1 deep\n"},
    {"XlsxSharedStringNestedAMillionLevels", "deep-shared.xlsx",
     [] { return storedXlsx(test::worksheetXml(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)"), "",
                            test::sharedStringsXml("<si>" + nested("<r>", "<t>deep</t>", "</r>", kMillion) + "</si>")); },
     "ok", "S 1x1 deep\n"},
    {"XlsxStylesNestedAMillionLevels", "deep-styles.xlsx",
     [] { return storedXlsx(test::worksheetXml(R"(<row r="1"><c r="A1" s="0"><v>7</v></c></row>)"),
                            test::stylesXml(nested("<x>", "", "</x>", kMillion) + R"(<cellXfs><xf numFmtId="0"/></cellXfs>)")); },
     "ok", "S 1x1 7\n"},
    {"XlsxFillsAndFontsNestedAMillionLevels", "deep-fills.xlsx",
     [] { return storedXlsx(test::worksheetXml(R"(<row r="1"><c r="A1" s="0"><v>7</v></c></row>)"),
                            test::stylesXml(nested("<patternFill>", "", "</patternFill>", kMillion) +
                                            nested("<font>", "", "</font>", kMillion) +
                                            R"(<cellStyleXfs/><cellXfs><xf numFmtId="0"/></cellXfs>)")); },
     "ok", "S 1x1 7\n"},
    {"XlsxWorksheetNestedAMillionLevels", "deep-sheet.xlsx",
     [] { return storedXlsx(test::worksheetXml(R"(<row r="1"><c r="A1"><v>1</v>)" +
                                               nested("<x>", "", "</x>", kMillion) + "</c></row>")); },
     "ok", "S 1x1 1\n"},
    {"OdsParagraphNestedAMillionLevels", "deep-text.ods",
     [] { return odsPackage(odsContent(odsTextRow(nested("<text:span>", "deep", "</text:span>", kMillion))), ZipMethod::Stored); },
     "ok", "T 1x1 deep\n"},
    {"OdsRowNestedAMillionLevels", "deep-row.ods",
     [] { return odsPackage(odsContent(nested("<table:table-row-group>", odsTextRow("deep"),
                                              "</table:table-row-group>", kMillion)), ZipMethod::Stored); },
     "ok", "T 1x1 deep\n"},
    {"XmlLeftOpenAMillionLevelsDeep", "open.ods",
     [] { return odsPackage(nested("<a>", "", "", kMillion), ZipMethod::Stored); },
     "XmlError", "xml parse error at byte offset 3000000: unclosed element"},

    // Tables nested in cells: the rows of each belong to every table around it, so deep nesting
    // would cost time and memory that grow with depth times size
    {"OdsTablesNestedFourThousandDeep", "nested.ods",
     [] {
         std::string open;
         std::string close;
         for (int i = 0; i < 4000; ++i) {
             open += "<table:table table:name=\"t" + std::to_string(i) +
                     "\"><table:table-row><table:table-cell><text:p>x</text:p>";
             close += "</table:table-cell></table:table-row></table:table>";
         }
         return odsPackage(odsContent("<table:table-row/></table:table>" + open + close +
                                      "<table:table table:name=\"last\">"),
                           ZipMethod::Stored);
     },
     "LimitError", "table 't16' is nested in more than 16 tables"},
    {"OdsRowsNestedAMillionDeep", "rows.ods",
     [] { return odsPackage(odsContent(nested("<table:table-row>", odsTextRow("deep"), "</table:table-row>", kMillion)),
                           ZipMethod::Stored); },
     "LimitError", "a row of table 'T' is nested in more than 16 rows"},
    // Rows held for a row around them are charged like any other, at any size of the part
    {"OdsRowInRowBeforeTwentyMegabytesOfRows", "held.ods",
     [] {
         std::string rows;
         for (int i = 0; i < 200'000; ++i) {
             rows += odsTextRow("row " + std::to_string(i) + std::string(60, '.'));
         }
         return odsPackage(odsContent("<table:table-row>" + odsTextRow("inner") + rows +
                                      "<table:table-cell><text:p>outer</text:p></table:table-cell></table:table-row>"));
     },
     "ok", "T 200002x1 outer\n"},

    // Entities: a part with a document type declaration is refused before any entity is read
    {"OdsBillionLaughs", "laughs.ods",
     [] { return odsPackage(odsContent(odsTextRow("&lol9;"), kBillionLaughs)); },
     "XmlError", "part 'content.xml' has a DOCTYPE, which workbook parts never have"},
    {"OdsInternalEntity", "entity.ods",
     [] { return odsPackage(odsContent(odsTextRow("&co;"), R"(<!DOCTYPE d [<!ENTITY co "ACME">]>)")); },
     "XmlError", "part 'content.xml' has a DOCTYPE, which workbook parts never have"},
    {"XlsxBillionLaughsInASharedString", "laughs.xlsx",
     [] { return xlsxPackage(XlsxParts{.rows = R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)",
                                       .sharedStrings = kBillionLaughs + test::sharedStringsXml("<si><t>&lol9;&amp;</t></si>")}); },
     "XmlError", "part 'xl/sharedStrings.xml' has a DOCTYPE, which workbook parts never have"},

    // Damaged archives
    {"WrongChecksum", "crc.xlsx",
     [] { return patchEntry(xlsxPackage(XlsxParts{.rows = R"(<row r="1"><c r="A1"><v>1</v></c></row>)"}),
                            "xl/worksheets/sheet1.xml", kCrcField, 0x12345678U); },
     "ZipError", "cannot read zip entry 'xl/worksheets/sheet1.xml': CRC error"},
    {"EncryptedEntry", "secret.ods",
     [] { return ZipBuilder()
                     .add("mimetype", std::string(kOdsMimeType), ZipMethod::Stored)
                     .addEncrypted("content.xml", odsContent(odsTextRow("a")), "geheim")
                     .build(); },
     "ZipError", "zip entry 'content.xml' is encrypted"},
    // What an XML parser refuses is refused, however small the part
    {"XlsxUndefinedEntityInACell", "entity.xlsx",
     [] { return storedXlsx(test::worksheetXml(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>&nope;</t></is></c></row>)")); },
     "XmlError", "xml parse error at byte offset 130: a reference to an undefined entity or a forbidden character"},

    // Parts read in the encoding they declare
    {"PartDeclaredLatin1", "declared-latin1.xlsx",
     [] { return xlsxPackage(XlsxParts{.rows = R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)",
                                       .sharedStrings = R"(<?xml version="1.0" encoding="ISO-8859-1"?>)" +
                                                        test::sharedStringsXml("<si><t>\xC3\xA9</t></si>")}); },
     "ok", "S 1x1 \xC3\x83\xC2\xA9\n"},
    {"PartDeclaredWindows1252", "declared-cp1252.xlsx",
     [] { return storedXlsx(R"(<?xml version="1.0" encoding="windows-1252"?>)" +
                            test::worksheetXml(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>)"
                                               "\x80 5 \x96 caf\xE9</t></is></c></row>")); },
     "ok", "S 1x1 \xE2\x82\xAC 5 \xE2\x80\x93 caf\xC3\xA9\n"},
    {"PartDeclaringAnotherEncoding", "declared-koi8.xlsx",
     [] { return xlsxPackage(XlsxParts{.rows = R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)",
                                       .sharedStrings = R"(<?xml version="1.0" encoding="KOI8-R"?>)" +
                                                        test::sharedStringsXml("<si><t>x</t></si>")}); },
     "XmlError", "xml: the declared encoding 'KOI8-R' is not supported"},
    {"PartThatIsNotUtf8", "latin1.xlsx",
     [] { return xlsxPackage(XlsxParts{.rows = R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)",
                                       .sharedStrings = test::sharedStringsXml("<si><t>caf\xE9</t></si>")}); },
     "DecodingError", "invalid UTF-8"},
};
// clang-format on

class HostileWorkbookTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileWorkbookTest, FailsFastWithAClearErrorInBoundedMemory) {
    const HostileCase& row = GetParam();
    const test::TempDir folder;
    const auto file = folder / row.fileName;
    test::writeFile(file, row.bytes());

    const test::ChildOutcome outcome = test::runBounded([&] { return readSummary(file); });

    EXPECT_EQ(outcome.result, row.result) << outcome.message;
    // A reading error names the file it came from.
    EXPECT_EQ(outcome.message, std::string_view(row.result) == "ok"
                                   ? std::string(row.expected)
                                   : file.string() + ": " + row.expected);
    EXPECT_LT(outcome.peakBytes, test::kPeakMemoryBound);
    test::recordOutcome(outcome);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileWorkbookTest, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Every part a decoder reads refuses a document type declaration, naming the part; inline text
// with a reference to one of its entities never reads as the reference.
TEST(HostileWorkbookTest, RefusesADocumentTypeInEveryPart) {
    using namespace test;
    const std::string doctype = R"(<!DOCTYPE d [<!ENTITY co "ACME">]>)";
    const std::vector<std::pair<std::string, std::string>> xlsxParts = {
        {"_rels/.rels", relationsXml(relationXml("rId1", "officeDocument", "xl/book.xml"))},
        {"xl/book.xml", workbookXml(R"(<sheet name="S" sheetId="1" r:id="rId1"/>)")},
        {"xl/_rels/book.xml.rels",
         relationsXml(relationXml("rId1", "worksheet", "worksheets/sheet1.xml") +
                      relationXml("rId2", "styles", "styles.xml") +
                      relationXml("rId3", "sharedStrings", "sharedStrings.xml"))},
        {"xl/worksheets/sheet1.xml",
         worksheetXml(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>&co;</t></is></c></row>)")},
        {"xl/styles.xml", stylesXml(R"(<cellXfs><xf numFmtId="0"/></cellXfs>)")},
        {"xl/sharedStrings.xml", sharedStringsXml("<si><t>&co;</t></si>")},
    };
    const std::vector<std::pair<std::string, std::string>> odsParts = {
        {"META-INF/manifest.xml",
         R"(<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0">)"
         R"(<manifest:file-entry manifest:full-path="content.xml"/></manifest:manifest>)"},
        {"content.xml", odsContent(odsTextRow("&co;"))},
    };
    const test::TempDir folder;
    for (const auto& [parts, fileName] : {std::pair{&xlsxParts, "book.xlsx"}, std::pair{&odsParts, "book.ods"}}) {
        for (const auto& [hostile, unused] : *parts) {
            SCOPED_TRACE(hostile);
            ZipBuilder zip;
            if (parts == &odsParts) {
                zip.add("mimetype", std::string(kOdsMimeType), ZipMethod::Stored);
            }
            for (const auto& [name, content] : *parts) {
                // The entity is used only where it is declared: elsewhere it is refused as such.
                std::string part = content;
                if (const std::size_t at = part.find("&co;"); at != std::string::npos && name != hostile) {
                    part.replace(at, 4, "ACME");
                }
                zip.add(name, name == hostile ? doctype + part : part);
            }
            const auto file = folder / fileName;
            test::writeFile(file, zip.build());
            EXPECT_THAT([&] { (void)readSummary(file); },
                        ::testing::ThrowsMessage<core::XmlError>(::testing::StrEq(
                            file.string() + ": part '" + hostile +
                            "' has a DOCTYPE, which workbook parts never have")));
        }
    }
}

// Sheets of a workbook may all name one worksheet part: a few kilobytes would ask for the cell
// limit, and for a parse of the part, once per sheet. So the cell limit holds for the workbook as
// a whole, and a part may serve at most sixteen sheets.
TEST(HostileWorkbookTest, SheetsOfOnePartShareTheLimits) {
    std::string rows;
    for (int row = 1; row <= 10; ++row) {
        rows += "<row r=\"" + std::to_string(row) + "\">";
        for (int column = 0; column < 100; ++column) {
            // Columns A to CV.
            const std::string letters = column < 26
                                            ? std::string(1, static_cast<char>('A' + column))
                                            : std::string{static_cast<char>('A' + column / 26 - 1),
                                                          static_cast<char>('A' + column % 26)};
            rows += "<c r=\"" + letters + std::to_string(row) + "\"><v>" +
                    std::to_string(row * column) + "</v></c>";
        }
        rows += "</row>";
    }
    const auto workbook = [&rows](int sheetCount) {
        std::string sheets;
        for (int i = 0; i < sheetCount; ++i) {
            sheets += "<sheet name=\"s" + std::to_string(i) + "\" sheetId=\"1\" r:id=\"rId1\"/>";
        }
        return ZipBuilder()
            .add("xl/workbook.xml", test::workbookXml(sheets))
            .add("xl/_rels/workbook.xml.rels", test::relationsXml(test::relationXml(
                                                   "rId1", "worksheet", "worksheets/sheet1.xml")))
            .add("xl/worksheets/sheet1.xml", test::worksheetXml(rows))
            .build();
    };
    DecoderLimits smallLimit;
    smallLimit.maxCells = 10'000;
    // clang-format off
    const struct {
        const char* name;
        int sheets;
        DecoderLimits limits;
        const char* message;
    } cases[] = {
        {"cells",  16, smallLimit,      "sheet 's10' is too large: 1 rows x 1 columns exceeds what the workbook may hold: 10000 cells in all"},
        {"parses", 17, DecoderLimits{}, "worksheet part 'xl/worksheets/sheet1.xml' is named by more than 16 sheets"},
    };
    // clang-format on
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const test::TempDir folder;
        const auto file = folder / "shared.xlsx";
        test::writeFile(file, workbook(row.sheets));

        const test::ChildOutcome outcome = test::runBounded([&] {
            Spreadsheet spreadsheet(file, row.limits);
            spreadsheet.readSync();
            return std::string();
        });

        EXPECT_EQ(outcome.result, "LimitError");
        EXPECT_EQ(outcome.message, file.string() + ": " + row.message);
        EXPECT_LT(outcome.peakBytes, test::kPeakMemoryBound);
    }
}

// Cut at every twentieth of a real file, a workbook is no archive any more: each cut fails the
// same clear way, in one child for the twenty cuts.
TEST(HostileWorkbookTest, RefusesEveryTruncationOfARealFile) {
    for (const char* source : {"xlsx/values_and_colours.xlsx", "ods/cell-values.ods"}) {
        SCOPED_TRACE(source);
        const std::string bytes =
            test::readFile(std::filesystem::path(test::kTestDataDir) / source);
        const test::TempDir folder;
        const auto extension = std::filesystem::path(source).extension().string();
        std::string expected;
        for (std::size_t cut = 0; cut < 20; ++cut) {
            const auto file = folder / ("cut" + std::to_string(cut) + extension);
            test::writeFile(file, bytes.substr(0, bytes.size() * cut / 20));
            expected +=
                "ZipError " + file.string() + ": cannot open zip archive: Not a zip archive\n";
        }

        const test::ChildOutcome outcome = test::runBounded([&] {
            std::string results;
            for (std::size_t cut = 0; cut < 20; ++cut) {
                try {
                    results += readSummary(folder / ("cut" + std::to_string(cut) + extension));
                } catch (const core::Error& error) {
                    results += test::detail::errorKind(error) + " " + error.what() + "\n";
                }
            }
            return results;
        });

        EXPECT_EQ(outcome.result, "ok");
        EXPECT_EQ(outcome.message, expected);
        EXPECT_LT(outcome.peakBytes, test::kPeakMemoryBound);
        test::recordOutcome(outcome);
    }
}

// ---- files built to exhaust memory, time or trust, read under a memory budget ----

constexpr std::uint64_t kBudget = std::uint64_t{256} << 20;

std::string repeated(std::string_view piece, std::size_t count) {
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

/// An ods whose one row holds a text of size bytes in a cell repeated over columns, the whole row
/// repeated over rows, and a value after both.
std::string odsRepeatedText(std::size_t size, std::size_t columns, std::size_t rows) {
    return odsPackage(odsContent(
        "<table:table-row table:number-rows-repeated=\"" + std::to_string(rows) +
        "\"><table:table-cell table:number-columns-repeated=\"" + std::to_string(columns) +
        "\"><text:p>" + std::string(size, 'x') +
        "</text:p></table:table-cell><table:table-cell><text:p>end</text:p></table:table-cell>"
        "</table:table-row>" + odsTextRow("last")));
}

/// Points the central record of every entry after the first at the first entry's data.
std::string withEntriesSharingData(std::string bytes) {
    const std::string signature("PK\x01\x02", 4);
    const std::size_t first = bytes.find(signature);
    for (std::size_t central = bytes.find(signature, first + 4); central != std::string::npos;
         central = bytes.find(signature, central + 4)) {
        for (const std::size_t field : {16U, 20U, 24U, 42U}) {
            bytes.replace(central + field, 4, bytes, first + field, 4);
        }
    }
    return bytes;
}

struct BudgetCase {
    const char* name;
    const char* fileName;
    /// Writes the file; a case may make something that is not a regular file.
    std::function<void(const std::filesystem::path&)> make;
    std::uint64_t budget;
    const char* result;
    /// The message, with FILE standing for the file's path.
    std::string expected;
};

void PrintTo(const BudgetCase& row, std::ostream* out) { *out << row.name; }

std::function<void(const std::filesystem::path&)> bytes(std::function<std::string()> make) {
    return [make = std::move(make)](const std::filesystem::path& file) {
        test::writeFile(file, make());
    };
}

std::string sheetBudget(const char* sheet, std::uint64_t budget = kBudget) {
    return "FILE: reading sheet '" + std::string(sheet) + "' needs more than the memory limit of " +
           std::to_string(budget) + " bytes";
}

constexpr std::uint64_t kSmallBudget = std::uint64_t{16} << 20;

std::string worksheetBudget(std::uint64_t budget = kSmallBudget) {
    return "FILE: reading part 'xl/worksheets/sheet1.xml' needs more than the memory limit of " +
           std::to_string(budget) + " bytes";
}

/// The text in UTF-16 little-endian after its byte-order mark, which the general parser reads.
std::string utf16(std::string_view ascii) {
    std::string text("\xFF\xFE", 2);
    for (const char c : ascii) {
        text += c;
        text += '\0';
    }
    return text;
}

/// A worksheet whose root declares count namespace prefixes.
std::string worksheetDeclaringPrefixes(std::size_t count) {
    std::string declarations;
    for (std::size_t i = 0; i < count; ++i) {
        declarations += " xmlns:p" + std::to_string(i) + "=\"urn:" + std::to_string(i) + "\"";
    }
    return "<worksheet xmlns=\"" + std::string(test::kMainNamespace) + "\"" + declarations +
           "><sheetData/></worksheet>";
}

/// A worksheet of one cell with count attributes more.
std::string worksheetWithAttributes(std::size_t count) {
    std::string attributes;
    for (std::size_t i = 0; i < count; ++i) {
        attributes += " a" + std::to_string(i) + "=\"1\"";
    }
    return test::worksheetXml(R"(<row r="1"><c r="A1")" + attributes + "><v>1</v></c></row>");
}

// clang-format off
const BudgetCase kBudgetCases[] = {
    // Copies of one text: each is charged before it is made, and none is copied inside a value
    {"OdsMegabyteTextOverTwoThousandColumns", "columns.ods", bytes([] { return odsRepeatedText(1 << 20, 2000, 1); }),
     kBudget, "LimitError", sheetBudget("T")},
    {"OdsTextOfSixtyFourKiBOverSixteenThousandRows", "rows.ods", bytes([] { return odsRepeatedText(64 << 10, 1, 16'000); }),
     kBudget, "LimitError", sheetBudget("T")},
    {"OdsTwoTablesOfThirtyMillionCells", "tables.ods", bytes([] {
         const std::string table = R"(<table:table-row table:number-rows-repeated="30000"><table:table-cell table:number-columns-repeated="1000" office:value-type="float" office:value="1"/></table:table-row>)";
         return odsPackage(odsContent(table + R"(</table:table><table:table table:name="U">)" + table)); }),
     std::uint64_t{1} << 30, "LimitError", sheetBudget("T", std::uint64_t{1} << 30)},
    // A sheet holds no padding, so one cell far down and to the right takes a row start per row.
    {"XlsxOneCellAtAU1048576", "far.xlsx", bytes([] { return xlsxPackage(XlsxParts{.rows = R"(<row r="1048576"><c r="AU1048576"><v>1</v></c></row>)"}); }),
     kBudget, "ok", ""},
    {"XlsxTabsSharedByFourThousandCells", "tabs.xlsx", bytes([] {
         std::string cells;
         for (int row = 1; row <= 4000; ++row) {
             cells += "<row r=\"" + std::to_string(row) + "\"><c r=\"A" + std::to_string(row) + "\" t=\"s\"><v>0</v></c></row>";
         }
         return xlsxPackage(XlsxParts{.rows = cells, .sharedStrings = test::sharedStringsXml("<si><t>" + std::string(64 << 10, '\t') + "</t></si>")}); }),
     std::uint64_t{512} << 20, "LimitError", sheetBudget("S", std::uint64_t{512} << 20)},
    {"XlsxEightMillionCellFormats", "styles.xlsx", bytes([] {
         return xlsxPackage(XlsxParts{.rows = R"(<row r="1"><c r="A1"><v>1</v></c></row>)",
                                      .styles = test::stylesXml("<cellStyleXfs><xf/></cellStyleXfs><cellXfs>" + repeated("<xf/>", 8'000'000) + "</cellXfs>")}); }),
     kBudget, "LimitError", "FILE: reading part 'xl/styles.xml' needs more than the memory limit of 268435456 bytes"},
    {"XlsxTwentyMillionSharedStrings", "strings.xlsx", bytes([] {
         return xlsxPackage(XlsxParts{.rows = R"(<row r="1"><c r="A1"><v>1</v></c></row>)",
                                      .sharedStrings = test::sharedStringsXml(repeated("<si/>", 20'000'000))}); }),
     kBudget, "LimitError", "FILE: reading part 'xl/sharedStrings.xml' needs more than the memory limit of 268435456 bytes"},
    // Namespace declarations and attributes of one tag, read by the scanner and in UTF-16 by
    // the general parser: charged before they are kept, while files of the usual kind read
    {"XlsxRootDeclaringTwoHundredThousandPrefixes", "prefixes.xlsx", bytes([] { return storedXlsx(worksheetDeclaringPrefixes(200'000)); }),
     kSmallBudget, "LimitError", worksheetBudget()},
    {"XlsxRootDeclaringTwoHundredThousandPrefixesInUtf16", "prefixes16.xlsx", bytes([] { return storedXlsx(utf16(worksheetDeclaringPrefixes(200'000))); }),
     kSmallBudget, "LimitError", worksheetBudget()},
    {"XlsxCellWithTwoHundredThousandAttributes", "attributes.xlsx", bytes([] { return storedXlsx(worksheetWithAttributes(200'000)); }),
     kSmallBudget, "LimitError", worksheetBudget()},
    {"XlsxCellWithTwoHundredThousandAttributesInUtf16", "attributes16.xlsx", bytes([] { return storedXlsx(utf16(worksheetWithAttributes(200'000))); }),
     kSmallBudget, "LimitError", worksheetBudget()},
    {"XlsxInUtf16WithinSixteenMegabytes", "utf16.xlsx", bytes([] {
         std::string rows;
         for (int row = 1; row <= 10'000; ++row) {
             rows += "<row r=\"" + std::to_string(row) + "\"><c r=\"A" + std::to_string(row) + "\" t=\"s\"><v>0</v></c></row>";
         }
         return storedXlsx(utf16(test::worksheetXml(rows)), "", utf16(test::sharedStringsXml("<si><t>a</t></si>"))); }),
     kSmallBudget, "ok", ""},
    {"RealXlsxWithinSixteenMegabytes", "postcodes.xlsx", [](const std::filesystem::path& file) {
         std::filesystem::copy_file(std::filesystem::path(test::kTestDataDir) / "office" / "postcodes.xlsx", file); },
     kSmallBudget, "ok", ""},
    {"RealOdsWithinSixteenMegabytes", "postcodes.ods", [](const std::filesystem::path& file) {
         std::filesystem::copy_file(std::filesystem::path(test::kTestDataDir) / "office" / "postcodes.ods", file); },
     kSmallBudget, "ok", ""},
    {"CsvOfThirtyMillionCommas", "commas.csv", bytes([] { return std::string(30'000'000, ','); }),
     kBudget, "LimitError", "FILE: reading the rows needs more than the memory limit of 268435456 bytes"},
    {"CsvOfTenMillionShortLines", "lines.csv", bytes([] { return repeated("1,2\n", 10'000'000); }),
     kBudget, "LimitError", "FILE: reading the rows needs more than the memory limit of 268435456 bytes"},
    // What is held is charged, not what might be: five million lines take some 230 MB, a row
    // open over two million lines twice its text, and both read under the limit
    {"CsvOfFiveMillionShortLines", "lines.csv", bytes([] { return repeated("1,2\n", 5'000'000); }),
     kBudget, "ok", ""},
    {"CsvQuoteOpenOverTwoMillionLines", "open.csv", bytes([] { return "a,\"b\n" + repeated("text, more text\n", 2'000'000); }),
     kBudget, "FormatError", "incomplete or invalid last row (line 1)"},
    {"CsvRowOverTwoMillionLinesOfFields", "fields.csv", bytes([] { return "a,\"b\n\"" + repeated(",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,\n", 2'000'000); }),
     kBudget, "LimitError", "FILE: reading the rows needs more than the memory limit of 268435456 bytes"},

    // An archive that claims what it does not hold
    {"EntryClaimsMoreCompressedBytesThanTheArchive", "claims.ods", bytes([] {
         return patchEntry(odsPackage(odsContent(odsTextRow("a"))), "content.xml", 20, 0x7FFFFFF0U); }),
     kBudget, "ZipError", "cannot open zip archive: entry 1 claims 2147483632 compressed bytes, more than the archive holds at its place"},
    {"EntriesSharingOneCompressedBody", "shared.xlsx", bytes([] {
         ZipBuilder zip;
         zip.add("body", std::string(std::size_t{1} << 20, 'x'));
         for (int i = 0; i < 2000; ++i) {
             zip.add("xl/worksheets/sheet" + std::to_string(i) + ".xml", "");
         }
         zip.add("xl/workbook.xml", test::workbookXml(""));
         return withEntriesSharingData(zip.build()); }),
     kBudget, "ZipError", "cannot open zip archive: the data of two entries overlap"},
    {"HalfAMillionEmptyEntries", "entries.xlsx", bytes([] {
         ZipBuilder zip;
         for (int i = 0; i < 500'000; ++i) {
             zip.add(std::to_string(i), "", ZipMethod::Stored);
         }
         return zip.build(); }),
     kBudget, "LimitError", "FILE: reading the archive's directory needs more than the memory limit of 268435456 bytes"},
    {"StoredEntryDeclaringNearlyTwoGigabytes", "declared.ods", bytes([] {
         return patchEntry(odsPackage(odsContent(odsTextRow("a")), ZipMethod::Stored), "content.xml", kSizeField, 0x71000000U); }),
     kBudget, "ZipError", "cannot read zip entry 'content.xml': it inflates to 437 bytes, not the declared 1895825408"},

    // Time: an error late in a big part is the stream's, with no second read as a tree
    {"LateErrorInABigWorksheet", "late.xlsx", bytes([] {
         std::string rows;
         for (int row = 1; row <= 400'000; ++row) {
             rows += "<row r=\"" + std::to_string(row) + "\"><c r=\"A" + std::to_string(row) + "\"><v>1</v></c></row>";
         }
         return xlsxPackage(XlsxParts{.rows = rows + R"(<row r="400001"><c r="A400001" t="q"><v>x</v></c></row>)"}); }),
     kBudget, "FormatError", "not a number: 'x'"},

    // Wrong success, inputs that are no files, and messages that quote a whole input
    {"ReferenceToNul", "nul.xlsx", bytes([] { return xlsxPackage(XlsxParts{.rows = R"(<row r="1"><c r="A1"><v>12&#0;34</v></c></row>)"}); }),
     kBudget, "XmlError", "xml parse error at byte offset 114: a reference to an undefined entity or a forbidden character"},
    {"Fifo", "fifo.csv", [](const std::filesystem::path& file) { ::mkfifo(file.c_str(), 0600); },
     kBudget, "UnsupportedError", "FILE: not a regular file"},
    {"LinkToDevZero", "zero.xlsx", [](const std::filesystem::path& file) { std::filesystem::create_symlink("/dev/zero", file); },
     kBudget, "UnsupportedError", "FILE: not a regular file"},
    // Two entries of one name: the first would be read silently, whatever the second holds
    {"XlsxWithTwoWorksheetsOfOneName", "twice.xlsx", bytes([] {
         std::string zip = ZipBuilder()
             .add("xl/workbook.xml", test::workbookXml(R"(<sheet name="S" sheetId="1" r:id="rId1"/>)"))
             .add("xl/_rels/workbook.xml.rels", test::relationsXml(test::relationXml("rId1", "worksheet", "worksheets/sheet1.xml")))
             .add("xl/worksheets/sheet1.xml", test::worksheetXml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)"))
             .add("xl/worksheets/sheetX.xml", test::worksheetXml(R"(<row r="1"><c r="A1"><v>2</v></c></row>)"))
             .build();
         for (std::size_t at = zip.find("sheetX.xml"); at != std::string::npos; at = zip.find("sheetX.xml", at)) {
             zip.replace(at, 10, "sheet1.xml");
         }
         return zip; }),
     kBudget, "ZipError", "cannot open zip archive: entry 'xl/worksheets/sheet1.xml' is in the archive twice"},

    // Texts of the file in a message are cut at 100 bytes and show line breaks and control
    // characters escaped: a message stays one line, and nothing reaches a terminal raw.
    {"OdsTableNameOfFiveThousandCharacters", "name.ods", bytes([] {
         std::string content = odsContent(R"(<table:table-row><table:table-cell office:value-type="date" office:date-value="x"/></table:table-row>)");
         content.replace(content.find(R"(table:name="T")"), 14, "table:name=\"" + std::string(5000, 'N') + "\"");
         return odsPackage(content); }),
     kBudget, "FormatError", "cell 'A1' of sheet '" + std::string(100, 'N') + "...': invalid date 'x'"},
    {"XlsxSheetNameWithLineBreaksAndControls", "name.xlsx", bytes([] {
         return ZipBuilder()
             .add("xl/workbook.xml", test::workbookXml("<sheet name=\"A&#10;B&#13;&#9;C\xC2\x9B" "2J\" sheetId=\"1\" r:id=\"rId1\"/>"))
             .add("xl/_rels/workbook.xml.rels", test::relationsXml(test::relationXml("rId1", "worksheet", "worksheets/sheet1.xml")))
             .add("xl/worksheets/sheet1.xml", test::worksheetXml(R"(<row r="1"><c r="B1"><v>1</v></c><c r="A1"><v>2</v></c></row>)"))
             .build(); }),
     kBudget, "XmlError", "cell 'A1' of sheet 'A\\nB\\r\\tC\\u009b2J' is not after the cell 'B1' before it"},
    {"XlsxDateTextWithALineBreak", "date.xlsx", bytes([] {
         return xlsxPackage(XlsxParts{.rows = R"(<row r="1"><c r="A1" t="d"><v>2020&#13;&#10;evil</v></c></row>)"}); }),
     kBudget, "FormatError", "cell 'A1' of sheet 'S': invalid date, time or duration '2020\\nevil'"},
    {"TenMegabyteCellReference", "reference.xlsx", bytes([] {
         return xlsxPackage(XlsxParts{.rows = R"(<row r="1"><c r="A)" + std::string(10'000'000, '9') + R"("><v>1</v></c></row>)"}); }),
     kBudget, "FormatError", "integer out of range: '" + std::string(100, '9') + "...'"},
};
// clang-format on

class HostileBudgetTest : public ::testing::TestWithParam<BudgetCase> {};

// Each file ends in a clear error within the budget the reader is given, in a child whose
// address space is twice that budget.
TEST_P(HostileBudgetTest, EndsInAClearErrorWithinTheBudget) {
    const BudgetCase& row = GetParam();
    const test::TempDir folder;
    const auto file = folder / row.fileName;
    row.make(file);
    DecoderLimits limits;
    limits.setMemory(row.budget);

    const test::ChildOutcome outcome = test::runBounded(
        [&] {
            Spreadsheet spreadsheet(file, limits);
            spreadsheet.readSync();
            return std::string();
        },
        2 * row.budget);

    // Every reading error names the file, once.
    std::string expected = row.expected;
    if (const std::size_t at = expected.find("FILE"); at != std::string::npos) {
        expected.replace(at, 4, file.string());
    } else if (std::string_view(row.result) != "ok") {
        expected = file.string() + ": " + expected;
    }
    EXPECT_EQ(outcome.result, row.result) << outcome.message;
    EXPECT_EQ(outcome.message, expected);
    test::recordOutcome(outcome);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileBudgetTest, ::testing::ValuesIn(kBudgetCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace zarnik::spreadsheet
