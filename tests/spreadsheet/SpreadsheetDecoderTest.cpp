/*
 * Checks the decoding of workbook files from the first look at the bytes to the finished grid. The
 * tests with whole files build small archives in memory and pass them to
 * SpreadsheetDecoder::decodeBytes, which picks the decoder or refuses the file with an exact
 * message. The tests of the shared steps drive DecoderFrame through FrameDecoder: rows are counted
 * and appended to a table, then normalizeTable cuts and pads them to the filled size. A RowSink
 * decides where the rows end up, as values in the table or as texts in a Sheet. The rest covers
 * line breaks, cell references, column letters and the text form of styles.
 */
#include "ZipBuilder.h"

#include "zarnik/core/Error.h"
#include "zarnik/spreadsheet/decoder/DecoderFrame.h"
#include "zarnik/spreadsheet/decoder/OdsDecoder.h"
#include "zarnik/spreadsheet/decoder/RowSink.h"
#include "zarnik/spreadsheet/decoder/SpreadsheetDecoder.h"
#include "zarnik/spreadsheet/decoder/XlsxDecoder.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <limits>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zarnik::spreadsheet {
namespace {

using test::makeZip;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::Pair;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

constexpr const char* kOdsType = "application/vnd.oasis.opendocument.spreadsheet";
constexpr const char* kXlsxType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
// The smallest content the ods tests need: a spreadsheet body without tables, so that a decoder
// made from it has an empty table list.
constexpr const char* kOdsContent =
    "<office:document-content "
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\">"
    "<office:body><office:spreadsheet/></office:body></office:document-content>";
constexpr const char* kXlsxWorkbook = "<workbook><sheets/></workbook>";

/// Opens the frame's shared operations to the tests.
class FrameDecoder : public DecoderFrame {
public:
    // The frame gets an archive without entries, because the tests hand it rows directly. The sink
    // is passed by reference and has to outlive the frame.
    explicit FrameDecoder(RowSink& sink, const DecoderLimits& limits = {})
        : DecoderFrame(core::ZipArchive::open(test::ZipBuilder().build()), limits, nullptr, sink) {}

    using DecoderFrame::appendRow;
    using DecoderFrame::countFilledColumn;
    using DecoderFrame::isEmptyRow;
    using DecoderFrame::isNotEmptyRow;
    using DecoderFrame::normalizeNewLine;
    using DecoderFrame::normalizeTable;
    using DecoderFrame::padRows;
};

// Style rows hold pointers, so the style lives at namespace scope, where its address stays valid
// for every table that a test returns or compares.
const CellStyle kRed{"FF000000", "FFFF0000"};

// Changes the cell limit alone; the other limits keep their defaults.
DecoderLimits cellLimit(std::uint64_t maxCells) {
    DecoderLimits limits;
    limits.maxCells = maxCells;
    return limits;
}

/// Appends a row through the frame the way the decoders do, counting every value and then the
/// row; every cell is red.
void appendRow(FrameDecoder& frame, SpreadsheetTable& table, const ValueRow& values) {
    ValueRow row;
    CellStyleRow styles;
    for (const CellValue& value : values) {
        row.push_back(value);
        styles.push_back(&kRed);
        // Called after the push_back, so that the row already includes the value and its length is
        // the value's column number. The call is static: the count goes into the table, not into
        // the frame.
        FrameDecoder::countFilledColumn(table, row, value);
    }
    frame.appendRow(table, std::move(row), std::move(styles), "Sheet1");
}

/// A table of the rows, decoded into a table sink and normalised.
SpreadsheetTable normalisedTable(const std::vector<ValueRow>& rows,
                                 const DecoderLimits& limits = {}) {
    // Declared before the frame that refers to it, so it is destroyed after it.
    TableSink sink;
    FrameDecoder frame(sink, limits);
    SpreadsheetTable table;
    for (const ValueRow& values : rows) {
        appendRow(frame, table, values);
    }
    // Has to come after the last row, because the filled size by which rows are cut and padded is
    // not known earlier.
    frame.normalizeTable(table, "Sheet1");
    return table;
}

TEST(SpreadsheetDecoderTest, RecognisesTheWorkbookKind) {
    // Decoding runs in full here, so even these minimal parts must be readable.
    const auto ods = SpreadsheetDecoder::decodeBytes(
        makeZip({{"mimetype", kOdsType}, {"content.xml", kOdsContent}}));
    const auto xlsx =
        SpreadsheetDecoder::decodeBytes(makeZip({{"xl/workbook.xml", kXlsxWorkbook}}));
    // The "mimetype" entry decides before any workbook part.
    const auto odsWithWorkbook =
        SpreadsheetDecoder::decodeBytes(makeZip({{"xl/workbook.xml", kXlsxWorkbook},
                                                 {"mimetype", kOdsType},
                                                 {"content.xml", kOdsContent}}));

    // The factory returns a common base, so the cast tells which decoder was chosen.
    EXPECT_NE(dynamic_cast<const OdsDecoder*>(ods.get()), nullptr);
    EXPECT_NE(dynamic_cast<const XlsxDecoder*>(xlsx.get()), nullptr);
    EXPECT_NE(dynamic_cast<const OdsDecoder*>(odsWithWorkbook.get()), nullptr);
    EXPECT_TRUE(ods->tables().empty());
    EXPECT_TRUE(xlsx->tables().empty());
}

TEST(SpreadsheetDecoderTest, RefusesArchivesOfNoKnownKind) {
    const std::string ods = kOdsType;
    // clang-format off
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        // the mime type is compared exactly, and a "mimetype" entry decides alone
        {"trailing line feed",       makeZip({{"mimetype", ods + "\n"}, {"content.xml", kOdsContent}})},
        {"leading blank",            makeZip({{"mimetype", " " + ods}, {"content.xml", kOdsContent}})},
        {"upper case",               makeZip({{"mimetype", "APPLICATION/VND.OASIS.OPENDOCUMENT.SPREADSHEET"}})},
        {"other type with workbook", makeZip({{"mimetype", "application/vnd.oasis.opendocument.text"},
                                              {"xl/workbook.xml", kXlsxWorkbook}})},
        {"xlsx type with workbook",  makeZip({{"mimetype", kXlsxType}, {"xl/workbook.xml", kXlsxWorkbook}})},
        {"empty mimetype",           makeZip({{"mimetype", ""}, {"xl/workbook.xml", kXlsxWorkbook}})},
        // entry names are exact
        {"capital mimetype name",    makeZip({{"Mimetype", ods}, {"content.xml", kOdsContent}})},
        {"workbook in other case",   makeZip({{"XL/workbook.xml", kXlsxWorkbook}})},
        {"workbook with slash",      makeZip({{"/xl/workbook.xml", kXlsxWorkbook}})},
        // neither entry
        {"content only",             makeZip({{"content.xml", kOdsContent}})},
        {"no entries",               test::ZipBuilder().build()},
    };
    // clang-format on
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The matcher checks the error type and the whole message, so a ZipError or a longer text
        // would fail the case. Casting to void drops the returned decoder on purpose.
        EXPECT_THAT([&] { (void)SpreadsheetDecoder::decodeBytes(row.bytes); },
                    ThrowsMessage<core::UnsupportedError>(StrEq("Spreadsheet format unsupported")));
    }
}

// Errors from opening the archive or reading the entry must come through with their own type and
// text instead of turning into the general "unsupported" error.
TEST(SpreadsheetDecoderTest, PassesOnTheErrorsOfArchiveAndMimetype) {
    EXPECT_THAT([] { (void)SpreadsheetDecoder::decodeBytes("PK but no archive"); },
                ThrowsMessage<core::ZipError>(StrEq("cannot open zip archive: Not a zip archive")));
    // "application/" takes 12 bytes, offsets 0 to 11, so the broken byte is reported at offset 12.
    EXPECT_THAT(
        [] {
            (void)SpreadsheetDecoder::decodeBytes(makeZip({{"mimetype", "application/\xFF"}}));
        },
        ThrowsMessage<core::DecodingError>(StrEq("invalid UTF-8 at byte offset 12")));
    // The mime type is 46 bytes long and the entry limit is 10, so the entry is refused for its
    // size before its text can decide anything.
    EXPECT_THAT(
        [] {
            (void)SpreadsheetDecoder::decodeBytes(makeZip({{"mimetype", kOdsType}}),
                                                  DecoderLimits{.zip = {.maxEntrySize = 10}});
        },
        ThrowsMessage<core::LimitError>(
            StrEq("zip entry 'mimetype' is too large: 46 bytes exceeds the limit of 10 bytes")));
}

/// The start of a compound-file container holding streams of the given UTF-16LE names.
std::string compoundFile(std::initializer_list<std::u16string_view> streams) {
    std::string bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // Fills the first 512 bytes, so the stream names begin behind a full header block.
    bytes.resize(512, '\0');
    for (const std::u16string_view name : streams) {
        for (const char16_t unit : name) {
            // Low byte first, then the high byte: 'W' becomes 57 00 in hex.
            bytes += static_cast<char>(unit & 0xFFU);
            bytes += static_cast<char>(unit >> 8U);
        }
        // Moves on to the next multiple of 128, so that each name starts a block of its own. "Root
        // Entry" ends at 512 + 20 = 532, and (532 / 128 + 1) * 128 gives 640. A name ending
        // exactly on a boundary still gets a further block of zeros.
        bytes.resize((bytes.size() / 128 + 1) * 128, '\0');
    }
    return bytes;
}

// Files that are no package say what they are and how to make them readable.
TEST(SpreadsheetDecoderTest, TellsEncryptedAndOldBinaryWorkbooksApart) {
    const std::string password =
        "the file is password-protected (encrypted); save it without a password";
    // The encryption mark sits inside the entry for content.xml, the part that the decoder needs.
    const std::string encryptedManifest =
        R"(<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0">)"
        R"(<manifest:file-entry manifest:full-path="content.xml"><manifest:encryption-data/>)"
        R"(</manifest:file-entry></manifest:manifest>)";
    // Here the mark belongs to settings.xml, while content.xml is listed without one. The prefix
    // is m instead of manifest, bound to the same namespace.
    const std::string plainManifest =
        R"(<m:manifest xmlns:m="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0">)"
        R"(<m:file-entry m:full-path="content.xml"/><m:file-entry m:full-path="settings.xml">)"
        R"(<m:encryption-data/></m:file-entry></m:manifest>)";
    // clang-format off
    const struct {
        const char* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"encrypted package",   compoundFile({u"Root Entry", u"EncryptionInfo", u"EncryptedPackage"}), password},
        {"binary workbook",     compoundFile({u"Root Entry", u"Workbook"}),                           "this is an Excel 97-2003 (.xls) file; save it as .xlsx"},
        {"encrypted ods",       makeZip({{"mimetype", kOdsType}, {"META-INF/manifest.xml", encryptedManifest}, {"content.xml", "\x9C\x01"}}), password},
    };
    // clang-format on
    for (const auto& row : cases) {
        // The content of the encrypted ods is two bytes that are no XML, so the password message
        // has to be found from the manifest, before the content is parsed.
        SCOPED_TRACE(row.name);
        EXPECT_THAT([&] { (void)SpreadsheetDecoder::decodeBytes(row.bytes); },
                    ThrowsMessage<core::UnsupportedError>(StrEq(row.message)));
    }
    // Only an encrypted content makes an ods unreadable.
    EXPECT_NO_THROW((void)SpreadsheetDecoder::decodeBytes(makeZip(
        {{"mimetype", kOdsType}, {"META-INF/manifest.xml", plainManifest}, {"content.xml", kOdsContent}})));
}

TEST(SpreadsheetDecoderTest, CountsFilledRowsAndColumns) {
    // clang-format off
    const struct {
        const char* name;
        std::vector<ValueRow> rows;
        // The number of the last row that holds a value, counted from 1. Rows after it do not
        // count, as in "trailing empty rows": four rows go in and 2 is expected.
        std::int64_t maxRows;
        // The rightmost column with a value in any row, counted from 1. Empty cells behind it do
        // not count: a row of "a" and three empty cells adds 1, not 4.
        std::int64_t maxCols;
    } cases[] = {
        {"no rows",                   {},                                          0, 0},
        {"only empty cells",          {{{}, {}}, {}, {{}}},                        0, 0},
        {"empty text is a value",     {{{}, std::string()}},                       1, 2},
        {"false and zero are values", {{false}, {std::int64_t{0}, {}}, {0.0}},     3, 1},
        {"trailing empty rows",       {{"a"}, {{}, "b", {}}, {{}}, {}},            2, 2},
        {"widest row decides",        {{"a", {}, {}, {}}, {{}, {}, "c"}, {"d"}},   3, 3},
    };
    // clang-format on
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        TableSink sink;
        FrameDecoder frame(sink);
        SpreadsheetTable table;
        for (const ValueRow& values : row.rows) {
            appendRow(frame, table, values);
        }
        EXPECT_EQ(table.maxRows, row.maxRows);
        EXPECT_EQ(table.maxCols, row.maxCols);
    }
    // A row without cells and a row of null cells are both empty, whereas an empty string counts
    // as a value. Mixing up the two would cut rows that hold text cells.
    EXPECT_TRUE(FrameDecoder::isEmptyRow({}));
    EXPECT_TRUE(FrameDecoder::isEmptyRow({{}, {}}));
    EXPECT_FALSE(FrameDecoder::isEmptyRow({{}, std::string()}));
    EXPECT_TRUE(FrameDecoder::isNotEmptyRow({{}, std::string()}));
}

TEST(SpreadsheetDecoderTest, NormalisesATableToItsFilledGrid) {
    // The last value is the 7 in row 4, column 3, so the grid becomes 4 x 3. The first row loses
    // two cells, the second and third are padded, and the last two rows go.
    const SpreadsheetTable table = normalisedTable({{"a", {}, {}, {}, {}},
                                                    {},
                                                    {{}, {}},
                                                    {{}, std::string(), std::int64_t{7}},
                                                    {{}, {}, {}, {}},
                                                    {}});

    const CellValue null;
    EXPECT_EQ(table.maxRows, 4);
    EXPECT_EQ(table.maxCols, 3);
    EXPECT_THAT(table.rows, ElementsAre(ValueRow{"a", null, null}, ValueRow{null, null, null},
                                        ValueRow{null, null, null},
                                        ValueRow{null, std::string(), std::int64_t{7}}));
    // Style rows are cut and padded alike, padding with no style rather than the default one.
    EXPECT_THAT(
        table.styleRows,
        ElementsAre(CellStyleRow{&kRed, &kRed, &kRed}, CellStyleRow{nullptr, nullptr, nullptr},
                    CellStyleRow{&kRed, &kRed, nullptr}, CellStyleRow{&kRed, &kRed, &kRed}));
}

TEST(SpreadsheetDecoderTest, NormalisesATableWithoutValuesToNothing) {
    // Without a value both sizes stay 0, so rows and style rows are dropped although styled cells
    // were appended.
    const SpreadsheetTable table = normalisedTable({{{}, {}}, {}});

    EXPECT_TRUE(table.rows.empty());
    EXPECT_TRUE(table.styleRows.empty());
    EXPECT_EQ(table.maxRows, 0);
    EXPECT_EQ(table.maxCols, 0);
}

TEST(SpreadsheetDecoderTest, BothSinksMakeTheSameGridOfTheRows) {
    // The rows a decoder hands over, with padded rows, a row of two copies, values of every kind
    // and cells and rows beyond the filled grid: the table sink keeps the values, the sheet sink
    // their texts, cut and padded alike.
    const CellStyle yellow{"FF112233", "FFFFFF00"};
    // The same steps run once for each sink, so a difference between the two results can come from
    // the sink alone.
    const auto decode = [&](RowSink& sink) {
        FrameDecoder frame(sink);
        SpreadsheetTable table;
        const auto add = [&](const ValueRow& values, CellStyleRow styles, std::uint64_t copies) {
            ValueRow row;
            for (const CellValue& value : values) {
                row.push_back(value);
                // The count follows the push_back here too, since the row's length at that moment
                // gives the column.
                FrameDecoder::countFilledColumn(table, row, value);
            }
            frame.appendRow(table, std::move(row), std::move(styles), "Blad1", copies);
        };
        add({std::string("a"), std::int64_t{42}, 42.0}, {&yellow, nullptr, &defaultCellStyle()}, 1);
        // Fills up to row 3: one row is present, so two empty ones are added and the next row
        // becomes row 4.
        frame.padRows(table, 3, "Blad1");
        // Two copies make rows 4 and 5. Just two styles come with three values, and the missing
        // one is padded with null.
        add({{}, true, std::string("b")}, {nullptr, &yellow}, 2);
        add({std::string("c"), {}, {}, {}}, {}, 1);
        // An empty row at the end, which normalising has to remove. The count is 1 + 2 + 2 + 1 = 6
        // rows without it.
        add({}, {}, 1);
        frame.normalizeTable(table, "Blad1");
        return table;
    };

    TableSink tableSink;
    const SpreadsheetTable table = decode(tableSink);
    // The map belongs to the test and the sink fills it, so it is declared first and read after
    // decoding has finished.
    core::TextMap<Sheet> sheets;
    SheetSink sheetSink(sheets);
    const SpreadsheetTable sizes = decode(sheetSink);

    const CellValue null;
    EXPECT_EQ(table.maxRows, 6);
    EXPECT_EQ(table.maxCols, 3);
    const ValueRow copied{null, true, "b"};
    EXPECT_THAT(table.rows,
                ElementsAre(ValueRow{"a", std::int64_t{42}, 42.0}, ValueRow{null, null, null},
                            ValueRow{null, null, null}, copied, copied, ValueRow{"c", null, null}));
    const CellStyleRow none(3, nullptr);
    EXPECT_THAT(table.styleRows, ElementsAre(CellStyleRow{&yellow, nullptr, &defaultCellStyle()},
                                             none, none, CellStyleRow{nullptr, &yellow, nullptr},
                                             CellStyleRow{nullptr, &yellow, nullptr}, none));

    // The sheet sink leaves the sizes in the table and puts the rows into the sheet.
    EXPECT_EQ(sizes.maxRows, table.maxRows);
    EXPECT_EQ(sizes.maxCols, table.maxCols);
    EXPECT_TRUE(sizes.rows.empty());
    ASSERT_EQ(sheets.size(), 1U);
    const Sheet& sheet = *sheets.find(std::string_view("Blad1"));
    // The expected texts are made from the values the table sink kept, so the comparison ties the
    // two sinks together instead of repeating a literal grid.
    std::vector<Row> texts;
    for (const ValueRow& row : table.rows) {
        Row& cells = texts.emplace_back();
        for (const CellValue& value : row) {
            cells.push_back(cellText(value));
        }
    }
    EXPECT_EQ(sheet.toRows(), texts);
    // A cell with a CellStyle gets an interned Style carrying its two colours, and a cell with a
    // null style gets defaultStyle(). Interning the expected styles here yields the addresses that
    // the sheet must hold.
    const Style& cellStyle = Style::intern(Style{"left", "FF112233", "FFFFFF00", false, false});
    const Style& fromDefault = Style::intern(Style{"left", "FF000000", "FFFFFFFF", false, false});
    ASSERT_EQ(sheet.toStyleRows().size(), 6U);
    EXPECT_THAT(sheet.toStyleRows()[0], ElementsAre(&cellStyle, &defaultStyle(), &fromDefault));
    // Index 4 is the second copy of the doubled row, so this shows that styles are repeated
    // together with the values.
    EXPECT_THAT(sheet.toStyleRows()[4], ElementsAre(&defaultStyle(), &cellStyle, &defaultStyle()));
    EXPECT_THAT(sheet.toStyleRows()[5], Each(&defaultStyle()));
}

TEST(SpreadsheetDecoderTest, RefusesToNormaliseBeyondTheCellLimit) {
    constexpr std::int64_t kHuge = std::numeric_limits<std::int64_t>::max();
    // clang-format off
    const struct {
        std::int64_t rows;
        std::int64_t columns;
        std::uint64_t limit;
        const char* message;
    } cases[] = {
        {1'048'576, 16'384, 50'000'000, "sheet 'Sheet1' is too large: 1048576 rows x 16384 columns exceeds the limit of 50000000 cells"},
        {3,         4,      11,         "sheet 'Sheet1' is too large: 3 rows x 4 columns exceeds the limit of 11 cells"},
        // a product beyond 64 bits must not wrap into an allowed size
        {kHuge,     kHuge,  50'000'000, "sheet 'Sheet1' is too large: 9223372036854775807 rows x 9223372036854775807 columns exceeds the limit of 50000000 cells"},
        {4'294'967'296, 4'294'967'296, 50'000'000, "sheet 'Sheet1' is too large: 4294967296 rows x 4294967296 columns exceeds the limit of 50000000 cells"},
    };
    // clang-format on
    for (const auto& row : cases) {
        SCOPED_TRACE(row.message);
        SpreadsheetTable table;
        // The sizes are set by hand and the table holds no rows, so the refusal has to rest on the
        // two numbers, before memory is taken for the grid. Multiplying 4294967296 by itself gives
        // 2 to the power 64, which wraps to 0 in 64 bits and would pass as small.
        table.maxRows = row.rows;
        table.maxCols = row.columns;
        TableSink sink;
        EXPECT_THAT(
            [&] { FrameDecoder(sink, cellLimit(row.limit)).normalizeTable(table, "Sheet1"); },
            ThrowsMessage<core::LimitError>(StrEq(row.message)));
    }

    // Three rows by four columns make 12 cells, exactly the limit, which is still allowed. With a
    // limit of 11 the same size is refused above.
    const SpreadsheetTable atTheLimit =
        normalisedTable({{"a", {}, {}, "d"}, {}, {"c"}}, cellLimit(12));
    EXPECT_EQ(atTheLimit.rows.size(), 3U);
}

// The text is scanned once and the result is not looked at again. In "\r\r\n\n" the first carriage
// return stays and the pair after it becomes a line feed, so the output holds a new pair that is
// left as it is.
TEST(SpreadsheetDecoderTest, NormalisesCarriageReturnLineFeedOnly) {
    // clang-format off
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"",                 ""},
        {"a\r\nb\r\n",       "a\nb\n"},
        {"lone\rcr\nlf",     "lone\rcr\nlf"},
        {"\r\r\n\n",         "\r\n\n"},
        {"\n\r",             "\n\r"},
    };
    // clang-format on
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(FrameDecoder::normalizeNewLine(row.text), row.expected);
    }
}

// The column comes first in the pair and both numbers count from 1. "AA10" gives 1 * 26 + 1 = 27
// and row 10, and small letters count like capitals. The row is not checked for range, so "A0" and
// "A-1" give 0 and -1.
TEST(SpreadsheetDecoderTest, ReadsCellReferences) {
    // clang-format off
    const struct {
        const char* id;
        std::int64_t column;
        std::int64_t row;
    } cases[] = {
        {"A1",           1,     1},
        {"B3",           2,     3},
        {"AA10",         27,    10},
        {"ab12",         28,    12},
        {"A0",           1,     0},
        {"XFD1048576",   16384, 1048576},
        // the row is whatever follows as many characters as there are letters
        {"A-1",          1,     -1},
        {"A+2",          1,     2},
        {"A007",         1,     7},
    };
    // clang-format on
    for (const auto& row : cases) {
        SCOPED_TRACE(row.id);
        EXPECT_THAT(cellCoordsFromCellId(row.id), Pair(row.column, row.row));
    }
}

// The message shows what is left after skipping as many characters as the text has ASCII letters.
// "1A" has one letter, so one character is skipped and "A" remains; "A1B" has two, which leaves
// "B". Characters are skipped, not bytes: the two-byte one before "A1" goes as a whole.
TEST(SpreadsheetDecoderTest, RefusesCellReferencesWithoutADecimalRow) {
    // clang-format off
    const struct {
        const char* id;
        const char* message;
    } cases[] = {
        {"A",        "not an integer: ''"},
        {"",         "not an integer: ''"},
        {"1A",       "not an integer: 'A'"},
        {"$A$1",     "not an integer: 'A$1'"},
        {"A1B",      "not an integer: 'B'"},
        {"\xC3\xA9" "A1", "not an integer: 'A1'"},
        {"A 1",      "not an integer: ' 1'"},
        {"A1.5",     "not an integer: '1.5'"},
    };
    // clang-format on
    for (const auto& row : cases) {
        SCOPED_TRACE(row.id);
        EXPECT_THAT([&] { (void)cellCoordsFromCellId(row.id); },
                    ThrowsMessage<core::FormatError>(StrEq(row.message)));
    }
}

// Letters are digits of value 1 to 26 in base 26, without a zero: "AZ" is 1 * 26 + 26 = 52 and
// "AAA" is 676 + 26 + 1 = 703. The empty text gives 0, which is no column number.
TEST(SpreadsheetDecoderTest, TurnsColumnLettersIntoNumbers) {
    // clang-format off
    const struct {
        const char* letters;
        std::int64_t number;
    } cases[] = {
        {"",     0},
        {"A",    1},
        {"Z",    26},
        {"AA",   27},
        {"AZ",   52},
        {"ZZ",   702},
        {"AAA",  703},
        {"XFD",  16384},
        {"xfd",  16384},
        // any other character counts as a letter of value 1
        {"A1",   27},
        {"@",    1},
        {"\xC3\xA9", 1},
        // far beyond 64 bits the number stays at the largest one
        {"ZZZZZZZZZZZZZZZZZZZZ", std::numeric_limits<std::int64_t>::max()},
        {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", std::numeric_limits<std::int64_t>::max()},
    };
    // clang-format on
    for (const auto& row : cases) {
        SCOPED_TRACE(row.letters);
        // Long input must stop at the largest number. A wrapped result could look like a small or
        // negative column.
        EXPECT_EQ(lettersToNumeric(row.letters), row.number);
    }
}

TEST(SpreadsheetDecoderTest, WritesCellStyles) {
    // The foreground is printed first, in the order of the two fields.
    EXPECT_EQ(defaultCellStyle().toString(),
              "CellStyle(foreground: FF000000, background: FFFFFFFF)");
    // The same object comes back from both calls, so its address can be kept in style rows and
    // compared.
    EXPECT_EQ(&defaultCellStyle(), &defaultCellStyle());
    EXPECT_EQ(kRed.toString(), "CellStyle(foreground: FF000000, background: FFFF0000)");
}

}  // namespace
}  // namespace zarnik::spreadsheet
