/*
 * Lays out rows of cells as a plain text table, with the first row as header above a divider. The
 * rows are walked three times, to count the columns, to measure them and to write them, so the
 * source must give the same cells on each walk. Output collects in a buffer that is passed to the
 * write callback between rows and at the end.
 */
#include "zarnik/core/TextTable.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/PieceWriter.h"
#include "zarnik/core/Utf8.h"
#include "zarnik/core/WhiteSpace.h"

#include <algorithm>
#include <cstddef>

namespace zarnik::core {
namespace {

constexpr std::string_view kSeparator = " | ";

/// Cells are trimmed as ECMAScript's trim does (U+FEFF but not U+0085): the preview's layout is
/// that of the table formatter it reproduces.
std::string_view trim(std::string_view text) noexcept {
    return core::trim(text, WhiteSpace::EcmaScript);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

/// Skips decimal digits from pos; gives how many there were.
std::size_t skipDigits(std::string_view text, std::size_t& pos) {
    const std::size_t start = pos;
    while (pos < text.size() && isDigit(text[pos])) {
        ++pos;
    }
    return pos - start;
}

// "0x" alone is refused for want of a digit; a sign has to be removed beforehand.
bool isHexInteger(std::string_view text) {
    return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
           std::all_of(text.begin() + 2, text.end(), isHexDigit);
}

// One digit on either side of the point is enough: "5." and ".5" pass, "." does not. An exponent
// needs digits of its own, so "1e-3" passes and "1e" fails, and anything left over, as in "12a",
// fails too.
bool isDecimal(std::string_view text) {
    std::size_t pos = 0;
    std::size_t digits = skipDigits(text, pos);
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        digits += skipDigits(text, pos);
    }
    if (digits == 0) {
        return false;
    }
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
            ++pos;
        }
        if (skipDigits(text, pos) == 0) {
            return false;
        }
    }
    return pos == text.size();
}

// Width counts UTF-16 units, so a character beyond U+FFFF counts as two. The minimum of 1 gives a
// column of empty cells a dash in the divider.
struct Column {
    std::size_t width = 1;
    bool rightAligned = false;
};

/// The columns' widths and alignments. Rows are walked one by one, each once, which keeps the
/// walk over a big table in cache order.
std::vector<Column> measureColumns(const TextTableRows& rows, std::size_t columnCount) {
    std::vector<Column> columns(columnCount);
    std::vector<char> allNumbers(columnCount, 1);
    std::vector<std::string_view> cells;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        rows.cells(r, cells);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const std::string_view cell = cells[c];
            columns[c].width = std::max(columns[c].width, Utf8::utf16Length(cell));
            // The header adds to the width but has no say in the alignment. Empty cells do not
            // count against numbers, so a column whose cells below the header are all empty is
            // right-aligned.
            if (r > 0 && allNumbers[c] != 0 && !cell.empty() && !isNumberText(cell)) {
                allNumbers[c] = 0;
            }
        }
    }
    for (std::size_t c = 0; c < columnCount; ++c) {
        columns[c].rightAligned = rows.size() > 1 && allNumbers[c] != 0;
    }
    return columns;
}

void appendRow(std::string& out, const std::vector<std::string_view>& row,
               const std::vector<Column>& columns) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c > 0) {
            out += kSeparator;
        }
        // Rows may be shorter than the widest one; their missing cells are written as blanks.
        const std::string_view cell = c < row.size() ? row[c] : std::string_view();
        const std::size_t length = Utf8::utf16Length(cell);
        // The minimum keeps the unsigned subtraction from wrapping if a cell is longer than its
        // column.
        const std::size_t fill = columns[c].width - std::min(columns[c].width, length);
        if (columns[c].rightAligned) {
            out.append(fill, ' ');
            out += cell;
        } else {
            out += cell;
            out.append(fill, ' ');
        }
    }
}

void appendDivider(std::string& out, const std::vector<Column>& columns) {
    // Each "|" stands under the bar of a " | " separator: the outer runs reach one blank past
    // their cells, the inner runs one blank on either side.
    const std::size_t last = columns.size() - 1;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c > 0) {
            out += '|';
        }
        // Widths 3, 1 and 2 give runs of 4, 3 and 3: "----|---|---" is 12 long, like "abc | d |
        // ef".
        std::size_t run = columns[c].width;
        if (c > 0) {
            ++run;
        }
        if (c < last) {
            ++run;
        }
        out.append(run, '-');
    }
}

}  // namespace

// Blanks around the text and one sign are ignored, so " -Infinity " and "+0x1F" count as numbers.
// "", "+-1", "nan" and "1,000" do not.
bool isNumberText(std::string_view text) {
    std::string_view body = trim(text);
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        body.remove_prefix(1);
    }
    return body == "NaN" || body == "Infinity" || isHexInteger(body) || isDecimal(body);
}

void writeTextTable(const TextTableRows& rows,
                    const std::function<void(std::string_view)>& write) {
    // Both refusals come before the first call of write, so they leave no partial output.
    if (rows.size() == 0) {
        throw RangeError("Must not be empty");
    }
    std::size_t columnCount = 0;
    std::vector<std::string_view> cells;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        rows.cells(r, cells);
        columnCount = std::max(columnCount, cells.size());
    }
    if (columnCount == 0) {
        throw RangeError("rawRows contains zero columns.");
    }
    const std::vector<Column> columns = measureColumns(rows, columnCount);
    PieceWriter output(write);
    std::string& out = output.text();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r > 0) {
            out += '\n';
        }
        // The divider waits for a second row, so a header alone stands without one. Line breaks go
        // before rows, not after them: the rows "n" and "12" give " n", "--" and "12" with no
        // break at the end.
        if (r == 1) {
            appendDivider(out, columns);
            out += '\n';
        }
        rows.cells(r, cells);
        appendRow(out, cells, columns);
        output.flushIfFull();
    }
    output.flush();
}

std::string formatTextTable(const std::vector<std::vector<std::string>>& rows) {
    class Strings : public TextTableRows {
    public:
        explicit Strings(const std::vector<std::vector<std::string>>& rows) : rows_(rows) {}
        [[nodiscard]] std::size_t size() const override { return rows_.size(); }
        void cells(std::size_t row, std::vector<std::string_view>& out) const override {
            // Only views are made here; the strings stay in the caller's rows, which outlive this
            // adapter.
            out.assign(rows_[row].begin(), rows_[row].end());
        }

    private:
        const std::vector<std::vector<std::string>>& rows_;
    };
    std::string table;
    writeTextTable(Strings(rows), [&table](std::string_view piece) { table += piece; });
    return table;
}

}  // namespace zarnik::core
