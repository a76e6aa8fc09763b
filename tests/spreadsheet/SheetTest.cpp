/*
 * Checks how a Sheet turns raw cell texts and optional style rows into its final grid. The cells
 * are converted first, then empty trailing columns and rows are cut, short rows are padded and
 * missing styles become the default one. The tests read the result back through the whole grid,
 * cell and row views, the index and the printed text. The same kind of grid is also built cell by
 * cell through Sheet::Builder, which charges a memory budget as it grows. Styles are compared by
 * address, which works because equal styles are interned to one object.
 */
#include "zarnik/spreadsheet/Sheet.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/Logger.h"
#include "zarnik/core/MemoryBudget.h"
#include "zarnik/spreadsheet/Style.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zarnik::spreadsheet {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

/// The records that reach the logger "Sheet" while the object lives.
class SheetLogCapture {
public:
    // The lambda keeps this, so the object has to stay where it was built. It hears records from
    // here until its scope ends, so a test creates it before the call whose messages it checks.
    SheetLogCapture()
        : handler_([this](const core::LogRecord& record) { records_.push_back(record); },
                   core::Logger::get("Sheet")) {}

    [[nodiscard]] const std::vector<core::LogRecord>& records() const { return records_; }

private:
    std::vector<core::LogRecord> records_;
    // Declared after records_, so it is built later and destroyed earlier: the handler is gone
    // before the vector it writes to. With the two members swapped, a late record could reach a
    // vector that no longer exists.
    core::ScopedLogHandler handler_;
};

/// The style grid as positions of the default style ('d') and of any other style ('s').
std::vector<std::string> styleShape(const Sheet& sheet) {
    std::vector<std::string> shape;
    for (const StyleRow& row : sheet.toStyleRows()) {
        std::string line;
        for (const Style* style : row) {
            // The comparison is by address, not by value. A 2 x 3 grid whose first cell alone is
            // red gives "sdd" and "ddd".
            line += style == &defaultStyle() ? 'd' : 's';
        }
        shape.push_back(line);
    }
    return shape;
}

// Interning gives equal styles one address, so the results of separate calls can be compared as
// pointers. Fields not named here keep the defaults of Style.
const Style* red() { return &Style::intern(Style{.fontColor = "FFFF0000"}); }

TEST(SheetTest, EmptySheetHasNothing) {
    const Sheet built;
    // A default-built sheet and the shared zero sheet must look alike through the whole reading
    // interface.
    for (const Sheet* sheet : {&built, &Sheet::zero()}) {
        EXPECT_TRUE(sheet->toRows().empty());
        EXPECT_TRUE(sheet->toStyleRows().empty());
        EXPECT_TRUE(sheet->getHeaders().empty());
        EXPECT_EQ(sheet->getColumnCount(), 0U);
        EXPECT_TRUE(sheet->index().rowIndex.empty());
        EXPECT_TRUE(sheet->index().columnIndex.empty());
        EXPECT_EQ(sheet->toString(), "");
    }
    EXPECT_EQ(&Sheet::zero(), &Sheet::zero());
}

TEST(SheetTest, PadsRaggedRowsAndTheirStyles) {
    // The second row lacks two cells and the styles cover one cell of six. Texts are padded with
    // "" and styles with the default style, both up to the widest row.
    const Sheet sheet({{"a", "b", "c"}, {"d"}}, {{red()}});

    EXPECT_EQ(sheet.toRows(), (std::vector<Row>{{"a", "b", "c"}, {"d", "", ""}}));
    EXPECT_EQ(styleShape(sheet), (std::vector<std::string>{"sdd", "ddd"}));
    EXPECT_EQ(sheet.getColumnCount(), 3U);
}

TEST(SheetTest, LeavesExtraStyleRowsAlone) {
    // Styles neither add cells nor get cut when they lie below the last text row: the grid stays 1
    // x 1, while style rows of length 2 and 0 come back with their own lengths.
    const Sheet sheet({{"a"}}, {{red()}, {red(), red()}, {}});

    EXPECT_EQ(sheet.toRows(), (std::vector<Row>{{"a"}}));
    EXPECT_EQ(styleShape(sheet), (std::vector<std::string>{"s", "ss", ""}));
}

struct CellCase {
    const char* name;
    std::string input;
    std::string expected;
};

// Shown by name: gtest would otherwise print the case's raw bytes, unused string buffer included.
void PrintTo(const CellCase& row, std::ostream* out) { *out << row.name; }

// clang-format off
const CellCase cellCases[] = {
    // line breaks and tabs become entity words, CR LF first
    {"CrLfBetweenBlanks",       " x\r\ny ",                   "x&crlf;y"},
    {"LeadingTabSurvives",      "\tA ",                       "&tab;A"},
    {"LoneCrAndLf",             "a\rb\nc",                    "a&srt;b&hrt;c"},
    {"CrBeforeCrLf",            "\r\r\n",                     "&srt;&crlf;"},
    {"LfCrIsNoPair",            "a\n\rb",                     "a&hrt;&srt;b"},
    {"EntityTextStays",         "&tab;",                      "&tab;"},
    // the trimmed set at both ends, inner blanks kept
    {"AsciiControls",           "\v\f x y\f\v ",              "x y"},
    {"NextLineAndNoBreak",      "\u0085x\u00A0",              "x"},
    {"OghamAndEnQuad",          "\u1680x\u2000",              "x"},
    {"HairSpaceAndLineSep",     "\u200Ax\u2028",              "x"},
    {"ParagraphAndNarrow",      "\u2029x\u202F",              "x"},
    {"MathAndIdeographic",      "\u205Fx\u3000",              "x"},
    {"ByteOrderMark",           "\uFEFFx\uFEFF",              "x"},
    {"MixedRun",                " \u3000\u00A0x\u2007 \u0085", "x"},
    {"OnlyBlanks",              " \u3000 ",                   ""},
    {"InnerNoBreakStays",       "a\u00A0b",                   "a\u00A0b"},
    // characters next to the set are not trimmed
    {"ZeroWidthSpaceStays",     "\u200Bx\u200B",              "\u200Bx\u200B"},
    {"HyphenStays",             "\u2010x\u2010",              "\u2010x\u2010"},
    {"WordJoinerStays",         "\u2060x\u180E",              "\u2060x\u180E"},
    {"OtherWideCharsStay",      "\u00E9\u20AC",               "\u00E9\u20AC"},
    {"TrailingSoftHyphenStays", "x\u00AD",                    "x\u00AD"},
    // one leading soft hyphen goes after trimming, and what it uncovers stays
    {"SoftHyphen",              "\u00ADabc",                  "abc"},
    {"TwoSoftHyphens",          "\u00AD\u00ADabc",            "\u00ADabc"},
    {"SoftHyphenThenBlank",     "\u00AD abc",                 " abc"},
    {"BlankThenSoftHyphen",     " \u00ADabc",                 "abc"},
    {"SoftHyphenAlone",         "\u00AD",                     ""},
};
// clang-format on

class SheetCellTest : public ::testing::TestWithParam<CellCase> {};

TEST_P(SheetCellTest, ConvertsCell) {
    // The neighbour "z" keeps the row and the grid from being empty, so a case that converts to ""
    // still leaves a cell at (0, 0) to look at.
    const Sheet sheet({{GetParam().input, "z"}});

    EXPECT_EQ(sheet.toRows().at(0).at(0), GetParam().expected);
}

// The case name becomes part of the test name, so names in the table must be unique and use just
// letters, digits and underscores, as gtest demands.
INSTANTIATE_TEST_SUITE_P(SheetTest, SheetCellTest, ::testing::ValuesIn(cellCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

struct GridCase {
    const char* name;
    std::vector<Row> input;
    std::vector<Row> expected;
};

// clang-format off
const GridCase gridCases[] = {
    // empty trailing columns go first, then empty trailing rows
    {"ColumnsThenRow",     {{"a", "", ""}, {"b", "", ""}, {"", "", ""}},  {{"a"}, {"b"}}},
    {"BlankCellsAreEmpty", {{"a", " "}, {"\t", ""}},                      {{"a"}, {"&tab;"}}},
    {"TrimmedToEmpty",     {{"a", "\u00A0"}, {" ", "\u3000"}},            {{"a"}}},
    {"InnerEmptyKept",     {{"", "", "c"}, {"", "", ""}, {"d", "", ""}},  {{"", "", "c"}, {"", "", ""}, {"d", "", ""}}},
    {"ShortRowIsPadded",   {{}, {"a"}},                                   {{""}, {"a"}}},
    {"OneEmptyCell",       {{""}},                                        {{""}}},
    // a grid of empty cells keeps everything
    {"AllEmpty",           {{"", ""}, {"", ""}},                          {{"", ""}, {"", ""}}},
    {"AllBecomeEmpty",     {{" ", "\u00AD"}, {"\u2028", ""}},             {{"", ""}, {"", ""}}},
    {"EmptyRows",          {{}, {}},                                      {{}, {}}},
};
// clang-format on

TEST(SheetTest, CutsEmptyTrailingColumnsAndRows) {
    for (const GridCase& row : gridCases) {
        SCOPED_TRACE(row.name);
        // No styles are passed, yet the sheet must still report a style grid of the same shape as
        // the cut texts.
        const Sheet sheet(row.input);

        EXPECT_EQ(sheet.toRows(), row.expected);
        // This has to be an ASSERT: the loop below indexes the style rows by the expected count
        // and would read past the end of a shorter grid.
        ASSERT_EQ(sheet.toStyleRows().size(), row.expected.size());
        for (std::size_t i = 0; i < row.expected.size(); ++i) {
            EXPECT_EQ(sheet.toStyleRows()[i].size(), row.expected[i].size());
        }
    }
}

TEST(SheetTest, CutsStylesWithTheirCells) {
    // A style does not keep an empty cell alive. The third column and the second row are cut
    // although both have red cells, which leaves one row of two styles.
    const Sheet sheet({{"a", "b", ""}, {"", "", ""}}, {{red(), red(), red()}, {red()}});

    EXPECT_EQ(sheet.toRows(), (std::vector<Row>{{"a", "b"}}));
    EXPECT_EQ(styleShape(sheet), (std::vector<std::string>{"ss"}));
}

TEST(SheetTest, KeepsAStyleThatFirstAppearsLate) {
    // Cells before the first style of their own are kept without a style grid.
    const Style* plain = &defaultStyle();
    // Four default cells come before the first red one at (1, 1), so their styles have to be
    // filled in once it arrives. The third column is then cut, and the red cell stays, though its
    // text is empty, because "b" holds its column.
    const Sheet sheet({{"a", "b", ""}, {"c", "", ""}},
                      {{plain, plain, plain}, {plain, red(), red()}});

    EXPECT_EQ(sheet.toRows(), (std::vector<Row>{{"a", "b"}, {"c", ""}}));
    EXPECT_EQ(styleShape(sheet), (std::vector<std::string>{"dd", "ds"}));
    EXPECT_EQ(&sheet.styleAt(1, 1), red());
}

TEST(SheetTest, HandsOutCellsAsViewsIntoTheSheet) {
    const Sheet sheet({{"k", "A", "B"}, {" x ", "", "\ty"}});

    EXPECT_EQ(sheet.rowCount(), 2U);
    EXPECT_EQ(sheet.cell(1, 0), "x");
    EXPECT_EQ(sheet.cell(1, 1), "");
    const Sheet::RowView row = sheet.row(1);
    EXPECT_EQ(row.size(), 3U);
    EXPECT_EQ(row.back(), "&tab;y");
    // The view's iterators work with standard algorithms, and their difference is the column
    // number: the converted "&tab;y" is found at column 2.
    EXPECT_EQ(std::find(row.begin(), row.end(), "&tab;y") - row.begin(), 2);
    EXPECT_EQ(row.toRow(), (Row{"x", "", "&tab;y"}));
}

TEST(SheetTest, BuilderPadsRowsAndChargesBeforeGrowing) {
    core::MemoryBudget small(1000);
    {
        Sheet::Builder refused(&small, "sheet 'S'");
        refused.add("kept until the builder goes", nullptr);
        // Taken after add, so that the comparison below sees just what the refused reserve did to
        // the charge.
        const std::uint64_t before = small.used();
        EXPECT_THROW(refused.reserve(1, 1000, 0), core::LimitError);
        EXPECT_EQ(small.used(), before);
    }
    // A builder dropped without making a sheet gives its charge back.
    EXPECT_EQ(small.used(), 0U);

    core::MemoryBudget budget;
    // The budget is declared before the builder and so outlives it, which matters because a
    // builder gives its charge back when it goes.
    Sheet::Builder builder(&budget, "sheet 'S'");
    builder.add("first cell", nullptr);
    builder.endRow();
    builder.add("", nullptr);
    builder.add(std::string(1000, 'z'), red());
    builder.add(" ", nullptr);
    // The two long texts alone have 10 + 1000 bytes. The bound is a lower one, since the builder
    // may charge more than the bare text.
    EXPECT_GE(budget.used(), 1010U);
    // The second row was not closed with endRow and still belongs to the sheet. Its third cell is
    // blank, so that column is cut and the first row is padded to two cells.
    const Sheet sheet = std::move(builder).make();
    EXPECT_EQ(sheet.toRows(), (std::vector<Row>{{"first cell", ""}, {"", std::string(1000, 'z')}}));
    EXPECT_EQ(styleShape(sheet), (std::vector<std::string>{"dd", "ds"}));
}

TEST(SheetTest, BuilderCutsRowsToTheColumnsItIsGiven) {
    Sheet::Builder builder(nullptr, {});
    builder.add("a", nullptr);
    builder.add("b", red());
    builder.add("c", nullptr);
    builder.endRow();
    builder.endRow();
    // The limit of 2 drops "c" although it is filled. The second endRow added a row without cells,
    // which goes as an empty trailing row.
    const Sheet sheet = std::move(builder).make(2);

    EXPECT_EQ(sheet.toRows(), (std::vector<Row>{{"a", "b"}}));
    EXPECT_EQ(styleShape(sheet), (std::vector<std::string>{"ds"}));
    EXPECT_EQ(sheet.toString(), "a\tb\n");
}

TEST(SheetTest, IndexesFirstCellsAndHeaders) {
    const Sheet sheet({{"k", "A", "B", "A"}, {"x", "1", "2", "3"}, {"k", "4", "5", "6"}});

    // Entries stand in order of first appearance while the number is that of the last one: "k"
    // heads rows 0 and 2, so it comes first with 2.
    EXPECT_THAT(sheet.index().rowIndex,
                ElementsAre(Pair("k", std::int64_t{2}), Pair("x", std::int64_t{1})));
    // The same holds for headers. "A" stands in columns 1 and 3 and maps to 3, and "k" precedes
    // "A", so the order is not alphabetical.
    EXPECT_THAT(sheet.index().columnIndex,
                ElementsAre(Pair("k", std::int64_t{0}), Pair("A", std::int64_t{3}),
                            Pair("B", std::int64_t{2})));
}

TEST(SheetTest, IndexesNothingWithoutColumns) {
    const Sheet sheet(std::vector<Row>{{}, {}});

    EXPECT_EQ(sheet.getColumnCount(), 0U);
    EXPECT_TRUE(sheet.index().rowIndex.empty());
    EXPECT_TRUE(sheet.index().columnIndex.empty());
}

TEST(SheetTest, ReportsDuplicateHeadersAndKeepsThem) {
    const Sheet sheet({{"A", "B", "A", "B", "A"}});
    // Created after the sheet, so the record counted below comes from getHeaders and not from
    // construction.
    const SheetLogCapture capture;

    EXPECT_EQ(sheet.getHeaders(), (std::vector<std::string>{"A", "B", "A", "B", "A"}));
    ASSERT_EQ(capture.records().size(), 1U);
    EXPECT_EQ(capture.records()[0].level, core::Level::Severe);
    EXPECT_EQ(capture.records()[0].loggerName, "Sheet");
    // A repeated header is named once however often it occurs: "A" stands there three times and
    // "B" twice.
    EXPECT_EQ(capture.records()[0].message, "Not all headers are unique. [A, B]");
}

TEST(SheetTest, UniqueHeadersAreNotReported) {
    // The repeated "A" cells lie below the first row, so they are no headers and cause no report.
    const Sheet sheet({{"A", "B", "C"}, {"A", "A", "A"}});
    const SheetLogCapture capture;

    EXPECT_EQ(sheet.getHeaders(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(capture.records().empty());
}

TEST(SheetTest, PrintsRowsWithTabsAndLineFeeds) {
    const Sheet sheet(std::vector<Row>{{"a", "b"}, {"", "d"}});

    // The tab separates cells and the line feed ends rows, the last one included. An empty first
    // cell leaves its tab, hence "\td\n".
    EXPECT_EQ(sheet.toString(), "a\tb\n\td\n");
}

}  // namespace
}  // namespace zarnik::spreadsheet
