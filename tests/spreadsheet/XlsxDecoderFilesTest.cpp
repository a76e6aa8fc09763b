#include "TempDir.h"

#include "zarnik/core/Error.h"
#include "zarnik/spreadsheet/decoder/SpreadsheetDecoder.h"
#include "zarnik/spreadsheet/decoder/XlsxDecoder.h"
#include "zarnik/test/TestPaths.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zarnik::spreadsheet {
namespace {

using namespace std::string_literals;
using test::readFile;
using ::testing::ElementsAre;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

using Rows = std::vector<ValueRow>;
const CellValue kNull{};

std::unique_ptr<SpreadsheetDecoder> decodeFixture(const std::string& name) {
    const auto path = std::filesystem::path(test::kTestDataDir) / "xlsx" / name;
    return SpreadsheetDecoder::decodeBytes(readFile(path));
}

/// "foreground/background" per cell, "-" for a cell without style.
std::vector<std::string> styleTexts(const CellStyleRow& row) {
    std::vector<std::string> texts;
    for (const CellStyle* style : row) {
        texts.push_back(style == nullptr ? "-" : style->foreground + "/" + style->background);
    }
    return texts;
}

// Written by LibreOffice Calc from values_and_colours.fods (see make_fixtures.sh).
TEST(XlsxDecoderFilesTest, LibreOfficeWorkbookValues) {
    const auto decoder = decodeFixture("values_and_colours.xlsx");
    std::vector<std::string> names;
    for (const auto& [name, table] : decoder->tables()) {
        names.push_back(name);
    }
    EXPECT_THAT(names, ElementsAre("Waarden", "Kleuren", "Verborgen"));

    const auto& values = *decoder->tables().find("Waarden");
    // clang-format off
    const Rows expected = {
        {"Naam"s,  "Getal"s,          "Datum"s,                   "Tijd"s,             "Waar"s, "Formule"s},
        // Shared string, integer, dd/mm/yyyy date, hh:mm:ss time, boolean, formula result.
        {"Alpha"s, std::int64_t{42},  "2022-09-01T00:00:00.000"s, "13:45:30"s,         true,    std::int64_t{84}},
        // "0.0" keeps a fraction as a double; yyyy-mm-dd and m/d/yy are codes the decoder
        // does not know, so they stay numbers; a text formula result.
        {"Beta"s,  3.25,              44805.5,                    std::int64_t{36525}, false,   "Beta!"s},
        // "0.0" shows a whole number as text; a text cell; "#,##0.00" is a number.
        {"Gamma"s, "3"s,              "00123"s,                   1234.5,              -0.125,  "regel 1\nregel 2"s},
        {kNull,    kNull,             kNull,                      kNull,               kNull,   kNull},
        {kNull,    kNull,             kNull,                      kNull,               kNull,   kNull},
        // Column gaps, and a number under the "@" format read as text.
        {"Delta"s, kNull,             kNull,                      std::int64_t{7},     "123"s,  kNull},
    };
    // clang-format on
    EXPECT_EQ(values.rows, expected);
    EXPECT_EQ(values.maxRows, 7);
    EXPECT_EQ(values.maxCols, 6);
    EXPECT_THAT(
        styleTexts(values.styleRows.at(6)),
        ElementsAre("FF000000/FFFFFFFF", "-", "-", "FF000000/FFFFFFFF", "FF000000/FFFFFFFF", "-"));

    EXPECT_EQ(decoder->tables().find("Verborgen")->rows, Rows{{"geheim"s}});
}

TEST(XlsxDecoderFilesTest, LibreOfficeWorkbookColours) {
    const auto decoder = decodeFixture("values_and_colours.xlsx");
    const auto& colours = *decoder->tables().find("Kleuren");
    EXPECT_EQ(colours.rows,
              (Rows{{"rood"s, "geel"s, "blauw op groen"s, std::int64_t{1}, "gewoon"s}}));
    // The background is the fill's bgColor, which Calc does not write as the fill colour
    // (its fgColor): the green fill comes out as FF33CCCC.
    EXPECT_THAT(styleTexts(colours.styleRows.at(0)),
                ElementsAre("FFFF0000/FFFFFFFF", "FF000000/FFFFFF00", "FF0000FF/FF33CCCC",
                            "FFABCDEF/FF333333", "FF000000/FFFFFFFF"));
}

bool isWorkbookFile(const std::filesystem::path& path) {
    auto extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".xlsx" || extension == ".xlsm";
}

// Third-party workbooks either decode or fail with one of our errors; never anything else.
TEST(XlsxDecoderFilesTest, CorpusFilesDecodeOrFailCleanly) {
    const std::filesystem::path corpus(test::kCorpusDir);
    if (!std::filesystem::is_directory(corpus)) {
        GTEST_SKIP() << "no corpus at " << corpus;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
        if (entry.is_regular_file() && isWorkbookFile(entry.path())) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    int decoded = 0;
    int failed = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        try {
            (void)SpreadsheetDecoder::decodeBytes(readFile(file));
            ++decoded;
        } catch (const core::Error& error) {
            ++failed;
            std::cout << "failed: " << std::filesystem::relative(file, corpus).string() << ": "
                      << error.what() << '\n';
        } catch (const std::exception& error) {
            ADD_FAILURE() << "not a decoding error: " << error.what();
        }
    }
    std::cout << "corpus: " << decoded << " decoded, " << failed << " failed of " << files.size()
              << '\n';
    EXPECT_FALSE(files.empty());
}

/// The first cell of the first table, or "-" for a workbook without one.
std::string firstCell(const SpreadsheetDecoder& decoder) {
    if (decoder.tables().empty()) {
        return "-";
    }
    const auto& rows = decoder.tables().front().second.rows;
    if (rows.empty() || rows.front().empty()) {
        return "";
    }
    return std::visit(
        [](const auto& value) -> std::string {
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, std::monostate>) {
                return "null";
            } else if constexpr (std::is_same_v<Value, std::string>) {
                return value;
            } else if constexpr (std::is_same_v<Value, bool>) {
                return value ? "true" : "false";
            } else {
                return std::to_string(value);
            }
        },
        rows.front().front());
}

struct FileCase {
    const char* file;
    std::size_t tables;
    const char* firstCell;
};

/// Each corpus file reads, with the number of tables and the first cell given.
void expectTablesAndFirstCells(const std::filesystem::path& corpus,
                               const std::vector<FileCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::unique_ptr<SpreadsheetDecoder> decoder;
        try {
            decoder = SpreadsheetDecoder::decodeBytes(readFile(corpus / c.file));
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
            continue;
        }
        EXPECT_EQ(decoder->tables().size(), c.tables);
        EXPECT_EQ(firstCell(*decoder), c.firstCell);
    }
}

// Workbooks of other programs in the forms they really take: sheets without cells, the Strict
// namespaces, other prefixes, date cells, cells without references, other package layouts,
// missing styles, formulas without values, parts in UTF-16, empty style indexes and sheets
// without a relationship id. Each reads, with the tables
// and first cell LibreOffice shows.
TEST(XlsxDecoderFilesTest, CorpusWorkbooksInEveryFormRead) {
    const std::filesystem::path corpus(test::kCorpusDir);
    if (!std::filesystem::is_directory(corpus)) {
        GTEST_SKIP() << "no corpus at " << corpus;
    }
    // clang-format off
    const std::vector<FileCase> cases = {
        {"calamine/any_sheets.xlsx", 3, "1"},
        {"exceljs/chart-sheet.xlsx", 1, "Month"},
        {"phpspreadsheet/ChartSheet.xlsx", 1, "Month"},
        {"poi/WithChartSheet.xlsx", 6, "Year"},
        {"poi/xlmmacro.xlsm", 2, ""},
        {"roo/chart_sheet.xlsx", 1, "Month"},
        {"sheetjs/BlankSheetTypes.xlsm", 1, ""},
        {"xlsxwriter/chartsheet01.xlsx", 1, "1"},
        {"calamine/strict_iso_paths.xlsx", 1, "Item"},
        {"exceldatareader/strict_Format49_@.xlsx", 1, "2010-05-05"},
        {"exceldatareader/strict_TestUnicodeChars.xlsx", 1, "col1"},
        {"exceldatareader/strict_Test_Issue_11435_Colors.xlsx", 1, "test1"},
        {"exceldatareader/strict_Test_git_issue_283_TimeSpan.xlsx", 1, "00:00:00.000"},
        {"exceldatareader/strict_Test_num_double_date_bool_string.xlsx", 3, "1"},
        {"phpspreadsheet/namespacepurl.xlsx", 1, "Item"},
        {"poi/SampleSS.strict.xlsx", 3, "Test spreadsheet"},
        {"poi/SimpleStrict.xlsx", 2, "test"},
        {"poi/sample.strict.xlsx", 3, "Lorem"},
        {"roo/strict.xlsx", 2, "Sheet 1"},
        {"sheetjs/sheet_visibility_strict.xlsx", 3, "v"},
        {"calamine/nonstandard-xml-ns-prefix.xlsx", 1, "a"},
        {"calamine/richtext-namespaced.xlsx", 3, "inline string\nLine 2\nLine 3"},
        {"phpspreadsheet/namespacenonstd.xlsx", 2, "Test String 1"},
        {"calamine/date_iso.xlsx", 1, "2021-01-01T00:00:00.000"},
        {"phpspreadsheet/explicitdate.xlsx", 1, "42"},
        {"sheetjs/xlsx-stream-d-date-cell.xlsx", 1, "String"},
        {"exceldatareader/NoDimensionOrCellReferenceAttribute.xlsx", 2, "Date"},
        {"exceldatareader/Test_Issue_NoStyles_NoRAttribute.xlsx", 1, "AddressLine1"},
        {"phpspreadsheet/without_cell_reference.xlsx", 1, "1"},
        {"poi/59746_NoRowNums.xlsx", 1, "Checked"},
        {"roo/implicit_coordinates.xlsx", 1, "Test"},
        {"phpspreadsheet/rootZipFiles.xlsx", 1, "TEST CELL"},
        {"sheetjs/wtf_path.xlsx", 2, "1"},
        {"roo/name_with_leading_slash.xlsx", 1, "Заголовок"},
        {"calamine/empty_shared_string_value.xlsx", 1, "Name"},
        {"excelize/Book1.xlsx", 2, "null"},
        {"roo/Pfand_from_windows_phone.xlsx", 3, "null"},
        {"phpspreadsheet/utf16be.bom.xlsx", 1, "1"},
        {"phpspreadsheet/utf16be.xlsx", 1, "1"},
        // an empty style index s="" is no style; a very hidden sheet with an empty
        // relationship id gives no table
        {"calamine/empty_s_attribute.xlsx", 1, "Name"},
        {"exceldatareader/Test_git_issue_68_NullSheetPath.xlsm", 1, "1"},
    };
    // clang-format on
    expectTablesAndFirstCells(corpus, cases);
}

// Texts whose pieces stand apart in the file: the runs of an inline rich text, CDATA sections,
// and phonetic runs, which are the reading guide shown above the text and not part of it.
TEST(XlsxDecoderFilesTest, CorpusTextsInPiecesReadAsLibreOfficeShowsThem) {
    const std::filesystem::path corpus(test::kCorpusDir);
    if (!std::filesystem::is_directory(corpus)) {
        GTEST_SKIP() << "no corpus at " << corpus;
    }
    expectTablesAndFirstCells(
        corpus, {
                    {"calamine/minimal_package.xlsx", 1, "ARREST BOOKINGS for 01/30/17"},
                    {"calamine/inlineStr_cdata.xlsx", 1, "Hello CDATA"},
                    {"calamine/rph.xlsx", 1, "課きく\u3000毛こ"},
                    {"sheetjs/phonetic_text.xlsx", 1, "漢字"},
                });
}

// Encrypted workbooks cannot be read without their password, and say so.
TEST(XlsxDecoderFilesTest, CorpusEncryptedWorkbooksAskForThePassword) {
    const std::filesystem::path corpus(test::kCorpusDir);
    if (!std::filesystem::is_directory(corpus)) {
        GTEST_SKIP() << "no corpus at " << corpus;
    }
    for (const char* file :
         {"calamine/pass_protected.xlsx", "calamine/pass_protected.ods", "excelize/encryptAES.xlsx",
          "excelize/encryptSHA1.xlsx", "exceldatareader/agile_AES256_SHA512_CBC_pwd_password.xlsx",
          "exceldatareader/standard_AES128_SHA1_ECB_pwd_password.xlsx",
          "roo/encrypted-letmein.ods", "poi/protected_passtika.xlsx"}) {
        SCOPED_TRACE(file);
        EXPECT_THAT([&] { (void)SpreadsheetDecoder::decodeBytes(readFile(corpus / file)); },
                    ThrowsMessage<core::UnsupportedError>(StrEq(
                        "the file is password-protected (encrypted); save it without a password")));
    }
}

// A real worksheet of 57 MB that inflates 121 times: big parts of legitimate files read, the
// inflate ratio being checked only past 64 MiB of output.
TEST(XlsxDecoderFilesTest, ReadsAWorksheetThatInflatesBeyondAHundredTimes) {
    const std::filesystem::path file =
        std::filesystem::path(test::kCorpusDir) / "sheetjs/large_strings.xlsx";
    if (!std::filesystem::is_regular_file(file)) {
        GTEST_SKIP() << "no corpus file " << file;
    }
    const auto decoder = SpreadsheetDecoder::decodeBytes(readFile(file));
    ASSERT_FALSE(decoder->tables().empty());
    EXPECT_GT(decoder->tables().front().second.maxRows, 0);
}

}  // namespace
}  // namespace zarnik::spreadsheet
