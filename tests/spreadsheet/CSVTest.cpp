#include "zarnik/core/Error.h"
#include "zarnik/core/TextFile.h"
#include "zarnik/spreadsheet/CSV.h"

#include <optional>
#include <ostream>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zarnik::spreadsheet {
namespace {

using ::testing::ElementsAre;
using ::testing::StrEq;
using ::testing::ThrowsMessage;
using Row = CSV::Row;

// U+2028 LINE SEPARATOR and U+2029 PARAGRAPH SEPARATOR in UTF-8.
constexpr std::string_view kLs = "\xE2\x80\xA8";
constexpr std::string_view kPs = "\xE2\x80\xA9";

/// What parsing one text gave: the fields, nothing (incomplete) or an error message.
struct RowResult {
    std::optional<Row> row;
    std::string error;
    friend bool operator==(const RowResult&, const RowResult&) = default;
};

std::string visible(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            const char* digits = "0123456789ABCDEF";
            out += "\\x";
            out += digits[byte >> 4U];
            out += digits[byte & 0xFU];
        } else {
            out += c;
        }
    }
    return out;
}

std::string describe(const RowResult& result) {
    if (!result.error.empty()) {
        return "error " + result.error;
    }
    if (!result.row) {
        return "incomplete";
    }
    std::string out = "[";
    for (const std::string& field : *result.row) {
        out += "<" + visible(field) + ">";
    }
    return out + "]";
}

RowResult parseRow(const CSV& dialect, std::string_view text) {
    try {
        return {dialect.parseIncompleteRow(text), ""};
    } catch (const core::FormatError& error) {
        return {std::nullopt, error.what()};
    }
}

// clang-format off
struct RowCase {
    const char* name;
    const CSV& dialect;
    std::string text;
    RowResult expected;
};

const RowCase kRowCases[] = {
    // separators: a field consumes the separator after it, so a trailing one adds no field
    {"TwoFields",            CSV::comma(),     "a,b",          {Row{"a", "b"}, ""}},
    {"TrailingSeparator",    CSV::comma(),     "a,b,",         {Row{"a", "b"}, ""}},
    {"TwoTrailing",          CSV::comma(),     "a,b,,",        {Row{"a", "b", ""}, ""}},
    {"LeadingSeparator",     CSV::comma(),     ",a",           {Row{"", "a"}, ""}},
    {"OnlySeparators",       CSV::comma(),     ",,",           {Row{"", ""}, ""}},
    {"EmptyText",            CSV::comma(),     "",             {Row{}, ""}},
    {"BlanksKept",           CSV::comma(),     " a , b ",      {Row{" a ", " b "}, ""}},
    // an unquoted field is kept as written
    {"UnquotedKept",         CSV::tab(),       "a\"\"b\t\"\"",  {Row{"a\"\"b", "\"\""}, ""}},
    // a doubled quote inside a quoted field is one quote; quoted fields may hold separators
    // and line ends
    {"DoubledQuotesUnescaped", CSV::comma(),   "1,\"ha \"\"ha\"\" ha\"", {Row{"1", "ha \"ha\" ha"}, ""}},
    {"OnlyPairInside",       CSV::comma(),     "\"a\"\"b\"",   {Row{"a\"b"}, ""}},
    {"EmptyQuoted",          CSV::comma(),     "\"\",",        {Row{""}, ""}},
    {"FourQuotes",           CSV::comma(),     "\"\"\"\"",     {Row{"\""}, ""}},
    {"SixQuotes",            CSV::semicolon(), "\"\"\"\"\"\";x",  {Row{"\"\"", "x"}, ""}},
    {"PairsAtTheEdges",      CSV::semicolon(), "\"\"\"De Ster\"\"\"", {Row{"\"De Ster\""}, ""}},
    {"TabEscapePair",        CSV::tab(),       "\x1B" "a\x1B\x1B" "b\x1B", {Row{"a\x1B" "b"}, ""}},
    {"SeparatorInQuotes",    CSV::semicolon(), "a;\"b,c;d\"",  {Row{"a", "b,c;d"}, ""}},
    {"JoinedLinesInQuotes",  CSV::comma(),     "\"a\r\nb\",c", {Row{"a\r\nb", "c"}, ""}},
    // a closing quote may also stand before a line end; the rest is the next field
    {"CloseBeforeCrLf",      CSV::comma(),     "\"a\"\r\nb",   {Row{"a", "\r\nb"}, ""}},
    {"CloseBeforeLs",        CSV::comma(),     "\"a\"" + std::string(kLs) + "x", {Row{"a", std::string(kLs) + "x"}, ""}},
    {"CloseBeforePs",        CSV::comma(),     "\"a\"" + std::string(kPs), {Row{"a", std::string(kPs)}, ""}},
    // incomplete: no closing quote yet, or one followed by neither separator nor line end
    {"Unclosed",             CSV::comma(),     "\"abc",        {std::nullopt, ""}},
    {"BlankAfterClose",      CSV::comma(),     "\"a\" ,b",     {std::nullopt, ""}},
    {"OddQuotesAtEnd",       CSV::comma(),     "\"a\"\"",      {std::nullopt, ""}},
    {"NotALineEnd",          CSV::comma(),     "\"a\"\xE2\x80\xAA", {std::nullopt, ""}},
    {"IncompleteAfterField", CSV::comma(),     "a,\"b",        {std::nullopt, ""}},
    // a quote that is neither the start of a quoted field nor inside one
    {"QuoteInsideField",     CSV::comma(),     "ab\"c",        {std::nullopt, "Invalid row!"}},
    {"BlankBeforeQuote",     CSV::comma(),     " \"a\",b",     {std::nullopt, "Invalid row!"}},
    // the field ends at the line end before the quote, but what follows cannot be a field
    {"LineEndThenQuote",     CSV::comma(),     "a\n\"",        {std::nullopt, "Invalid row!"}},
    {"LineEndsInField",      CSV::comma(),     "a\nb\rc",      {Row{"a\nb\rc"}, ""}},
    // the tab dialect's quote is the escape character; a double quote is ordinary
    {"TabDoubleQuote",       CSV::tab(),       "\"a\"\tb",     {Row{"\"a\"", "b"}, ""}},
    {"TabEscapeQuoted",      CSV::tab(),       "\x1B" "a\tb\x1B\tc", {Row{"a\tb", "c"}, ""}},
    {"TabCommaOrdinary",     CSV::tab(),       "a,b\tc;d",     {Row{"a,b", "c;d"}, ""}},
};
// clang-format on

void PrintTo(const RowCase& row, std::ostream* out) { *out << row.name; }

class CSVRowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(CSVRowTest, ParsesIncompleteRow) {
    const RowCase& row = GetParam();
    const RowResult actual = parseRow(row.dialect, row.text);
    EXPECT_EQ(actual, row.expected) << describe(actual) << " instead of " << describe(row.expected);
}

INSTANTIATE_TEST_SUITE_P(CSVTest, CSVRowTest, ::testing::ValuesIn(kRowCases),
                         [](const ::testing::TestParamInfo<RowCase>& param) {
                             return std::string(param.param.name);
                         });

/// Every row of the lines, then "error <message>" if the sequence ended with one.
std::vector<std::string> allRows(const CSV& dialect, const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    CSV::Rows rows = dialect.parseLines(lines);
    try {
        while (std::optional<Row> row = rows.next()) {
            out.push_back(describe({row, ""}));
        }
    } catch (const core::FormatError& error) {
        out.push_back(std::string("error ") + error.what());
        EXPECT_EQ(rows.next(), std::nullopt) << "the sequence is over after an error";
    }
    return out;
}

TEST(CSVTest, ParsesLinesIntoRows) {
    struct Case {
        const char* name;
        const CSV& dialect;
        std::vector<std::string> lines;
        std::vector<std::string> expected;
    };
    // clang-format off
    const Case cases[] = {
        // an empty line is an empty row
        {"EmptyMiddleLine",    CSV::semicolon(), {"a", "", "b"},                {"[<a>]", "[]", "[<b>]"}},
        // a quoted field runs over lines, joined with CR LF, and the row is parsed again whole
        {"ContinuedField",     CSV::comma(),     {"a,\"b", "c\",d"},            {"[<a><b\\x0D\\x0Ac><d>]"}},
        {"ThreeLines",         CSV::comma(),     {"a,\"b", "", "c\"", "e"},     {"[<a><b\\x0D\\x0A\\x0D\\x0Ac>]", "[<e>]"}},
        {"ContinuationLineEnd",CSV::comma(),     {"\"a", "b\"", "c"},           {"[<a\\x0D\\x0Ab>]", "[<c>]"}},
        // the semicolon and quoted tab dialects are multi-line too: an open quote takes the
        // later lines along, and errors name the physical line (from 1) where they are found
        {"SemicolonOpenQuote", CSV::semicolon(), {"a", "x;\"y", "b"},           {"[<a>]", "error incomplete or invalid last row (line 2)"}},
        {"SemicolonLineBreak", CSV::semicolon(), {"a;\"b", "c\";d", "e\"f"},  {"[<a><b\\x0D\\x0Ac><d>]", "error Invalid row! (line 3)"}},
        {"QuotedTabLineBreak", CSV::quotedTab(), {"a\t\"b", "c\"\"\"\td"},     {"[<a><b\\x0D\\x0Ac\"><d>]"}},
        // the single-line tab dialect rejects an open quoted field at once
        {"TabOpenQuote",       CSV::tab(),       {"\x1B" "a"},                  {"error Invalid row! (line 1)"}},
        // rows before a bad row are produced; the error comes when the bad row is reached
        {"InvalidAfterRows",   CSV::comma(),     {"a", "b\"c", "d"},            {"[<a>]", "error Invalid row! (line 2)"}},
        // a continued row that turns invalid is named by the line that made it so
        {"InvalidContinuation",CSV::comma(),     {"a", "\"b", "c\",d\"e"},      {"[<a>]", "error Invalid row! (line 3)"}},
        // the lines end while a row is open: named by the line where that row begins
        {"UnclosedLastRow",    CSV::comma(),     {"\"abc"},                     {"error incomplete or invalid last row (line 1)"}},
        {"BlankAfterClose",    CSV::comma(),     {"\"a\" ,b"},                  {"error incomplete or invalid last row (line 1)"}},
        {"NeverCompletes",     CSV::comma(),     {"x", "\"a", "b\"y", "c\""},   {"[<x>]", "error incomplete or invalid last row (line 2)"}},
    };
    // clang-format on
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(allRows(row.dialect, row.lines), row.expected);
    }
}

TEST(CSVTest, ProducesRowsOnlyWhenAsked) {
    const std::vector<std::string> lines = {"a,b", "\"", "c"};
    CSV::Rows rows = CSV::comma().parseLines(lines);
    EXPECT_THAT(rows.next(), ::testing::Optional(ElementsAre("a", "b")));
    EXPECT_THAT([&] { (void)rows.next(); },
                ThrowsMessage<core::FormatError>(StrEq("incomplete or invalid last row (line 2)")));
}

// ---------------------------------------------------------------------------------------------
// The parser against the field patterns themselves, run by std::regex (ECMAScript, multi-line)
// on short texts, where its recursion is harmless.

/// The four field patterns of a dialect. libstdc++'s multi-line "$" knows "\n" and "\r" only,
/// so U+2028 and U+2029 are added as a lookahead beside it; as all these alternatives are
/// zero-width, their order does not change any match.
struct ReferencePatterns {
    explicit ReferencePatterns(const CSV& dialect)
        : quote1(1, dialect.quote()),
          separator(std::string(1, dialect.separator())),
          quote(std::string(1, dialect.quote())),
          unquoted(fieldPattern(dialect,
                                "([^" + std::string{dialect.quote(), dialect.separator()} + "]+)")),
          quoted(fieldPattern(dialect, std::string(1, dialect.quote()) +
                                           "((?:" + std::string(1, dialect.quote()) + "{2}|[^" +
                                           std::string(1, dialect.quote()) + "])*)" +
                                           std::string(1, dialect.quote()))) {}

    static std::regex fieldPattern(const CSV& dialect, const std::string& head) {
        const std::string lineEnd = "$|(?=" + std::string(kLs) + "|" + std::string(kPs) + ")";
        return std::regex(head + "(?:" + std::string(1, dialect.separator()) + "|" + lineEnd + ")",
                          std::regex::ECMAScript | std::regex::multiline);
    }

    /// The quote character as a replacement text.
    std::string quote1;
    std::regex separator;
    std::regex quote;
    std::regex unquoted;
    std::regex quoted;
    std::regex pair{std::string(2, quote1.front())};
};

/// The row parser exactly as written down, step by step, with the regex engine.
RowResult referenceRow(const ReferencePatterns& patterns, const std::string& text) {
    std::string rest = text;
    Row fields;
    constexpr auto kAtStart = std::regex_constants::match_continuous;
    while (!rest.empty()) {
        std::smatch match;
        if (std::regex_search(rest, match, patterns.separator, kAtStart)) {
            fields.emplace_back();
        } else if (std::regex_search(rest, match, patterns.unquoted, kAtStart)) {
            fields.push_back(match[1].str());
        } else if (std::regex_search(rest, match, patterns.quoted, kAtStart)) {
            // Each doubled quote of the body stands for one quote.
            fields.push_back(std::regex_replace(match[1].str(), patterns.pair, patterns.quote1));
        } else if (std::regex_search(rest, match, patterns.quote, kAtStart)) {
            return {std::nullopt, ""};
        } else {
            return {std::nullopt, "Invalid row!"};
        }
        rest = match.suffix().str();
    }
    return {fields, ""};
}

/// Pieces of generated texts: all three dialects' separators and quotes, line ends of every
/// kind, a near miss of U+2028 and a cut-off one, and ordinary characters.
const std::vector<std::string>& textPieces() {
    // clang-format off
    static const std::vector<std::string> pieces = {
        ",", ";", "\t", "\"", "\x1B", "a", "b", " ", "\r", "\n", std::string(kLs),
        std::string(kPs), "\xE2\x80\xAA", "\xE2\x80", "\xC3\xA9"};
    // clang-format on
    return pieces;
}

std::string randomText(std::mt19937& random, const std::vector<std::string>& pieces,
                       std::size_t maxPieces) {
    std::uniform_int_distribution<std::size_t> length(0, maxPieces);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::string text;
    for (std::size_t n = length(random); n > 0; --n) {
        text += pieces[pick(random)];
    }
    return text;
}

class CSVDialectTest : public ::testing::TestWithParam<const CSV*> {};

TEST_P(CSVDialectTest, MatchesTheFieldPatterns) {
    const CSV& dialect = *GetParam();
    const ReferencePatterns patterns(dialect);
    // The dialect's own characters are drawn more often, so that pairs and runs of them occur.
    std::vector<std::string> pieces = textPieces();
    for (int extra = 0; extra < 3; ++extra) {
        pieces.emplace_back(1, dialect.separator());
        pieces.emplace_back(1, dialect.quote());
    }
    std::mt19937 random(20240521U + static_cast<unsigned>(dialect.separator()));
    int failures = 0;
    for (int n = 0; n < 200'000 && failures < 10; ++n) {
        const std::string text = randomText(random, pieces, 12);
        const RowResult expected = referenceRow(patterns, text);
        const RowResult actual = parseRow(dialect, text);
        if (actual != expected) {
            ++failures;
            ADD_FAILURE() << "text " << visible(text) << ": " << describe(actual) << " instead of "
                          << describe(expected);
        }
    }
}

/// parseLines exactly as written down: a pending row is joined and parsed again from its start.
/// An error names the line being read, or for a row left open the line where it begins.
std::vector<std::string> referenceLines(const CSV& dialect, const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    std::optional<std::string> pending;
    std::size_t pendingStart = 0;
    std::size_t number = 0;
    try {
        for (const std::string& line : lines) {
            ++number;
            if (!pending) {
                std::optional<Row> row = dialect.parseIncompleteRow(line);
                if (row) {
                    out.push_back(describe({row, ""}));
                } else if (!dialect.multiLine()) {
                    throw core::FormatError("Invalid row!");
                } else {
                    pending = line;
                    pendingStart = number;
                }
            } else {
                *pending += "\r\n" + line;
                std::optional<Row> row = dialect.parseIncompleteRow(*pending);
                if (row) {
                    out.push_back(describe({row, ""}));
                    pending.reset();
                }
            }
        }
    } catch (const core::FormatError& error) {
        out.push_back(std::string("error ") + error.what() + " (line " + std::to_string(number) +
                      ")");
        return out;
    }
    if (pending) {
        out.push_back("error incomplete or invalid last row (line " + std::to_string(pendingStart) +
                      ")");
    }
    return out;
}

TEST_P(CSVDialectTest, ContinuesPendingRowsLikeAWholeReparse) {
    const CSV& dialect = *GetParam();
    std::vector<std::string> pieces = {",", ";", "\t", "\"", "\x1B", "a", " ", std::string(kLs)};
    for (int extra = 0; extra < 3; ++extra) {
        pieces.emplace_back(1, dialect.quote());
    }
    std::mt19937 random(7U + static_cast<unsigned>(dialect.separator()));
    std::uniform_int_distribution<int> lineCount(1, 6);
    int failures = 0;
    for (int n = 0; n < 50'000 && failures < 10; ++n) {
        std::vector<std::string> lines(static_cast<std::size_t>(lineCount(random)));
        for (std::string& line : lines) {
            line = randomText(random, pieces, 6);
        }
        const std::vector<std::string> expected = referenceLines(dialect, lines);
        const std::vector<std::string> actual = allRows(dialect, lines);
        if (actual != expected) {
            ++failures;
            std::string shown;
            for (const std::string& line : lines) {
                shown += "<" + visible(line) + ">";
            }
            ADD_FAILURE() << "lines " << shown << ": " << ::testing::PrintToString(actual)
                          << " instead of " << ::testing::PrintToString(expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CSVTest, CSVDialectTest,
                         ::testing::Values(&CSV::comma(), &CSV::semicolon(), &CSV::tab()),
                         [](const ::testing::TestParamInfo<const CSV*>& param) {
                             return param.param == &CSV::comma()       ? std::string("Comma")
                                    : param.param == &CSV::semicolon() ? std::string("Semicolon")
                                                                       : std::string("Tab");
                         });

// ---------------------------------------------------------------------------------------------
// The reader of a whole text against the lines of that text: the same rows and errors, and a
// field said to hold no break holds none.

/// Every row the reader gives for the text, then "error <message>" if it ended with one.
std::vector<std::string> readerRows(const CSV& dialect, std::string_view text) {
    std::vector<std::string> out;
    CSV::Reader reader(dialect, text);
    try {
        while (const auto row = reader.next()) {
            Row fields;
            for (const CSV::Field& field : *row) {
                fields.emplace_back(field.text);
                if (field.noBreaks) {
                    EXPECT_EQ(field.text.find_first_of("\t\r\n"), std::string_view::npos)
                        << visible(text);
                }
            }
            out.push_back(describe({fields, ""}));
        }
    } catch (const core::FormatError& error) {
        out.push_back(std::string("error ") + error.what());
        EXPECT_FALSE(reader.next().has_value()) << "the sequence is over after an error";
    }
    return out;
}

/// The rows of the text's lines, as parseLines gives them.
std::vector<std::string> lineRows(const CSV& dialect, std::string_view text) {
    return allRows(dialect, core::splitLines(text));
}

TEST(CSVTest, ReaderFollowsQuotedFieldsOverLineEnds) {
    struct Case {
        const char* name;
        const CSV& dialect;
        std::string text;
        std::vector<std::string> expected;
    };
    // clang-format off
    const Case cases[] = {
        // every line end inside quotes is read as CR LF, as the joined lines give it
        {"LineEndsOfEachKind",  CSV::comma(),     "a,\"b\nc\rd\r\ne\",f\ng",  {"[<a><b\\x0D\\x0Ac\\x0D\\x0Ad\\x0D\\x0Ae><f>]", "[<g>]"}},
        {"PairsOverLines",      CSV::semicolon(), "\"x\"\"\n\"\"y\";z\r\n",   {"[<x\"\\x0D\\x0A\"y><z>]"}},
        {"EmptyLinesInside",    CSV::quotedTab(), "\"a\n\n\n\"\tb",          {"[<a\\x0D\\x0A\\x0D\\x0A\\x0D\\x0A><b>]"}},
        // errors name the line where the field closed, or where an open row began
        {"InvalidAfterClosing", CSV::comma(),     "a\n\"b\n\nc\",d\"e\nf",   {"[<a>]", "error Invalid row! (line 4)"}},
        {"StuckOverLines",      CSV::comma(),     "a\n\"b\nc\" d\ne,f",       {"[<a>]", "error incomplete or invalid last row (line 2)"}},
        {"NeverCloses",         CSV::comma(),     "a\r\n\"b\r\nc\r\n",      {"[<a>]", "error incomplete or invalid last row (line 2)"}},
        {"SingleLineDialect",   CSV::tab(),       "a\n\x1B" "b\nc\x1B",       {"[<a>]", "error Invalid row! (line 2)"}},
    };
    // clang-format on
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(readerRows(row.dialect, row.text), row.expected);
        EXPECT_EQ(readerRows(row.dialect, row.text), lineRows(row.dialect, row.text));
    }
}

TEST(CSVTest, ReaderGivesTheRowsOfTheLines) {
    std::vector<std::string> pieces = {",", ";", "\t", "\"", "\x1B", "a", " ", "\r", "\n",
                                       "\r\n", std::string(kLs), "\xE2\x80"};
    for (int extra = 0; extra < 3; ++extra) {
        pieces.emplace_back("\"");
        pieces.emplace_back("\n");
    }
    std::mt19937 random(2026U);
    for (const CSV* dialect : {&CSV::comma(), &CSV::semicolon(), &CSV::tab(), &CSV::quotedTab()}) {
        int failures = 0;
        for (int n = 0; n < 40'000 && failures < 10; ++n) {
            const std::string text = randomText(random, pieces, 16);
            const std::vector<std::string> expected = lineRows(*dialect, text);
            const std::vector<std::string> actual = readerRows(*dialect, text);
            if (actual != expected) {
                ++failures;
                ADD_FAILURE() << "separator " << visible(std::string(1, dialect->separator()))
                              << ", text " << visible(text) << ": "
                              << ::testing::PrintToString(actual) << " instead of "
                              << ::testing::PrintToString(expected);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Large input: fields of many megabytes and very many lines parse without deep recursion and
// without re-reading a growing pending row for every line.

TEST(CSVTest, ParsesHugeFields) {
    const std::string body(10'000'000, 'x');
    EXPECT_THAT(CSV::comma().parseIncompleteRow(body + ",y"),
                ::testing::Optional(ElementsAre(body, "y")));
    EXPECT_THAT(CSV::comma().parseIncompleteRow("\"" + body + "\",y"),
                ::testing::Optional(ElementsAre(body, "y")));
    EXPECT_EQ(CSV::comma().parseIncompleteRow("\"" + body), std::nullopt);
    // the class gives back the whole run before the row is rejected
    EXPECT_THAT([&] { (void)CSV::comma().parseIncompleteRow(body + "\n" + body + "\""); },
                ThrowsMessage<core::FormatError>(StrEq("Invalid row!")));
}

TEST(CSVTest, ParsesAMillionLinesInOneQuotedField) {
    std::vector<std::string> lines(1'000'000, "ab");
    lines.front() = "k,\"ab";
    lines.back() = "ab\",z";
    CSV::Rows rows = CSV::comma().parseLines(lines);
    const std::optional<Row> row = rows.next();
    ASSERT_TRUE(row.has_value());
    ASSERT_EQ(row->size(), 3U);
    EXPECT_EQ((*row)[0], "k");
    EXPECT_EQ((*row)[1].size(), 1'000'000U * 4U - 2U);
    EXPECT_EQ((*row)[2], "z");
    EXPECT_EQ(rows.next(), std::nullopt);
}

TEST(CSVTest, ParsesAMillionLines) {
    const std::vector<std::string> lines(1'000'000, "a,\"b\"\"c\",d");
    CSV::Rows rows = CSV::comma().parseLines(lines);
    std::size_t count = 0;
    while (std::optional<Row> row = rows.next()) {
        ASSERT_THAT(*row, ElementsAre("a", "b\"c", "d"));
        ++count;
    }
    EXPECT_EQ(count, lines.size());
}

}  // namespace
}  // namespace zarnik::spreadsheet
