#include "zarnik/core/TextTable.h"

#include "zarnik/core/Error.h"
#include "zarnik/core/Utf8.h"

#include <algorithm>
#include <cstddef>

namespace zarnik::core {
namespace {

constexpr std::string_view kSeparator = " | ";

/// White space and line terminators as ECMAScript's trim sees them.
bool isTrimmed(char32_t c) {
    switch (c) {
        case 0x0009:
        case 0x000A:
        case 0x000B:
        case 0x000C:
        case 0x000D:
        case 0x0020:
        case 0x00A0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
        case 0xFEFF:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

std::string_view trim(std::string_view text) {
    std::size_t begin = text.size();
    std::size_t end = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        if (!isTrimmed(Utf8::next(text, pos))) {
            begin = std::min(begin, start);
            end = pos;
        }
    }
    return begin < end ? text.substr(begin, end - begin) : std::string_view{};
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

std::vector<Column> measureColumns(const std::vector<std::vector<std::string>>& rows,
                                   std::size_t columnCount) {
    std::vector<Column> columns(columnCount);
    for (std::size_t c = 0; c < columnCount; ++c) {
        bool allNumbers = true;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (c >= rows[r].size()) {
                continue;
            }
            const std::string& cell = rows[r][c];
            columns[c].width = std::max(columns[c].width, Utf8::utf16Length(cell));
            if (r > 0 && !cell.empty() && !isNumberText(cell)) {
                allNumbers = false;
            }
        }
        columns[c].rightAligned = rows.size() > 1 && allNumbers;
    }
    return columns;
}

void appendRow(std::string& out, const std::vector<std::string>& row,
               const std::vector<Column>& columns) {
    static const std::string kEmpty;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c > 0) {
            out += kSeparator;
        }
        const std::string& cell = c < row.size() ? row[c] : kEmpty;
        const std::size_t fill =
            columns[c].width - std::min(columns[c].width, Utf8::utf16Length(cell));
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
    const std::vector<Column> columns = measureColumns(rows, columnCount);
    std::string out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r > 0) {
            out += '\n';
        }
        if (r == 1) {
            appendDivider(out, columns);
            out += '\n';
        }
        appendRow(out, rows[r], columns);
    }
    return out;
}

}  // namespace zarnik::core
