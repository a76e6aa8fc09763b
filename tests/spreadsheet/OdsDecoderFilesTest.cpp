/*
 * Decodes .ods files from disk through `SpreadsheetDecoder::decodeBytes` and compares the
 * resulting tables with values written out by hand. The fixture tests go through one helper and
 * need their files in the test data directory. The corpus tests look for their input first and
 * skip when it is absent, since a checkout may lack it. They end with a sweep over every .ods file
 * in the corpus, which checks no particular values, just that each file decodes into consistent
 * tables or is refused with the library's own error type.
 */
#include "DecodedTables.h"
#include "TempDir.h"

#include "zarnik/core/Error.h"
#include "zarnik/spreadsheet/decoder/OdsDecoder.h"
#include "zarnik/spreadsheet/decoder/SpreadsheetDecoder.h"
#include "zarnik/test/TestPaths.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zarnik::spreadsheet {
namespace {

using namespace std::string_literals;
using test::backgroundsOf;
using test::tableNames;

using Rows = std::vector<ValueRow>;
using Backgrounds = std::vector<std::vector<std::string>>;

// A default-constructed value is what the decoder gives for a blank cell, and also what it pads
// short rows with.
const CellValue kNull{};

// Only the bytes reach the decoder, not the file name, so the format has to be recognised from the
// content.
std::unique_ptr<SpreadsheetDecoder> decodeFixture(const std::string& name) {
    return SpreadsheetDecoder::decodeBytes(
        test::readFile(std::filesystem::path(test::kTestDataDir) / "ods" / name));
}

// Every expected row has three columns because rows are padded to the widest one. Number types
// count too: 42 must come out as a 64-bit integer and 3.5 as a double.
TEST(OdsDecoderFilesTest, CalcValuesComeOutAsValuesAndTexts) {
    const auto decoder = decodeFixture("cell-values.ods");
    // Fatal on purpose: the next statement calls front(), which needs at least one table.
    ASSERT_EQ(tableNames(*decoder), std::vector<std::string>{"Values"});
    // clang-format off
    EXPECT_EQ(decoder->tables().front().second.rows, (Rows{
        {"plain"s,         "Hello"s,                    kNull},
        {"span"s,          "abcde"s,                    kNull},
        // Calc writes runs of spaces as space elements, which give their spaces
        {"spaces"s,        "two  spaces   end"s,        kNull},
        {"paragraphs"s,    "first\nsecond\nthird"s,     kNull},
        // the source's tab and line-break elements do not survive Calc's saving
        {"tab and break"s, "abc"s,                      kNull},
        {"float"s,         3.5,                         -0.00000015},
        {"integer"s,       std::int64_t{42},            std::int64_t{84}},
        {"percentage"s,    0.25,                        kNull},
        {"currency"s,      12.5,                        kNull},
        {"boolean"s,       true,                        false},
        {"date"s,          "2023-05-17T00:00:00.000"s,  kNull},
        {"date and time"s, "2023-05-17T13:45:00.000"s,  kNull},
        {"time"s,          "13:45:30"s,                 kNull},
        {"empty text"s,    kNull,                       "after a blank"s},
    }));
    // clang-format on
}

TEST(OdsDecoderFilesTest, CalcLayoutKeepsPositionsAndDropsTheMillionRowTail) {
    // The styled full column D makes Calc write a last row repeated about a million times.
    const auto decoder = decodeFixture("layout-and-colours.ods");
    ASSERT_EQ(tableNames(*decoder), (std::vector<std::string>{"Layout", "Colours"}));
    // find() gives a pointer, so the fatal check of the names has to come before it is
    // dereferenced.
    const SpreadsheetTable& layout = *decoder->tables().find("Layout");
    // clang-format off
    EXPECT_EQ(layout.rows, (Rows{
        {"merged"s,        kNull, "after merge"s, kNull},
        {"x"s,             "x"s,  "x"s,           kNull},
        {kNull,            kNull, kNull,          kNull},
        {kNull,            kNull, kNull,          kNull},
        {kNull,            kNull, kNull,          kNull},
        {std::int64_t{1},  kNull, kNull,          "blue"s},
        {"tall"s,          "p"s,  kNull,          kNull},
        {kNull,            "q"s,  kNull,          kNull},
    }));
    // clang-format on
    EXPECT_EQ(layout.maxRows, 8);
    // The width comes from the sixth row, whose "blue" stands in the fourth column; the third to
    // fifth rows hold nothing but still count towards the eight rows.
    EXPECT_EQ(layout.maxCols, 4);
    // Calc moves column D's fill into the column's default style, which cells do not consult, so
    // "blue" has the default fill. Cells after a row's last value were never read: no style.
    const std::string w = "FFFFFFFF";
    // An empty string marks a cell without a style. In the seventh row the last value is "p" in
    // the second column, so two cells carry the default fill and the other two carry none.
    EXPECT_EQ(backgroundsOf(layout), (Backgrounds{
                                         {w, w, w, ""},
                                         {w, w, w, ""},
                                         {"", "", "", ""},
                                         {"", "", "", ""},
                                         {"", "", "", ""},
                                         {w, w, w, w},
                                         {w, w, "", ""},
                                         {w, w, "", ""},
                                     }));
}

TEST(OdsDecoderFilesTest, CalcBackgroundsComeFromCellStyles) {
    const auto decoder = decodeFixture("layout-and-colours.ods");
    const SpreadsheetTable& colours = *decoder->tables().find("Colours");
    // clang-format off
    EXPECT_EQ(colours.rows, (Rows{
        {"red"s,   "amber"s},
        {"plain"s, "bold"s},
        {kNull,    "after an amber blank"s},
        {"plain"s, "plain"s},
        {"plain"s, "plain"s},
    }));
    // Colours are FF followed by the six hex digits, so amber ffcc00 reads FFFFCC00. The blank in
    // the third row keeps its amber because a value follows it in the row.
    EXPECT_EQ(backgroundsOf(colours), (Backgrounds{
        {"FFFF0000", "FFFFCC00"},
        {"FFFFFFFF", "FFFFFFFF"},
        {"FFFFCC00", "FFFFFFFF"},
        {"FFFFFFFF", "FFFFFFFF"},
        {"FFFFFFFF", "FFFFFFFF"},
    }));
    // clang-format on
}

// An ods without its "mimetype" entry is known by the media type its manifest gives the root.
TEST(OdsDecoderFilesTest, ReadsTheCorpusSpreadsheetWithoutMimetype) {
    const std::filesystem::path file =
        std::filesystem::path(test::kCorpusDir) / "phpspreadsheet/nomimetype.ods";
    if (!std::filesystem::is_regular_file(file)) {
        GTEST_SKIP() << "no corpus file " << file;
    }
    const auto decoder = SpreadsheetDecoder::decodeBytes(test::readFile(file));
    ASSERT_EQ(decoder->tables().size(), 1U);
    const auto& [name, table] = decoder->tables().front();
    EXPECT_EQ(name, "Sheet1");
    // Both fatal checks guard the chained front() calls below, which are undefined on an empty
    // vector.
    ASSERT_FALSE(table.rows.empty());
    ASSERT_FALSE(table.rows.front().empty());
    EXPECT_EQ(table.rows.front().front(), CellValue("Hello"s));
}

TEST(OdsDecoderFilesTest, EveryCorpusFileDecodesOrFailsCleanly) {
    const std::filesystem::path corpus(test::kCorpusDir);
    if (!std::filesystem::is_directory(corpus)) {
        GTEST_SKIP() << "no corpus at " << corpus;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
        // The comparison is exact, so a file ending in ".ODS" is passed over.
        if (entry.is_regular_file() && entry.path().extension() == ".ods") {
            files.push_back(entry.path());
        }
    }
    // Directory iteration has no specified order; sorting makes failures appear in the same
    // sequence on each run.
    std::sort(files.begin(), files.end());
    int decoded = 0;
    int refused = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        try {
            const auto decoder = SpreadsheetDecoder::decodeBytes(test::readFile(file));
            for (const auto& [name, table] : decoder->tables()) {
                // Values and styles are parallel grids, so their row counts must agree. A mismatch
                // is fatal and leaves the whole test, so later files are not tried and the counts
                // below are not recorded.
                ASSERT_EQ(table.rows.size(), table.styleRows.size()) << name;
            }
            ++decoded;
        } catch (const core::Error&) {
            // A refusal is an accepted outcome. This handler stands before the general one because
            // handlers are tried in order.
            ++refused;
        } catch (const std::exception& error) {
            // Non-fatal, so the sweep goes on to the next file, and the trace above names the one
            // that failed.
            ADD_FAILURE() << "not a decoding error: " << error.what();
        }
    }
    // The counts go into the test report for information; no expectation depends on them.
    RecordProperty("decoded", decoded);
    RecordProperty("refused", refused);
}

}  // namespace
}  // namespace zarnik::spreadsheet
