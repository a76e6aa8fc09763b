#include "zarnik/core/TextTable.h"

#include "zarnik/core/Error.h"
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

bool isHexInteger(std::string_view text) {
    return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
           std::all_of(text.begin() + 2, text.end(), isHexDigit);
}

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

struct Column {
    std::size_t width = 1;
    bool rightAligned = false;
};

/// The columns' widths and alignments, with each cell's length in UTF-16 code units in row
/// order (missing cells left out), so that laying the rows out measures no cell twice. Rows are
/// walked one by one, each once, which keeps the walk over a big table in cache order.
struct Measure {
    std::vector<Column> columns;
    std::vector<std::size_t> lengths;
    std::size_t textBytes = 0;
};

Measure measureColumns(const std::vector<std::vector<std::string>>& rows, std::size_t columnCount) {
    Measure measure;
    measure.columns.resize(columnCount);
    std::vector<char> allNumbers(columnCount, 1);
    std::size_t cells = 0;
    for (const auto& row : rows) {
        cells += row.size();
    }
    measure.lengths.reserve(cells);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const std::string& cell = rows[r][c];
            const std::size_t length = Utf8::utf16Length(cell);
            measure.lengths.push_back(length);
            measure.textBytes += cell.size();
            measure.columns[c].width = std::max(measure.columns[c].width, length);
            if (r > 0 && allNumbers[c] != 0 && !cell.empty() && !isNumberText(cell)) {
                allNumbers[c] = 0;
            }
        }
    }
    for (std::size_t c = 0; c < columnCount; ++c) {
        measure.columns[c].rightAligned = rows.size() > 1 && allNumbers[c] != 0;
    }
    return measure;
}

/// Appends row, whose cells' UTF-16 lengths start at lengths.
void appendRow(std::string& out, const std::vector<std::string>& row, const std::size_t* lengths,
               const std::vector<Column>& columns) {
    static const std::string kEmpty;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c > 0) {
            out += kSeparator;
        }
        const bool present = c < row.size();
        const std::string& cell = present ? row[c] : kEmpty;
        const std::size_t length = present ? lengths[c] : 0;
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

bool isNumberText(std::string_view text) {
    std::string_view body = trim(text);
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        body.remove_prefix(1);
    }
    return body == "NaN" || body == "Infinity" || isHexInteger(body) || isDecimal(body);
}

std::string formatTextTable(const std::vector<std::vector<std::string>>& rows) {
    if (rows.empty()) {
        throw RangeError("Must not be empty");
    }
    std::size_t columnCount = 0;
    for (const auto& row : rows) {
        columnCount = std::max(columnCount, row.size());
    }
    if (columnCount == 0) {
        throw RangeError("rawRows contains zero columns.");
    }
    const Measure measure = measureColumns(rows, columnCount);
    const std::vector<Column>& columns = measure.columns;
    // A padded cell takes at most its column's width plus its own bytes, so the table (and its
    // divider) fits in this without the text growing and being copied again.
    std::size_t lineUnits = (columnCount - 1) * kSeparator.size();
    for (const Column& column : columns) {
        lineUnits += column.width;
    }
    std::string out;
    out.reserve((rows.size() + 1) * (lineUnits + 1) + measure.textBytes);
    const std::size_t* lengths = measure.lengths.data();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r > 0) {
            out += '\n';
        }
        if (r == 1) {
            appendDivider(out, columns);
            out += '\n';
        }
        appendRow(out, rows[r], lengths, columns);
        lengths += rows[r].size();
    }
    return out;
}

}  // namespace zarnik::core
