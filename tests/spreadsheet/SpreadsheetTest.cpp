#include "TempDir.h"
#include "XlsxPackage.h"
#include "ZipBuilder.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/MemoryBudget.h"
#include "zarnik/spreadsheet/Spreadsheet.h"
#include "zarnik/spreadsheet/decoder/RowSink.h"
#include "zarnik/test/TestPaths.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <future>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zarnik::spreadsheet {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StrEq;
using ::testing::Throws;
using ::testing::ThrowsMessage;
using Grid = std::vector<std::vector<std::string>>;

/// Files in a temporary folder, with HOME pointing at an empty temporary home, which reading
/// must leave empty.
class SpreadsheetTest : public ::testing::Test {
protected:
    ~SpreadsheetTest() override { EXPECT_TRUE(std::filesystem::is_empty(home_.path())); }

    [[nodiscard]] std::filesystem::path write(const std::string& name,
                                              const std::string& content) const {
        return test::writeFile(folder_ / name, content);
    }

    test::TempDir home_;
    test::ScopedEnv homeEnv_{"HOME", home_.path().string()};
    test::TempDir folder_;
};

bool allDefaultStyles(const Sheet& sheet) {
    for (const StyleRow& row : sheet.toStyleRows()) {
        for (const Style* style : row) {
            if (style != &defaultStyle()) {
                return false;
            }
        }
    }
    return true;
}

TEST_F(SpreadsheetTest, RejectsUnsupportedExtensions) {
    struct Case {
        const char* file;
        const char* message;
    };
    // clang-format off
    const Case cases[] = {
        {"report.xls",  "Unhandled format '.xls'."},
        // the message shows the extension lower-cased
        {"report.XLS",  "Unhandled format '.xls'."},
        {"report",      "Unhandled format '.'."},
        {"csv.txt",     "Unhandled format '.txt'."},
        {"report.csv.", "Unhandled format '.'."},
    };
    // clang-format on
    for (const Case& row : cases) {
        SCOPED_TRACE(row.file);
        EXPECT_THAT([&] { Spreadsheet sheet(folder_ / row.file); },
                    ThrowsMessage<core::UnsupportedError>(StrEq(row.message)));
    }
}

TEST_F(SpreadsheetTest, AcceptsSupportedExtensionsInAnyCaseWithoutReading) {
    EXPECT_THAT(Spreadsheet::getSupportedFileExtensions(),
                ElementsAre("xlsx", "xlsm", "ods", "csv", "tsv"));
    for (const char* name : {"a.xlsx", "a.XLSM", "a.Ods", "Data.CSV", "backup.2022.csv", "a.tsv"}) {
        SCOPED_TRACE(name);
        const Spreadsheet spreadsheet(folder_ / name);  // the file does not exist
        EXPECT_TRUE(spreadsheet.isEmpty());
        EXPECT_EQ(&spreadsheet.getFirstSheet(), &Sheet::zero());
    }
}

TEST_F(SpreadsheetTest, ReadsDelimitedText) {
    struct Case {
        const char* name;
        const char* file;
        std::string content;
        Grid expected;
    };
    // clang-format off
    const Case cases[] = {
        {"Comma",               "a.csv",           "a,b\nc,d\n",           {{"a", "b"}, {"c", "d"}}},
        {"UpperCaseExtension",  "Data.CSV",        "a,b",                  {{"a", "b"}}},
        {"LastDotCounts",       "backup.2022.csv", "a,b",                  {{"a", "b"}}},
        {"AllLineEnds",         "a.csv",           "a,b\r\nc,d\re,f\n",    {{"a", "b"}, {"c", "d"}, {"e", "f"}}},
        // a field over two lines keeps the joining CR LF, which the sheet then names
        {"MultiLineField",      "a.csv",           "k,\"x\r\ny\"\n",       {{"k", "x&crlf;y"}}},
        // one field in the first comma row: semicolons, then tabs
        {"SemicolonFallback",   "a.csv",           "a;b;c\nd;e;f\n",       {{"a", "b", "c"}, {"d", "e", "f"}}},
        {"TabFallback",         "a.csv",           "a\tb\n",               {{"a", "b"}}},
        {"FirstRowDecides",     "a.csv",           "a\nb;c\n",             {{"a"}, {"b;c"}}},
        {"TwoFieldsKeepComma",  "a.csv",           "a,b\nc;d\n",           {{"a", "b"}, {"c;d", ""}}},
        // an empty first row has no fields, not one: the comma dialect stays
        {"EmptyFirstRow",       "a.csv",           "\na;b,c\n",            {{"", ""}, {"a;b", "c"}}},
        // the last dialect, tabs with quotes, reads a column of quoted values without them
        {"QuotedOneColumn",     "a.csv",           "\"x\"\n\"y\"\n",       {{"x"}, {"y"}}},
        {"TsvNotParsedAgain",   "a.tsv",           "a;b\nc;d\n",           {{"a;b"}, {"c;d"}}},
        {"TsvAnyCase",          "a.TSV",           "a,b\tc\n",             {{"a,b", "c"}}},
        // strict UTF-8 with its byte-order mark skipped; other bytes are Latin-1
        {"ByteOrderMark",       "a.csv",           "\xEF\xBB\xBF" "a,b",   {{"a", "b"}}},
        {"Utf8",                "a.csv",           "caf\xC3\xA9,b",        {{"caf\xC3\xA9", "b"}}},
        {"Latin1",              "a.csv",           "caf\xE9,b\n",          {{"caf\xC3\xA9", "b"}}},
        // the UTF-8 mark is no text in front of the first header when Latin-1 is read either
        {"Latin1AfterMark",     "a.csv",           "\xEF\xBB\xBF" "Naam,caf\xE9", {{"Naam", "caf\xC3\xA9"}}},
        // UTF-16 after its byte-order mark, either order; é, and U+1F600 as a surrogate pair
        {"Utf16LittleEndian",   "a.csv",           std::string("\xFF\xFE" "a\0,\0\xE9\0\r\0\n\0" "c\0;\0", 16),
                                                                            {{"a", "\xC3\xA9"}, {"c;", ""}}},
        {"Utf16BigEndian",      "a.tsv",           std::string("\xFE\xFF\0x\0\t\xD8\x3D\xDE\x00", 10),
                                                                            {{"x", "\xF0\x9F\x98\x80"}}},
        // UTF-32 after its byte-order mark, either order, never read as UTF-16
        {"Utf32LittleEndian",   "a.csv",           std::string("\xFF\xFE\0\0" "a\0\0\0,\0\0\0\xE9\0\0\0\n\0\0\0", 20),
                                                                            {{"a", "\xC3\xA9"}}},
        {"Utf32BigEndian",      "a.tsv",           std::string("\0\0\xFE\xFF\0\0\0x\0\0\0\t\0\x01\xF6\x00", 16),
                                                                            {{"x", "\xF0\x9F\x98\x80"}}},
        // a doubled quote inside quotes is one quote
        {"DoubledQuotes",       "a.csv",           "Naam,Plaats\n\"Drukkerij \"\"De Ster\"\" B.V.\",Utrecht\n",
                                                                            {{"Naam", "Plaats"}, {"Drukkerij \"De Ster\" B.V.", "Utrecht"}}},
        // a dialect that cannot read the quotes gives way to the next one
        {"SemicolonInQuotes",   "a.csv",           "Naam;Kleur\nStoel;\"Miramar; cuir blanc\"\n",
                                                                            {{"Naam", "Kleur"}, {"Stoel", "Miramar; cuir blanc"}}},
        {"CommaInQuotes",       "a.csv",           "a;\"b,c\"\n",           {{"a", "b,c"}}},
        {"QuotesInSemicolonRow","a.csv",           "Naam;Plaats\n\"Drukkerij \"\"De Ster\"\" B.V.\";Utrecht\n",
                                                                            {{"Naam", "Plaats"}, {"Drukkerij \"De Ster\" B.V.", "Utrecht"}}},
        {"TabAfterBothFail",    "a.csv",           "a\tb\"c\n",             {{"a", "b\"c"}}},
    };
    // clang-format on
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Spreadsheet spreadsheet(write(row.file, row.content));
        EXPECT_EQ(&spreadsheet.readSync(), &spreadsheet);
        EXPECT_THAT(spreadsheet.getSheets(), ElementsAre("Sheet1"));
        const Sheet& sheet = spreadsheet.getFirstSheet();
        EXPECT_EQ(&sheet, &spreadsheet.getSheet("Sheet1"));
        EXPECT_EQ(sheet.toRows(), row.expected);
        EXPECT_TRUE(allDefaultStyles(sheet));
        std::filesystem::remove(folder_ / row.file);
    }
}

// Real files of other programs: UTF-16 with a byte-order mark in either order, and files whose
// quotes only the semicolon or the comma dialect can read.
TEST_F(SpreadsheetTest, ReadsTheDelimitedFilesOfOtherPrograms) {
    const std::filesystem::path corpus(test::kCorpusDir);
    if (!std::filesystem::is_directory(corpus)) {
        GTEST_SKIP() << "no corpus at " << corpus;
    }
    struct Case {
        const char* file;
        std::vector<std::string> firstRow;
        std::size_t rows;
    };
    // clang-format off
    const Case cases[] = {
        {"phpspreadsheet/premiere.utf16lebom.csv", {"premi\xC3\xA8re", "second", "troisi\xC3\xA8me"}, 2},
        {"exceldatareader/utf16be_bom.csv",        {"a", "b", "c"}, 3},
        {"exceldatareader/utf16le_bom.csv",        {"a", "b", "c"}, 3},
        {"csvkit/test_utf16_big.csv",              {"a", "b", "c"}, 3},
        {"csvkit/test_utf16_little.csv",           {"a", "b", "c"}, 3},
        {"roo/iso_8859_1.csv",                     {"sic_reference", "category_fr", "category_de", "brand", "title_fr", "title_de", "description_fr", "description_de"}, 2},
        {"sheetjs/number_format_russian.0.csv",    {"Format", "Value", "B Fmt", "VBA Fmt", "Fmt", "Macro", ""}, 0},
    };
    // clang-format on
    for (const Case& row : cases) {
        SCOPED_TRACE(row.file);
        Spreadsheet spreadsheet(corpus / row.file);
        spreadsheet.readSync();
        const auto& data = spreadsheet.getFirstSheet().toRows();
        ASSERT_FALSE(data.empty());
        EXPECT_EQ(data.front(), row.firstRow);
        if (row.rows != 0) {
            EXPECT_EQ(data.size(), row.rows);
        }
    }
}

TEST_F(SpreadsheetTest, ReadsAnEmptyFileAsAnEmptySheet) {
    Spreadsheet spreadsheet(write("empty.csv", ""));
    spreadsheet.readSync();
    EXPECT_FALSE(spreadsheet.isEmpty());
    EXPECT_THAT(spreadsheet.getSheets(), ElementsAre("Sheet1"));
    EXPECT_EQ(&spreadsheet.getFirstSheet(), &spreadsheet.getSheet("Sheet1"));
    EXPECT_NE(&spreadsheet.getFirstSheet(), &Sheet::zero());
    EXPECT_THAT(spreadsheet.getFirstSheet().toRows(), IsEmpty());
}

TEST_F(SpreadsheetTest, RaisesTheFirstParseErrorWhenNoDialectReadsTheFile) {
    struct Case {
        const char* name;
        const char* file;
        std::string content;
        const char* message;
    };
    // clang-format off
    const Case cases[] = {
        // comma and semicolon fail, tab reads one column: the comma dialect's error
        {"LaterRow",      "a.csv", "a;b\nc\"d\n",      "Invalid row! (line 2)"},
        {"OpenAtTheEnd",  "a.csv", "a,b\n\"c\nd\n",    "incomplete or invalid last row (line 2)"},
        {"OneColumn",     "a.csv", "x\ny\nab\"c\n",     "Invalid row! (line 3)"},
        // the comma dialect reads both lines, but its first row has one field; the semicolon
        // dialect fails (its quoted field never closes) and the tab dialect reads one column
        {"SemicolonRejects", "a.csv", "a;b\n\"p;q\",r\n", "incomplete or invalid last row (line 2)"},
        // a tsv file is read with the tab dialects only: with quotes, then without
        {"TsvEscape",     "a.tsv", "a\t\x1B" "b\"c\n",    "Invalid row! (line 1)"},
    };
    // clang-format on
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const auto file = write(row.file, row.content);
        Spreadsheet spreadsheet(file);
        EXPECT_THAT([&] { spreadsheet.readSync(); },
                    ThrowsMessage<core::FormatError>(StrEq(file.string() + ": " + row.message)));
        EXPECT_TRUE(spreadsheet.isEmpty());
        std::filesystem::remove(folder_ / row.file);
    }
}

TEST_F(SpreadsheetTest, RejectsMalformedUtf16AndUtf32NamingTheFile) {
    struct Case {
        const char* name;
        std::string content;
        const char* message;
    };
    // clang-format off
    const Case cases[] = {
        {"OddByteCount",   std::string("\xFF\xFE" "a\0b", 5),            "invalid UTF-16: odd number of bytes (3)"},
        {"LoneLow",        std::string("\xFF\xFE" "a\0\x00\xDC", 6),     "invalid UTF-16 at byte offset 2: unpaired surrogate"},
        {"HighThenText",   std::string("\xFE\xFF\xD8\x3D\0a", 6),        "invalid UTF-16 at byte offset 0: unpaired surrogate"},
        {"HighAtTheEnd",   std::string("\xFE\xFF\0a\xDB\xFF", 6),        "invalid UTF-16 at byte offset 2: unpaired surrogate"},
        {"Utf32Cut",       std::string("\xFF\xFE\0\0" "a\0\0\0b\0", 10), "invalid UTF-32: number of bytes not a multiple of 4 (6)"},
        {"Utf32TooLarge",  std::string("\0\0\xFE\xFF\0\0\0a\0\x11\0\0", 12), "invalid UTF-32 at byte offset 4: not a code point"},
    };
    // clang-format on
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const auto file = write("utf16.csv", row.content);
        Spreadsheet spreadsheet(file);
        EXPECT_THAT([&] { spreadsheet.readSync(); },
                    ThrowsMessage<core::DecodingError>(StrEq(file.string() + ": " + row.message)));
        EXPECT_TRUE(spreadsheet.isEmpty());
    }
}

TEST_F(SpreadsheetTest, PassesFileErrorsOn) {
    Spreadsheet delimited(folder_ / "missing.csv");
    EXPECT_THAT([&] { delimited.readSync(); }, Throws<std::filesystem::filesystem_error>());
    Spreadsheet workbook(folder_ / "missing.xlsx");
    EXPECT_THAT([&] { workbook.readSync(); }, Throws<std::filesystem::filesystem_error>());
    EXPECT_TRUE(delimited.isEmpty());
    EXPECT_TRUE(workbook.isEmpty());
}

TEST_F(SpreadsheetTest, ReadHandsBackACompletedResult) {
    Spreadsheet good(write("good.csv", "a,b\n"));
    std::future<Spreadsheet*> done = good.read();
    ASSERT_EQ(done.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(done.get(), &good);
    EXPECT_THAT(good.getSheets(), ElementsAre("Sheet1"));

    const auto badFile = write("bad.csv", "a\"b\n");
    Spreadsheet bad(badFile);
    std::future<Spreadsheet*> failed = bad.read();
    ASSERT_EQ(failed.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_THAT(
        [&] { (void)failed.get(); },
        ThrowsMessage<core::FormatError>(StrEq(badFile.string() + ": Invalid row! (line 1)")));
}

TEST_F(SpreadsheetTest, ReadingAgainReplacesTheSheet) {
    const auto file = write("a.csv", "a,b\n");
    Spreadsheet spreadsheet(file);
    spreadsheet.readSync();
    test::writeFile(file, "c,d\n");
    spreadsheet.readSync();
    EXPECT_THAT(spreadsheet.getSheets(), ElementsAre("Sheet1"));
    EXPECT_EQ(spreadsheet.getFirstSheet().toRows(), (Grid{{"c", "d"}}));
}

TEST_F(SpreadsheetTest, GivesAnEmptySheetForAnAbsentName) {
    Spreadsheet spreadsheet(write("a.csv", "a,b\n"));
    spreadsheet.readSync();
    const Sheet& absent = spreadsheet.getSheet("Sheet2");
    EXPECT_THAT(absent.toRows(), IsEmpty());
    EXPECT_NE(&absent, &Sheet::zero());
    EXPECT_THAT(spreadsheet.getSheets(), ElementsAre("Sheet1"));
}

TEST_F(SpreadsheetTest, ProgressOfAWorkbookIsItsCompressedBytesOutOfItsSize) {
    const std::filesystem::path file =
        std::filesystem::path(test::kSourceDir) /
        "examples/data/2022-08-30/Leveranciers adressenlijst 25 augustus 1ste controle naloop "
        "Plomet.xlsx";
    const std::uint64_t size = std::filesystem::file_size(file);
    std::vector<std::uint64_t> done;
    Spreadsheet spreadsheet(file);
    spreadsheet.setProgress([&](std::uint64_t consumed, std::uint64_t total) {
        EXPECT_EQ(total, size);
        done.push_back(consumed);
    });
    spreadsheet.readSync();
    ASSERT_GE(done.size(), 3U);
    EXPECT_EQ(done.front(), 0U);
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_LE(done.back(), size);
    // The worksheet, most of the file, has been read through; only what is not read (the
    // document properties, the directory) is left.
    EXPECT_GT(done.back(), size / 2);
}

TEST_F(SpreadsheetTest, ProgressOfDelimitedTextIsTheFileOnceRead) {
    const auto file = write("list.csv", "a,b\n1,2\n");
    std::vector<std::pair<std::uint64_t, std::uint64_t>> told;
    Spreadsheet spreadsheet(file);
    spreadsheet.setProgress(
        [&](std::uint64_t done, std::uint64_t total) { told.emplace_back(done, total); });
    spreadsheet.readSync();
    EXPECT_THAT(told, ElementsAre(std::pair<std::uint64_t, std::uint64_t>(8, 8)));
}

// The sheet holds the text of its cells once, and the budget charges it once: the decoder's
// charge for a cell's text is given back when the sheet has taken the text. A workbook of
// nothing but text (20000 cells of one 1000-byte shared string, 20 MB in the sheet) then reads
// in some 50 MB, under a limit that charging each text twice (some 67 MB at the peak) passed.
TEST_F(SpreadsheetTest, ChargesTheTextOfACellOnce) {
    std::string rows;
    for (int row = 1; row <= 2000; ++row) {
        rows += "<row r=\"" + std::to_string(row) + "\">";
        for (int column = 0; column < 10; ++column) {
            rows += "<c t=\"s\"><v>0</v></c>";
        }
        rows += "</row>";
    }
    const std::string text(1000, 'x');
    const auto file = write(
        "text.xlsx",
        test::xlsxPackage({.rows = rows,
                           .sharedStrings = test::sharedStringsXml("<si><t>" + text + "</t></si>")}));
    constexpr std::uint64_t kLimit = std::uint64_t{56} << 20;
    core::MemoryBudget budget(kLimit);
    Spreadsheet spreadsheet(file);
    ASSERT_NO_THROW(spreadsheet.readSync(budget));
    const Sheet& sheet = spreadsheet.getSheet("S");
    ASSERT_EQ(sheet.rowCount(), 2000U);
    EXPECT_EQ(sheet.getColumnCount(), 10U);
    EXPECT_EQ(sheet.cell(1999, 9), text);
}

// A delimited file that is not UTF-8 is decoded beside its bytes, charged at the size the text
// will have, not at the most a byte could give: 4 MB of Windows-1252 with one euro sign reads
// under a limit of 9 MiB, where three bytes a byte for the text (16 MB with the bytes) passed
// it. The peak is the bytes and the text, or the text and the sheet (its text, and 24 bytes a
// row for the cells' ends and the rows' starts).
TEST_F(SpreadsheetTest, ChargesADecodedTextAtItsSize) {
    std::string bytes;
    for (int line = 0; line < 40'000; ++line) {
        bytes += std::string(99, 'x') + "\n";
    }
    bytes[0] = '\x80';
    const auto file = write("windows.csv", bytes);
    core::MemoryBudget budget(std::uint64_t{9} << 20);
    Spreadsheet spreadsheet(file);
    ASSERT_NO_THROW(spreadsheet.readSync(budget));
    const Sheet& sheet = spreadsheet.getFirstSheet();
    ASSERT_EQ(sheet.rowCount(), 40'000U);
    EXPECT_EQ(sheet.cell(0, 0), "\xE2\x82\xAC" + std::string(98, 'x'));
    EXPECT_LT(budget.peak(), 2 * bytes.size() + (std::uint64_t{1} << 20));
}

TEST_F(SpreadsheetTest, RejectsAZipThatIsNoWorkbook) {
    const auto file = write("notes.xlsx", test::makeZip({{"notes.txt", "hello"}}));
    Spreadsheet spreadsheet(file);
    EXPECT_THAT([&] { spreadsheet.readSync(); },
                ThrowsMessage<core::UnsupportedError>(
                    StrEq(file.string() + ": Spreadsheet format unsupported")));
    EXPECT_TRUE(spreadsheet.isEmpty());
}

TEST(CellTextTest, WritesCellValuesAsText) {
    struct Case {
        const char* name;
        CellValue value;
        const char* expected;
    };
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // clang-format off
    const Case cases[] = {
        {"Text",          std::string(" a b "),                     " a b "},
        {"Null",          std::monostate{},                         ""},
        {"Integer",       std::int64_t{42},                         "42"},
        {"Negative",      std::int64_t{-7},                         "-7"},
        {"Smallest",      std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
        {"True",          true,                                     "true"},
        {"False",         false,                                    "false"},
        // doubles: shortest round trip, ".0" on integral values in plain notation
        {"IntegralDouble", 12.0,                                    "12.0"},
        {"Fraction",      42.5,                                     "42.5"},
        {"Half",          0.5,                                      "0.5"},
        {"Plain1e20",     1e20,                                     "100000000000000000000.0"},
        {"Exponent1e21",  1e21,                                     "1e+21"},
        {"Small",         1.5e-7,                                   "1.5e-7"},
        {"NegativeZero",  -0.0,                                     "-0.0"},
        {"NotANumber",    std::nan(""),                             "NaN"},
        {"Infinity",      kInfinity,                                "Infinity"},
        {"MinusInfinity", -kInfinity,                               "-Infinity"},
    };
    // clang-format on
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(cellText(row.value), row.expected);
    }
}

}  // namespace
}  // namespace zarnik::spreadsheet
